#include "engine/source_file.h"

#include <algorithm>
#include <cerrno>
#include <stdexcept>
#include <string>

#include "engine/conversion_error.h"
#include "engine/file_error.h"
#include "engine/image_limits.h"
#include "platform/input_file.h"

namespace facetry {

namespace {

// Enough of the start of a file to tell every supported format.
constexpr std::size_t kSignatureBytes = 32;

// The rest of the file is read in pieces of this size, so that a large picture on a slow disk
// tells how far it has got (and can be stopped) between them.
constexpr std::size_t kReadPieceBytes = std::size_t{4} << 20;

// Reads until `length` bytes are in or the file ends; the count read.
std::size_t ReadFully(InputFile& file, char* buffer, std::size_t length, const std::filesystem::path& path)
{
    std::size_t total = 0;
    while (total < length) {
        const auto got = file.Read(buffer + total, length - total);
        if (got < 0) {
            if (errno == EINTR) {
                continue;
            }
            throw FileError(errno, path, true);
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
        throw ConversionError(FailureKind::NotAPicture, kNotARasterMessage);
    }
    if (const auto size = ReadRasterDimensions(*format, bytes)) {
        const bool tooLarge = size->Width > kMaxImageSide || size->Height > kMaxImageSide ||
                              size->Width * size->Height > kMaxImagePixels;
        if (tooLarge) {
            throw ConversionError(FailureKind::TooLarge, ImageTooLargeMessage(size->Width, size->Height));
        }
    }
    return *format;
}

void ThrowUnlessRegularFile(const InputFile& file, const std::filesystem::path& path)
{
    if (file.Error() != 0) {
        throw FileError(file.Error(), path, true);
    }
    if (file.Kind() == InputFileKind::Folder) {
        throw FileError(EISDIR, path, true);
    }
    if (file.Kind() != InputFileKind::Regular) {
        throw ConversionError(FailureKind::NotAPicture, "The path '" + FullPathText(path) + "' is not a regular file.");
    }
}

SourcePicture ReadSourcePicture(const std::filesystem::path& path,
                                const std::function<void(std::size_t done, std::size_t total)>& bytesRead)
{
    InputFile file(path);
    ThrowUnlessRegularFile(file, path);
    const std::uint64_t fileSize = file.Size();
    if (fileSize > kMaxPictureFileBytes) {
        throw ConversionError(FailureKind::TooLarge, "The file is too large: " + std::to_string(fileSize) +
                                                         " bytes; the largest picture file accepted is 1 GiB.");
    }

    // The format is told from the first bytes before the rest is read, so that a large file of
    // something else costs no more than those bytes.
    SourcePicture picture;
    picture.Bytes.reset(new char[std::max<std::size_t>(static_cast<std::size_t>(fileSize), kSignatureBytes)]);
    const std::size_t head = ReadFully(file, picture.Bytes.get(), kSignatureBytes, path);
    if (!IdentifyRasterFormat(AsBytes(picture.Bytes.get(), head))) {
        throw ConversionError(FailureKind::NotAPicture, kNotARasterMessage);
    }
    std::size_t length = head;
    const auto expected = static_cast<std::size_t>(fileSize);
    if (bytesRead) {
        bytesRead(length, expected);
    }
    while (head == kSignatureBytes && length < expected) {
        const std::size_t got =
            ReadFully(file, picture.Bytes.get() + length, std::min(kReadPieceBytes, expected - length), path);
        length += got;
        if (bytesRead) {
            bytesRead(length, expected);
        }
        if (got == 0) {
            break;  // the file got shorter since its size was read
        }
    }
    picture.Length = length;
    picture.Format = CheckPictureBytes(AsBytes(picture.Bytes.get(), length));
    return picture;
}

}  // namespace facetry
