#pragma once

// The per-footprint work of the stage downsampler (the first part of EvaluateOklabStage), in
// eight float lanes and in plain source order. The same lane arithmetic is compiled for several
// instruction sets; every lane variant gives the same bits. Internal to the engine: only
// oklab_stage.cpp calls it.

#include <cstddef>

#include "engine/stage_tuning.h"

namespace facetry::stage_kernel {

// Every kernel reads the stage's tuning unqualified.
using namespace stage_tuning;

// The starting extremes of a running minimum and maximum.
inline constexpr float kLargestFloat = 3.40282347e+38f;

// One output pixel's footprint. The overlap and centre-factor arrays (ox, gx) are padded with
// zeros to a multiple of eight entries. A footprint row is read in blocks of eight; the lanes past
// its end hold the pixels that follow (never past the plane's end) and weigh nothing, because
// their overlap is zero.
struct Footprint {
    const float* L;
    const float* A;
    const float* B;
    const float* Alpha;
    std::size_t stride;     // source width
    std::size_t planeSize;  // source width * height
    int rowBegin;
    int rows;
    const float* oy;
    const float* gy;
    int colBegin;
    int cols;
    const float* ox;
    const float* gx;
    const float* dy;  // centre offsets in output-pixel units, one per footprint row
    const float* dx;  // and per footprint column (read by the sequential kernel only)
};

struct Weights {
    float centerWeight;
    float detailWeight;
};

struct Result {
    float coverage;
    bool visible;  // false: the stage, dark and light values stay 0
    float L, A, B;
    float darkL, darkA, darkB;
    float lightL, lightA, lightB;
};

// Byte alpha levels k / 255, their two recurring powers, alpha^kFirstPassAlphaPower and
// alpha^kFullCoverageAlphaPower, and their logarithms as portable_math::Pow takes them (level 0
// has none), from which any other power of them follows with the same bits as Pow;
// filled once.
struct ByteAlphaTables {
    float value[256];
    float firstPassPower[256];
    float fullCoveragePower[256];
    double log2[256];
};
extern const ByteAlphaTables& kByteAlphaTables;

enum class Isa { Portable, Sse2, Avx };

bool IsAvailable(Isa isa);

void EvaluatePortable(const Footprint& fp, const Weights& weights, Result& out);
void EvaluateSse2(const Footprint& fp, const Weights& weights, Result& out);
void EvaluateAvx(const Footprint& fp, const Weights& weights, Result& out);
// Plain source order, one pixel at a time (not eight lanes).
void EvaluateSequential(const Footprint& fp, const Weights& weights, Result& out);

}  // namespace facetry::stage_kernel
