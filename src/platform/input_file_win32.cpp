// The C runtime's wide-character file functions: they take any file name and report failures
// as errno values, like the POSIX side. Opening a named pipe or device does not wait here.
#include "platform/input_file.h"

#include <windows.h>

#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>

namespace facetry {

InputFile::InputFile(const std::filesystem::path& path)
{
    errno = 0;
    descriptor_ = ::_wopen(path.c_str(), _O_RDONLY | _O_BINARY | _O_NOINHERIT);
    if (descriptor_ < 0) {
        error_ = errno != 0 ? errno : ENOENT;
        // The C runtime does not open folders: it reports access denied. A folder is told
        // apart as on the POSIX side, where it opens.
        const DWORD attributes = ::GetFileAttributesW(path.c_str());
        if (error_ == EACCES && attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
            error_ = 0;
            kind_ = InputFileKind::Folder;
        }
        return;
    }
    struct _stat64 status {};
    if (::_fstat64(descriptor_, &status) != 0) {
        error_ = errno;
        return;
    }
    if ((status.st_mode & _S_IFMT) == _S_IFREG) {
        kind_ = InputFileKind::Regular;
        size_ = static_cast<std::uint64_t>(status.st_size);
    } else if ((status.st_mode & _S_IFMT) == _S_IFDIR) {
        kind_ = InputFileKind::Folder;
    }
}

InputFile::~InputFile()
{
    if (descriptor_ >= 0) {
        ::_close(descriptor_);
    }
}

std::ptrdiff_t InputFile::Read(char* buffer, std::size_t length)
{
    return ::_read(descriptor_, buffer, static_cast<unsigned>(std::min<std::size_t>(length, std::size_t{1} << 30)));
}

}  // namespace facetry
