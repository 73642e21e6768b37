#include "platform/input_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

namespace facetry {

InputFile::InputFile(const std::filesystem::path& path)
{
    // Non-blocking, so that opening a FIFO that nobody writes to returns at once.
    errno = 0;
    descriptor_ = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (descriptor_ < 0) {
        error_ = errno != 0 ? errno : ENOENT;
        return;
    }
    struct stat status {};
    if (::fstat(descriptor_, &status) != 0) {
        error_ = errno;
        return;
    }
    if (S_ISREG(status.st_mode)) {
        kind_ = InputFileKind::Regular;
        size_ = static_cast<std::uint64_t>(status.st_size);
        // Reads from here on may wait for the disk as usual.
        ::fcntl(descriptor_, F_SETFL, ::fcntl(descriptor_, F_GETFL) & ~O_NONBLOCK);
    } else if (S_ISDIR(status.st_mode)) {
        kind_ = InputFileKind::Folder;
    }
}

InputFile::~InputFile()
{
    if (descriptor_ >= 0) {
        ::close(descriptor_);
    }
}

std::ptrdiff_t InputFile::Read(char* buffer, std::size_t length)
{
    return ::read(descriptor_, buffer, std::min<std::size_t>(length, std::size_t{1} << 30));
}

}  // namespace facetry
