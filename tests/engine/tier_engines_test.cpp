/*
 * Checks the tuning tables and the three renderers that turn Oklab source planes into square
 * frames. The profile tests walk the tables in size order and probe the pre-stage decision with
 * bare dimensions. The engine tests build synthetic pixels, convert them with PlanesOf and call a
 * renderer through the shared Engine pointer. Where a colour is predicted, the prediction goes
 * through the Oklab conversion functions as well, so frames are compared byte for byte without a
 * tolerance. The concurrency test changes the shared thread limit and has to put it back for
 * whatever runs next.
 */
#include "engine/tier_engines.h"

#include <algorithm>
#include <cstdint>
#include <vector>

#include <gtest/gtest.h>

#include "engine/color.h"
#include "engine/parallel.h"
#include "engine/upscaler.h"
#include "support/test_images.h"

namespace facetry {
namespace {

using test::PlanesOf;

// One frame renderer: RenderCrispArtisanPixels, RenderHighResOklabPixels or RenderUpscaledPixels.
using Engine = RgbaBuffer (*)(const SourceOklabImage&, std::uint32_t);

// The main profile of every size from 1 to 256, in size order: the crisp bands up to 24, then the
// high-resolution bands.
std::vector<const StageTuningProfile*> MainProfilesBySize()
{
    // Holds addresses, so both accessors must return references to objects that outlive this
    // vector. Element i belongs to size i + 1, which the caller uses to name the size in its
    // messages.
    std::vector<const StageTuningProfile*> profiles;
    for (std::uint32_t size = 1; size <= 24; ++size) profiles.push_back(&CrispMainProfile(size));
    // Starting at 25 puts HighResProfile(25) right behind CrispMainProfile(24), so a comparison of
    // neighbours also covers the seam between the two tables.
    for (std::uint32_t size = 25; size <= 256; ++size) profiles.push_back(&HighResProfile(size));
    return profiles;
}

// The tables are tuned so that small icons get the strongest centre and detail weighting,
// sharpening, tone shaping and chroma, and each step up in size gets gentler: no tuning value
// may grow with the size, across the crisp and the high-resolution bands alike, and none leaves
// its sensible range.
TEST(TierProfiles, TuningGetsGentlerAsTheSizeGrows)
{
    const std::vector<const StageTuningProfile*> profiles = MainProfilesBySize();
    for (std::size_t i = 0; i < profiles.size(); ++i) {
        const StageTuningProfile& p = *profiles[i];
        const std::size_t size = i + 1;
        EXPECT_GE(p.CenterWeight, 0.0f) << size;
        EXPECT_GE(p.DetailWeight, 0.0f) << size;
        // Strict on both sides: a profile with no sharpening at all fails, and so does one at full
        // strength.
        EXPECT_GT(p.Sharpen, 0.0f) << size;
        EXPECT_LT(p.Sharpen, 1.0f) << size;
        EXPECT_GE(p.LocalContrast, 0.0f) << size;
        EXPECT_GE(p.ToneCurve, 1.0f) << size;
        EXPECT_GE(p.ChromaGain, 1.0f) << size;
        EXPECT_GE(p.AlphaCurve, 1.0f) << size;
        // Size 1 has no smaller neighbour, and i - 1 would wrap around on the unsigned index.
        if (i == 0) {
            continue;
        }
        const StageTuningProfile& smaller = *profiles[i - 1];
        // Equal values pass, because neighbouring sizes may share a profile; only a rise from one
        // size to the next fails.
        EXPECT_LE(p.CenterWeight, smaller.CenterWeight) << size;
        EXPECT_LE(p.DetailWeight, smaller.DetailWeight) << size;
        EXPECT_LE(p.Sharpen, smaller.Sharpen) << size;
        EXPECT_LE(p.LocalContrast, smaller.LocalContrast) << size;
        EXPECT_LE(p.ToneCurve, smaller.ToneCurve) << size;
        EXPECT_LE(p.ChromaGain, smaller.ChromaGain) << size;
        EXPECT_LE(p.AlphaCurve, smaller.AlphaCurve) << size;
    }
    // The comparisons above would also hold for a table with one constant value. This one demands
    // a real drop in sharpening between size 1 and size 256.
    EXPECT_GT(profiles.front()->Sharpen, profiles.back()->Sharpen);
}

TEST(TierProfiles, PreStageOnlyWhenBothSidesExceedThreeTimesTheSize)
{
    // The limit is strict and applies to both sides. For size 16 it is 3 * 16 = 48, so 48x48
    // fails, 49x49 passes, and 49x48 fails on its height alone.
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
        // Only the dimensions are filled in, so the decision has to come from them and not from
        // the planes.
        SourceOklabImage source;
        source.Width = c.width;
        source.Height = c.height;
        EXPECT_EQ(CrispUsesPreStage(source, c.size), c.expected) << c.width << "x" << c.height << " size " << c.size;
    }
}

// A flat opaque source gives a flat opaque frame of its own colour, with the chroma gain of the
// size's profile (after the pre-stage's, when there is one): no engine shifts lightness or leaves
// a seam.
TEST(Engines, FlatOpaqueSourceGivesItsColourWithTheProfilesChromaGain)
{
    const struct {
        Engine engine;
        // Set where the pre-stage is expected to run: side 100 exceeds 3 * 16 = 48, while 30 stays
        // below 3 * 24 = 72. The high-resolution rows expect none, even for 77 to 25, where the
        // side exceeds 75.
        const StageTuningProfile* preStage;  // or none
        const StageTuningProfile& profile;
        int side;
        std::uint32_t size;
    } cases[] = {
        {RenderCrispArtisanPixels, &CrispPreStageProfile(), CrispMainProfile(16), 100, 16},
        {RenderCrispArtisanPixels, nullptr, CrispMainProfile(24), 30, 24},
        {RenderHighResOklabPixels, nullptr, HighResProfile(25), 77, 25},
        {RenderHighResOklabPixels, nullptr, HighResProfile(128), 259, 128},
        {RenderHighResOklabPixels, nullptr, HighResProfile(256), 515, 256},
    };
    for (const auto& c : cases) {
        const SourceOklabImage source = PlanesOf(test::MakeUniformRgba(c.side, c.side, 40, 160, 220, 255), c.side, c.side);
        const RgbaBuffer frame = c.engine(source, c.size);
        float L, a, b;
        RgbToOklab(40, 160, 220, L, a, b);
        // The gains multiply in the order the stages run: the pre-stage scales a and b here, the
        // profile scales them again below, and L passes through unscaled.
        if (c.preStage != nullptr) {
            a *= c.preStage->ChromaGain;
            b *= c.preStage->ChromaGain;
        }
        std::uint8_t r, g, bl;
        OklabToRgb(L, a * c.profile.ChromaGain, b * c.profile.ChromaGain, r, g, bl);
        // Must hold before the loop, which reads four bytes at a time up to i + 3. A frame of size
        // 16 has 16 * 16 * 4 = 1024 bytes.
        ASSERT_EQ(frame.Pixels.size(), static_cast<std::size_t>(c.size) * c.size * 4);
        for (std::size_t i = 0; i < frame.Pixels.size(); i += 4) {
            ASSERT_EQ(frame.Pixels[i], r) << c.size;
            ASSERT_EQ(frame.Pixels[i + 1], g) << c.size;
            ASSERT_EQ(frame.Pixels[i + 2], bl) << c.size;
            ASSERT_EQ(frame.Pixels[i + 3], 255) << c.size;
        }
    }
}

// Sources at the edges of what each engine accepts.
TEST(Engines, DegenerateSources)
{
    struct Case {
        const char* name;
        Engine engine;
        int width, height;
        std::uint8_t alpha;
        std::uint32_t size;
    };
    // Equal sides are the lower limit of the shrinking renderers, and 48 to 16 sits exactly on the
    // pre-stage limit, where the pre-stage is still skipped.
    const Case cases[] = {
        {"1x1 to 1", RenderCrispArtisanPixels, 1, 1, 255, 1},
        {"1x1 to 16", RenderUpscaledPixels, 1, 1, 255, 16},
        {"1 x 40 strip to 1", RenderCrispArtisanPixels, 1, 40, 255, 1},
        {"40 x 1 strip to 24", RenderUpscaledPixels, 40, 1, 255, 24},
        {"clear 64 to 16", RenderCrispArtisanPixels, 64, 64, 0, 16},
        {"clear 64 to 32", RenderHighResOklabPixels, 64, 64, 0, 32},
        {"clear 8 to 32", RenderUpscaledPixels, 8, 8, 0, 32},
        {"exactly 3 s", RenderCrispArtisanPixels, 48, 48, 200, 16},
        {"exactly s", RenderHighResOklabPixels, 32, 32, 255, 32},
        {"exactly s, crisp", RenderCrispArtisanPixels, 20, 20, 255, 20},
    };
    for (const auto& c : cases) {
        const SourceOklabImage source =
            PlanesOf(test::MakeUniformRgba(c.width, c.height, 90, 30, 200, c.alpha), c.width, c.height);
        const RgbaBuffer frame = c.engine(source, c.size);
        ASSERT_EQ(frame.Width, static_cast<int>(c.size)) << c.name;
        ASSERT_EQ(frame.Height, static_cast<int>(c.size)) << c.name;
        ASSERT_EQ(frame.Pixels.size(), static_cast<std::size_t>(c.size) * c.size * 4) << c.name;
        for (std::size_t i = 0; i < frame.Pixels.size(); i += 4) {
            // The source keeps its colour 90, 30, 200 under zero alpha, so this also proves that
            // hidden colour does not leak into the frame. The OR is zero only if all four bytes
            // are.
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
    // A default-constructed image without planes; the renderers must still return a buffer that
    // matches its own dimensions.
    const SourceOklabImage empty;
    for (const RgbaBuffer& frame : {RenderCrispArtisanPixels(empty, 16), RenderHighResOklabPixels(empty, 32),
                                    RenderUpscaledPixels(empty, 48)}) {
        ASSERT_EQ(frame.Pixels.size(), static_cast<std::size_t>(frame.Width) * frame.Height * 4);
        EXPECT_EQ(std::count(frame.Pixels.begin(), frame.Pixels.end(), 0), static_cast<std::ptrdiff_t>(frame.Pixels.size()));
    }
}

TEST(Engines, FramesDoNotDependOnThreadCountOrConcurrency)
{
    const SourceOklabImage source = PlanesOf(test::MakeIconRgba(200, 200, 4), 200, 200);
    const struct {
        Engine engine;
        std::uint32_t size;
    } frames[] = {
        {RenderCrispArtisanPixels, 16},  {RenderCrispArtisanPixels, 20},  {RenderCrispArtisanPixels, 24},
        {RenderHighResOklabPixels, 32},  {RenderHighResOklabPixels, 48},  {RenderHighResOklabPixels, 64},
        {RenderHighResOklabPixels, 96},  {RenderHighResOklabPixels, 128}, {RenderUpscaledPixels, 256},
    };

    const std::size_t saved = ParallelThreadLimit();
    // With one thread the frames come out one after another and serve as the reference.
    SetParallelThreadLimit(1);
    std::vector<RgbaBuffer> serial;
    for (const auto& f : frames) serial.push_back(f.engine(source, f.size));
    SetParallelThreadLimit(8);
    // Sized beforehand so that each task writes only its own element; appending from several
    // threads would race.
    std::vector<RgbaBuffer> concurrent(std::size(frames));
    ParallelFor(std::size(frames), [&](std::size_t i) { concurrent[i] = frames[i].engine(source, frames[i].size); });
    // Restored before the comparisons, so a mismatch cannot leave the limit at 8.
    SetParallelThreadLimit(saved);
    for (std::size_t i = 0; i < std::size(frames); ++i) {
        EXPECT_EQ(serial[i].Pixels, concurrent[i].Pixels) << frames[i].size;
    }
}

}  // namespace
}  // namespace facetry
