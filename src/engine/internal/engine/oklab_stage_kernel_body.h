#pragma once

// The footprint kernel, written once over an eight-lane float type V. Included by the kernel's
// translation units, each of which supplies V for its instruction set. Everything here has
// internal linkage: a unit compiled for a wider instruction set must not lend its copies of
// shared inline code to the others, so this file uses no standard-library templates.
//
// The lanes follow the plain loops exactly: each lane holds the running sums of the footprint
// columns congruent to it modulo eight, a lane that a pass would skip adds an exact zero, and the
// lanes are folded in one fixed order. Only the grouping of each sum differs from the plain form.
//
// V is one of the lane types of float_lanes.h (float_lanes_avx.h in the AVX unit).

#include <math.h>

#include <cstddef>
#include <cstring>

#include "engine/oklab_stage_kernel.h"
#include "engine/portable_math.h"

namespace facetry::stage_kernel {
namespace {

inline float MinOf(float a, float b)
{
    return a < b ? a : b;
}

inline float MaxOf(float a, float b)
{
    return a > b ? a : b;
}

// The byte level k with k / 255 == alpha exactly, or -1.
inline int ByteAlphaLevel(float alpha)
{
    const int k = static_cast<int>(alpha * 255.0f + 0.5f);
    if (k < 0 || k > 255 || kByteAlphaTables.value[k] != alpha) {
        return -1;
    }
    return k;
}

// Pow(k / 255, e) for a byte level k and e > 0, the same bits, from the level's logarithm.
inline float ByteAlphaPow(int k, float e)
{
    if (k == 0) {
        return 0.0f;
    }
    return static_cast<float>(portable_math::Exp2Wide(static_cast<double>(e) * kByteAlphaTables.log2[k]));
}

inline float FirstPassAlphaPow(float alpha)
{
    if (alpha == 1.0f) {
        return 1.0f;
    }
    const int k = ByteAlphaLevel(alpha);
    return k >= 0 ? kByteAlphaTables.firstPassPower[k] : portable_math::Pow(alpha, kFirstPassAlphaPower);
}

// alpha^e for one footprint's main pass; remembers the byte levels it has met.
struct AlphaPowerE {
    explicit AlphaPowerE(float power) : e(power) {}

    float e;
    bool started = false;
    bool known[256];
    float cache[256];

    float operator()(float alpha)
    {
        if (alpha == 1.0f) {
            return 1.0f;
        }
        const int k = ByteAlphaLevel(alpha);
        if (k < 0) {
            return portable_math::Pow(alpha, e);
        }
        if (e == kFullCoverageAlphaPower) {
            return kByteAlphaTables.fullCoveragePower[k];
        }
        if (!started) {
            std::memset(known, 0, sizeof known);
            started = true;
        }
        if (!known[k]) {
            cache[k] = ByteAlphaPow(k, e);
            known[k] = true;
        }
        return cache[k];
    }
};

template <class V>
inline float SumLanes(const V& v)
{
    alignas(32) float t[8];
    V::Store(t, v);
    return ((t[0] + t[1]) + (t[2] + t[3])) + ((t[4] + t[5]) + (t[6] + t[7]));
}

template <class V>
inline float MinLanes(const V& v)
{
    alignas(32) float t[8];
    V::Store(t, v);
    return MinOf(MinOf(MinOf(t[0], t[1]), MinOf(t[2], t[3])), MinOf(MinOf(t[4], t[5]), MinOf(t[6], t[7])));
}

template <class V>
inline float MaxLanes(const V& v)
{
    alignas(32) float t[8];
    V::Store(t, v);
    return MaxOf(MaxOf(MaxOf(t[0], t[1]), MaxOf(t[2], t[3])), MaxOf(MaxOf(t[4], t[5]), MaxOf(t[6], t[7])));
}

// Whether every lane's alpha is 0 or 1, where every power of alpha is alpha itself.
template <class V>
inline bool IsBinaryAlpha(const V& alpha)
{
    return V::AllSet(V::Or(V::Eq(alpha, V::Zero()), V::Eq(alpha, V::Set1(1.0f))));
}

// Lane by lane, apart from the hot loops (rare: only blocks with partial alpha come here).
template <class V, class Power>
#if defined(__GNUC__)
__attribute__((noinline, cold))
#endif
V AlphaPowerEachLane(const V& alpha, Power& power)
{
    alignas(32) float a[8];
    alignas(32) float p[8];
    V::Store(a, alpha);
    for (int q = 0; q < 8; ++q) {
        p[q] = power(a[q]);
    }
    return V::Load(p);
}

// alpha^p for a block: alpha itself where every lane is 0 or 1, one power for a block of one
// alpha (flat areas of partial alpha), else lane by lane.
template <class V, class Power>
inline V AlphaPowerLanes(const V& alpha, Power& power)
{
    if (IsBinaryAlpha(alpha)) {
        return alpha;
    }
    const float first = V::First(alpha);
    if (V::AllSet(V::Eq(alpha, V::Set1(first)))) {
        return V::Set1(power(first));
    }
    return AlphaPowerEachLane(alpha, power);
}

struct FirstPassPower {
    float operator()(float alpha) const { return FirstPassAlphaPow(alpha); }
};

// Loads blocks of eight source values of one footprint row. Lanes past the row's end read the
// pixels that follow it, or 0 where that would pass the end of the plane.
template <class V>
struct RowReader {
    const float* row;
    int cols;
    int fullBlocks;
    bool lastBlockInside;  // the last (partial) block lies inside the plane

    V Load(int block) const
    {
        if (block < fullBlocks || lastBlockInside) {
            return V::Load(row + 8 * block);
        }
        alignas(32) float t[8] = {0, 0, 0, 0, 0, 0, 0, 0};
        const int rest = cols - 8 * block;
        for (int q = 0; q < rest; ++q) {
            t[q] = row[8 * block + q];
        }
        return V::Load(t);
    }
};

// Asks for a footprint row a few rows ahead, so that its cache lines arrive while this row is
// worked on: the rows of a footprint are short runs far apart, which the processor does not
// fetch ahead by itself.
constexpr int kPrefetchRows = 3;

inline void PrefetchRow(const Footprint& fp, int r, const float* const* planes, int planeCount)
{
#if defined(__GNUC__)
    if (r >= fp.rows) {
        return;
    }
    const std::size_t start = static_cast<std::size_t>(fp.rowBegin + r) * fp.stride + static_cast<std::size_t>(fp.colBegin);
    for (int p = 0; p < planeCount; ++p) {
        const char* first = reinterpret_cast<const char*>(planes[p] + start);
        const char* last = reinterpret_cast<const char*>(planes[p] + start + static_cast<std::size_t>(fp.cols) - 1);
        for (const char* line = first; line <= last; line += 64) {
            __builtin_prefetch(line, 0, 3);
        }
        __builtin_prefetch(last, 0, 3);
    }
#else
    (void)fp, (void)r, (void)planes, (void)planeCount;
#endif
}

template <class V>
void EvaluateFootprint(const Footprint& fp, const Weights& weights, Result& out)
{
    const int blocks = (fp.cols + 7) / 8;
    const int fullBlocks = fp.cols / 8;
    auto reader = [&](const float* plane, int r) {
        const std::size_t start = static_cast<std::size_t>(fp.rowBegin + r) * fp.stride + static_cast<std::size_t>(fp.colBegin);
        return RowReader<V>{plane + start, fp.cols, fullBlocks, start + 8 * static_cast<std::size_t>(blocks) <= fp.planeSize};
    };
    const V zero = V::Zero();
    const float* const allPlanes[4] = {fp.Alpha, fp.L, fp.A, fp.B};  // alpha and lightness first
    for (int r = 0; r < kPrefetchRows; ++r) {
        PrefetchRow(fp, r, allPlanes, 4);
    }

    // First pass: coverage, extremes, alpha^kFirstPassAlphaPower-weighted means.
    V sumArea = zero, sumAlphaArea = zero, sW1 = zero, sW1L = zero, sW1A = zero, sW1B = zero;
    V lmin = V::Set1(kLargestFloat), lmax = V::Set1(-kLargestFloat);
    {
        const V levelAlpha = V::Set1(kLevelAlpha);
        const V minWeight = V::Set1(kMinWeight);
        FirstPassPower firstPassPower;
        for (int r = 0; r < fp.rows; ++r) {
            PrefetchRow(fp, r + kPrefetchRows, allPlanes, 4);
            const V oy = V::Set1(fp.oy[r]);
            const auto Lr = reader(fp.L, r), Ar = reader(fp.A, r), Br = reader(fp.B, r), Alr = reader(fp.Alpha, r);
            for (int k = 0; k < blocks; ++k) {
                const V alpha = Alr.Load(k);
                const V l = Lr.Load(k);
                const V ox = V::Load(fp.ox + 8 * k);
                const V area = ox * oy;
                sumArea = sumArea + area;
                sumAlphaArea = sumAlphaArea + alpha * area;
                const auto visible = V::And(V::Gt(ox, zero), V::Gt(alpha, levelAlpha));
                lmin = V::Select(visible, V::Min(lmin, l), lmin);
                lmax = V::Select(visible, V::Max(lmax, l), lmax);
                V w1 = AlphaPowerLanes(alpha, firstPassPower) * area;
                w1 = V::Select(V::Gt(w1, minWeight), w1, zero);
                sW1L = sW1L + w1 * l;
                sW1A = sW1A + w1 * Ar.Load(k);
                sW1B = sW1B + w1 * Br.Load(k);
                sW1 = sW1 + w1;
            }
        }
    }
    const float totalArea = SumLanes(sumArea);
    const float coverage = totalArea > 0 ? SumLanes(sumAlphaArea) / totalArea : 0.0f;
    out = Result{};
    out.coverage = coverage;
    const float Lmin = MinLanes(lmin);
    const float Lmax = MaxLanes(lmax);
    const float w1Total = SumLanes(sW1);
    if (w1Total <= kMinWeight || Lmin > Lmax) {
        return;
    }
    const float mL = SumLanes(sW1L) / w1Total;
    const float ma = SumLanes(sW1A) / w1Total;
    const float mb = SumLanes(sW1B) / w1Total;

    // Dark/light threshold, refined by two rounds of two-cluster splitting.
    float T = (Lmin + Lmax) / 2;
    if (Lmax - Lmin >= kMinSplitRange) {
        const V minWeight = V::Set1(kMinWeight);
        for (int round = 0; round < kClusterRounds; ++round) {
            const V t = V::Set1(T);
            V dW = zero, dWL = zero, lW = zero, lWL = zero;
            for (int r = 0; r < fp.rows; ++r) {
                PrefetchRow(fp, r + kPrefetchRows, allPlanes, 2);
                const V oy = V::Set1(fp.oy[r]);
                const auto Lr = reader(fp.L, r), Alr = reader(fp.Alpha, r);
                for (int k = 0; k < blocks; ++k) {
                    const V l = Lr.Load(k);
                    const V w = V::Load(fp.ox + 8 * k) * oy * Alr.Load(k);
                    const auto counted = V::Gt(w, minWeight);
                    const auto dark = V::And(counted, V::Le(l, t));
                    const auto light = V::AndNot(dark, counted);
                    const V wl = w * l;
                    dW = dW + V::Select(dark, w, zero);
                    dWL = dWL + V::Select(dark, wl, zero);
                    lW = lW + V::Select(light, w, zero);
                    lWL = lWL + V::Select(light, wl, zero);
                }
            }
            const float darkWeight = SumLanes(dW);
            const float lightWeight = SumLanes(lW);
            if (darkWeight > kMinClusterWeight && lightWeight > kMinClusterWeight) {
                T = (SumLanes(dWL) / darkWeight + SumLanes(lWL) / lightWeight) / 2;
            }
        }
    }

    // Main pass.
    float h = coverage * kStrengthPerCoverage;
    h = h < kMinStrength ? kMinStrength : (h > kMaxStrength ? kMaxStrength : h);
    AlphaPowerE alphaPower{kAlphaPowerPerStrength * h + kAlphaPowerBase};
    const V hCenter = V::Set1(h * weights.centerWeight);
    const V hDetail = V::Set1(h * weights.detailWeight);
    const V vmL = V::Set1(mL), vma = V::Set1(ma), vmb = V::Set1(mb), vT = V::Set1(T);
    const V one = V::Set1(1.0f), chromaEmphasis = V::Set1(kChromaEmphasis);
    const V clusterDistance = V::Set1(kClusterDistanceWeight), detailChroma = V::Set1(kDetailChromaWeight);
    const V clusterBase = V::Set1(kClusterBaseWeight), clusterChroma = V::Set1(kClusterChromaWeight);
    const V minAlpha = V::Set1(kMainPassMinAlpha);
    V sw = zero, swl = zero, swc = zero, swca = zero, swcb = zero;
    V dO = zero, dOL = zero, dOA = zero, dOB = zero, lO = zero, lOL = zero, lOA = zero, lOB = zero;
    for (int r = 0; r < fp.rows; ++r) {
        PrefetchRow(fp, r + kPrefetchRows, allPlanes, 4);
        const V oy = V::Set1(fp.oy[r]);
        const V gy = V::Set1(fp.gy[r]);
        const auto Lr = reader(fp.L, r), Ar = reader(fp.A, r), Br = reader(fp.B, r), Alr = reader(fp.Alpha, r);
        for (int k = 0; k < blocks; ++k) {
            const V alpha = Alr.Load(k);
            const V l = Lr.Load(k), a = Ar.Load(k), b = Br.Load(k);
            const auto used = V::Gt(alpha, minAlpha);
            const V area = V::Load(fp.ox + 8 * k) * oy;
            const V g = V::Load(fp.gx + 8 * k) * gy;
            const V dl = l - vmL, da = a - vma, db = b - vmb;
            const V d = V::Sqrt(dl * dl + detailChroma * (da * da + db * db));
            const V ae = AlphaPowerLanes(alpha, alphaPower);
            V w = area * ae * (one + hCenter * g) * (one + d * hDetail * g * alpha);
            w = V::Select(used, w, zero);
            swl = swl + w * l;
            sw = sw + w;
            const V c = V::Sqrt(a * a + b * b);
            const V wc = w * (chromaEmphasis * c + one);
            swca = swca + wc * a;
            swcb = swcb + wc * b;
            swc = swc + wc;
            V ow = area * alpha * (clusterDistance * V::Abs(l - vT) + clusterBase) * (clusterChroma * c + one);
            ow = V::Select(used, ow, zero);
            const auto dark = V::Ge(vT, l);
            const V owl = ow * l, owa = ow * a, owb = ow * b;
            dOL = dOL + V::Select(dark, owl, zero);
            dOA = dOA + V::Select(dark, owa, zero);
            dOB = dOB + V::Select(dark, owb, zero);
            dO = dO + V::Select(dark, ow, zero);
            lOL = lOL + V::Select(dark, zero, owl);
            lOA = lOA + V::Select(dark, zero, owa);
            lOB = lOB + V::Select(dark, zero, owb);
            lO = lO + V::Select(dark, zero, ow);
        }
    }

    const float wTotal = SumLanes(sw);
    const float wcTotal = SumLanes(swc);
    const float L = wTotal > kMinWeight ? SumLanes(swl) / wTotal : mL;
    const float A = wcTotal > kMinWeight ? SumLanes(swca) / wcTotal : ma;
    const float B = wcTotal > kMinWeight ? SumLanes(swcb) / wcTotal : mb;
    float dL = Lmin, dA = A, dB = B, lL = Lmax, lA = A, lB = B;
    const float darkTotal = SumLanes(dO);
    const float lightTotal = SumLanes(lO);
    if (darkTotal > kMinWeight) {
        dL = SumLanes(dOL) / darkTotal;
        dA = SumLanes(dOA) / darkTotal;
        dB = SumLanes(dOB) / darkTotal;
    }
    if (lightTotal > kMinWeight) {
        lL = SumLanes(lOL) / lightTotal;
        lA = SumLanes(lOA) / lightTotal;
        lB = SumLanes(lOB) / lightTotal;
    }
    out.visible = true;
    out.L = L;
    out.A = A;
    out.B = B;
    out.darkL = MinOf(L, kClusterLevelShare * dL + kExtremeLevelShare * Lmin);
    out.darkA = dA;
    out.darkB = dB;
    out.lightL = MaxOf(L, kClusterLevelShare * lL + kExtremeLevelShare * Lmax);
    out.lightA = lA;
    out.lightB = lB;
}

}  // namespace
}  // namespace facetry::stage_kernel
