/*
 * Creates, syncs and names files with POSIX calls, leaving the reason for a failure in errno. A
 * file from OpenUnnamedFile is written first and then given its name by LinkUnnamedFile, which
 * needs the stream still open because it works through its descriptor. Outside Linux both refuse
 * with EOPNOTSUPP.
 */
#include "platform/new_file.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>

namespace facetry {

std::FILE* OpenNewFile(const std::filesystem::path& path)
{
    // "x" makes the create exclusive, so a taken name fails with EEXIST; "e" keeps the descriptor
    // from programs started later.
    return std::fopen(path.c_str(), "wbxe");
}

bool SyncFileToDisk(std::FILE* file)
{
#ifdef __linux__
    // fdatasync leaves out metadata such as timestamps but still writes the file size, which is
    // needed to read the data back.
    return ::fdatasync(::fileno(file)) == 0;
#else
    return ::fsync(::fileno(file)) == 0;
#endif
}

void SyncFolderToDisk(const std::filesystem::path& folder)
{
    const int descriptor = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (descriptor >= 0) {
        ::fsync(descriptor);
        ::close(descriptor);
    }
}

std::FILE* OpenUnnamedFile(const std::filesystem::path& folder)
{
#if defined(__linux__) && defined(O_TMPFILE)
    const std::filesystem::path where = folder.empty() ? std::filesystem::path(".") : folder;
    // Created as a new file would be: 0666 less the umask.
    const int descriptor = ::open(where.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666);
    if (descriptor < 0) {
        return nullptr;
    }
    std::FILE* file = ::fdopen(descriptor, "wb");
    if (file == nullptr) {
        // close may overwrite errno, so the reason fdopen failed is kept across it.
        const int error = errno;
        ::close(descriptor);
        errno = error;
    }
    return file;
#else
    (void)folder;
    errno = EOPNOTSUPP;
    return nullptr;
#endif
}

bool LinkUnnamedFile(std::FILE* file, const std::filesystem::path& path)
{
#ifdef __linux__
    // linkat with AT_EMPTY_PATH needs a privilege; the descriptor's entry under /proc does not.
    const std::string self = "/proc/self/fd/" + std::to_string(::fileno(file));
    // The /proc entry is a symbolic link; without AT_SYMLINK_FOLLOW linkat would act on that link
    // instead of the open file.
    return ::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, path.c_str(), AT_SYMLINK_FOLLOW) == 0;
#else
    (void)file;
    (void)path;
    errno = EOPNOTSUPP;
    return false;
#endif
}

bool RenameWithoutReplacing(const std::filesystem::path& from, const std::filesystem::path& to)
{
#if defined(__linux__) && defined(RENAME_NOREPLACE)
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) {
        return true;
    }
    // Only these two errors lead to the fallback; any other, such as EEXIST, is the final answer
    // and stays in errno.
    if (errno != EINVAL && errno != ENOSYS) {
        return false;
    }
    // The file system cannot rename without replacing: a second link, which never replaces
    // either, then the first name goes.
#endif
    if (::link(from.c_str(), to.c_str()) != 0) {
        return false;
    }
    ::unlink(from.c_str());
    return true;
}

bool RenameReplacing(const std::filesystem::path& from, const std::filesystem::path& to)
{
    return ::rename(from.c_str(), to.c_str()) == 0;
}

}  // namespace facetry
