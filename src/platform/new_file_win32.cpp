// The exclusive create goes through _wopen with _O_CREAT | _O_EXCL: the C runtime that MinGW
// programs use (msvcrt.dll) does not know fopen's "x" mode letter.
#include "platform/new_file.h"

#include <windows.h>

#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>

#include <cerrno>

namespace facetry {

namespace {

void SetErrnoFromLastError()
{
    switch (::GetLastError()) {
    case ERROR_ALREADY_EXISTS:
    case ERROR_FILE_EXISTS:
        errno = EEXIST;
        break;
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
        errno = ENOENT;
        break;
    case ERROR_ACCESS_DENIED:
    case ERROR_SHARING_VIOLATION:
        errno = EACCES;
        break;
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL:
        errno = ENOSPC;
        break;
    default:
        errno = EIO;
        break;
    }
}

}  // namespace

std::FILE* OpenNewFile(const std::filesystem::path& path)
{
    errno = 0;
    const int descriptor =
        ::_wopen(path.c_str(), _O_WRONLY | _O_CREAT | _O_EXCL | _O_BINARY | _O_NOINHERIT, _S_IREAD | _S_IWRITE);
    if (descriptor < 0) {
        return nullptr;
    }
    std::FILE* file = ::_wfdopen(descriptor, L"wb");
    if (file == nullptr) {
        const int error = errno;
        ::_close(descriptor);
        errno = error;
    }
    return file;
}

bool SyncFileToDisk(std::FILE* file)
{
    const auto handle = reinterpret_cast<HANDLE>(::_get_osfhandle(::_fileno(file)));
    if (handle == INVALID_HANDLE_VALUE || !::FlushFileBuffers(handle)) {
        SetErrnoFromLastError();
        return false;
    }
    return true;
}

// MoveFileExW with MOVEFILE_WRITE_THROUGH returns once the rename is on the disk.
void SyncFolderToDisk(const std::filesystem::path&) {}

// Windows has no file without a name; the caller writes under a temporary name.
std::FILE* OpenUnnamedFile(const std::filesystem::path&)
{
    errno = ENOSYS;
    return nullptr;
}

bool LinkUnnamedFile(std::FILE*, const std::filesystem::path&)
{
    errno = ENOSYS;
    return false;
}

bool RenameWithoutReplacing(const std::filesystem::path& from, const std::filesystem::path& to)
{
    if (::MoveFileExW(from.c_str(), to.c_str(), MOVEFILE_WRITE_THROUGH)) {
        return true;
    }
    SetErrnoFromLastError();
    return false;
}

bool RenameReplacing(const std::filesystem::path& from, const std::filesystem::path& to)
{
    if (::MoveFileExW(from.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
        return true;
    }
    SetErrnoFromLastError();
    return false;
}

}  // namespace facetry
