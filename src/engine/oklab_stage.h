#pragma once

#include <cstdint>

#include <Magick++.h>

#include "engine/rgba_buffer.h"
#include "engine/source_planes.h"

namespace facetry {

// Reduces `source` (at least n x n) to an n x n stage result; the input is not modified.
SourceOklabImage EvaluateOklabStage(const SourceOklabImage& source, std::uint32_t n, const StageTuningProfile& profile);

// Stage result to RGBA bytes, shaping alpha with `alphaCurve`.
RgbaBuffer ConvertOklabStageToRgba(const SourceOklabImage& stage, float alphaCurve);
Magick::Image ConvertOklabStageToImage(const SourceOklabImage& stage, float alphaCurve);

}  // namespace facetry
