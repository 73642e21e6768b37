#pragma once

// The upscaler's row kernel, written once over an eight-lane float type V (float_lanes.h, or
// float_lanes_avx.h in the AVX unit). Included by the kernel's units, each of which supplies V
// for its instruction set. Everything here has internal linkage and uses no standard-library
// templates (see float_lanes.h).
//
// Each lane follows the plain one-pixel form step by step, in its order of operations. Where that
// form branches, both sides are computed and each lane keeps its own. The steps that are one
// pixel's by nature (the diagonal blend's exponential, the S-curves' powers, the conversion to
// sRGB bytes) run lane by lane, only on the lanes that need them, through the very functions the
// plain form calls.

#include <math.h>

#include <cstddef>
#include <cstdint>

#include "engine/color.h"
#include "engine/portable_math.h"
#include "engine/upscale_kernel.h"

namespace facetry::upscale_kernel {
namespace {

// std::min, std::max and std::clamp as the plain form calls them, to the bit (ties between zeros
// of either sign included): min(a, b) = b < a ? b : a, max(a, b) = a < b ? b : a, and
// clamp(v, lo, hi) = min(max(v, lo), hi).
template <class V>
inline V MinOf(const V& a, const V& b)
{
    return V::Min(b, a);
}

template <class V>
inline V MaxOf(const V& a, const V& b)
{
    return V::Max(b, a);
}

template <class V>
inline V ClampOf(const V& v, const V& lo, const V& hi)
{
    return MinOf(MaxOf(v, lo), hi);
}

inline float ClampOf(float v, float lo, float hi)
{
    const float atLeastLo = v < lo ? lo : v;
    return hi < atLeastLo ? hi : atLeastLo;
}

template <class V>
inline V Min4(const V& a, const V& b, const V& c, const V& d)
{
    return MinOf(MinOf(a, b), MinOf(c, d));
}

template <class V>
inline V Max4(const V& a, const V& b, const V& c, const V& d)
{
    return MaxOf(MaxOf(a, b), MaxOf(c, d));
}

// v stretched between lo and hi by the S-curve of power p on the lanes of `mask`; the other
// lanes keep v.
template <class V>
inline V CurveBetween(const V& v, const V& lo, const V& hi, float p, const typename V::Mask& mask)
{
    const unsigned lanes = V::Bits(mask);
    if (lanes == 0) {
        return v;
    }
    const V range = hi - lo;
    const V t = ClampOf((v - lo) / range, V::Zero(), V::Set1(1.0f));
    alignas(32) float curve[kLanes];
    V::Store(curve, t);
    for (std::size_t q = 0; q < kLanes; ++q) {
        curve[q] = (lanes >> q & 1u) != 0 ? ApplySymmetricSCurve(curve[q], p) : 0.0f;
    }
    return V::Select(mask, lo + V::Load(curve) * range, v);
}

template <class V>
void RenderRow(const Frame& frame, const Row& row, std::uint8_t* out)
{
    // tap[p][ty][tx]: the laid-out row of plane p under column tap tx, at source row tap ty.
    const float* tap[kPlaneCount][4][4];
    const std::size_t tapRows = static_cast<std::size_t>(frame.sourceRows) * frame.stride;
    for (int p = 0; p < kPlaneCount; ++p) {
        for (int ty = 0; ty < 4; ++ty) {
            for (int tx = 0; tx < 4; ++tx) {
                tap[p][ty][tx] = frame.taps + static_cast<std::size_t>(p * 4 + tx) * tapRows +
                                 static_cast<std::size_t>(row.taps[ty]) * frame.stride;
            }
        }
    }
    const V zero = V::Zero();
    const V one = V::Set1(1.0f);
    const V two = V::Set1(2.0f);
    const V four = V::Set1(4.0f);
    const V colourAlphaFloor = V::Set1(kColourAlphaFloor);
    const V fy = V::Set1(row.frac);
    const V rowWeights[4] = {V::Set1(row.weights[0]), V::Set1(row.weights[1]), V::Set1(row.weights[2]),
                             V::Set1(row.weights[3])};
    const std::size_t size = static_cast<std::size_t>(frame.size);

    for (std::size_t x0 = 0; x0 < size; x0 += kLanes) {
        // The four nearest source pixels are the middle taps of both axes.
        auto nearest = [&](int p, int ty, int tx) { return V::Load(tap[p][ty][tx] + x0); };
        const V a00 = nearest(kAlpha, 1, 1), a10 = nearest(kAlpha, 1, 2);
        const V a01 = nearest(kAlpha, 2, 1), a11 = nearest(kAlpha, 2, 2);
        const V aMin = Min4(a00, a10, a01, a11);
        const V aMax = Max4(a00, a10, a01, a11);
        const auto clear = V::Le(aMax, V::Set1(kMinVisibleAlpha));
        if (V::AllSet(clear)) {
            continue;
        }
        const V L00 = nearest(kL, 1, 1), L10 = nearest(kL, 1, 2), L01 = nearest(kL, 2, 1), L11 = nearest(kL, 2, 2);
        const V A00 = nearest(kA, 1, 1), A10 = nearest(kA, 1, 2), A01 = nearest(kA, 2, 1), A11 = nearest(kA, 2, 2);
        const V B00 = nearest(kB, 1, 1), B10 = nearest(kB, 1, 2), B01 = nearest(kB, 2, 1), B11 = nearest(kB, 2, 2);
        const V Lmin = Min4(L00, L10, L01, L11), Lmax = Max4(L00, L10, L01, L11);
        const V Amin = Min4(A00, A10, A01, A11), Amax = Max4(A00, A10, A01, A11);
        const V Bmin = Min4(B00, B10, B01, B11), Bmax = Max4(B00, B10, B01, B11);

        // Catmull-Rom over the 16 taps, colour weighted by opacity.
        V alphaSum = zero, sumWc = zero, sumL = zero, sumA = zero, sumB = zero;
        for (int ty = 0; ty < 4; ++ty) {
            for (int tx = 0; tx < 4; ++tx) {
                const V w = rowWeights[ty] * V::Load(frame.columnWeights + static_cast<std::size_t>(tx) * frame.stride + x0);
                const V alpha = V::Load(tap[kAlpha][ty][tx] + x0);
                alphaSum = alphaSum + alpha * w;
                const V wc = w * MaxOf(colourAlphaFloor, alpha);
                sumL = sumL + wc * V::Load(tap[kL][ty][tx] + x0);
                sumA = sumA + wc * V::Load(tap[kA][ty][tx] + x0);
                sumB = sumB + wc * V::Load(tap[kB][ty][tx] + x0);
                sumWc = sumWc + wc;
            }
        }
        const auto weighted = V::Gt(sumWc, V::Set1(kMinColourWeight));
        V L = V::Select(weighted, sumL / sumWc, (((L00 + L10) + L01) + L11) / four);
        V a = V::Select(weighted, sumA / sumWc, (((A00 + A10) + A01) + A11) / four);
        V b = V::Select(weighted, sumB / sumWc, (((B00 + B10) + B01) + B11) / four);
        V alpha = ClampOf(alphaSum, aMin, aMax);
        L = ClampOf(L, Lmin, Lmax);
        a = ClampOf(a, Amin, Amax);
        b = ClampOf(b, Bmin, Bmax);

        // Across a diagonal edge, lean towards a bilinear blend stretched along the edge.
        const V diagonalAlphaWeight = V::Set1(kDiagonalAlphaWeight);
        const V dMain = V::Abs(L00 - L11) + diagonalAlphaWeight * V::Abs(a00 - a11);
        const V dAnti = V::Abs(L10 - L01) + diagonalAlphaWeight * V::Abs(a10 - a01);
        const V diagonal = V::Abs(dMain - dAnti);
        const auto edge = V::AndNot(clear, V::Gt(diagonal, V::Set1(kDiagonalThreshold)));
        if (V::AnySet(edge)) {
            const V k = ClampOf((diagonal - V::Set1(kDiagonalThreshold)) * V::Set1(kDiagonalGain), zero,
                                V::Set1(kMaxDiagonalStrength));
            const V fx = V::Load(frame.columnFrac + x0);
            V w00 = (one - fx) * (one - fy), w10 = fx * (one - fy), w01 = (one - fx) * fy, w11 = fx * fy;
            const auto anti = V::Gt(dAnti, dMain);
            const V along = fx - fy;
            const V across = fx + fy - one;
            const V spread = V::Set1(kDiagonalSpread);
            alignas(32) float gauss[kLanes];
            V::Store(gauss, V::Select(anti, V::Negate(along * along) / spread, V::Negate(across * across) / spread));
            const unsigned edgeLanes = V::Bits(edge);
            for (std::size_t q = 0; q < kLanes; ++q) {
                gauss[q] = (edgeLanes >> q & 1u) != 0 ? portable_math::Exp(gauss[q]) : 0.0f;
            }
            const V G = V::Load(gauss) * k;
            const V mid = (fx + fy) / two;
            w00 = V::Select(anti, w00 + (one - mid) * G, w00);
            w11 = V::Select(anti, w11 + mid * G, w11);
            w10 = V::Select(anti, w10, w10 + (fx + one - fy) / two * G);
            w01 = V::Select(anti, w01, w01 + (fy + one - fx) / two * G);
            const V dirAlpha = (((a00 * w00 + a10 * w10) + a01 * w01) + a11 * w11) / (((w00 + w10) + w01) + w11);
            const V p00 = MaxOf(colourAlphaFloor, a00) * w00;
            const V p10 = MaxOf(colourAlphaFloor, a10) * w10;
            const V p01 = MaxOf(colourAlphaFloor, a01) * w01;
            const V p11 = MaxOf(colourAlphaFloor, a11) * w11;
            const V sumP = ((p00 + p10) + p01) + p11;
            const V dirL = (((L00 * p00 + L10 * p10) + L01 * p01) + L11 * p11) / sumP;
            const V dirA = (((A00 * p00 + A10 * p10) + A01 * p01) + A11 * p11) / sumP;
            const V dirB = (((B00 * p00 + B10 * p10) + B01 * p01) + B11 * p11) / sumP;
            alpha = V::Select(edge, alpha + (dirAlpha - alpha) * k, alpha);
            L = V::Select(edge, L + (dirL - L) * k, L);
            a = V::Select(edge, a + (dirA - a) * k, a);
            b = V::Select(edge, b + (dirB - b) * k, b);
        }

        L = CurveBetween(L, Lmin, Lmax, frame.lightnessPower,
                         V::AndNot(clear, V::Gt(Lmax - Lmin, V::Set1(kMinLightnessRange))));
        alpha = CurveBetween(alpha, aMin, aMax, frame.alphaPower,
                             V::AndNot(clear, V::Gt(aMax - aMin, V::Set1(kMinAlphaRange))));

        alignas(32) float alphas[kLanes], lightness[kLanes], as[kLanes], bs[kLanes];
        V::Store(alphas, alpha);
        V::Store(lightness, L);
        V::Store(as, a);
        V::Store(bs, b);
        const unsigned clearLanes = V::Bits(clear);
        const std::size_t lanes = size - x0 < kLanes ? size - x0 : kLanes;
        for (std::size_t q = 0; q < lanes; ++q) {
            if ((clearLanes >> q & 1u) != 0) {
                continue;
            }
            const float alphaByte = ClampOf(nearbyintf(alphas[q] * 255.0f), 0.0f, 255.0f);
            if (alphaByte <= kMaxTransparentAlphaByte) {
                continue;
            }
            std::uint8_t* px = out + 4 * (x0 + q);
            OklabToRgb(lightness[q], as[q] * frame.chromaGain, bs[q] * frame.chromaGain, px[0], px[1], px[2]);
            px[3] = static_cast<std::uint8_t>(alphaByte);
        }
    }
}

}  // namespace
}  // namespace facetry::upscale_kernel
