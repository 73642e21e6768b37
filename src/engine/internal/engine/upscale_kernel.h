#pragma once

// The per-row work of the upscaler (upscaler.cpp), eight output pixels at a time. Each lane is
// one output pixel computed with exactly the operations, in exactly the order, of the plain
// one-pixel form: the lanes never mix pixels, so every instruction set gives the same bytes.
// Internal to the engine: only upscaler.cpp calls it.

#include <cstddef>
#include <cstdint>

namespace facetry::upscale_kernel {

inline constexpr float kMinVisibleAlpha = 0.01f;   // four nearest at most this clear: transparent
inline constexpr float kColourAlphaFloor = 0.05f;  // clear taps still lend a little colour
inline constexpr float kMinColourWeight = 0.00001f;
// A diagonal edge shows as a difference between the changes along the two diagonals of the four
// nearest pixels, each change measured as |dL| + kDiagonalAlphaWeight |d alpha|.
inline constexpr float kDiagonalAlphaWeight = 0.8f;
inline constexpr float kDiagonalThreshold = 0.04f;
inline constexpr float kDiagonalGain = 1.6f;
inline constexpr float kMaxDiagonalStrength = 0.45f;
inline constexpr float kDiagonalSpread = 0.18f;
inline constexpr float kMinLightnessRange = 0.03f;
inline constexpr float kMinAlphaRange = 0.05f;
inline constexpr float kMaxTransparentAlphaByte = 10.0f;

// Output pixels are taken in blocks of this many.
inline constexpr std::size_t kLanes = 8;

// The planes in the order Frame::taps holds them.
enum Plane { kAlpha, kL, kA, kB, kPlaneCount };

// What every row of one frame shares. The source values under the output columns are laid out
// ahead of time so that a block of eight output pixels reads each tap as eight consecutive
// floats: for plane p, column tap t (0 .. 3) and source row y, the row of `stride` floats at
// taps + ((p * 4 + t) * sourceRows + y) * stride holds, at index x, the source value in row y
// under tap t of output column x. The per-column arrays are `stride` long too; the columns past
// the frame's edge are computed like the others and thrown away.
struct Frame {
    int size;            // output side
    std::size_t stride;  // size rounded up to kLanes
    int sourceRows;
    const float* taps;
    const float* columnWeights;  // Catmull-Rom weight of tap t of column x at [t * stride + x]
    const float* columnFrac;     // fractional source position of column x
    float lightnessPower;
    float alphaPower;
    float chromaGain;
};

// One output row: its four source row taps (clamped to the picture), their weights and the
// fractional source position.
struct Row {
    int taps[4];
    float weights[4];
    float frac;
};

// Writes the row's size RGBA pixels to `out`, which holds zeros: pixels that come out
// transparent are left as they are.
void RenderRowPortable(const Frame& frame, const Row& row, std::uint8_t* out);
void RenderRowSse2(const Frame& frame, const Row& row, std::uint8_t* out);
void RenderRowAvx(const Frame& frame, const Row& row, std::uint8_t* out);

}  // namespace facetry::upscale_kernel
