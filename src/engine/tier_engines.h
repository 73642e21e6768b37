#pragma once

#include <cstdint>

#include <Magick++.h>

#include "engine/rgba_buffer.h"
#include "engine/source_planes.h"

namespace facetry {

// The tuning tables: the crisp pre-stage, the crisp main profile of a size up to 24 and the
// high-resolution band of a size from 25 to 256.
const StageTuningProfile& CrispPreStageProfile();
const StageTuningProfile& CrispMainProfile(std::uint32_t size);
const StageTuningProfile& HighResProfile(std::uint32_t size);

// Whether the crisp engine first reduces the source to 3 * size (both sides strictly larger).
bool CrispUsesPreStage(const SourceOklabImage& source, std::uint32_t size);

// Sizes 1..24: optional pre-stage at 3 * s, then the small-size profile of s.
RgbaBuffer RenderCrispArtisanPixels(const SourceOklabImage& source, std::uint32_t size);
Magick::Image RenderCrispArtisanEngine(const SourceOklabImage& source, std::uint32_t size);

// Sizes 25..256: one stage with the band profile of s.
RgbaBuffer RenderHighResOklabPixels(const SourceOklabImage& source, std::uint32_t size);
Magick::Image RenderHighResOklabEngine(const SourceOklabImage& source, std::uint32_t size);

}  // namespace facetry
