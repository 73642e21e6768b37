#pragma once

#include <cstdint>

#include <Magick++.h>

#include "engine/rgba_buffer.h"
#include "engine/source_planes.h"

namespace facetry {

// Reduces `source` (at least n x n) to an n x n stage result; the input is not modified.
SourceOklabImage EvaluateOklabStage(const SourceOklabImage& source, std::uint32_t n, const StageTuningProfile& profile);

// The instruction sets the footprint loops can run on. All give the same bits; Auto takes the
// widest the processor has. An unavailable choice falls back to the next narrower one.
enum class StageKernel { Auto, Portable, Sse2, Avx };
bool IsStageKernelAvailable(StageKernel kernel);
SourceOklabImage EvaluateOklabStage(const SourceOklabImage& source, std::uint32_t n, const StageTuningProfile& profile,
                                    StageKernel kernel);

// Stage result to RGBA bytes, shaping alpha with `alphaCurve`.
RgbaBuffer ConvertOklabStageToRgba(const SourceOklabImage& stage, float alphaCurve);
Magick::Image ConvertOklabStageToImage(const SourceOklabImage& stage, float alphaCurve);

}  // namespace facetry
