// Any bytes after a JPEG's start marker, as the decoder is handed them: the program's own JPEG
// reader must never read outside them nor crash, and a picture it takes has the pixels its size
// says.
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "engine/conversion_error.h"
#include "engine/jpeg_source_reader.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    std::vector<std::uint8_t> file = {0xFF, 0xD8};
    file.insert(file.end(), data, data + size);
    try {
        const auto raster = facetry::ReadJpegSource(file, std::chrono::seconds(10));
        if (raster && raster->Rgba.size() != std::size_t{raster->Width} * raster->Height * 4) {
            std::abort();
        }
    } catch (const facetry::ConversionError&) {
        // Out of processor time: a picture of many scans.
    }
    return 0;
}
