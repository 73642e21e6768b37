#pragma once

// A source picture decoded by one of the program's own readers, as the image library's path
// leaves its master.
#include <cstdint>

#include "engine/source_oklab_image.h"

namespace facetry {

struct DecodedRaster {
    std::uint32_t Width = 0;
    std::uint32_t Height = 0;
    // 8-bit RGBA rows, top first: byte for byte what the library's master exports as "RGBA" once
    // turned upright and made 8-bit sRGB with alpha (autoOrient, EnsureSrgbRgba8).
    UninitializedVector<std::uint8_t> Rgba;
};

}  // namespace facetry
