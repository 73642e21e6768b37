#pragma once

// The per-footprint work of the stage downsampler (the first part of EvaluateOklabStage), in
// eight float lanes. The same lane arithmetic is compiled for several instruction sets; every
// variant gives the same bits. Internal to the engine: only oklab_stage.cpp calls it.

#include <cstddef>

namespace facetry::stage_kernel {

// The stage's thresholds and powers, shared by every form of the footprint loop.
inline constexpr float kMinWeight = 0.000001f;
inline constexpr float kMinClusterWeight = 0.00001f;
inline constexpr float kLevelAlpha = 0.12f;
inline constexpr float kMinSplitRange = 0.03f;
inline constexpr float kMainPassMinAlpha = 0.001f;
inline constexpr float kFirstPassAlphaPower = 1.35f;
inline constexpr float kFullCoverageAlphaPower = 1.5f;  // alpha^e with e = 0.25 h + 1.25 at full coverage
inline constexpr float kLargestFloat = 3.40282347e+38f;
inline constexpr float kGaussDenominator = 0.22f;  // centre weight exp(-(dx^2 + dy^2) / 0.22)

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

// Byte alpha levels k / 255 and their powers used by the stage; filled once.
struct ByteAlphaTables {
    float value[256];
    float pow135[256];
    float pow15[256];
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
