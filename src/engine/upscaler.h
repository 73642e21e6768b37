#pragma once

#include <cstdint>

#include <Magick++.h>

#include "engine/rgba_buffer.h"
#include "engine/source_planes.h"

namespace facetry {

// An s x s frame for a source smaller than s in at least one dimension.
RgbaBuffer RenderUpscaledPixels(const SourceOklabImage& source, std::uint32_t size);
Magick::Image RenderUpscaledFrame(const SourceOklabImage& source, std::uint32_t size);

}  // namespace facetry
