#include "platform/small_file.h"

#include <atomic>
#include <cerrno>
#include <cstdint>
#include <random>
#include <sstream>
#include <system_error>

#include "platform/atomic_file.h"
#include "platform/input_file.h"
#include "platform/new_file.h"

namespace facetry {

namespace {

// The longest file name the file systems the program writes to allow: bytes here, UTF-16 units
// on Windows (a name is never longer in UTF-16 units than in UTF-8 bytes).
constexpr std::size_t kMaxFileNameLength = 255;

// Whether a unit of a path's text carries on a character begun before it: a UTF-8
// continuation byte, or the second half of a UTF-16 surrogate pair.
[[maybe_unused]] bool ContinuesACharacter(char unit)
{
    return (static_cast<unsigned char>(unit) & 0xC0) == 0x80;
}

[[maybe_unused]] bool ContinuesACharacter(wchar_t unit)
{
    return unit >= 0xDC00 && unit <= 0xDFFF;
}

}  // namespace

std::optional<std::string> ReadSmallRegularFile(const std::filesystem::path& path, std::size_t maxBytes)
{
    InputFile file(path);
    if (file.Error() != 0 || file.Kind() != InputFileKind::Regular) {
        return std::nullopt;
    }
    std::string bytes(maxBytes, '\0');
    std::size_t filled = 0;
    while (filled < maxBytes) {
        const std::ptrdiff_t got = file.Read(bytes.data() + filled, maxBytes - filled);
        if (got == 0) {
            break;
        }
        if (got < 0) {
            if (errno == EINTR) {
                continue;
            }
            return std::nullopt;
        }
        filled += static_cast<std::size_t>(got);
    }
    bytes.resize(filled);
    return bytes;
}

bool ReplaceFileContents(const std::filesystem::path& path, std::string_view bytes)
{
    // Only a regular file or a link (the link itself, never what it points to) is ever
    // replaced; a FIFO, a device, a socket or a folder is left alone.
    std::error_code ec;
    const std::filesystem::file_type type = std::filesystem::symlink_status(path, ec).type();
    if (type != std::filesystem::file_type::regular && type != std::filesystem::file_type::symlink &&
        type != std::filesystem::file_type::not_found) {
        return false;
    }
    AtomicFile file(path);
    if (file.OpenError() != 0 || file.Write({reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()}) != 0 ||
        file.NameReplacing() != 0) {
        return false;
    }
    SyncFolderToDisk(path.parent_path());
    return true;
}

std::filesystem::path TemporaryPathBeside(const std::filesystem::path& target)
{
    static std::atomic<unsigned> counter{0};
    std::random_device randomDevice;
    std::ostringstream tag;
    tag << '.' << std::hex << randomDevice() << counter++ << ".tmp";
    const std::filesystem::path suffix = tag.str();
    // A long target name is shortened (never inside a character) so that the temporary name
    // fits wherever the target's own name does.
    using Text = std::filesystem::path::string_type;
    Text stem = target.filename().native();
    const std::size_t room = kMaxFileNameLength - 1 - suffix.native().size();
    if (stem.size() > room) {
        std::size_t cut = room;
        while (cut > 0 && ContinuesACharacter(stem[cut])) {
            --cut;
        }
        stem.resize(cut);
    }
    std::filesystem::path name(".");
    name += stem;
    name += suffix;
    return target.parent_path() / name;
}

}  // namespace facetry
