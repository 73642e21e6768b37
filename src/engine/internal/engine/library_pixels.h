#pragma once

// Pixels in and out of the image library's images, 8-bit RGBA.
#include <cstddef>
#include <cstdint>
#include <span>

#include <Magick++.h>

#include "engine/conversion_progress.h"

namespace facetry {

// Gives the image an opaque alpha channel if it has none, then sRGB, true colour with alpha, depth 8.
void EnsureSrgbRgba8(Magick::Image& image);

// Exports the image as RGBA bytes into `rgba` (width * height * 4 bytes, every one written).
// A picture over the image library's memory and disk bounds fails as too large
// (ConversionError); any other failure as "Failed to extract RGBA pixel buffer."
void ExportRgbaBuffer(const Magick::Image& image, std::span<std::uint8_t> rgba, const RowsDone& rowsDone = {});

// `image` becomes width x height pixels read from `rgba` (8-bit RGBA rows, top first), as
// Magick++'s read of raw pixels makes it; when the pixel cache cannot be had (the memory and
// disk limits reached) it throws the library's exception instead of stopping the process.
void ReadRgbaPixels(Magick::Image& image, std::size_t width, std::size_t height, const std::uint8_t* rgba);

}  // namespace facetry
