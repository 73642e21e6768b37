#include "engine/icon_file.h"

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <mutex>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <system_error>
#include <utility>

#include "engine/conversion_error.h"
#include "platform/new_file.h"

namespace facetry {

namespace {

namespace fs = std::filesystem;

// How many taken names one icon passes over before it gives up: far more than any number of
// programs racing for one folder at once would ever take from it.
constexpr int kMaxNameAttempts = 10000;

// Longest file name the file systems the program writes to allow (bytes here, UTF-16 units on
// Windows; a UTF-8 name is never shorter in UTF-16 units than in bytes).
constexpr std::size_t kMaxFileNameLength = 255;

// The temporary names of this process's icons that are not finished yet, so that a process
// told to stop can remove them. Once closed, no new one is made.
struct UnfinishedFiles {
    std::mutex Lock;
    std::set<fs::path> Paths;
    bool Closed = false;
};

UnfinishedFiles& Unfinished()
{
    static auto* files = new UnfinishedFiles();  // never destroyed: still there at exit
    return *files;
}

// The temporary name: a dot, the target's name, a random tag and ".tmp". A long target name
// is shortened (at a character boundary) so that the temporary name fits whenever the
// target's own name does.
std::string TemporaryNameFor(const std::string& targetName, const std::string& tag)
{
    const std::string suffix = "." + tag + ".tmp";
    const std::size_t room = kMaxFileNameLength - 1 - suffix.size();
    std::string stem = targetName;
    if (stem.size() > room) {
        std::size_t cut = room;
        while (cut > 0 && (static_cast<unsigned char>(stem[cut]) & 0xC0) == 0x80) {
            --cut;  // never split a UTF-8 sequence
        }
        stem.resize(cut);
    }
    return "." + stem + suffix;
}

// Makes a fresh temporary name beside `target` by calling `create` with candidates until one
// is not taken; the name is listed among the unfinished files in the same step. `create`
// returns false with errno set when it could not make the file.
template <typename Create>
fs::path CreateTrackedTemporary(const fs::path& target, Create create)
{
    static std::atomic<unsigned> counter{0};
    std::random_device randomDevice;
    int lastError = EEXIST;
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::ostringstream tag;
        tag << std::hex << randomDevice() << counter++;
        const fs::path candidate = target.parent_path() / TemporaryNameFor(target.filename().string(), tag.str());
        UnfinishedFiles& unfinished = Unfinished();
        const std::lock_guard hold(unfinished.Lock);
        if (unfinished.Closed) {
            throw ConversionError(FailureKind::Other, "The program is stopping.");
        }
        errno = 0;
        if (create(candidate)) {
            unfinished.Paths.insert(candidate);
            return candidate;
        }
        lastError = errno;
        if (lastError != EEXIST) {
            break;
        }
    }
    throw FileError(lastError, target, false);
}

// A temporary file that is removed when it goes out of scope unless it was given its name.
class TemporaryFile {
public:
    explicit TemporaryFile(fs::path path) : path_(std::move(path)) {}
    TemporaryFile(const TemporaryFile&) = delete;
    TemporaryFile& operator=(const TemporaryFile&) = delete;
    ~TemporaryFile()
    {
        if (!path_.empty()) {
            std::error_code ignored;
            fs::remove(path_, ignored);
            Forget();
        }
    }

    const fs::path& Path() const { return path_; }

    // The file now has its real name; nothing is left to remove.
    void Named()
    {
        Forget();
        path_.clear();
    }

private:
    void Forget()
    {
        UnfinishedFiles& unfinished = Unfinished();
        const std::lock_guard hold(unfinished.Lock);
        unfinished.Paths.erase(path_);
    }

    fs::path path_;
};

// Closes the file when it goes out of scope; Close reports a failure.
class OpenFile {
public:
    explicit OpenFile(std::FILE* handle) : handle_(handle) {}
    OpenFile(const OpenFile&) = delete;
    OpenFile& operator=(const OpenFile&) = delete;
    ~OpenFile()
    {
        if (handle_ != nullptr) {
            std::fclose(handle_);
        }
    }

    std::FILE* Handle() const { return handle_; }
    explicit operator bool() const { return handle_ != nullptr; }

    // errno, or 0 when the file closed cleanly.
    int Close()
    {
        errno = 0;
        const bool closed = std::fclose(std::exchange(handle_, nullptr)) == 0;
        return closed ? 0 : (errno != 0 ? errno : EIO);
    }

private:
    std::FILE* handle_;
};

// Writes every byte and pushes them to the disk; errno, or 0 when all went well.
int WriteAndSync(std::FILE* handle, std::span<const std::uint8_t> bytes)
{
    errno = 0;
    if (std::fwrite(bytes.data(), 1, bytes.size(), handle) != bytes.size() || std::fflush(handle) != 0 ||
        !SyncFileToDisk(handle)) {
        return errno != 0 ? errno : EIO;
    }
    return 0;
}

// A file that replaces another keeps the permission bits of the one it replaces: an icon
// readable only by its owner stays so.
void KeepPermissionsOfReplacedFile(const fs::path& target, const fs::path& replacement)
{
    std::error_code ec;
    const auto status = fs::status(target, ec);
    if (ec || !fs::is_regular_file(status)) {
        return;
    }
    fs::permissions(replacement, status.permissions(), fs::perm_options::replace, ec);
}

// Runs `name`, which gives a finished file the name `path`, unless the process is stopping: a
// process told to stop names no icon after it removed its temporary files. The destination
// hears of the name in the same step. False with errno set (ECANCELED when stopping) when no
// name was given; ConversionCancelled when the destination's caller asked for a stop.
template <typename Name>
bool NameUnlessStopping(const IconDestination& destination, const fs::path& path, Name name)
{
    UnfinishedFiles& unfinished = Unfinished();
    const std::lock_guard hold(unfinished.Lock);
    if (destination.Stop.stop_requested()) {
        throw ConversionCancelled();
    }
    if (unfinished.Closed) {
        errno = ECANCELED;
        return false;
    }
    if (!name()) {
        return false;
    }
    if (destination.Named) {
        destination.Named(path);
    }
    return true;
}

// Tries the destination's name, then the next free ones, with `giveName` (false with errno
// set, EEXIST when the name is taken) until one is given; the name given.
template <typename GiveName>
fs::path ClaimFreeName(const IconDestination& destination, GiveName giveName)
{
    fs::path candidate = destination.Path;
    for (int attempt = 0; attempt < kMaxNameAttempts; ++attempt) {
        if (NameUnlessStopping(destination, candidate, [&] { return giveName(candidate); })) {
            return candidate;
        }
        if (errno != EEXIST || !destination.NextFreeName) {
            throw FileError(errno, candidate, false);
        }
        candidate = destination.NextFreeName();
    }
    throw FileError(EEXIST, candidate, false);
}

// Gives the complete file at `temporary` its name: over the target, or the first free name.
fs::path NameFinishedFile(TemporaryFile& temporary, const IconDestination& destination)
{
    fs::path name = destination.Path;
    if (destination.ReplaceExisting) {
        KeepPermissionsOfReplacedFile(destination.Path, temporary.Path());
        if (!NameUnlessStopping(destination, destination.Path,
                                [&] { return RenameReplacing(temporary.Path(), destination.Path); })) {
            throw FileError(errno, destination.Path, false);
        }
    } else {
        name = ClaimFreeName(destination,
                             [&](const fs::path& candidate) { return RenameWithoutReplacing(temporary.Path(), candidate); });
    }
    temporary.Named();
    return name;
}

// Under a temporary name beside the target: where no file without a name can be made.
fs::path WriteUnderTemporaryName(std::span<const std::uint8_t> bytes, const IconDestination& destination)
{
    std::FILE* handle = nullptr;
    TemporaryFile temporary(CreateTrackedTemporary(destination.Path, [&](const fs::path& candidate) {
        handle = OpenNewFile(candidate);
        return handle != nullptr;
    }));
    OpenFile file(handle);
    int error = WriteAndSync(file.Handle(), bytes);
    const int closeError = file.Close();
    if (error == 0) {
        error = closeError;
    }
    if (error != 0) {
        throw FileError(error, destination.Path, false);
    }
    return NameFinishedFile(temporary, destination);
}

}  // namespace

fs::path WriteIconFile(std::span<const std::uint8_t> bytes, const IconDestination& destination)
{
    OpenFile unnamed(OpenUnnamedFile(destination.Path.parent_path()));
    if (!unnamed) {
        return WriteUnderTemporaryName(bytes, destination);
    }
    if (const int error = WriteAndSync(unnamed.Handle(), bytes); error != 0) {
        throw FileError(error, destination.Path, false);
    }

    // Complete and on the disk: only now does it get a name.
    if (!destination.ReplaceExisting) {
        return ClaimFreeName(destination,
                             [&](const fs::path& candidate) { return LinkUnnamedFile(unnamed.Handle(), candidate); });
    }
    if (NameUnlessStopping(destination, destination.Path,
                           [&] { return LinkUnnamedFile(unnamed.Handle(), destination.Path); })) {
        return destination.Path;
    }
    if (errno != EEXIST) {
        throw FileError(errno, destination.Path, false);
    }
    // A file to replace: a temporary name first, then one rename over it.
    TemporaryFile temporary(CreateTrackedTemporary(destination.Path, [&](const fs::path& candidate) {
        return LinkUnnamedFile(unnamed.Handle(), candidate);
    }));
    return NameFinishedFile(temporary, destination);
}

void RemoveUnfinishedIconFiles()
{
    UnfinishedFiles& unfinished = Unfinished();
    const std::lock_guard hold(unfinished.Lock);
    unfinished.Closed = true;
    for (const fs::path& path : unfinished.Paths) {
        std::error_code ignored;
        fs::remove(path, ignored);
    }
    unfinished.Paths.clear();
}

}  // namespace facetry
