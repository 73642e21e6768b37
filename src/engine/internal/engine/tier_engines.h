#pragma once

#include <cstdint>

#include "engine/rgba_buffer.h"
#include "engine/source_oklab_image.h"
#include "engine/stage_tuning.h"

namespace facetry {

// The largest size the crisp engine renders; the high-resolution engine takes the sizes above.
inline constexpr std::uint32_t kLargestCrispSize = 24;

// The tuning tables: the crisp pre-stage, the crisp main profile of a size up to 24 and the
// high-resolution band of a size from 25 to 256.
const StageTuningProfile& CrispPreStageProfile();
const StageTuningProfile& CrispMainProfile(std::uint32_t size);
const StageTuningProfile& HighResProfile(std::uint32_t size);

// A crisp frame of a source more than this many times its size on both sides is reduced in two
// stages: first to this many times its size with the pre-stage profile, then to its size.
inline constexpr std::uint32_t kCrispPreStageFactor = 3;

// Whether the crisp engine first reduces the source to kCrispPreStageFactor * size (both sides
// strictly larger).
bool CrispUsesPreStage(const SourceOklabImage& source, std::uint32_t size);

// Sizes 1..24: optional pre-stage at kCrispPreStageFactor * s, then the small-size profile of s.
RgbaBuffer RenderCrispArtisanPixels(const SourceOklabImage& source, std::uint32_t size);

// Sizes 25..256: one stage with the band profile of s.
RgbaBuffer RenderHighResOklabPixels(const SourceOklabImage& source, std::uint32_t size);

}  // namespace facetry
