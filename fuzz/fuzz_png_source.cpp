// Any bytes after a PNG signature, as the decoder is handed them: the program's own PNG reader
// must never read outside them nor crash, and a picture it takes has the pixels its size says.
// Every chunk's checksum is made right first, so that the changes reach the chunks' contents
// and the pixels instead of stopping at the checksums.
#include <zlib.h>

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "engine/conversion_error.h"
#include "engine/png_chunks.h"
#include "engine/png_source_reader.h"

namespace {

std::uint32_t Big32(const std::uint8_t* p)
{
    return (std::uint32_t{p[0]} << 24) | (std::uint32_t{p[1]} << 16) | (std::uint32_t{p[2]} << 8) | p[3];
}

void FixChecksums(std::vector<std::uint8_t>& file)
{
    std::size_t at = 8;
    while (file.size() - at >= 12) {
        const std::uint32_t length = Big32(file.data() + at);
        if (length > file.size() - at - 12) {
            return;
        }
        const auto crc = static_cast<std::uint32_t>(crc32(0, file.data() + at + 4, length + 4));
        std::uint8_t* out = file.data() + at + 8 + length;
        out[0] = static_cast<std::uint8_t>(crc >> 24);
        out[1] = static_cast<std::uint8_t>(crc >> 16);
        out[2] = static_cast<std::uint8_t>(crc >> 8);
        out[3] = static_cast<std::uint8_t>(crc);
        at += 12 + std::size_t{length};
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static constexpr std::uint8_t kSignature[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    std::vector<std::uint8_t> file(kSignature, kSignature + sizeof kSignature);
    file.insert(file.end(), data, data + size);
    FixChecksums(file);
    file.resize(facetry::DropUnboundedPngMetadata(file));
    try {
        const auto raster = facetry::ReadPngSource(file, std::chrono::seconds(10));
        if (raster && raster->Rgba.size() != std::size_t{raster->Width} * raster->Height * 4) {
            std::abort();
        }
    } catch (const facetry::ConversionError&) {
        // Out of processor time: a picture that inflates slowly.
    }
    return 0;
}
