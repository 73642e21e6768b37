#pragma once

#include <cstdint>

#include "engine/rgba_buffer.h"
#include "engine/source_oklab_image.h"
#include "engine/stage_tuning.h"

namespace facetry {

// Reduces `source` (at least n x n) to an n x n stage result; the input is not modified.
SourceOklabImage EvaluateOklabStage(const SourceOklabImage& source, std::uint32_t n, const StageTuningProfile& profile);

// How the footprint loops run. The lane kernels (Portable, Sse2, Avx) give the same bits; Auto
// takes the widest the processor has, and an unavailable choice falls back to the next narrower
// one. Sequential adds one pixel at a time in source order: slower, but each sum has one fixed
// grouping, so a pixel exactly on a cluster threshold falls on the side its plain sum puts it.
enum class StageKernel { Auto, Portable, Sse2, Avx, Sequential };
bool IsStageKernelAvailable(StageKernel kernel);
SourceOklabImage EvaluateOklabStage(const SourceOklabImage& source, std::uint32_t n, const StageTuningProfile& profile,
                                    StageKernel kernel);

// Stage result to RGBA bytes, shaping alpha with `alphaCurve`.
RgbaBuffer ConvertOklabStageToRgba(const SourceOklabImage& stage, float alphaCurve);

}  // namespace facetry
