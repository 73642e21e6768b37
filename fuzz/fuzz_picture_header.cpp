// Any bytes as the start of a picture file: identification and the header's size check must
// answer or throw the program's message, and never read outside the bytes.
#include <cstddef>
#include <cstdint>
#include <span>
#include <stdexcept>

#include "engine/raster_format.h"
#include "engine/source_file.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::span<const std::uint8_t> bytes(data, size);
    try {
        facetry::CheckPictureBytes(bytes);
    } catch (const std::runtime_error&) {
    }
    for (const auto format : {facetry::RasterFormat::Png, facetry::RasterFormat::Jpeg, facetry::RasterFormat::Bmp,
                              facetry::RasterFormat::WebP, facetry::RasterFormat::Gif, facetry::RasterFormat::Tiff,
                              facetry::RasterFormat::Pnm}) {
        (void)facetry::ReadRasterDimensions(format, bytes);
    }
    return 0;
}
