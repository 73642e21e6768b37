#include "engine/tier_engines.h"

#include <array>

#include "engine/oklab_stage.h"

namespace facetry {
namespace {

// Fields: CenterWeight, DetailWeight, Sharpen, LocalContrast, ToneCurve, ChromaGain, AlphaCurve.
constexpr StageTuningProfile kCrispPreStage{0.25f, 0.9f, 0.38f, 0.2f, 1.06f, 1.04f, 1.0f};  // AlphaCurve unused

struct SizeBand {
    std::uint32_t maxSize;
    StageTuningProfile profile;
};

constexpr std::array<SizeBand, 3> kCrispBands{{
    {16, {0.55f, 1.95f, 0.92f, 0.55f, 1.24f, 1.2f, 1.18f}},
    {20, {0.48f, 1.7f, 0.82f, 0.48f, 1.2f, 1.17f, 1.15f}},
    {24, {0.42f, 1.5f, 0.72f, 0.42f, 1.16f, 1.14f, 1.12f}},
}};

constexpr std::array<SizeBand, 6> kHighResBands{{
    {32, {0.35f, 1.2f, 0.56f, 0.32f, 1.12f, 1.12f, 1.08f}},
    {40, {0.25f, 0.85f, 0.44f, 0.24f, 1.08f, 1.09f, 1.05f}},
    {48, {0.18f, 0.6f, 0.35f, 0.18f, 1.05f, 1.07f, 1.03f}},
    {64, {0.1f, 0.3f, 0.25f, 0.1f, 1.02f, 1.05f, 1.01f}},
    {96, {0.05f, 0.1f, 0.18f, 0.05f, 1.0f, 1.03f, 1.0f}},
    {256, {0.0f, 0.0f, 0.08f, 0.0f, 1.0f, 1.01f, 1.0f}},
}};

static_assert(kCrispBands.back().maxSize == kLargestCrispSize, "the crisp table ends where the crisp engine does");

// The first band whose upper bound holds the size; sizes beyond the table take its last band.
template <std::size_t N>
const StageTuningProfile& BandFor(const std::array<SizeBand, N>& bands, std::uint32_t size)
{
    for (const auto& band : bands) {
        if (size <= band.maxSize) {
            return band.profile;
        }
    }
    return bands.back().profile;
}

}  // namespace

const StageTuningProfile& CrispPreStageProfile()
{
    return kCrispPreStage;
}

const StageTuningProfile& CrispMainProfile(std::uint32_t size)
{
    return BandFor(kCrispBands, size);
}

const StageTuningProfile& HighResProfile(std::uint32_t size)
{
    return BandFor(kHighResBands, size);
}

bool CrispUsesPreStage(const SourceOklabImage& source, std::uint32_t size)
{
    const std::int64_t preStageSide = kCrispPreStageFactor * static_cast<std::int64_t>(size);
    return source.Width > preStageSide && source.Height > preStageSide;
}

RgbaBuffer RenderCrispArtisanPixels(const SourceOklabImage& source, std::uint32_t size)
{
    // Small icons use the sequential footprint sums: at these sizes a pixel that sits exactly on a
    // cluster threshold (a centred edge of flat colours, common in icon art) shows, and its side
    // must not depend on how the sums were grouped.
    constexpr StageKernel kKernel = StageKernel::Sequential;
    const StageTuningProfile& main = CrispMainProfile(size);
    if (CrispUsesPreStage(source, size)) {
        const SourceOklabImage working =
            EvaluateOklabStage(source, kCrispPreStageFactor * size, CrispPreStageProfile(), kKernel);
        return ConvertOklabStageToRgba(EvaluateOklabStage(working, size, main, kKernel), main.AlphaCurve);
    }
    return ConvertOklabStageToRgba(EvaluateOklabStage(source, size, main, kKernel), main.AlphaCurve);
}

RgbaBuffer RenderHighResOklabPixels(const SourceOklabImage& source, std::uint32_t size)
{
    const StageTuningProfile& profile = HighResProfile(size);
    return ConvertOklabStageToRgba(EvaluateOklabStage(source, size, profile), profile.AlphaCurve);
}

}  // namespace facetry
