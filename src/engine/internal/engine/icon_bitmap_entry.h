#pragma once

// An icon's bitmap entries, written by the program itself exactly as ImageMagick's icon writer
// writes a frame of 8-bit RGBA pixels: a 40-byte bitmap header, the colour rows bottom up as
// 32-bit BGRA, then the 1-bit transparency mask. The frames then never pass through the image
// library, which would copy each into an image of its own first.
#include <cstdint>
#include <span>
#include <vector>

namespace facetry {

// The bytes of one bitmap entry for a `side` x `side` frame of 8-bit RGBA pixels, rows top down:
// the header (32 bits a pixel, uncompressed, twice the height for the mask, no palette, no
// resolution: a frame keeps none of its source's), the BGRA rows from the bottom one up, and
// the mask rows, likewise bottom up, each padded to 4 bytes, with a 1 for every fully
// transparent pixel. Throws std::invalid_argument when `rgba` does not fill the frame.
std::vector<std::uint8_t> EncodeIconBitmapEntry(std::span<const std::uint8_t> rgba, std::uint32_t side);

}  // namespace facetry
