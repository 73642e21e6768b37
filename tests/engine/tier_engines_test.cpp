#include "engine/tier_engines.h"

#include <algorithm>
#include <cstdint>
#include <vector>

#include <gtest/gtest.h>

#include "engine/color.h"
#include "engine/oklab_stage.h"
#include "engine/parallel.h"
#include "engine/upscaler.h"
#include "test_images.h"

namespace facetry {
namespace {

using testing::PlanesOf;

bool SameProfile(const StageTuningProfile& a, const StageTuningProfile& b)
{
    return a.CenterWeight == b.CenterWeight && a.DetailWeight == b.DetailWeight && a.Sharpen == b.Sharpen &&
           a.LocalContrast == b.LocalContrast && a.ToneCurve == b.ToneCurve && a.ChromaGain == b.ChromaGain &&
           a.AlphaCurve == b.AlphaCurve;
}

struct BandCase {
    std::uint32_t size;
    StageTuningProfile expected;
};

TEST(TierProfiles, CrispBandsAtTheirBoundaries)
{
    const StageTuningProfile small{0.55f, 1.95f, 0.92f, 0.55f, 1.24f, 1.2f, 1.18f};
    const StageTuningProfile middle{0.48f, 1.7f, 0.82f, 0.48f, 1.2f, 1.17f, 1.15f};
    const StageTuningProfile upper{0.42f, 1.5f, 0.72f, 0.42f, 1.16f, 1.14f, 1.12f};
    const BandCase cases[] = {{1, small},   {16, small},  {17, middle}, {20, middle},
                              {21, upper},  {24, upper}};
    for (const auto& c : cases) {
        EXPECT_TRUE(SameProfile(CrispMainProfile(c.size), c.expected)) << c.size;
    }
    const StageTuningProfile& pre = CrispPreStageProfile();
    EXPECT_EQ(pre.CenterWeight, 0.25f);
    EXPECT_EQ(pre.DetailWeight, 0.9f);
    EXPECT_EQ(pre.Sharpen, 0.38f);
    EXPECT_EQ(pre.LocalContrast, 0.2f);
    EXPECT_EQ(pre.ToneCurve, 1.06f);
    EXPECT_EQ(pre.ChromaGain, 1.04f);
}

TEST(TierProfiles, HighResBandsAtTheirBoundaries)
{
    const StageTuningProfile b32{0.35f, 1.2f, 0.56f, 0.32f, 1.12f, 1.12f, 1.08f};
    const StageTuningProfile b40{0.25f, 0.85f, 0.44f, 0.24f, 1.08f, 1.09f, 1.05f};
    const StageTuningProfile b48{0.18f, 0.6f, 0.35f, 0.18f, 1.05f, 1.07f, 1.03f};
    const StageTuningProfile b64{0.1f, 0.3f, 0.25f, 0.1f, 1.02f, 1.05f, 1.01f};
    const StageTuningProfile b96{0.05f, 0.1f, 0.18f, 0.05f, 1.0f, 1.03f, 1.0f};
    const StageTuningProfile b256{0.0f, 0.0f, 0.08f, 0.0f, 1.0f, 1.01f, 1.0f};
    const BandCase cases[] = {{25, b32}, {32, b32}, {33, b40}, {40, b40}, {41, b48},  {48, b48},  {49, b64},
                              {64, b64}, {65, b96}, {96, b96}, {97, b256}, {128, b256}, {256, b256}};
    for (const auto& c : cases) {
        EXPECT_TRUE(SameProfile(HighResProfile(c.size), c.expected)) << c.size;
    }
}

TEST(TierProfiles, PreStageOnlyWhenBothSidesExceedThreeTimesTheSize)
{
    const struct {
        int width, height;
        std::uint32_t size;
        bool expected;
    } cases[] = {
        {1024, 1024, 16, true}, {48, 48, 16, false}, {49, 49, 16, true}, {40, 40, 16, false},
        {49, 48, 16, false},    {48, 49, 16, false}, {73, 73, 24, true}, {72, 72, 24, false},
        {4, 4, 1, true},        {3, 3, 1, false},    {1, 40, 1, false},
    };
    for (const auto& c : cases) {
        SourceOklabImage source;
        source.Width = c.width;
        source.Height = c.height;
        EXPECT_EQ(CrispUsesPreStage(source, c.size), c.expected) << c.width << "x" << c.height << " size " << c.size;
    }
}

// The crisp engine's frame is the main stage of either the source or its pre-stage at 3 * s.
TEST(CrispEngine, FrameIsTheMainStageOfTheSourceOrOfItsPreStage)
{
    const struct {
        int side;
        std::uint32_t size;
    } cases[] = {{48, 16}, {49, 16}, {40, 16}, {100, 20}, {24, 24}, {73, 24}, {16, 5}};
    for (const auto& c : cases) {
        const SourceOklabImage source = PlanesOf(testing::MakeIconRgba(c.side, c.side, 9), c.side, c.side);
        const StageTuningProfile& main = CrispMainProfile(c.size);
        const SourceOklabImage working = c.side > 3 * static_cast<int>(c.size)
                                             ? EvaluateOklabStage(source, 3 * c.size, CrispPreStageProfile())
                                             : source;
        const RgbaBuffer expected = ConvertOklabStageToRgba(EvaluateOklabStage(working, c.size, main), main.AlphaCurve);
        const RgbaBuffer frame = RenderCrispArtisanPixels(source, c.size);
        EXPECT_EQ(frame.Width, static_cast<int>(c.size));
        EXPECT_EQ(frame.Pixels, expected.Pixels) << c.side << " -> " << c.size;
    }
}

TEST(HighResEngine, LargeSizesOnlySharpenLightlyAndGainOnePercentChroma)
{
    for (std::uint32_t size : {128u, 256u}) {
        const int side = static_cast<int>(size) * 2 + 3;
        const SourceOklabImage source = PlanesOf(testing::MakeUniformRgba(side, side, 40, 160, 220, 255), side, side);
        const RgbaBuffer frame = RenderHighResOklabPixels(source, size);
        float L, a, b;
        RgbToOklab(40, 160, 220, L, a, b);
        std::uint8_t r, g, bl;
        OklabToRgb(L, a * 1.01f, b * 1.01f, r, g, bl);
        for (std::size_t i = 0; i < frame.Pixels.size(); i += 4) {
            ASSERT_EQ(frame.Pixels[i], r);
            ASSERT_EQ(frame.Pixels[i + 1], g);
            ASSERT_EQ(frame.Pixels[i + 2], bl);
            ASSERT_EQ(frame.Pixels[i + 3], 255);
        }
    }
}

// Sources at the edges of what the engines accept.
TEST(Engines, DegenerateSources)
{
    struct Case {
        const char* name;
        int width, height;
        std::uint8_t alpha;
        std::uint32_t size;
    };
    const Case cases[] = {
        {"1x1 to 1", 1, 1, 255, 1},           {"1x1 to 16 (upscaled)", 1, 1, 255, 16},
        {"1 x 40 strip to 1", 1, 40, 255, 1}, {"40 x 1 strip to 24 (upscaled)", 40, 1, 255, 24},
        {"clear 64 to 16", 64, 64, 0, 16},    {"clear 64 to 32", 64, 64, 0, 32},
        {"clear 8 to 32 (upscaled)", 8, 8, 0, 32}, {"exactly 3 s", 48, 48, 200, 16},
        {"exactly s", 32, 32, 255, 32},
    };
    for (const auto& c : cases) {
        const SourceOklabImage source =
            PlanesOf(testing::MakeUniformRgba(c.width, c.height, 90, 30, 200, c.alpha), c.width, c.height);
        RgbaBuffer frame;
        if (c.width < static_cast<int>(c.size) || c.height < static_cast<int>(c.size)) {
            frame = RenderUpscaledPixels(source, c.size);
        } else if (c.size <= 24) {
            frame = RenderCrispArtisanPixels(source, c.size);
        } else {
            frame = RenderHighResOklabPixels(source, c.size);
        }
        ASSERT_EQ(frame.Width, static_cast<int>(c.size)) << c.name;
        ASSERT_EQ(frame.Height, static_cast<int>(c.size)) << c.name;
        ASSERT_EQ(frame.Pixels.size(), static_cast<std::size_t>(c.size) * c.size * 4) << c.name;
        for (std::size_t i = 0; i < frame.Pixels.size(); i += 4) {
            if (c.alpha == 0) {
                ASSERT_EQ(frame.Pixels[i] | frame.Pixels[i + 1] | frame.Pixels[i + 2] | frame.Pixels[i + 3], 0) << c.name;
            } else {
                ASSERT_GT(frame.Pixels[i + 3], 0) << c.name;
                ASSERT_GT(frame.Pixels[i + 2], frame.Pixels[i + 1]) << c.name;  // still blue-violet
            }
        }
    }
}

TEST(Engines, SourceWithoutPixelsGivesClearFrames)
{
    const SourceOklabImage empty;
    for (const RgbaBuffer& frame : {RenderCrispArtisanPixels(empty, 16), RenderHighResOklabPixels(empty, 32),
                                    RenderUpscaledPixels(empty, 48)}) {
        ASSERT_EQ(frame.Pixels.size(), static_cast<std::size_t>(frame.Width) * frame.Height * 4);
        EXPECT_EQ(std::count(frame.Pixels.begin(), frame.Pixels.end(), 0), static_cast<std::ptrdiff_t>(frame.Pixels.size()));
    }
}

TEST(Engines, FramesDoNotDependOnThreadCountOrConcurrency)
{
    const SourceOklabImage source = PlanesOf(testing::MakeIconRgba(200, 200, 4), 200, 200);
    const std::uint32_t sizes[] = {16, 20, 24, 32, 48, 64, 96, 128};
    auto render = [&](std::uint32_t s) { return s <= 24 ? RenderCrispArtisanPixels(source, s) : RenderHighResOklabPixels(source, s); };

    const std::size_t saved = ParallelThreadLimit();
    SetParallelThreadLimit(1);
    std::vector<RgbaBuffer> serial;
    for (std::uint32_t s : sizes) serial.push_back(render(s));
    SetParallelThreadLimit(8);
    std::vector<RgbaBuffer> concurrent(std::size(sizes));
    ParallelFor(std::size(sizes), [&](std::size_t i) { concurrent[i] = render(sizes[i]); });
    SetParallelThreadLimit(saved);
    for (std::size_t i = 0; i < std::size(sizes); ++i) {
        EXPECT_EQ(serial[i].Pixels, concurrent[i].Pixels) << sizes[i];
    }
}

TEST(Engines, ImageFormsHoldTheSamePixels)
{
    const SourceOklabImage source = PlanesOf(testing::MakeIconRgba(90, 90, 6), 90, 90);
    const struct {
        std::uint32_t size;
        bool crisp;
    } cases[] = {{16, true}, {24, true}, {25, false}, {64, false}};
    for (const auto& c : cases) {
        Magick::Image image = c.crisp ? RenderCrispArtisanEngine(source, c.size) : RenderHighResOklabEngine(source, c.size);
        const RgbaBuffer pixels = c.crisp ? RenderCrispArtisanPixels(source, c.size) : RenderHighResOklabPixels(source, c.size);
        ASSERT_EQ(image.columns(), c.size);
        ASSERT_EQ(image.rows(), c.size);
        EXPECT_TRUE(image.matte());
        EXPECT_EQ(image.depth(), 8u);
        std::vector<std::uint8_t> exported(static_cast<std::size_t>(c.size) * c.size * 4);
        image.write(0, 0, c.size, c.size, "RGBA", Magick::CharPixel, exported.data());
        EXPECT_EQ(exported, pixels.Pixels) << c.size;
    }
}

}  // namespace
}  // namespace facetry
