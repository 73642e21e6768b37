#include "engine/source_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <stdexcept>
#include <string>

#include "engine/file_error.h"
#include "engine/image_limits.h"

#ifdef _WIN32
#include <io.h>
#endif

namespace facetry {

namespace {

// Enough of the start of a file to tell every supported format.
constexpr std::size_t kSignatureBytes = 32;

#ifdef _WIN32
using FileStat = struct _stat64;
int OpenForReading(const std::filesystem::path& path)
{
    return ::_wopen(path.c_str(), _O_RDONLY | _O_BINARY);
}
int StatOpenFile(int descriptor, FileStat* status)
{
    return ::_fstat64(descriptor, status);
}
#else
using FileStat = struct stat;
// Non-blocking, so that opening a FIFO that nobody writes to returns at once; it is refused
// as soon as it is seen not to be a regular file.
int OpenForReading(const std::filesystem::path& path)
{
    return ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
}
int StatOpenFile(int descriptor, FileStat* status)
{
    return ::fstat(descriptor, status);
}
#endif

class FileDescriptor {
public:
    explicit FileDescriptor(int descriptor) : descriptor_(descriptor) {}
    ~FileDescriptor()
    {
        if (descriptor_ >= 0) {
            ::close(descriptor_);
        }
    }
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;
    int Get() const { return descriptor_; }

private:
    int descriptor_;
};

// Reads until `length` bytes are in or the file ends; the count read.
std::size_t ReadFully(int descriptor, char* buffer, std::size_t length, const std::filesystem::path& path)
{
    std::size_t total = 0;
    while (total < length) {
        const std::size_t chunk = std::min<std::size_t>(length - total, 1U << 30);
        const auto got = ::read(descriptor, buffer + total, static_cast<unsigned>(chunk));
        if (got < 0) {
            if (errno == EINTR) {
                continue;
            }
            throw std::runtime_error(FileErrorMessage(errno, path, true));
        }
        if (got == 0) {
            break;
        }
        total += static_cast<std::size_t>(got);
    }
    return total;
}

std::span<const std::uint8_t> AsBytes(const char* data, std::size_t length)
{
    return {reinterpret_cast<const std::uint8_t*>(data), length};
}

}  // namespace

std::string ImageTooLargeMessage(std::uint64_t width, std::uint64_t height)
{
    return "The image is too large: " + std::to_string(width) + " \u00D7 " + std::to_string(height) +
           " pixels; the largest accepted is " + std::to_string(kMaxImageSide) + " pixels per side and " +
           std::to_string(kMaxImagePixels / 1'000'000) + " megapixels.";
}

RasterFormat CheckPictureBytes(std::span<const std::uint8_t> bytes)
{
    const auto format = IdentifyRasterFormat(bytes.first(std::min(bytes.size(), kSignatureBytes)));
    if (!format) {
        throw std::runtime_error(kNotARasterMessage);
    }
    if (const auto size = ReadRasterDimensions(*format, bytes)) {
        const bool tooLarge = size->Width > kMaxImageSide || size->Height > kMaxImageSide ||
                              size->Width * size->Height > kMaxImagePixels;
        if (tooLarge) {
            throw std::runtime_error(ImageTooLargeMessage(size->Width, size->Height));
        }
    }
    return *format;
}

SourcePicture ReadSourcePicture(const std::filesystem::path& path)
{
    errno = 0;
    const FileDescriptor file(OpenForReading(path));
    if (file.Get() < 0) {
        throw std::runtime_error(FileErrorMessage(errno != 0 ? errno : ENOENT, path, true));
    }
    FileStat status{};
    if (StatOpenFile(file.Get(), &status) != 0) {
        throw std::runtime_error(FileErrorMessage(errno, path, true));
    }
    if (S_ISDIR(status.st_mode)) {
        throw std::runtime_error(FileErrorMessage(EISDIR, path, true));
    }
    if (!S_ISREG(status.st_mode)) {
        throw std::runtime_error("The path '" + FullPathText(path) + "' is not a regular file.");
    }
    const auto fileSize = static_cast<std::uint64_t>(status.st_size);
    if (fileSize > kMaxPictureFileBytes) {
        throw std::runtime_error("The file is too large: " + std::to_string(fileSize) +
                                 " bytes; the largest picture file accepted is 1 GiB.");
    }
#ifndef _WIN32
    // Reads from here on may wait for the disk as usual.
    ::fcntl(file.Get(), F_SETFL, ::fcntl(file.Get(), F_GETFL) & ~O_NONBLOCK);
#endif

    // The format is told from the first bytes before the rest is read, so that a large file of
    // something else costs no more than those bytes.
    SourcePicture picture;
    picture.Bytes.reset(new char[std::max<std::size_t>(static_cast<std::size_t>(fileSize), kSignatureBytes)]);
    const std::size_t head = ReadFully(file.Get(), picture.Bytes.get(), kSignatureBytes, path);
    if (!IdentifyRasterFormat(AsBytes(picture.Bytes.get(), head))) {
        throw std::runtime_error(kNotARasterMessage);
    }
    std::size_t length = head;
    if (head == kSignatureBytes && fileSize > head) {
        length += ReadFully(file.Get(), picture.Bytes.get() + head, static_cast<std::size_t>(fileSize) - head, path);
    }
    picture.Length = length;
    picture.Format = CheckPictureBytes(AsBytes(picture.Bytes.get(), length));
    return picture;
}

}  // namespace facetry
