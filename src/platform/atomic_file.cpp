#include "platform/atomic_file.h"

#include <cerrno>
#include <mutex>
#include <set>
#include <system_error>
#include <utility>

#include "platform/new_file.h"
#include "platform/small_file.h"

namespace facetry {

namespace {

namespace fs = std::filesystem;

// How many taken temporary names one file passes over before it gives up.
constexpr int kMaxTemporaryAttempts = 100;

// The temporary names of this process's files that have no name of their own yet, so that a
// process told to stop can remove them. Once closed, no file is created or named.
struct PendingFiles {
    std::mutex Lock;
    std::set<fs::path> Temporaries;
    bool Closed = false;
};

PendingFiles& Pending()
{
    static auto* files = new PendingFiles();  // never destroyed: still there at exit
    return *files;
}

// errno after a failed call, never 0.
int LastError()
{
    return errno != 0 ? errno : EIO;
}

// A regular file replaced passes its permission bits on to the file that replaces it: a file
// readable only by its owner stays so.
void KeepPermissionsOf(const fs::path& replaced, const fs::path& replacement)
{
    std::error_code ec;
    const fs::file_status status = fs::symlink_status(replaced, ec);
    if (!ec && fs::is_regular_file(status)) {
        fs::permissions(replacement, status.permissions(), fs::perm_options::replace, ec);
    }
}

}  // namespace

AtomicFile::AtomicFile(fs::path target) : target_(std::move(target))
{
    {
        PendingFiles& pending = Pending();
        const std::lock_guard hold(pending.Lock);
        if (pending.Closed) {
            openError_ = ECANCELED;
            return;
        }
    }
    file_ = OpenUnnamedFile(target_.parent_path());
    if (file_ == nullptr) {
        openError_ = CreateTemporary([this](const fs::path& candidate) {
            file_ = OpenNewFile(candidate);
            return file_ != nullptr;
        });
    }
}

AtomicFile::~AtomicFile()
{
    if (file_ != nullptr) {
        std::fclose(file_);
    }
    if (!temporary_.empty()) {
        PendingFiles& pending = Pending();
        const std::lock_guard hold(pending.Lock);
        std::error_code ignored;
        fs::remove(temporary_, ignored);
        pending.Temporaries.erase(temporary_);
    }
}

// Calls `create` with fresh temporary names beside the target until one is not taken; the name
// is listed among the pending files in the same step. `create` returns false with errno set
// when it could not make the file (EEXIST: the name is taken).
int AtomicFile::CreateTemporary(const std::function<bool(const fs::path&)>& create)
{
    PendingFiles& pending = Pending();
    for (int attempt = 0; attempt < kMaxTemporaryAttempts; ++attempt) {
        const fs::path candidate = TemporaryPathBeside(target_);
        const std::lock_guard hold(pending.Lock);
        if (pending.Closed) {
            return ECANCELED;
        }
        errno = 0;
        if (create(candidate)) {
            pending.Temporaries.insert(candidate);
            temporary_ = candidate;
            return 0;
        }
        if (const int error = LastError(); error != EEXIST) {
            return error;
        }
    }
    return EEXIST;
}

int AtomicFile::Write(std::span<const std::uint8_t> bytes)
{
    if (file_ == nullptr) {
        return openError_ != 0 ? openError_ : EBADF;
    }
    errno = 0;
    if (std::fwrite(bytes.data(), 1, bytes.size(), file_) != bytes.size() || std::fflush(file_) != 0 ||
        !SyncFileToDisk(file_)) {
        return LastError();
    }
    return 0;
}

int AtomicFile::CloseFile()
{
    errno = 0;
    const bool closed = std::fclose(std::exchange(file_, nullptr)) == 0;
    return closed ? 0 : LastError();
}

// Runs `rename`, which gives the file its name (false with errno set when it could not),
// unless the process is abandoning its files; `named` hears of the name in the same step.
int AtomicFile::GiveName(const std::function<bool()>& rename, const std::function<void()>& named)
{
    PendingFiles& pending = Pending();
    const std::lock_guard hold(pending.Lock);
    if (pending.Closed) {
        return ECANCELED;
    }
    errno = 0;
    if (!rename()) {
        return LastError();
    }
    pending.Temporaries.erase(temporary_);
    temporary_.clear();
    named_ = true;
    if (named) {
        named();
    }
    return 0;
}

int AtomicFile::NameReplacing(const std::function<void()>& named)
{
    if (openError_ != 0 || named_) {
        return openError_ != 0 ? openError_ : EINVAL;
    }
    if (temporary_.empty()) {
        // A file without a name goes straight to the target's name when nothing has it.
        const int error = GiveName([this] { return LinkUnnamedFile(file_, target_); }, named);
        if (error != EEXIST) {
            return error;
        }
        // Something to replace: a temporary name first, then one rename over it.
        if (const int linked = CreateTemporary([this](const fs::path& candidate) {
                return LinkUnnamedFile(file_, candidate);
            });
            linked != 0) {
            return linked;
        }
    }
    // Windows renames no file that is still open.
    if (file_ != nullptr) {
        if (const int error = CloseFile(); error != 0) {
            return error;
        }
    }
    KeepPermissionsOf(target_, temporary_);
    return GiveName([this] { return RenameReplacing(temporary_, target_); }, named);
}

int AtomicFile::NameWithoutReplacing(const fs::path& name, const std::function<void()>& named)
{
    if (openError_ != 0 || named_) {
        return openError_ != 0 ? openError_ : EINVAL;
    }
    if (temporary_.empty()) {
        return GiveName([&] { return LinkUnnamedFile(file_, name); }, named);
    }
    if (file_ != nullptr) {
        if (const int error = CloseFile(); error != 0) {
            return error;
        }
    }
    return GiveName([&] { return RenameWithoutReplacing(temporary_, name); }, named);
}

void AbandonAtomicFiles()
{
    PendingFiles& pending = Pending();
    const std::lock_guard hold(pending.Lock);
    pending.Closed = true;
    for (const fs::path& path : pending.Temporaries) {
        std::error_code ignored;
        fs::remove(path, ignored);
    }
    pending.Temporaries.clear();
}

}  // namespace facetry
