#pragma once

// The master's pixels made ready for the frames: colours bled under clear pixels, then Oklab planes.
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "engine/conversion_progress.h"
#include "engine/source_oklab_image.h"

namespace facetry {

// Replaces the colour of every pixel with alpha <= 12 by the truncated mean of its coloured
// 8-neighbours, ring by ring, at most 8 rings deep. Alpha bytes are never changed.
void BleedTransparentColors(std::span<std::uint8_t> rgba, std::size_t width, std::size_t height);

// Oklab L, a, b and alpha (A / 255) planes of an RGBA buffer.
void ConvertRgbaToPlanes(std::span<const std::uint8_t> rgba, std::size_t width, std::size_t height,
                         SourceOklabImage& planes, const RowsDone& rowsDone = {});

}  // namespace facetry
