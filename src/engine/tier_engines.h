#pragma once

#include <cstdint>

#include <Magick++.h>

#include "engine/rgba_buffer.h"
#include "engine/source_planes.h"

namespace facetry {

// Sizes 1..24: optional pre-stage at 3 * s, then the small-size profile of s.
RgbaBuffer RenderCrispArtisanPixels(const SourceOklabImage& source, std::uint32_t size);
Magick::Image RenderCrispArtisanEngine(const SourceOklabImage& source, std::uint32_t size);

// Sizes 25..256: one stage with the band profile of s.
RgbaBuffer RenderHighResOklabPixels(const SourceOklabImage& source, std::uint32_t size);
Magick::Image RenderHighResOklabEngine(const SourceOklabImage& source, std::uint32_t size);

}  // namespace facetry
