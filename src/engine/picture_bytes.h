#pragma once

// A picture handed over in memory instead of as a file (a picture pasted into the window): read
// exactly as a picture file's bytes are, and given back as plain pixels.

#include <cstdint>
#include <span>

#include "engine/rgba_buffer.h"

namespace facetry {

// The first frame of the picture in `bytes`, turned upright by its orientation, as 8-bit sRGB
// with alpha. The bytes pass the checks a picture file's bytes pass (a raster format told from
// its leading bytes and decoded by that format's decoder alone, within the program's size
// limits and decode time limit); anything else throws a ConversionError with the program's
// message, as a file would.
RgbaBuffer DecodePictureBytes(std::span<const std::uint8_t> bytes);

}  // namespace facetry
