/*
 * Checks the resampling stage that turns a source of Oklab and alpha planes into n x n planes, and
 * the step that turns those planes into RGBA bytes. Most tests build RGBA pixels, split them with
 * PlanesOf, run EvaluateOklabStage under one or more tuning profiles and look at the planes. Some
 * compare with the plain reference form or between kernels and thread counts, to a tolerance or
 * exactly; others check properties that need no reference, such as levels staying within a
 * footprint. The sources come from fixed seeds or formulas, so a failure repeats. The thread limit
 * is shared state, and the test that changes it puts it back.
 */
#include "engine/oklab_stage.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <random>
#include <cstdint>
#include <vector>

#include <gtest/gtest.h>

#include "engine/color.h"
#include "engine/parallel.h"
#include "engine/tier_engines.h"
#include "reference_engine.h"
#include "support/test_images.h"

namespace facetry {
namespace {

using test::CountDiffering;
using test::PlanesOf;

// One source shape and the side n of its square output. Width and height may differ, so the two
// axes can have different scales: 200 x 30 to 24 shrinks x by 8.33 and y by 1.25.
struct FastVsPlainCase {
    const char* name;
    int width, height;
    std::uint32_t n;
    bool noise;
};

// Runs each input through four profiles in both forms, first comparing the planes and then the
// bytes made from them. The inputs include the edge cases of scale 1 (48 to 48) and of a single
// pixel.
TEST(OklabStage, FastFormMatchesThePlainFormOnManyInputs)
{
    const FastVsPlainCase cases[] = {
        {"icon 64 to 16", 64, 64, 16, false},   {"icon 100 to 7", 100, 100, 7, false},
        {"icon 97 to 32", 97, 97, 32, false},   {"icon 130 to 48", 130, 130, 48, false},
        {"noise 50 to 13", 50, 50, 13, true},   {"noise 48 to 48", 48, 48, 48, true},
        {"noise 61 to 20", 61, 61, 20, true},   {"strip 200 x 30 to 24", 200, 30, 24, false},
        {"noise 1 x 1 to 1", 1, 1, 1, true},    {"icon 256 to 72", 256, 256, 72, false},
    };
    const StageTuningProfile profiles[] = {CrispPreStageProfile(), CrispMainProfile(16), HighResProfile(32),
                                           HighResProfile(256)};
    for (const auto& c : cases) {
        const auto rgba = c.noise ? test::MakeNoiseRgba(c.width, c.height, 7) : test::MakeIconRgba(c.width, c.height, 7);
        const SourceOklabImage source = PlanesOf(rgba, c.width, c.height);
        for (const auto& profile : profiles) {
            const SourceOklabImage plain = reference::EvaluateOklabStage(source, c.n, profile);
            const SourceOklabImage fast = EvaluateOklabStage(source, c.n, profile);
            // The loop below indexes the fast planes by the plain form's size, so a wrong size has
            // to stop the test here.
            ASSERT_EQ(fast.Width, static_cast<int>(c.n));
            ASSERT_EQ(fast.Height, static_cast<int>(c.n));
            std::size_t planeDiffs = 0;
            for (std::size_t i = 0; i < plain.L.size(); ++i) {
                // The whole condition adds 0 or 1, so a pixel counts once however many of its
                // planes are off. Alpha is held ten times tighter than the colours.
                planeDiffs += std::fabs(plain.L[i] - fast.L[i]) > 1e-4f || std::fabs(plain.A[i] - fast.A[i]) > 1e-4f ||
                              std::fabs(plain.B[i] - fast.B[i]) > 1e-4f || std::fabs(plain.Alpha[i] - fast.Alpha[i]) > 1e-5f;
            }
            EXPECT_EQ(planeDiffs, 0u) << c.name << " sharpen " << profile.Sharpen;
            // Each result goes through its own form's conversion, so this covers both steps
            // together. A channel may differ by one level, because a tiny plane difference can
            // cross a rounding border.
            const auto plainPixels = reference::ConvertOklabStageToRgba(plain, profile.AlphaCurve);
            const auto fastPixels = ConvertOklabStageToRgba(fast, profile.AlphaCurve);
            EXPECT_EQ(CountDiffering(plainPixels, fastPixels, 1), 0u) << c.name << " sharpen " << profile.Sharpen;
        }
    }
}

// Filled by position: four zeros switch the added terms off and three ones leave the gains and
// curves neutral. Reordering the fields of StageTuningProfile could change its meaning without a
// compile error.
constexpr StageTuningProfile kIdentityProfile{0.0f, 0.0f, 0.0f, 0.0f, 1.0f, 1.0f, 1.0f};

// Eleven profiles: the pre-stage, the identity, three crisp sizes and six high-res ones. Tests of
// properties that must hold under any tuning loop over these.
std::vector<StageTuningProfile> AllProfiles()
{
    std::vector<StageTuningProfile> all{CrispPreStageProfile(), kIdentityProfile};
    for (std::uint32_t s : {16u, 20u, 24u}) all.push_back(CrispMainProfile(s));
    for (std::uint32_t s : {32u, 40u, 48u, 64u, 96u, 256u}) all.push_back(HighResProfile(s));
    return all;
}

// Averaging equal pixels gives the same colour, and sharpening and contrast work on differences,
// which are 0 here. What remains is the chroma gain on A and B, with L and alpha unchanged. The
// shapes cover fractional footprints (30 / 7), whole ones (48 / 16), scale 1 and a single output
// pixel.
TEST(OklabStage, UniformOpaqueSourceGivesItsColourWithChromaGain)
{
    const struct {
        int side;
        std::uint32_t n;
    } shapes[] = {{30, 7}, {48, 16}, {16, 16}, {5, 1}};
    for (const auto& shape : shapes) {
        const SourceOklabImage source =
            PlanesOf(test::MakeUniformRgba(shape.side, shape.side, 180, 70, 40, 255), shape.side, shape.side);
        float L, a, b;
        RgbToOklab(180, 70, 40, L, a, b);
        for (const auto& profile : AllProfiles()) {
            const SourceOklabImage out = EvaluateOklabStage(source, shape.n, profile);
            for (std::size_t i = 0; i < out.L.size(); ++i) {
                ASSERT_NEAR(out.L[i], L, 1e-5f);
                ASSERT_NEAR(out.A[i], a * profile.ChromaGain, 1e-5f);
                ASSERT_NEAR(out.B[i], b * profile.ChromaGain, 1e-5f);
                ASSERT_NEAR(out.Alpha[i], 1.0f, 1e-6f);
            }
        }
    }
}

// Uniform sources whose alpha is 0 or too low to count as visible. The largest, 30, is 30 / 255 =
// 0.118, just under the 0.12 border. The colour must come out as exact black, while the coverage
// is still reported as it is.
TEST(OklabStage, ClearAndFaintFootprints)
{
    struct Case {
        const char* name;
        std::uint8_t alpha;
        // The alpha the stage should report, before the conversion shapes it: alpha 10 stays 10 /
        // 255 here but ends as byte 3.
        float coverage;
        std::uint8_t alphaByte;  // after ConvertOklabStageToRgba with the s <= 16 curve
    };
    // A faint footprint (0 < alpha <= 0.12) has no pixel to set its levels: it stays black.
    const Case cases[] = {
        {"clear", 0, 0.0f, 0},
        {"alpha 5: too faint to show", 5, 5.0f / 255, 0},
        {"alpha 10: faint black", 10, 10.0f / 255, 3},
        {"alpha 30: faint black", 30, 30.0f / 255, 20},
    };
    const StageTuningProfile& profile = CrispMainProfile(16);
    for (const auto& c : cases) {
        // A strong yellow, so that any source colour leaking into a faint pixel shows up as a
        // value other than 0.
        const SourceOklabImage source = PlanesOf(test::MakeUniformRgba(32, 32, 250, 250, 0, c.alpha), 32, 32);
        const SourceOklabImage out = EvaluateOklabStage(source, 16, profile);
        const RgbaBuffer pixels = ConvertOklabStageToRgba(out, profile.AlphaCurve);
        for (std::size_t i = 0; i < out.L.size(); ++i) {
            ASSERT_EQ(out.L[i], 0.0f) << c.name;
            ASSERT_EQ(out.A[i], 0.0f) << c.name;
            ASSERT_EQ(out.B[i], 0.0f) << c.name;
            ASSERT_NEAR(out.Alpha[i], c.coverage, 1e-6f) << c.name;
            ASSERT_EQ(pixels.Pixels[4 * i], 0) << c.name;
            ASSERT_EQ(pixels.Pixels[4 * i + 1], 0) << c.name;
            ASSERT_EQ(pixels.Pixels[4 * i + 2], 0) << c.name;
            ASSERT_EQ(pixels.Pixels[4 * i + 3], c.alphaByte) << c.name;
        }
    }
}

// Every output lightness stays between the darkest and lightest visible source pixel of its own
// footprint, however hard the profile sharpens: black and white edges at odd positions.
TEST(OklabStage, HardEdgesStayWithinTheFootprintsLevels)
{
    // 45 does not divide evenly by 4, 7 or 13, so black and white edges fall inside source pixels
    // shared by two footprints; 15 gives whole footprints of 3.
    const int side = 45;
    std::vector<std::uint8_t> rgba;
    for (int y = 0; y < side; ++y) {
        for (int x = 0; x < side; ++x) {
            const bool white = ((x * 7 / 10) + (y * 3 / 8)) % 3 == 0 || (x > 20 && y < 9);
            const std::uint8_t v = white ? 255 : 0;
            // Grey and opaque pixels throughout, so each source pixel counts as visible and the
            // lightness plane alone tells them apart.
            const std::array<std::uint8_t, 4> px{v, v, v, 255};
            rgba.insert(rgba.end(), px.begin(), px.end());
        }
    }
    const SourceOklabImage source = PlanesOf(rgba, side, side);
    for (std::uint32_t n : {4u, 7u, 13u, 15u}) {
        const double scale = static_cast<double>(side) / n;
        for (const auto& profile : AllProfiles()) {
            const SourceOklabImage out = EvaluateOklabStage(source, n, profile);
            for (std::uint32_t i = 0; i < n; ++i) {
                for (std::uint32_t j = 0; j < n; ++j) {
                    // Start values outside the lightness range of 0 to 1, so the first source
                    // pixel replaces both.
                    float lo = 2, hi = -2;
                    // Takes in source pixels that are only partly covered. For n = 4 the scale is
                    // 11.25, so output row 1 spans 11.25 to 22.5 and reads source rows 11 to 22.
                    for (int k = static_cast<int>(std::floor(i * scale)); k < std::ceil((i + 1) * scale); ++k) {
                        for (int m = static_cast<int>(std::floor(j * scale)); m < std::ceil((j + 1) * scale); ++m) {
                            lo = std::min(lo, source.L[static_cast<std::size_t>(k * side + m)]);
                            hi = std::max(hi, source.L[static_cast<std::size_t>(k * side + m)]);
                        }
                    }
                    const float L = out.L[i * n + j];
                    // The slack is for float rounding alone; an overshoot from sharpening would be
                    // far larger at a black and white edge.
                    EXPECT_GE(L, lo - 1e-6f) << n << " " << i << "," << j;
                    EXPECT_LE(L, hi + 1e-6f) << n << " " << i << "," << j;
                }
            }
        }
    }
}

// Rows of random greys, constant along x: the horizontal term is 0 everywhere, so the contrast
// term can only act through the vertical one, which the top and bottom rows do not have.
TEST(OklabStage, BorderPixelsGetNoContrastTermAcrossTheBorder)
{
    const int side = 24;
    const std::uint32_t n = 12;
    std::vector<std::uint8_t> rows(side);
    // The standard fixes the numbers this generator gives for a seed, so the greys are the same on
    // every platform.
    std::mt19937 rng(5);
    for (auto& v : rows) v = static_cast<std::uint8_t>(rng());
    // The second pass turns the picture on its side: the greys then vary along x, and the left and
    // right columns are the borders under test.
    for (bool transpose : {false, true}) {
        std::vector<std::uint8_t> rgba;
        for (int y = 0; y < side; ++y) {
            for (int x = 0; x < side; ++x) {
                const std::uint8_t v = rows[static_cast<std::size_t>(transpose ? x : y)];
                const std::array<std::uint8_t, 4> px{v, v, v, 255};
                rgba.insert(rgba.end(), px.begin(), px.end());
            }
        }
        const SourceOklabImage source = PlanesOf(rgba, side, side);
        // The two runs differ in LocalContrast alone, so any difference between their outputs
        // comes from that term.
        StageTuningProfile with = kIdentityProfile;
        with.LocalContrast = 1.0f;
        const SourceOklabImage plain = EvaluateOklabStage(source, n, kIdentityProfile);
        const SourceOklabImage contrast = EvaluateOklabStage(source, n, with);
        // Guards the test itself: if the contrast term did nothing at all, the border checks would
        // pass without showing anything.
        bool interiorChanged = false;
        for (std::uint32_t i = 0; i < n; ++i) {
            for (std::uint32_t j = 0; j < n; ++j) {
                // The position along the direction in which the greys vary: the row normally, the
                // column when transposed.
                const std::uint32_t across = transpose ? j : i;
                const std::size_t o = i * n + j;
                if (across == 0 || across == n - 1) {
                    // Compared exactly, since without a neighbour on one side the term must add
                    // nothing, not merely little.
                    EXPECT_EQ(contrast.L[o], plain.L[o]) << (transpose ? "column " : "row ") << across;
                } else if (contrast.L[o] != plain.L[o]) {
                    interiorChanged = true;
                }
            }
        }
        EXPECT_TRUE(interiorChanged);
    }
}

// With no sharpening, no contrast term and no tone curve, an output pixel depends only on its own
// footprint: changing the source outside it changes nothing.
TEST(OklabStage, IdentityProfileUsesOnlyTheOwnFootprint)
{
    const int side = 40;
    const std::uint32_t n = 8;  // 5 x 5 footprints
    std::vector<std::uint8_t> rgba = test::MakeNoiseRgba(side, side, 11);
    // The footprint of output (2, 3) is x 15..19, y 10..14. Opaque there, so that the bleed does not
    // carry the changes below into it.
    auto inFootprint = [](int x, int y) { return x >= 15 && x < 20 && y >= 10 && y < 15; };
    for (int y = 0; y < side; ++y) {
        for (int x = 0; x < side; ++x) {
            // Has to happen before the first evaluation, so that both runs see the same opaque
            // footprint.
            if (inFootprint(x, y)) rgba[static_cast<std::size_t>(4 * (y * side + x) + 3)] = 255;
        }
    }
    const SourceOklabImage before = EvaluateOklabStage(PlanesOf(rgba, side, side), n, kIdentityProfile);
    for (int y = 0; y < side; ++y) {
        for (int x = 0; x < side; ++x) {
            // Outside the footprint red is inverted and alpha halved, so both a colour and a
            // coverage leaking in would show. Green and blue stay as they were.
            if (inFootprint(x, y)) continue;
            std::uint8_t* p = rgba.data() + 4 * (y * side + x);
            p[0] = static_cast<std::uint8_t>(255 - p[0]);
            p[3] = static_cast<std::uint8_t>(p[3] / 2);
        }
    }
    const SourceOklabImage after = EvaluateOklabStage(PlanesOf(rgba, side, side), n, kIdentityProfile);
    // Row 2, column 3 of an 8-wide output, so index 19. The four planes are compared exactly,
    // because a weight of even a tiny size for an outside pixel would be a fault in the footprint.
    const std::size_t o = 2 * n + 3;
    EXPECT_EQ(after.L[o], before.L[o]);
    EXPECT_EQ(after.A[o], before.A[o]);
    EXPECT_EQ(after.B[o], before.B[o]);
    EXPECT_EQ(after.Alpha[o], before.Alpha[o]);
}

TEST(OklabStage, ConvertShapesAlphaAtBothEnds)
{
    struct Case {
        float coverage;
        float curve;
        int alphaByte;
    };
    const Case cases[] = {
        {5.0f / 255, 1.0f, 0},   {5.0f / 255, 1.18f, 0},  {5.9f / 255, 1.0f, 0},    {6.0f / 255, 1.0f, 1},
        {250.0f / 255, 1.0f, 255}, {250.0f / 255, 1.18f, 255}, {249.0f / 255, 1.12f, 255}, {1.0f, 1.03f, 255},
        {127.0f / 255, 1.0f, 128}, {127.0f / 255, 1.18f, 128}, {0.3f, 1.18f, 68},
    };
    for (const auto& c : cases) {
        SourceOklabImage stage;
        // The planes must hold Width * Height values each, here just one.
        stage.Width = stage.Height = 1;
        stage.L = {0.7f};
        stage.A = {0.05f};
        stage.B = {-0.02f};
        stage.Alpha = {c.coverage};
        const RgbaBuffer out = ConvertOklabStageToRgba(stage, c.curve);
        EXPECT_EQ(out.Pixels[3], c.alphaByte) << c.coverage * 255 << " curve " << c.curve;
        std::uint8_t r, g, b;
        OklabToRgb(0.7f, 0.05f, -0.02f, r, g, b);
        // The first three cases, with coverage 5 and 5.9 out of 255, come out clear and must have
        // their red set to 0 as well. The others must keep the full Oklab colour, not one
        // multiplied by alpha, even at alpha byte 1.
        if (c.alphaByte == 0 && c.coverage * 255 < 6) {
            EXPECT_EQ(out.Pixels[0], 0);
        } else {
            EXPECT_EQ(out.Pixels[0], r);
            EXPECT_EQ(out.Pixels[1], g);
            EXPECT_EQ(out.Pixels[2], b);
        }
    }
}

// The portable kernel sets the result and the others must equal it without tolerance. Float sums
// depend on how they are grouped, so a kernel that adds its lanes in another grouping can fail
// here while still passing the comparison with the plain form.
TEST(OklabStage, EveryInstructionSetGivesTheSameBits)
{
    const struct {
        bool noise;
        int side;
        std::uint32_t n;
    } cases[] = {{false, 150, 37}, {true, 61, 20}, {false, 64, 16}, {true, 33, 33}, {false, 200, 9}};
    for (const auto& c : cases) {
        const auto rgba = c.noise ? test::MakeNoiseRgba(c.side, c.side, 3) : test::MakeIconRgba(c.side, c.side, 3);
        const SourceOklabImage source = PlanesOf(rgba, c.side, c.side);
        for (const auto& profile : {CrispPreStageProfile(), CrispMainProfile(16), HighResProfile(40)}) {
            const SourceOklabImage portable = EvaluateOklabStage(source, c.n, profile, StageKernel::Portable);
            for (StageKernel kernel : {StageKernel::Sse2, StageKernel::Avx, StageKernel::Auto}) {
                // A kernel this machine cannot run is passed over, so a run checks just the
                // instruction sets it has.
                if (!IsStageKernelAvailable(kernel)) {
                    continue;
                }
                const SourceOklabImage other = EvaluateOklabStage(source, c.n, profile, kernel);
                EXPECT_EQ(other.L, portable.L) << static_cast<int>(kernel);
                EXPECT_EQ(other.A, portable.A) << static_cast<int>(kernel);
                EXPECT_EQ(other.B, portable.B) << static_cast<int>(kernel);
                EXPECT_EQ(other.Alpha, portable.Alpha) << static_cast<int>(kernel);
            }
        }
    }
}

// The sequential kernel adds pixel by pixel in source order, like the plain form beside the tests,
// so the two agree to the bit, including stage results fed into a second stage and partial alpha.
TEST(OklabStage, SequentialKernelEqualsThePlainFormBitForBit)
{
    // Mixes fractional scales (150 to 48, 200 to 9) with whole ones (64 to 16) and with scale 1
    // (33 to 33), over both icons and noise.
    const struct {
        bool noise;
        int side;
        std::uint32_t n;
    } cases[] = {{false, 150, 48}, {true, 61, 20}, {false, 64, 16}, {true, 33, 33}, {false, 200, 9}, {false, 97, 24}};
    for (const auto& c : cases) {
        const auto rgba = c.noise ? test::MakeNoiseRgba(c.side, c.side, 5) : test::MakeIconRgba(c.side, c.side, 5);
        const SourceOklabImage source = PlanesOf(rgba, c.side, c.side);
        for (const auto& profile : {CrispPreStageProfile(), CrispMainProfile(16), CrispMainProfile(24)}) {
            const SourceOklabImage plain = reference::EvaluateOklabStage(source, c.n, profile);
            const SourceOklabImage sequential = EvaluateOklabStage(source, c.n, profile, StageKernel::Sequential);
            EXPECT_EQ(sequential.L, plain.L) << c.side << " -> " << c.n;
            EXPECT_EQ(sequential.A, plain.A) << c.side << " -> " << c.n;
            EXPECT_EQ(sequential.B, plain.B) << c.side << " -> " << c.n;
            EXPECT_EQ(sequential.Alpha, plain.Alpha) << c.side << " -> " << c.n;

            // A second stage reads coverage-valued alphas, not byte levels.
            const std::uint32_t small = std::max<std::uint32_t>(1, c.n / 3);
            // Each form continues from its own first result, so a difference in either stage would
            // show. The side is a third of the first one, rounded down: 48 gives 16 and 20 gives
            // 6.
            EXPECT_EQ(EvaluateOklabStage(sequential, small, profile, StageKernel::Sequential).L,
                      reference::EvaluateOklabStage(plain, small, profile).L);
        }
    }
}

// Rows may be shared among threads in any way, but no output value may depend on the split. One
// thread is compared exactly with eight.
TEST(OklabStage, ResultDoesNotDependOnThreadCount)
{
    const SourceOklabImage source = PlanesOf(test::MakeIconRgba(150, 150, 2), 150, 150);
    // The limit outlives this test, so it is read first and restored once both runs are done;
    // otherwise later tests in the same process would run with a limit of 8.
    const std::size_t saved = ParallelThreadLimit();
    SetParallelThreadLimit(1);
    const SourceOklabImage one = EvaluateOklabStage(source, 37, CrispPreStageProfile());
    SetParallelThreadLimit(8);
    const SourceOklabImage many = EvaluateOklabStage(source, 37, CrispPreStageProfile());
    SetParallelThreadLimit(saved);
    EXPECT_EQ(one.L, many.L);
    EXPECT_EQ(one.A, many.A);
    EXPECT_EQ(one.B, many.B);
    EXPECT_EQ(one.Alpha, many.Alpha);
}

}  // namespace
}  // namespace facetry
