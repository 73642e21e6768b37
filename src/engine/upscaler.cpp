#include "engine/upscaler.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "engine/color.h"
#include "engine/oklab_stage_kernel.h"
#include "engine/parallel.h"
#include "engine/upscale_kernel.h"

namespace facetry {
namespace {

using upscale_kernel::kLanes;
using upscale_kernel::kPlaneCount;

// Output rows rendered together: they share the source rows they read, laid out once for them.
constexpr std::size_t kBandRows = 16;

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
    int taps[4];  // the four Catmull-Rom taps, clamped; the middle two are the nearest pixels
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
    for (int t = 0; t < 4; ++t) {
        s.taps[t] = std::clamp(base - 1 + t, 0, last);
    }
    return s;
}

using RowKernel = void (*)(const upscale_kernel::Frame&, const upscale_kernel::Row&, std::uint8_t*);

// The processor's instruction sets, as the stage kernel finds them.
RowKernel KernelFor(UpscaleKernel kernel)
{
    using stage_kernel::Isa;
    switch (kernel) {
    case UpscaleKernel::Portable:
        return upscale_kernel::RenderRowPortable;
    case UpscaleKernel::Sse2:
        return stage_kernel::IsAvailable(Isa::Sse2) ? upscale_kernel::RenderRowSse2 : upscale_kernel::RenderRowPortable;
    case UpscaleKernel::Avx:
        return stage_kernel::IsAvailable(Isa::Avx) ? upscale_kernel::RenderRowAvx : KernelFor(UpscaleKernel::Sse2);
    case UpscaleKernel::Auto:
    default:
        return KernelFor(UpscaleKernel::Avx);
    }
}

}  // namespace

bool IsUpscaleKernelAvailable(UpscaleKernel kernel)
{
    switch (kernel) {
    case UpscaleKernel::Sse2:
        return stage_kernel::IsAvailable(stage_kernel::Isa::Sse2);
    case UpscaleKernel::Avx:
        return stage_kernel::IsAvailable(stage_kernel::Isa::Avx);
    default:
        return true;
    }
}

RgbaBuffer RenderUpscaledPixels(const SourceOklabImage& source, std::uint32_t size)
{
    return RenderUpscaledPixels(source, size, UpscaleKernel::Auto);
}

RgbaBuffer RenderUpscaledPixels(const SourceOklabImage& source, std::uint32_t size, UpscaleKernel kernel)
{
    const int W = source.Width;
    const int H = source.Height;
    const auto n = static_cast<std::size_t>(size);

    RgbaBuffer out;
    out.Width = static_cast<std::int32_t>(size);
    out.Height = static_cast<std::int32_t>(size);
    out.Pixels.assign(n * n * 4, 0);
    if (W <= 0 || H <= 0 || n == 0) {
        return out;  // nothing to sample: fully transparent
    }

    upscale_kernel::Frame frame{};
    frame.size = static_cast<int>(size);
    frame.stride = (n + kLanes - 1) / kLanes * kLanes;
    const float r = static_cast<float>(size) / static_cast<float>(std::max(1, std::min(W, H))) - 1.0f;
    frame.lightnessPower = AtEnlargement(kLightnessPower, r);
    frame.alphaPower = AtEnlargement(kAlphaPower, r);
    frame.chromaGain = AtEnlargement(kChromaGain, r);

    // The columns, past the frame's edge too, up to a whole block of lanes.
    const std::size_t stride = frame.stride;
    std::vector<int> columnTaps(4 * stride);
    UninitializedVector<float> columnWeights(4 * stride);
    UninitializedVector<float> columnFrac(stride);
    for (std::size_t x = 0; x < stride; ++x) {
        const AxisSample s = SampleAxis(static_cast<int>(x), W, size);
        for (std::size_t t = 0; t < 4; ++t) {
            columnTaps[t * stride + x] = s.taps[t];
            columnWeights[t * stride + x] = s.weights[t];
        }
        columnFrac[x] = s.frac;
    }
    frame.columnWeights = columnWeights.data();
    frame.columnFrac = columnFrac.data();

    std::vector<upscale_kernel::Row> rows(n);
    for (std::size_t y = 0; y < n; ++y) {
        const AxisSample s = SampleAxis(static_cast<int>(y), H, size);
        for (int t = 0; t < 4; ++t) {
            rows[y].taps[t] = s.taps[t];
            rows[y].weights[t] = s.weights[t];
        }
        rows[y].frac = s.frac;
    }

    const float* planes[kPlaneCount] = {};
    planes[upscale_kernel::kAlpha] = source.Alpha.data();
    planes[upscale_kernel::kL] = source.L.data();
    planes[upscale_kernel::kA] = source.A.data();
    planes[upscale_kernel::kB] = source.B.data();
    const RowKernel renderRow = KernelFor(kernel);
    ParallelFor((n + kBandRows - 1) / kBandRows, [&](std::size_t band) {
        const std::size_t y0 = band * kBandRows;
        const std::size_t y1 = std::min(n, y0 + kBandRows);
        // The source rows the band reads, in source order, each laid out once for the band.
        std::vector<int> sourceRows;
        for (std::size_t y = y0; y < y1; ++y) {
            sourceRows.insert(sourceRows.end(), std::begin(rows[y].taps), std::end(rows[y].taps));
        }
        std::sort(sourceRows.begin(), sourceRows.end());
        sourceRows.erase(std::unique(sourceRows.begin(), sourceRows.end()), sourceRows.end());
        const std::size_t tapRows = sourceRows.size() * stride;
        // Every source value under every column tap. The space is the thread's own and serves
        // all its bands and frames, so the few pages it takes are touched for the first time once.
        thread_local UninitializedVector<float> taps;
        if (taps.size() < static_cast<std::size_t>(kPlaneCount) * 4 * tapRows) {
            taps.resize(static_cast<std::size_t>(kPlaneCount) * 4 * tapRows);
        }
        for (std::size_t i = 0; i < sourceRows.size(); ++i) {
            const std::size_t sourceStart = static_cast<std::size_t>(sourceRows[i]) * static_cast<std::size_t>(W);
            for (int p = 0; p < kPlaneCount; ++p) {
                const float* from = planes[p] + sourceStart;
                for (std::size_t t = 0; t < 4; ++t) {
                    float* to = taps.data() + (static_cast<std::size_t>(p) * 4 + t) * tapRows + i * stride;
                    const int* columns = columnTaps.data() + t * stride;
                    for (std::size_t x = 0; x < stride; ++x) {
                        to[x] = from[columns[x]];
                    }
                }
            }
        }
        upscale_kernel::Frame bandFrame = frame;
        bandFrame.sourceRows = static_cast<int>(sourceRows.size());
        bandFrame.taps = taps.data();
        for (std::size_t y = y0; y < y1; ++y) {
            upscale_kernel::Row row = rows[y];
            for (int& t : row.taps) {
                t = static_cast<int>(std::lower_bound(sourceRows.begin(), sourceRows.end(), t) - sourceRows.begin());
            }
            renderRow(bandFrame, row, out.Pixels.data() + 4 * y * n);
        }
    });
    return out;
}

}  // namespace facetry
