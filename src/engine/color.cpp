#include "engine/color.h"

#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <stdexcept>

namespace facetry {

float SrgbToLinear(float x)
{
    if (x <= 0.04045f) {
        return x / 12.92f;
    }
    return std::pow((x + 0.055f) / 1.055f, 2.4f);
}

float LinearToSrgb(float x)
{
    if (x < 0.0f) {
        x = 0.0f;
    } else if (x > 1.0f) {
        x = 1.0f;
    }
    if (x <= 0.0031308f) {
        return 12.92f * x;
    }
    return 1.055f * std::pow(x, 0.41666666f) - 0.055f;
}

namespace {

std::array<float, 256> MakeByteToLinearTable()
{
    std::array<float, 256> table{};
    for (int i = 0; i < 256; ++i) {
        table[static_cast<std::size_t>(i)] = SrgbToLinear(static_cast<float>(i) / 255.0f);
    }
    return table;
}

const std::array<float, 256> kByteToLinear = MakeByteToLinearTable();

std::uint8_t EncodeChannel(float linear)
{
    const float v = std::nearbyint(LinearToSrgb(linear) * 255.0f);
    if (std::isnan(v)) {
        return 0;
    }
    if (v <= 0.0f) {
        return 0;
    }
    if (v >= 255.0f) {
        return 255;
    }
    return static_cast<std::uint8_t>(v);
}

}  // namespace

namespace {

// Cube root of x in [0, 1e30] with no branch, so that loops over arrays of it vectorise: a first
// guess of x^(-1/3) from the exponent bits (within 3.5 %), four Newton steps r' = r (4 - x r^3) / 3
// in double (each squares the error), then x r^2, rounded once to single precision. Gives 0 for 0.
inline float CubeRootCore(float x)
{
    const auto bits = static_cast<std::int32_t>(std::bit_cast<std::uint32_t>(x));
    const std::int32_t guessBits = 0x54a22c00 - static_cast<std::int32_t>(static_cast<float>(bits) * (1.0f / 3.0f));
    const double xd = x;
    double r = std::bit_cast<float>(guessBits);
    for (int step = 0; step < 4; ++step) {
        r = r * (4.0 - xd * r * r * r) * (1.0 / 3.0);
    }
    return static_cast<float>(xd * r * r);
}

}  // namespace

float CubeRoot(float x)
{
    if (!(x >= 0.0f && x <= 1e30f) || (x > 0.0f && x < 1e-30f)) {
        return std::cbrt(x);  // negatives, tiny, huge, infinite and NaN
    }
    return CubeRootCore(x);
}

void LinearRgbToOklabRow(const float* __restrict r, const float* __restrict g, const float* __restrict b,
                         float* __restrict L, float* __restrict A, float* __restrict B, std::size_t count)
{
    for (std::size_t i = 0; i < count; ++i) {
        const float l = 0.4122214708f * r[i] + 0.5363325363f * g[i] + 0.0514459929f * b[i];
        const float m = 0.2119034982f * r[i] + 0.6806995451f * g[i] + 0.1073969566f * b[i];
        const float s = 0.0883024619f * r[i] + 0.2817188376f * g[i] + 0.6299787005f * b[i];
        // Linear sRGB in 0..1 keeps l, m and s in 0..1.01, inside the core's range.
        const float l_ = CubeRootCore(l);
        const float m_ = CubeRootCore(m);
        const float s_ = CubeRootCore(s);
        L[i] = 0.2104542553f * l_ + 0.7936177850f * m_ - 0.0040720468f * s_;
        A[i] = 1.9779984951f * l_ - 2.4285922050f * m_ + 0.4505937099f * s_;
        B[i] = 0.0259040371f * l_ + 0.7827717662f * m_ - 0.8086757660f * s_;
    }
}

float SrgbByteToLinear(std::uint8_t value)
{
    return kByteToLinear[value];
}

void LinearRgbToOklab(float r, float g, float b, float& L, float& a, float& bb)
{
    const float l = 0.4122214708f * r + 0.5363325363f * g + 0.0514459929f * b;
    const float m = 0.2119034982f * r + 0.6806995451f * g + 0.1073969566f * b;
    const float s = 0.0883024619f * r + 0.2817188376f * g + 0.6299787005f * b;

    const float l_ = CubeRoot(l);
    const float m_ = CubeRoot(m);
    const float s_ = CubeRoot(s);

    L = 0.2104542553f * l_ + 0.7936177850f * m_ - 0.0040720468f * s_;
    a = 1.9779984951f * l_ - 2.4285922050f * m_ + 0.4505937099f * s_;
    bb = 0.0259040371f * l_ + 0.7827717662f * m_ - 0.8086757660f * s_;
}

void RgbToOklab(std::uint8_t r, std::uint8_t g, std::uint8_t b, float& L, float& a, float& bb)
{
    LinearRgbToOklab(SrgbByteToLinear(r), SrgbByteToLinear(g), SrgbByteToLinear(b), L, a, bb);
}

void OklabToRgb(float L, float a, float bb, std::uint8_t& r, std::uint8_t& g, std::uint8_t& b)
{
    const float l_ = L + 0.3963377774f * a + 0.2158037573f * bb;
    const float m_ = L - 0.1055613458f * a - 0.0638541728f * bb;
    const float s_ = L - 0.0894841775f * a - 1.2914855480f * bb;

    const float l = l_ * l_ * l_;
    const float m = m_ * m_ * m_;
    const float s = s_ * s_ * s_;

    r = EncodeChannel(4.0767416621f * l - 3.3077115913f * m + 0.2309699292f * s);
    g = EncodeChannel(-1.2684380046f * l + 2.6097574011f * m - 0.3413193965f * s);
    b = EncodeChannel(-0.0041960863f * l - 0.7034186147f * m + 1.7076147010f * s);
}

float ApplySymmetricSCurve(float x, float p)
{
    if (p <= 1.001f) {
        return x;
    }
    if (x < 0.5f) {
        return 0.5f * std::pow(2.0f * x, p);
    }
    return 1.0f - 0.5f * std::pow(2.0f * (1.0f - x), p);
}

void ComputeCatmullRomWeights(float t, std::span<float> weights)
{
    const float t2 = t * t;
    const float t3 = t2 * t;
    const float w[4] = {
        -0.5f * t + t2 - 0.5f * t3,
        1.0f - 2.5f * t2 + 1.5f * t3,
        0.5f * t + 2.0f * t2 - 1.5f * t3,
        -0.5f * t2 + 0.5f * t3,
    };
    for (std::size_t i = 0; i < 4; ++i) {
        if (i >= weights.size()) {
            throw std::out_of_range("Catmull-Rom weights need a destination of at least 4 entries.");
        }
        weights[i] = w[i];
    }
}

}  // namespace facetry
