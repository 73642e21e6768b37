#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

namespace facetry {

// sRGB transfer curve, single precision. No clamping.
float SrgbToLinear(float x);
// Clamps to 0..1 first, then encodes.
float LinearToSrgb(float x);

// Real cube root, correctly rounded but for rare last-bit ties, faster than std::cbrt and with
// the same bits on every platform (no library call).
float CubeRoot(float x);

// LinearToSrgb(linear) * 255 rounded half to even, clipped to a byte, NaN to 0: from tables
// (LinearToSrgbByte) and by the curve itself (LinearToSrgbByteByCurve), the same bytes.
std::uint8_t LinearToSrgbByte(float linear);
std::uint8_t LinearToSrgbByteByCurve(float linear);

// SrgbToLinear(value / 255), from a table.
float SrgbByteToLinear(std::uint8_t value);

// Linear sRGB to Oklab (the second half of RgbToOklab).
void LinearRgbToOklab(float r, float g, float b, float& L, float& a, float& bb);

// LinearRgbToOklab over arrays of linear values in 0..1 (same results, vectorised).
void LinearRgbToOklabRow(const float* r, const float* g, const float* b, float* L, float* A, float* B,
                         std::size_t count);

void RgbToOklab(std::uint8_t r, std::uint8_t g, std::uint8_t b, float& L, float& a, float& bb);
// Clipped per channel, rounded half to even; NaN becomes 0.
void OklabToRgb(float L, float a, float bb, std::uint8_t& r, std::uint8_t& g, std::uint8_t& b);

// Powers up to this leave ApplySymmetricSCurve the identity: a curve so close to straight is
// not worth its rounding.
inline constexpr float kMaxIdentityCurvePower = 1.001f;

// Point-symmetric power curve about (0.5, 0.5); identity for p <= kMaxIdentityCurvePower.
float ApplySymmetricSCurve(float x, float p);

// Catmull-Rom (a = -0.5) weights for taps at -1, 0, +1, +2; writes weights[0..3].
void ComputeCatmullRomWeights(float t, std::span<float> weights);

}  // namespace facetry
