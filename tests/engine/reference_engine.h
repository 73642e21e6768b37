#pragma once

// Plain implementations, one loop per step in the most direct order, kept beside the tests to
// pin the faster forms in src/engine. Nothing here is tuned for speed.

#include <cstdint>
#include <vector>

#include "engine/rgba_buffer.h"
#include "engine/source_oklab_image.h"
#include "engine/stage_tuning.h"

namespace facetry::reference {

void Bleed(std::vector<std::uint8_t>& rgba, int width, int height);

SourceOklabImage EvaluateOklabStage(const SourceOklabImage& source, std::uint32_t n, const StageTuningProfile& profile);

RgbaBuffer ConvertOklabStageToRgba(const SourceOklabImage& stage, float alphaCurve);

// The edge-aware Catmull-Rom enlargement, one output pixel at a time.
RgbaBuffer RenderUpscaledPixels(const SourceOklabImage& source, std::uint32_t size);

}  // namespace facetry::reference
