// The footprint work in plain source order: every sum is accumulated pixel by pixel, row by row,
// with the centre factor exp(-(dx^2 + dy^2) / kGaussDenominator) taken of the whole offset rather
// than as a product of per-axis factors. Slower than the lane kernels, but each sum has exactly
// one grouping, the order the pixels come in. Small icons use it: there a pixel that sits exactly
// on a cluster threshold shows, and which side it falls on must not depend on how the sums were
// split over lanes.

#include <algorithm>
#include <cmath>
#include <limits>

#include "engine/oklab_stage_kernel.h"
#include "engine/portable_math.h"

namespace facetry::stage_kernel {
namespace {

// alpha^p, the same bits as portable_math::Pow: opaque and clear pixels need no call, and the byte alphas of a
// source picture take the two powers that recur from the shared tables.
float AlphaPower(float alpha, float p)
{
    if (alpha == 1.0f) {
        return 1.0f;
    }
    if (alpha == 0.0f) {
        return 0.0f;
    }
    const int level = static_cast<int>(alpha * 255.0f + 0.5f);
    if (level >= 0 && level <= 255 && kByteAlphaTables.value[level] == alpha) {
        if (p == kFirstPassAlphaPower) {
            return kByteAlphaTables.firstPassPower[level];
        }
        if (p == kFullCoverageAlphaPower) {
            return kByteAlphaTables.fullCoveragePower[level];
        }
        // Pow(alpha, p) from the level's logarithm, the same bits.
        return static_cast<float>(portable_math::Exp2Wide(static_cast<double>(p) * kByteAlphaTables.log2[level]));
    }
    return portable_math::Pow(alpha, p);
}

// Calls visit(area, s, r, c) for every footprint pixel in row-major order; s is its plane index,
// r and c its row and column within the footprint.
template <typename Visit>
void ForEachPixel(const Footprint& fp, Visit&& visit)
{
    for (int r = 0; r < fp.rows; ++r) {
        const std::size_t rowStart =
            static_cast<std::size_t>(fp.rowBegin + r) * fp.stride + static_cast<std::size_t>(fp.colBegin);
        for (int c = 0; c < fp.cols; ++c) {
            visit(fp.ox[c] * fp.oy[r], rowStart + static_cast<std::size_t>(c), r, c);
        }
    }
}

}  // namespace

void EvaluateSequential(const Footprint& fp, const Weights& weights, Result& out)
{
    out = Result{};
    float sumArea = 0, sumAlphaArea = 0;
    float Lmin = std::numeric_limits<float>::max(), Lmax = -std::numeric_limits<float>::max();
    float sW1 = 0, sW1L = 0, sW1A = 0, sW1B = 0;
    ForEachPixel(fp, [&](float area, std::size_t s, int, int) {
        const float alpha = fp.Alpha[s], l = fp.L[s];
        sumArea += area;
        sumAlphaArea += alpha * area;
        if (alpha > kLevelAlpha) {
            Lmin = std::min(Lmin, l);
            Lmax = std::max(Lmax, l);
        }
        const float w1 = AlphaPower(alpha, kFirstPassAlphaPower) * area;
        const float kept = w1 > kMinWeight ? w1 : 0.0f;  // a dropped weight adds an exact zero
        sW1L += kept * l;
        sW1A += kept * fp.A[s];
        sW1B += kept * fp.B[s];
        sW1 += kept;
    });
    const float coverage = sumArea > 0 ? sumAlphaArea / sumArea : 0.0f;
    out.coverage = coverage;
    if (sW1 <= kMinWeight || Lmin > Lmax) {
        return;
    }
    const float mL = sW1L / sW1, ma = sW1A / sW1, mb = sW1B / sW1;

    float T = (Lmin + Lmax) / 2;
    if (Lmax - Lmin >= kMinSplitRange) {
        for (int round = 0; round < kClusterRounds; ++round) {
            float dW = 0, dWL = 0, lW = 0, lWL = 0;
            ForEachPixel(fp, [&](float area, std::size_t s, int, int) {
                const float w = area * fp.Alpha[s];
                if (w <= kMinWeight) {
                    return;
                }
                // Both sides take a term, one of them an exact zero: the sums are those of the
                // branching form, without a mispredicted branch per pixel along every edge.
                const float l = fp.L[s];
                const float dark = l <= T ? w : 0.0f;
                const float light = w - dark;
                dW += dark;
                dWL += dark * l;
                lW += light;
                lWL += light * l;
            });
            if (dW > kMinClusterWeight && lW > kMinClusterWeight) {
                T = (dWL / dW + lWL / lW) / 2;
            }
        }
    }

    const float h = std::clamp(coverage * kStrengthPerCoverage, kMinStrength, kMaxStrength);
    const float e = kAlphaPowerPerStrength * h + kAlphaPowerBase;
    float sw = 0, swl = 0, swc = 0, swca = 0, swcb = 0;
    float dO = 0, dOL = 0, dOA = 0, dOB = 0, lO = 0, lOL = 0, lOA = 0, lOB = 0;
    ForEachPixel(fp, [&](float area, std::size_t s, int r, int c) {
        const float alpha = fp.Alpha[s];
        if (alpha <= kMainPassMinAlpha) {
            return;
        }
        const float l = fp.L[s], a = fp.A[s], b = fp.B[s];
        const float dx = fp.dx[c], dy = fp.dy[r];
        const float g = portable_math::Exp(-(dx * dx + dy * dy) / kGaussDenominator);
        const float d =
            std::sqrt((l - mL) * (l - mL) + kDetailChromaWeight * ((a - ma) * (a - ma) + (b - mb) * (b - mb)));
        const float w = area * AlphaPower(alpha, e) * (1 + h * weights.centerWeight * g) *
                        (1 + d * h * weights.detailWeight * g * alpha);
        swl += w * l;
        sw += w;
        const float chroma = std::sqrt(a * a + b * b);
        const float wc = w * (kChromaEmphasis * chroma + 1);
        swca += wc * a;
        swcb += wc * b;
        swc += wc;
        const float o = area * alpha * (kClusterDistanceWeight * std::fabs(l - T) + kClusterBaseWeight) *
                        (kClusterChromaWeight * chroma + 1);
        const float dark = T >= l ? o : 0.0f;
        const float light = o - dark;
        dOL += dark * l;
        dOA += dark * a;
        dOB += dark * b;
        dO += dark;
        lOL += light * l;
        lOA += light * a;
        lOB += light * b;
        lO += light;
    });

    const float L = sw > kMinWeight ? swl / sw : mL;
    const float A = swc > kMinWeight ? swca / swc : ma;
    const float B = swc > kMinWeight ? swcb / swc : mb;
    float dL = Lmin, dA = A, dB = B, lL = Lmax, lA = A, lB = B;
    if (dO > kMinWeight) {
        dL = dOL / dO;
        dA = dOA / dO;
        dB = dOB / dO;
    }
    if (lO > kMinWeight) {
        lL = lOL / lO;
        lA = lOA / lO;
        lB = lOB / lO;
    }
    out.visible = true;
    out.L = L;
    out.A = A;
    out.B = B;
    out.darkL = std::min(L, kClusterLevelShare * dL + kExtremeLevelShare * Lmin);
    out.darkA = dA;
    out.darkB = dB;
    out.lightL = std::max(L, kClusterLevelShare * lL + kExtremeLevelShare * Lmax);
    out.lightA = lA;
    out.lightB = lB;
}

}  // namespace facetry::stage_kernel
