#include "engine/oklab_stage.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <limits>

#include "engine/color.h"
#include "engine/parallel.h"

namespace facetry {
namespace {

// Thresholds of the stage, named as the weights they guard.
constexpr float kMinWeight = 0.000001f;
constexpr float kMinClusterWeight = 0.00001f;
constexpr float kLevelAlpha = 0.12f;        // pixels above it define the dark and light extremes
constexpr float kMinSplitRange = 0.03f;     // lightness range that asks for the two-cluster split
constexpr float kMainPassMinAlpha = 0.001f;
constexpr float kGaussDenominator = 0.22f;
constexpr float kFirstPassAlphaPower = 1.35f;
constexpr float kFullCoverageAlphaPower = 1.5f;  // 0.25 * h + 1.25 with h = 1

// Refinement.
constexpr float kMinRefineCoverage = 0.001f;
constexpr float kNeighbourCoverage = 0.1f;
constexpr float kContrastCoverage = 0.15f;
constexpr float kChromaSharpenShare = 0.38f;
constexpr float kMinToneRange = 0.04f;

// Alpha planes made from bytes hold exactly k / 255; their powers come from tables.
struct ByteAlphaTables {
    std::array<float, 256> value{};
    std::array<float, 256> pow135{};
    std::array<float, 256> pow15{};
    ByteAlphaTables()
    {
        for (int k = 0; k < 256; ++k) {
            const float a = static_cast<float>(k) / 255.0f;
            value[static_cast<std::size_t>(k)] = a;
            pow135[static_cast<std::size_t>(k)] = std::pow(a, kFirstPassAlphaPower);
            pow15[static_cast<std::size_t>(k)] = std::pow(a, kFullCoverageAlphaPower);
        }
    }
};
const ByteAlphaTables kByteAlpha;

// The byte level k with k / 255 == alpha exactly, or -1.
inline int ByteAlphaLevel(float alpha)
{
    const int k = static_cast<int>(alpha * 255.0f + 0.5f);
    if (k < 0 || k > 255 || kByteAlpha.value[static_cast<std::size_t>(k)] != alpha) {
        return -1;
    }
    return k;
}

inline float AlphaPow135(float alpha)
{
    if (alpha == 1.0f) {
        return 1.0f;
    }
    const int k = ByteAlphaLevel(alpha);
    return k >= 0 ? kByteAlpha.pow135[static_cast<std::size_t>(k)] : std::pow(alpha, kFirstPassAlphaPower);
}

// alpha^e for the main pass of one output pixel; remembers the powers of byte levels it met.
class AlphaPower {
public:
    explicit AlphaPower(float e) : e_(e), full_(e == kFullCoverageAlphaPower) {}

    float operator()(float alpha)
    {
        if (alpha == 1.0f) {
            return 1.0f;
        }
        const int k = ByteAlphaLevel(alpha);
        if (k < 0) {
            return std::pow(alpha, e_);
        }
        if (full_) {
            return kByteAlpha.pow15[static_cast<std::size_t>(k)];
        }
        const auto i = static_cast<std::size_t>(k);
        if (!known_[i]) {
            cache_[i] = std::pow(alpha, e_);
            known_[i] = true;
        }
        return cache_[i];
    }

private:
    float e_;
    bool full_;
    std::array<bool, 256> known_{};
    std::array<float, 256> cache_{};
};

// The source pixels under each output index along one axis: their first index, their count,
// and per pixel the overlap length and the centre factor exp(-d^2 / 0.22) of the offset d.
struct AxisFootprints {
    std::vector<int> begin;
    std::vector<int> count;
    std::vector<std::size_t> offset;
    std::vector<float> overlap;
    std::vector<float> gauss;
};

AxisFootprints MakeAxisFootprints(int sourceLength, int n)
{
    AxisFootprints axis;
    axis.begin.resize(static_cast<std::size_t>(n));
    axis.count.resize(static_cast<std::size_t>(n));
    axis.offset.resize(static_cast<std::size_t>(n));
    const double scale = static_cast<double>(sourceLength) / n;
    for (int j = 0; j < n; ++j) {
        const double x0 = j * scale;
        const double x1 = (j + 1) * scale;
        int first = std::clamp(static_cast<int>(std::floor(x0)), 0, sourceLength - 1);
        int last = std::clamp(static_cast<int>(std::ceil(x1)) - 1, 0, sourceLength - 1);
        auto overlapAt = [&](int m) { return std::min(x1, m + 1.0) - std::max(x0, static_cast<double>(m)); };
        // Pixels that only touch the footprint take part in nothing; they can only sit at the ends.
        while (first <= last && overlapAt(first) <= 0) {
            ++first;
        }
        while (last >= first && overlapAt(last) <= 0) {
            --last;
        }
        const auto sj = static_cast<std::size_t>(j);
        axis.begin[sj] = first;
        axis.count[sj] = std::max(0, last - first + 1);
        axis.offset[sj] = axis.overlap.size();
        for (int m = first; m <= last; ++m) {
            const double ox = overlapAt(m);
            const auto d = static_cast<float>(((m + 0.5) - (j + 0.5) * scale) / scale);
            axis.overlap.push_back(ox > 0 ? static_cast<float>(ox) : 0.0f);
            axis.gauss.push_back(std::exp(-(d * d) / kGaussDenominator));
        }
    }
    return axis;
}

struct StagePlanes {
    std::vector<float> stageL, stageA, stageB, coverage;
    std::vector<float> darkL, darkA, darkB, lightL, lightA, lightB;
};

struct Footprint {
    const float* oy;
    const float* gy;
    const float* ox;
    const float* gx;
    int rowBegin, rows, colBegin, cols;
};

class StageEvaluator {
public:
    StageEvaluator(const SourceOklabImage& source, int n, const StageTuningProfile& profile)
        : src_(source), n_(n), profile_(profile), rows_(MakeAxisFootprints(source.Height, n)),
          cols_(MakeAxisFootprints(source.Width, n))
    {
    }

    void FirstPart(StagePlanes& planes, int i, int j) const;

private:
    const SourceOklabImage& src_;
    int n_;
    StageTuningProfile profile_;
    AxisFootprints rows_;
    AxisFootprints cols_;
};

void StageEvaluator::FirstPart(StagePlanes& planes, int i, int j) const
{
    const auto si = static_cast<std::size_t>(i);
    const auto sj = static_cast<std::size_t>(j);
    const std::size_t o = si * static_cast<std::size_t>(n_) + sj;
    const Footprint fp{rows_.overlap.data() + rows_.offset[si], rows_.gauss.data() + rows_.offset[si],
                       cols_.overlap.data() + cols_.offset[sj], cols_.gauss.data() + cols_.offset[sj],
                       rows_.begin[si], rows_.count[si], cols_.begin[sj], cols_.count[sj]};
    const std::size_t W = static_cast<std::size_t>(src_.Width);
    const float* const L = src_.L.data();
    const float* const A = src_.A.data();
    const float* const B = src_.B.data();
    const float* const Al = src_.Alpha.data();

    // First pass: coverage, extremes, alpha^1.35-weighted means.
    float sumArea = 0, sumAlphaArea = 0;
    float Lmin = std::numeric_limits<float>::max(), Lmax = -std::numeric_limits<float>::max();
    float sW1 = 0, sW1L = 0, sW1A = 0, sW1B = 0;
    bool opaque = true;
    for (int r = 0; r < fp.rows; ++r) {
        const float oy = fp.oy[r];
        const std::size_t base = static_cast<std::size_t>(fp.rowBegin + r) * W + static_cast<std::size_t>(fp.colBegin);
        const float* l = L + base;
        const float* a = A + base;
        const float* b = B + base;
        const float* al = Al + base;
        for (int t = 0; t < fp.cols; ++t) {
            const float area = fp.ox[t] * oy;
            const float alpha = al[t];
            opaque = opaque && alpha == 1.0f;
            sumArea += area;
            sumAlphaArea += alpha * area;
            if (alpha > kLevelAlpha) {
                Lmin = std::min(Lmin, l[t]);
                Lmax = std::max(Lmax, l[t]);
            }
            const float w1 = AlphaPow135(alpha) * area;
            if (w1 > kMinWeight) {
                sW1L += w1 * l[t];
                sW1A += w1 * a[t];
                sW1B += w1 * b[t];
                sW1 += w1;
            }
        }
    }
    const float coverage = sumArea > 0 ? sumAlphaArea / sumArea : 0.0f;
    planes.coverage[o] = coverage;
    if (sW1 <= kMinWeight || Lmin > Lmax) {
        return;
    }
    const float mL = sW1L / sW1;
    const float ma = sW1A / sW1;
    const float mb = sW1B / sW1;

    // Dark/light threshold, refined by two rounds of two-cluster splitting.
    float T = (Lmin + Lmax) / 2;
    if (Lmax - Lmin >= kMinSplitRange) {
        for (int round = 0; round < 2; ++round) {
            float dW = 0, dWL = 0, lW = 0, lWL = 0;
            for (int r = 0; r < fp.rows; ++r) {
                const float oy = fp.oy[r];
                const std::size_t base =
                    static_cast<std::size_t>(fp.rowBegin + r) * W + static_cast<std::size_t>(fp.colBegin);
                const float* l = L + base;
                const float* al = Al + base;
                for (int t = 0; t < fp.cols; ++t) {
                    const float w = fp.ox[t] * oy * al[t];
                    if (w <= kMinWeight) {
                        continue;
                    }
                    if (l[t] <= T) {
                        dW += w;
                        dWL += w * l[t];
                    } else {
                        lW += w;
                        lWL += w * l[t];
                    }
                }
            }
            if (dW > kMinClusterWeight && lW > kMinClusterWeight) {
                T = (dWL / dW + lWL / lW) / 2;
            }
        }
    }

    // Main pass.
    const float h = std::clamp(coverage * 1.15f, 0.25f, 1.0f);
    AlphaPower alphaPower(0.25f * h + 1.25f);
    const float hCenter = h * profile_.CenterWeight;
    const float hDetail = h * profile_.DetailWeight;
    float sw = 0, swl = 0, swc = 0, swca = 0, swcb = 0;
    float dO = 0, dOL = 0, dOA = 0, dOB = 0, lO = 0, lOL = 0, lOA = 0, lOB = 0;
    for (int r = 0; r < fp.rows; ++r) {
        const float oy = fp.oy[r];
        const float gy = fp.gy[r];
        const std::size_t base = static_cast<std::size_t>(fp.rowBegin + r) * W + static_cast<std::size_t>(fp.colBegin);
        const float* lp = L + base;
        const float* ap = A + base;
        const float* bp = B + base;
        const float* alp = Al + base;
        for (int t = 0; t < fp.cols; ++t) {
            const float alpha = alp[t];
            if (alpha <= kMainPassMinAlpha) {
                continue;
            }
            const float l = lp[t], a = ap[t], b = bp[t];
            const float area = fp.ox[t] * oy;
            const float g = fp.gx[t] * gy;
            const float dl = l - mL, da = a - ma, db = b - mb;
            const float d = std::sqrt(dl * dl + 1.5f * (da * da + db * db));
            const float w = area * alphaPower(alpha) * (1 + hCenter * g) * (1 + d * hDetail * g * alpha);
            swl += w * l;
            sw += w;
            const float c = std::sqrt(a * a + b * b);
            const float wc = w * (2 * c + 1);
            swca += wc * a;
            swcb += wc * b;
            swc += wc;
            const float ow = area * alpha * (4 * std::fabs(l - T) + 0.2f) * (1.6f * c + 1);
            if (T >= l) {
                dOL += ow * l;
                dOA += ow * a;
                dOB += ow * b;
                dO += ow;
            } else {
                lOL += ow * l;
                lOA += ow * a;
                lOB += ow * b;
                lO += ow;
            }
        }
    }
    (void)opaque;
    const float Lv = sw > kMinWeight ? swl / sw : mL;
    const float Av = swc > kMinWeight ? swca / swc : ma;
    const float Bv = swc > kMinWeight ? swcb / swc : mb;
    planes.stageL[o] = Lv;
    planes.stageA[o] = Av;
    planes.stageB[o] = Bv;
    float dL = Lmin, dA = Av, dB = Bv, lL = Lmax, lA = Av, lB = Bv;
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
    planes.darkL[o] = std::min(Lv, 0.75f * dL + 0.25f * Lmin);
    planes.darkA[o] = dA;
    planes.darkB[o] = dB;
    planes.lightL[o] = std::max(Lv, 0.75f * lL + 0.25f * Lmax);
    planes.lightA[o] = lA;
    planes.lightB[o] = lB;
}

// Second part for one output pixel: sharpening, one-axis contrast, tone curve, chroma pull, gain.
void Refine(const StagePlanes& p, const StageTuningProfile& profile, int n, int i, int j, SourceOklabImage& out)
{
    const std::size_t o = static_cast<std::size_t>(i) * static_cast<std::size_t>(n) + static_cast<std::size_t>(j);
    const std::size_t row = static_cast<std::size_t>(n);
    if (p.coverage[o] <= kMinRefineCoverage) {
        return;
    }
    float v = p.stageL[o];
    float va = p.stageA[o];
    float vb = p.stageB[o];
    const float lo = p.darkL[o];
    const float hi = p.lightL[o];

    float nw = 0, nL = 0, nA = 0, nB = 0;
    for (int di = -1; di <= 1; ++di) {
        for (int dj = -1; dj <= 1; ++dj) {
            if (di == 0 && dj == 0) {
                continue;
            }
            const int ni = i + di;
            const int nj = j + dj;
            if (ni < 0 || nj < 0 || ni >= n || nj >= n) {
                continue;
            }
            const std::size_t q = static_cast<std::size_t>(ni) * row + static_cast<std::size_t>(nj);
            if (p.coverage[q] <= kNeighbourCoverage) {
                continue;
            }
            const float w = p.coverage[q] * ((di == 0 || dj == 0) ? 1.0f : 0.5f);
            nw += w;
            nL += w * p.stageL[q];
            nA += w * p.stageA[q];
            nB += w * p.stageB[q];
        }
    }

    float vertical = 0, horizontal = 0;
    if (i > 0 && i < n - 1 && p.coverage[o - row] > kContrastCoverage && p.coverage[o + row] > kContrastCoverage) {
        vertical = v - (p.stageL[o - row] + p.stageL[o + row]) / 2;
    }
    if (j > 0 && j < n - 1 && p.coverage[o - 1] > kContrastCoverage && p.coverage[o + 1] > kContrastCoverage) {
        horizontal = v - (p.stageL[o - 1] + p.stageL[o + 1]) / 2;
    }
    const float q = std::fabs(horizontal) > std::fabs(vertical) ? horizontal : vertical;

    if (nw > kMinClusterWeight) {
        nL /= nw;
        nA /= nw;
        nB /= nw;
        v = std::clamp(v + (v - nL) * profile.Sharpen + q * profile.LocalContrast, lo, hi);
        va = std::clamp(va + (va - nA) * profile.Sharpen * kChromaSharpenShare, std::min(p.darkA[o], p.lightA[o]),
                        std::max(p.darkA[o], p.lightA[o]));
        vb = std::clamp(vb + (vb - nB) * profile.Sharpen * kChromaSharpenShare, std::min(p.darkB[o], p.lightB[o]),
                        std::max(p.darkB[o], p.lightB[o]));
    }

    if (hi - lo > kMinToneRange && profile.ToneCurve > 1.001f) {
        const float t = std::clamp((v - lo) / (hi - lo), 0.0f, 1.0f);
        v = lo + ApplySymmetricSCurve(t, profile.ToneCurve) * (hi - lo);
    }

    const float u = p.stageL[o];
    if (u > v && u > lo + 0.0001f) {
        const float t = (u - v) / (u - lo);
        va = va + (p.darkA[o] - va) * t * 0.5f;
        vb = vb + (p.darkB[o] - vb) * t * 0.5f;
    } else if (v > u && hi > u + 0.0001f) {
        const float t = (v - u) / (hi - u);
        va = va + (p.lightA[o] - va) * t * 0.5f;
        vb = vb + (p.lightB[o] - vb) * t * 0.5f;
    }

    out.L[o] = v;
    out.A[o] = va * profile.ChromaGain;
    out.B[o] = vb * profile.ChromaGain;
}

}  // namespace

SourceOklabImage EvaluateOklabStage(const SourceOklabImage& source, std::uint32_t n, const StageTuningProfile& profile)
{
    const int size = static_cast<int>(n);
    const std::size_t count = static_cast<std::size_t>(n) * n;
    StagePlanes planes;
    for (auto* plane : {&planes.stageL, &planes.stageA, &planes.stageB, &planes.coverage, &planes.darkL, &planes.darkA,
                        &planes.darkB, &planes.lightL, &planes.lightA, &planes.lightB}) {
        plane->assign(count, 0.0f);
    }

    const StageEvaluator evaluator(source, size, profile);
    ParallelFor(n, [&](std::size_t i) {
        for (int j = 0; j < size; ++j) {
            evaluator.FirstPart(planes, static_cast<int>(i), j);
        }
    });

    SourceOklabImage out;
    out.Width = size;
    out.Height = size;
    out.L.assign(count, 0.0f);
    out.A.assign(count, 0.0f);
    out.B.assign(count, 0.0f);
    ParallelFor(n, [&](std::size_t i) {
        for (int j = 0; j < size; ++j) {
            Refine(planes, profile, size, static_cast<int>(i), j, out);
        }
    });
    out.Alpha = std::move(planes.coverage);
    return out;
}

RgbaBuffer ConvertOklabStageToRgba(const SourceOklabImage& stage, float alphaCurve)
{
    RgbaBuffer out;
    out.Width = stage.Width;
    out.Height = stage.Height;
    const std::size_t count = static_cast<std::size_t>(stage.Width) * static_cast<std::size_t>(stage.Height);
    out.Pixels.assign(count * 4, 0);
    for (std::size_t i = 0; i < count; ++i) {
        const float s = 255.0f * stage.Alpha[i];
        if (s < 6.0f) {
            continue;  // too faint to show: transparent black
        }
        std::uint8_t* px = out.Pixels.data() + 4 * i;
        OklabToRgb(stage.L[i], stage.A[i], stage.B[i], px[0], px[1], px[2]);
        const float t = ApplySymmetricSCurve(std::clamp((s - 5.0f) / 244.0f, 0.0f, 1.0f), alphaCurve);
        px[3] = static_cast<std::uint8_t>(std::clamp(std::nearbyint(t * 255.0f), 0.0f, 255.0f));
    }
    return out;
}

Magick::Image ConvertOklabStageToImage(const SourceOklabImage& stage, float alphaCurve)
{
    return CreateImageFromRgbaBuffer(ConvertOklabStageToRgba(stage, alphaCurve));
}

}  // namespace facetry
