#include "engine/conversion_footprint.h"

#include <algorithm>
#include <cerrno>
#include <span>
#include <vector>

#include "engine/conversion_error.h"
#include "engine/image_limits.h"
#include "engine/source_file.h"
#include "platform/input_file.h"
#include "platform/usable_memory.h"

namespace facetry {

namespace {

// Measured peaks (whole process, less its own 25 MiB) are 19 to 21 bytes a pixel of the padded
// square from 1 to 16 megapixels, any shape; the image library's cache holds 8 bytes a pixel
// for the master and as much again for a shape mask.
constexpr std::uint64_t kBaseBytes = std::uint64_t{4} << 20;
constexpr std::uint64_t kMemoryBytesPerPixel = 24;
constexpr std::uint64_t kPixelCacheBytesPerPixel = 16;

// The header is looked for in the first 64 KiB, then the first 1 MiB and 16 MiB: a JPEG's
// metadata segments may come before its frame header.
constexpr std::size_t kFirstHeaderBytes = std::size_t{64} << 10;
constexpr std::size_t kLastHeaderBytes = std::size_t{16} << 20;

// Reads on from `buffer.size()` until `length` bytes are in or the file ends.
bool ReadUpTo(InputFile& file, std::vector<char>& buffer, std::size_t length)
{
    std::size_t have = buffer.size();
    buffer.resize(length);
    while (have < length) {
        const auto got = file.Read(buffer.data() + have, length - have);
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got <= 0) {
            buffer.resize(have);
            return got == 0;
        }
        have += static_cast<std::size_t>(got);
    }
    return true;
}

}  // namespace

ConversionFootprint FootprintOfPicture(std::uint64_t width, std::uint64_t height)
{
    const std::uint64_t side = std::max(width, height);
    const std::uint64_t pixels = side * side;
    return {kBaseBytes + pixels * kMemoryBytesPerPixel, pixels * kPixelCacheBytesPerPixel};
}

ConversionFootprint EstimateConversionFootprint(const std::filesystem::path& path)
{
    const ConversionFootprint refused = FootprintOfPicture(1, 1);
    InputFile file(path);
    if (file.Error() != 0 || file.Kind() != InputFileKind::Regular || file.Size() > kMaxPictureFileBytes) {
        return refused;
    }
    std::vector<char> head;
    for (std::size_t length = kFirstHeaderBytes;; length *= 16) {
        const std::size_t want = static_cast<std::size_t>(std::min<std::uint64_t>(length, file.Size()));
        if (!ReadUpTo(file, head, want)) {
            return refused;  // the read fails for the conversion as well
        }
        const std::span<const std::uint8_t> bytes(reinterpret_cast<const std::uint8_t*>(head.data()), head.size());
        RasterFormat format{};
        try {
            format = CheckPictureBytes(bytes);
        } catch (const ConversionError&) {
            return refused;  // not a picture, or one declared over the limits
        }
        if (const auto size = ReadRasterDimensions(format, bytes)) {
            return FootprintOfPicture(size->Width, size->Height);
        }
        if (head.size() < length || length >= kLastHeaderBytes) {
            return FootprintOfPicture(kMaxImageSide, kMaxImageSide);
        }
    }
}

ConversionFootprint ConcurrentFootprintBudget()
{
    return {UsableMemoryBytes() / 2, kPixelCacheMemoryBytes};
}

}  // namespace facetry
