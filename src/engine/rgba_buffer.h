#pragma once

#include <cstdint>
#include <vector>

namespace facetry {

// Straight-alpha 8-bit sRGB pixels, rows top to bottom, each pixel R, G, B, A.
// Pixel (x, y) starts at byte 4 * (y * Width + x).
struct RgbaBuffer {
    std::int32_t Width = 0;
    std::int32_t Height = 0;
    std::vector<std::uint8_t> Pixels;
};

}  // namespace facetry
