/*
 * Shrinks an Oklab picture to n x n in two passes and turns such a result into RGBA bytes.
 * Per-axis tables first say which source pixels lie under each output row and column. The first
 * pass runs a footprint kernel on each output pixel and stores colour, dark and light levels and
 * coverage in shared planes. The second reads those planes, neighbours included, so it starts only
 * once the first has ended. Rows run in parallel without locks because each writes only its own
 * entries.
 */
#include "engine/oklab_stage.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "engine/color.h"
#include "engine/oklab_stage_kernel.h"
#include "engine/parallel.h"
#include "engine/portable_math.h"
#include "engine/stage_tuning.h"

namespace facetry {
namespace {

using namespace stage_tuning;

constexpr std::size_t kLanes = 8;           // footprint rows are read in blocks of eight

// The source pixels under each output index along one axis: their first index, their count,
// and per pixel the overlap length and the centre factor exp(-d^2 / kGaussDenominator) of the
// offset d, whose product over the two axes is the footprint's exp(-(dx^2 + dy^2) /
// kGaussDenominator). Each output index's entries start at a multiple of eight and are padded
// with zeros to one.
struct AxisFootprints {
    std::vector<int> begin;
    std::vector<int> count;
    // Start of the entries of each output index in overlap, gauss and centreOffset, which must
    // therefore grow in step. An index stays valid while those vectors reallocate during filling;
    // a pointer would not.
    std::vector<std::size_t> offset;
    std::vector<float> overlap;
    std::vector<float> gauss;
    std::vector<float> centreOffset;
};

// Cuts the axis into n equal spans and lists the pixels each one overlaps. With sourceLength 5 and
// n 2 the scale is 2.5: index 0 gets pixels 0, 1, 2 with overlaps 1, 1, 0.5, and index 1 gets
// pixels 2, 3, 4 with 0.5, 1, 1. sourceLength must be at least 1, or the clamps below have an
// upper bound under their lower one.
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
        // The span's end is exclusive: x1 = 5 gives pixel 4, while x1 = 2.5 still takes in pixel
        // 2.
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
            // Dividing by scale measures the offset in output pixels, so the centre weighting has
            // the same shape at every reduction ratio. In the 5 to 2 example, index 0 gets -0.3,
            // 0.1 and 0.5.
            const auto d = static_cast<float>(((m + 0.5) - (j + 0.5) * scale) / scale);
            axis.overlap.push_back(ox > 0 ? static_cast<float>(ox) : 0.0f);
            axis.gauss.push_back(portable_math::Exp(-(d * d) / kGaussDenominator));
            axis.centreOffset.push_back(d);
        }
        // Three entries get five zeros, so the next index starts at 8 and a block of eight never
        // runs past the vector.
        while (axis.overlap.size() % kLanes != 0) {
            axis.overlap.push_back(0.0f);
            axis.gauss.push_back(0.0f);
            axis.centreOffset.push_back(0.0f);
        }
    }
    return axis;
}

// Row-major n x n working planes, zeroed before the first pass, so a pixel without a visible
// footprint reads as 0.
struct StagePlanes {
    UninitializedVector<float> stageL, stageA, stageB, coverage;
    UninitializedVector<float> darkL, darkA, darkB, lightL, lightA, lightB;
};

using FootprintKernel = void (*)(const stage_kernel::Footprint&, const stage_kernel::Weights&,
                                 stage_kernel::Result&);

// Falls back by recursion from Avx to Sse2 to Portable, so the returned kernel can run on this
// processor. Sequential is reached only when asked for by name.
FootprintKernel KernelFor(StageKernel kernel)
{
    using stage_kernel::Isa;
    switch (kernel) {
    case StageKernel::Portable:
        return stage_kernel::EvaluatePortable;
    case StageKernel::Sse2:
        return stage_kernel::IsAvailable(Isa::Sse2) ? stage_kernel::EvaluateSse2 : stage_kernel::EvaluatePortable;
    case StageKernel::Avx:
        return stage_kernel::IsAvailable(Isa::Avx) ? stage_kernel::EvaluateAvx : KernelFor(StageKernel::Sse2);
    case StageKernel::Sequential:
        return stage_kernel::EvaluateSequential;
    case StageKernel::Auto:
    default:
        return KernelFor(StageKernel::Avx);
    }
}

// First part for every output pixel of row i: the footprint statistics into the working planes.
void EvaluateRow(const SourceOklabImage& source, const AxisFootprints& rows, const AxisFootprints& cols, int n, int i,
                 const StageTuningProfile& profile, FootprintKernel kernel, StagePlanes& planes)
{
    const auto si = static_cast<std::size_t>(i);
    // The row fields are set once here; the loop changes only the column fields. The pointers stay
    // valid because both tables are finished before any row runs.
    stage_kernel::Footprint fp{};
    fp.L = source.L.data();
    fp.A = source.A.data();
    fp.B = source.B.data();
    fp.Alpha = source.Alpha.data();
    fp.stride = static_cast<std::size_t>(source.Width);
    fp.planeSize = source.Alpha.size();
    fp.rowBegin = rows.begin[si];
    fp.rows = rows.count[si];
    fp.oy = rows.overlap.data() + rows.offset[si];
    fp.gy = rows.gauss.data() + rows.offset[si];
    fp.dy = rows.centreOffset.data() + rows.offset[si];
    const stage_kernel::Weights weights{profile.CenterWeight, profile.DetailWeight};
    for (int j = 0; j < n; ++j) {
        const auto sj = static_cast<std::size_t>(j);
        fp.colBegin = cols.begin[sj];
        fp.cols = cols.count[sj];
        fp.ox = cols.overlap.data() + cols.offset[sj];
        fp.gx = cols.gauss.data() + cols.offset[sj];
        fp.dx = cols.centreOffset.data() + cols.offset[sj];
        stage_kernel::Result r;
        kernel(fp, weights, r);
        const std::size_t o = si * static_cast<std::size_t>(n) + sj;
        // Stored even for an invisible footprint, since this plane becomes the result's alpha.
        planes.coverage[o] = r.coverage;
        if (!r.visible) {
            continue;
        }
        planes.stageL[o] = r.L;
        planes.stageA[o] = r.A;
        planes.stageB[o] = r.B;
        planes.darkL[o] = r.darkL;
        planes.darkA[o] = r.darkA;
        planes.darkB[o] = r.darkB;
        planes.lightL[o] = r.lightL;
        planes.lightA[o] = r.lightA;
        planes.lightB[o] = r.lightB;
    }
}

// Second part for one output pixel: sharpening, one-axis contrast, tone curve, chroma pull, gain.
void Refine(const StagePlanes& p, const StageTuningProfile& profile, int n, int i, int j, SourceOklabImage& out)
{
    const std::size_t o = static_cast<std::size_t>(i) * static_cast<std::size_t>(n) + static_cast<std::size_t>(j);
    const std::size_t row = static_cast<std::size_t>(n);
    // Leaves the zeros already in out as the colour; the pixel's alpha still comes from its
    // coverage.
    if (p.coverage[o] <= kMinRefineCoverage) {
        return;
    }
    float v = p.stageL[o];
    float va = p.stageA[o];
    float vb = p.stageB[o];
    const float lo = p.darkL[o];
    const float hi = p.lightL[o];

    // Mean colour of up to eight neighbours, weighted by coverage so that faint ones count less.
    // Neighbours outside the picture or with too little coverage are left out.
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
            const float w = p.coverage[q] * ((di == 0 || dj == 0) ? 1.0f : kDiagonalNeighbourWeight);
            nw += w;
            nL += w * p.stageL[q];
            nA += w * p.stageA[q];
            nB += w * p.stageB[q];
        }
    }

    // How far the pixel stands out from the mean of its two opposite neighbours. With v = 0.6,
    // left and right at 0.4 and above and below at 0.6, horizontal is 0.2 and vertical 0, so q
    // becomes 0.2. An axis lacking a well covered neighbour on either side stays 0.
    float vertical = 0, horizontal = 0;
    // The edge tests must come first: on row 0, o - row would wrap round, as the index is
    // unsigned.
    if (i > 0 && i < n - 1 && p.coverage[o - row] > kContrastCoverage && p.coverage[o + row] > kContrastCoverage) {
        vertical = v - (p.stageL[o - row] + p.stageL[o + row]) / 2;
    }
    if (j > 0 && j < n - 1 && p.coverage[o - 1] > kContrastCoverage && p.coverage[o + 1] > kContrastCoverage) {
        horizontal = v - (p.stageL[o - 1] + p.stageL[o + 1]) / 2;
    }
    const float q = std::fabs(horizontal) > std::fabs(vertical) ? horizontal : vertical;

    // Guards the divisions; without enough neighbour weight the contrast term is skipped too.
    if (nw > kMinNeighbourWeight) {
        nL /= nw;
        nA /= nw;
        nB /= nw;
        // The clamp stops overshoot beyond the footprint's own dark and light levels. With v 0.6,
        // nL 0.5, Sharpen 0.5, q 0.2 and LocalContrast 0.25 the sum is 0.7, and a hi of 0.65 cuts
        // it to 0.65.
        v = std::clamp(v + (v - nL) * profile.Sharpen + q * profile.LocalContrast, lo, hi);
        // The dark side's chroma may be the larger of the two, so the bounds are sorted first.
        va = std::clamp(va + (va - nA) * profile.Sharpen * kChromaSharpenShare, std::min(p.darkA[o], p.lightA[o]),
                        std::max(p.darkA[o], p.lightA[o]));
        vb = std::clamp(vb + (vb - nB) * profile.Sharpen * kChromaSharpenShare, std::min(p.darkB[o], p.lightB[o]),
                        std::max(p.darkB[o], p.lightB[o]));
    }

    // A nearly flat footprint is skipped, which also keeps the division by hi - lo away from zero.
    if (hi - lo > kMinToneRange && profile.ToneCurve > kMaxIdentityCurvePower) {
        const float t = std::clamp((v - lo) / (hi - lo), 0.0f, 1.0f);
        v = lo + ApplySymmetricSCurve(t, profile.ToneCurve) * (hi - lo);
    }

    // Chroma follows lightness: u is the level before refinement, and the further v has moved
    // towards lo or hi, the more of that side's chroma is mixed in. With u 0.6, lo 0.4 and v 0.5,
    // t is 0.5. The gap tests keep both divisors above zero.
    const float u = p.stageL[o];
    if (u > v && u > lo + kMinChromaPullGap) {
        const float t = (u - v) / (u - lo);
        va = va + (p.darkA[o] - va) * t * kChromaPullShare;
        vb = vb + (p.darkB[o] - vb) * t * kChromaPullShare;
    } else if (v > u && hi > u + kMinChromaPullGap) {
        const float t = (v - u) / (hi - u);
        va = va + (p.lightA[o] - va) * t * kChromaPullShare;
        vb = vb + (p.lightB[o] - vb) * t * kChromaPullShare;
    }

    out.L[o] = v;
    out.A[o] = va * profile.ChromaGain;
    out.B[o] = vb * profile.ChromaGain;
}

}  // namespace

// Portable, Sequential and Auto count as available because KernelFor always finds them a kernel.
bool IsStageKernelAvailable(StageKernel kernel)
{
    switch (kernel) {
    case StageKernel::Sse2:
        return stage_kernel::IsAvailable(stage_kernel::Isa::Sse2);
    case StageKernel::Avx:
        return stage_kernel::IsAvailable(stage_kernel::Isa::Avx);
    default:
        return true;
    }
}

SourceOklabImage EvaluateOklabStage(const SourceOklabImage& source, std::uint32_t n, const StageTuningProfile& profile)
{
    return EvaluateOklabStage(source, n, profile, StageKernel::Auto);
}

SourceOklabImage EvaluateOklabStage(const SourceOklabImage& source, std::uint32_t n, const StageTuningProfile& profile,
                                    StageKernel kernel)
{
    const int size = static_cast<int>(n);
    const std::size_t count = static_cast<std::size_t>(n) * n;
    StagePlanes planes;
    // The zeros are needed: EvaluateRow leaves the colour planes untouched for invisible pixels.
    for (auto* plane : {&planes.stageL, &planes.stageA, &planes.stageB, &planes.coverage, &planes.darkL, &planes.darkA,
                        &planes.darkB, &planes.lightL, &planes.lightA, &planes.lightB}) {
        plane->assign(count, 0.0f);
    }

    // Must come before the tables are built, since MakeAxisFootprints needs at least one source
    // pixel per axis.
    if (source.Width <= 0 || source.Height <= 0) {
        // No source pixels: every footprint is empty, the result clear.
        SourceOklabImage empty;
        empty.Width = empty.Height = size;
        empty.L.assign(count, 0.0f);
        empty.A.assign(count, 0.0f);
        empty.B.assign(count, 0.0f);
        empty.Alpha = std::move(planes.coverage);
        return empty;
    }
    const AxisFootprints rows = MakeAxisFootprints(source.Height, size);
    const AxisFootprints cols = MakeAxisFootprints(source.Width, size);
    const FootprintKernel footprintKernel = KernelFor(kernel);
    // ParallelFor returns only after every row has ended, which Refine relies on when it reads the
    // row below its own.
    ParallelFor(n, [&](std::size_t i) {
        EvaluateRow(source, rows, cols, size, static_cast<int>(i), profile, footprintKernel, planes);
    });

    SourceOklabImage out;
    out.Width = size;
    out.Height = size;
    out.L.assign(count, 0.0f);
    out.A.assign(count, 0.0f);
    out.B.assign(count, 0.0f);
    // Refine reads only the planes and writes only its own pixel of out, so the order of rows does
    // not affect the result.
    ParallelFor(n, [&](std::size_t i) {
        for (int j = 0; j < size; ++j) {
            Refine(planes, profile, size, static_cast<int>(i), j, out);
        }
    });
    // Moved only now, because Refine reads the coverage of neighbouring pixels until the last row
    // is done.
    out.Alpha = std::move(planes.coverage);
    return out;
}

// Colour is converted as it stands, not multiplied by alpha; only the fourth byte carries the
// shaped coverage.
RgbaBuffer ConvertOklabStageToRgba(const SourceOklabImage& stage, float alphaCurve)
{
    RgbaBuffer out;
    out.Width = stage.Width;
    out.Height = stage.Height;
    const std::size_t count = static_cast<std::size_t>(stage.Width) * static_cast<std::size_t>(stage.Height);
    out.Pixels.assign(count * 4, 0);
    for (std::size_t i = 0; i < count; ++i) {
        const float s = 255.0f * stage.Alpha[i];
        if (s < kFaintestAlphaLevel) {
            continue;  // too faint to show: transparent black
        }
        std::uint8_t* px = out.Pixels.data() + 4 * i;
        OklabToRgb(stage.L[i], stage.A[i], stage.B[i], px[0], px[1], px[2]);
        // Maps s linearly to 0 at kAlphaRampStart and 1 at kAlphaRampStart + kAlphaRampLength,
        // clamps beyond both ends, then bends the ramp by the curve.
        const float t =
            ApplySymmetricSCurve(std::clamp((s - kAlphaRampStart) / kAlphaRampLength, 0.0f, 1.0f), alphaCurve);
        // Rounds before the clamp, which keeps the value within what a byte can hold.
        px[3] = static_cast<std::uint8_t>(std::clamp(std::nearbyint(t * 255.0f), 0.0f, 255.0f));
    }
    return out;
}

}  // namespace facetry
