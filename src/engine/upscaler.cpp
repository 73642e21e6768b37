#include "engine/upscaler.h"

#include <algorithm>
#include <cmath>

#include "engine/color.h"
#include "engine/parallel.h"
#include "engine/portable_math.h"

namespace facetry {
namespace {

constexpr float kMinVisibleAlpha = 0.01f;        // four nearest at most this clear: transparent
constexpr float kColourAlphaFloor = 0.05f;       // clear taps still lend a little colour
constexpr float kMinColourWeight = 0.00001f;
// A diagonal edge shows as a difference between the changes along the two diagonals of the four
// nearest pixels, each change measured as |dL| + kDiagonalAlphaWeight |d alpha|.
constexpr float kDiagonalAlphaWeight = 0.8f;
constexpr float kDiagonalThreshold = 0.04f;
constexpr float kDiagonalGain = 1.6f;
constexpr float kMaxDiagonalStrength = 0.45f;
constexpr float kDiagonalSpread = 0.18f;
constexpr float kMinLightnessRange = 0.03f;
constexpr float kMinAlphaRange = 0.05f;
constexpr int kMaxTransparentAlphaByte = 10;

// The more a frame enlarges its source, the softer plain interpolation looks, so the contrast
// and colour it restores grow with the enlargement r = size / shorter source side - 1: each of
// these is 1 + perRatio * r, clamped to [least, most].
struct EnlargementRamp {
    float perRatio;
    float least;
    float most;
};
constexpr EnlargementRamp kLightnessPower{0.14f, 1.05f, 1.38f};  // S-curve power between the four nearest levels
constexpr EnlargementRamp kAlphaPower{0.16f, 1.06f, 1.42f};      // the same for alpha
constexpr EnlargementRamp kChromaGain{0.02f, 1.01f, 1.08f};      // factor on a and b

float AtEnlargement(const EnlargementRamp& ramp, float r)
{
    return std::clamp(1.0f + ramp.perRatio * r, ramp.least, ramp.most);
}

struct AxisSample {
    int nearest[2];  // the two nearest source indices, clamped
    int taps[4];     // the four Catmull-Rom taps, clamped
    float frac;
    float weights[4];
};

AxisSample SampleAxis(int index, int sourceLength, std::uint32_t size)
{
    AxisSample s{};
    const float pos = (static_cast<float>(index) + 0.5f) * static_cast<float>(sourceLength) / static_cast<float>(size) - 0.5f;
    const float floorPos = std::floor(pos);
    const int base = static_cast<int>(floorPos);
    s.frac = pos - floorPos;
    ComputeCatmullRomWeights(s.frac, s.weights);
    const int last = sourceLength - 1;
    s.nearest[0] = std::clamp(base, 0, last);
    s.nearest[1] = std::clamp(base + 1, 0, last);
    for (int t = 0; t < 4; ++t) {
        s.taps[t] = std::clamp(base - 1 + t, 0, last);
    }
    return s;
}

float Min4(float a, float b, float c, float d)
{
    return std::min(std::min(a, b), std::min(c, d));
}

float Max4(float a, float b, float c, float d)
{
    return std::max(std::max(a, b), std::max(c, d));
}

// Stretches v between lo and hi with the S-curve of power p.
float CurveBetween(float v, float lo, float hi, float p)
{
    const float t = std::clamp((v - lo) / (hi - lo), 0.0f, 1.0f);
    return lo + ApplySymmetricSCurve(t, p) * (hi - lo);
}

}  // namespace

RgbaBuffer RenderUpscaledPixels(const SourceOklabImage& source, std::uint32_t size)
{
    const int W = source.Width;
    const int H = source.Height;
    const auto n = static_cast<std::size_t>(size);

    RgbaBuffer out;
    out.Width = static_cast<std::int32_t>(size);
    out.Height = static_cast<std::int32_t>(size);
    out.Pixels.assign(n * n * 4, 0);

    const float r = static_cast<float>(size) / static_cast<float>(std::max(1, std::min(W, H))) - 1.0f;
    const float lightnessPower = AtEnlargement(kLightnessPower, r);
    const float alphaPower = AtEnlargement(kAlphaPower, r);
    const float chromaGain = AtEnlargement(kChromaGain, r);

    if (W <= 0 || H <= 0) {
        return out;  // nothing to sample: fully transparent
    }

    std::vector<AxisSample> columns(n);
    for (std::size_t x = 0; x < n; ++x) {
        columns[x] = SampleAxis(static_cast<int>(x), W, size);
    }

    const float* Lp = source.L.data();
    const float* Ap = source.A.data();
    const float* Bp = source.B.data();
    const float* Alp = source.Alpha.data();
    auto at = [W](int x, int y) { return static_cast<std::size_t>(y) * static_cast<std::size_t>(W) + static_cast<std::size_t>(x); };

    ParallelFor(n, [&](std::size_t y) {
        const AxisSample row = SampleAxis(static_cast<int>(y), H, size);
        const float fy = row.frac;
        for (std::size_t x = 0; x < n; ++x) {
            const AxisSample& col = columns[x];
            const float fx = col.frac;

            const std::size_t i00 = at(col.nearest[0], row.nearest[0]);
            const std::size_t i10 = at(col.nearest[1], row.nearest[0]);
            const std::size_t i01 = at(col.nearest[0], row.nearest[1]);
            const std::size_t i11 = at(col.nearest[1], row.nearest[1]);
            const float a00 = Alp[i00], a10 = Alp[i10], a01 = Alp[i01], a11 = Alp[i11];
            const float aMin = Min4(a00, a10, a01, a11);
            const float aMax = Max4(a00, a10, a01, a11);
            if (aMax <= kMinVisibleAlpha) {
                continue;
            }
            const float L00 = Lp[i00], L10 = Lp[i10], L01 = Lp[i01], L11 = Lp[i11];
            const float A00 = Ap[i00], A10 = Ap[i10], A01 = Ap[i01], A11 = Ap[i11];
            const float B00 = Bp[i00], B10 = Bp[i10], B01 = Bp[i01], B11 = Bp[i11];
            const float Lmin = Min4(L00, L10, L01, L11), Lmax = Max4(L00, L10, L01, L11);
            const float Amin = Min4(A00, A10, A01, A11), Amax = Max4(A00, A10, A01, A11);
            const float Bmin = Min4(B00, B10, B01, B11), Bmax = Max4(B00, B10, B01, B11);

            // Catmull-Rom over the 16 taps, colour weighted by opacity.
            float alphaSum = 0, sumWc = 0, sumL = 0, sumA = 0, sumB = 0;
            for (int ty = 0; ty < 4; ++ty) {
                for (int tx = 0; tx < 4; ++tx) {
                    const std::size_t t = at(col.taps[tx], row.taps[ty]);
                    const float w = row.weights[ty] * col.weights[tx];
                    const float alpha = Alp[t];
                    alphaSum += alpha * w;
                    const float wc = w * std::max(kColourAlphaFloor, alpha);
                    sumL += wc * Lp[t];
                    sumA += wc * Ap[t];
                    sumB += wc * Bp[t];
                    sumWc += wc;
                }
            }
            float L, a, b;
            if (sumWc > kMinColourWeight) {
                L = sumL / sumWc;
                a = sumA / sumWc;
                b = sumB / sumWc;
            } else {
                L = (L00 + L10 + L01 + L11) / 4;
                a = (A00 + A10 + A01 + A11) / 4;
                b = (B00 + B10 + B01 + B11) / 4;
            }
            float alpha = std::clamp(alphaSum, aMin, aMax);
            L = std::clamp(L, Lmin, Lmax);
            a = std::clamp(a, Amin, Amax);
            b = std::clamp(b, Bmin, Bmax);

            // Across a diagonal edge, lean towards a bilinear blend stretched along the edge.
            const float dMain = std::fabs(L00 - L11) + kDiagonalAlphaWeight * std::fabs(a00 - a11);
            const float dAnti = std::fabs(L10 - L01) + kDiagonalAlphaWeight * std::fabs(a10 - a01);
            const float diagonal = std::fabs(dMain - dAnti);
            if (diagonal > kDiagonalThreshold) {
                const float k = std::clamp((diagonal - kDiagonalThreshold) * kDiagonalGain, 0.0f, kMaxDiagonalStrength);
                float w00 = (1 - fx) * (1 - fy), w10 = fx * (1 - fy), w01 = (1 - fx) * fy, w11 = fx * fy;
                if (dAnti > dMain) {
                    const float G = portable_math::Exp(-((fx - fy) * (fx - fy)) / kDiagonalSpread) * k;
                    const float mid = (fx + fy) / 2;
                    w00 += (1 - mid) * G;
                    w11 += mid * G;
                } else {
                    const float G = portable_math::Exp(-((fx + fy - 1) * (fx + fy - 1)) / kDiagonalSpread) * k;
                    w10 += (fx + 1 - fy) / 2 * G;
                    w01 += (fy + 1 - fx) / 2 * G;
                }
                const float dirAlpha = (a00 * w00 + a10 * w10 + a01 * w01 + a11 * w11) / (w00 + w10 + w01 + w11);
                const float p00 = std::max(kColourAlphaFloor, a00) * w00;
                const float p10 = std::max(kColourAlphaFloor, a10) * w10;
                const float p01 = std::max(kColourAlphaFloor, a01) * w01;
                const float p11 = std::max(kColourAlphaFloor, a11) * w11;
                const float sumP = p00 + p10 + p01 + p11;
                const float dirL = (L00 * p00 + L10 * p10 + L01 * p01 + L11 * p11) / sumP;
                const float dirA = (A00 * p00 + A10 * p10 + A01 * p01 + A11 * p11) / sumP;
                const float dirB = (B00 * p00 + B10 * p10 + B01 * p01 + B11 * p11) / sumP;
                alpha = alpha + (dirAlpha - alpha) * k;
                L = L + (dirL - L) * k;
                a = a + (dirA - a) * k;
                b = b + (dirB - b) * k;
            }

            if (Lmax - Lmin > kMinLightnessRange) {
                L = CurveBetween(L, Lmin, Lmax, lightnessPower);
            }
            if (aMax - aMin > kMinAlphaRange) {
                alpha = CurveBetween(alpha, aMin, aMax, alphaPower);
            }

            const float alphaByte = std::clamp(std::nearbyint(alpha * 255.0f), 0.0f, 255.0f);
            if (alphaByte <= static_cast<float>(kMaxTransparentAlphaByte)) {
                continue;
            }
            std::uint8_t* px = out.Pixels.data() + 4 * (y * n + x);
            OklabToRgb(L, a * chromaGain, b * chromaGain, px[0], px[1], px[2]);
            px[3] = static_cast<std::uint8_t>(alphaByte);
        }
    });
    return out;
}

Magick::Image RenderUpscaledFrame(const SourceOklabImage& source, std::uint32_t size)
{
    return CreateImageFromRgbaBuffer(RenderUpscaledPixels(source, size));
}

}  // namespace facetry
