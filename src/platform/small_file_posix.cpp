#include "platform/small_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

namespace facetry {
namespace {

bool WriteAll(int descriptor, std::string_view bytes)
{
    while (!bytes.empty()) {
        const std::size_t chunk = std::min<std::size_t>(bytes.size(), std::size_t{1} << 30);
        const ssize_t written = ::write(descriptor, bytes.data(), chunk);
        if (written < 0) {
            if (errno == EINTR) {
                continue;
            }
            return false;
        }
        bytes.remove_prefix(static_cast<std::size_t>(written));
    }
    return true;
}

// Makes a finished rename last through a power cut; a folder that cannot be flushed changes nothing.
void FlushFolder(const std::filesystem::path& folder)
{
    const int descriptor = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (descriptor >= 0) {
        ::fsync(descriptor);
        ::close(descriptor);
    }
}

}  // namespace

bool ReplaceFileContents(const std::filesystem::path& path, std::string_view bytes)
{
    // Only a regular file or a link (the link itself, never its target) is ever replaced.
    struct stat existing {};
    bool keepMode = false;
    if (::lstat(path.c_str(), &existing) == 0) {
        if (S_ISREG(existing.st_mode)) {
            keepMode = true;
        } else if (!S_ISLNK(existing.st_mode)) {
            return false;
        }
    } else if (errno != ENOENT) {
        return false;
    }

    std::filesystem::path temporary;
    int descriptor = -1;
    for (int attempt = 0; attempt < 100 && descriptor < 0; ++attempt) {
        temporary = TemporaryPathBeside(path);
        descriptor = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC, 0666);
        if (descriptor < 0 && errno != EEXIST) {
            return false;
        }
    }
    if (descriptor < 0) {
        return false;
    }
    // The permission bits go on before any byte is written.
    bool done = (!keepMode || ::fchmod(descriptor, existing.st_mode & 07777) == 0) && WriteAll(descriptor, bytes) &&
                ::fsync(descriptor) == 0;
    done = ::close(descriptor) == 0 && done;
    done = done && ::rename(temporary.c_str(), path.c_str()) == 0;
    if (!done) {
        ::unlink(temporary.c_str());
        return false;
    }
    FlushFolder(path.parent_path());
    return true;
}

}  // namespace facetry
