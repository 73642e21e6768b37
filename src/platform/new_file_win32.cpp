// The exclusive create goes through _wopen with _O_CREAT | _O_EXCL: the C runtime that MinGW
// programs use (msvcrt.dll) does not know fopen's "x" mode letter.
#include "platform/new_file.h"

#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>

#include <cerrno>

namespace facetry {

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

}  // namespace facetry
