/*
 * Checks the colour arithmetic in two ways: against known values (the sRGB curve, Oklab, the
 * S-curve, the Catmull-Rom weights) and against a second way to compute the same result (bytes,
 * rows of pixels, the cube root). Comparisons with known values mostly allow a small tolerance.
 * Where two forms of one conversion exist, they must agree to the last bit, so a change to the
 * arithmetic of one has to be made in the other as well. The tests share no state and run in any
 * order.
 */
#include "engine/color.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <stdexcept>
#include <vector>

#include <gtest/gtest.h>

namespace facetry {
namespace {

struct TransferCase {
    float input;
    float expected;
};

TEST(SrgbTransfer, LinearToSrgbClampsAndEncodes)
{
    // Covers both pieces of the curve and both clamps. At the joint 0.0031308 the straight piece
    // gives about 0.04045; 0.5 lies on the power piece and gives about 0.7354.
    const TransferCase cases[] = {
        {-0.2f, 0.0f},
        {0.0f, 0.0f},
        {0.0031308f, 12.92f * 0.0031308f},
        {0.5f, 1.055f * std::pow(0.5f, 0.41666666f) - 0.055f},
        {1.0f, 1.0f},
        {1.7f, 1.0f},
    };
    for (const auto& c : cases) {
        EXPECT_NEAR(LinearToSrgb(c.input), c.expected, 1e-6f) << c.input;
    }
}

TEST(SrgbTransfer, SrgbToLinearHasTwoPiecesAndNoClamp)
{
    // Unlike the way back, values outside 0 to 1 are carried on: -0.5 stays on the straight piece
    // and gives about -0.0387, 1.2 stays on the power piece and gives about 1.517. A clamp added
    // here would fail both.
    const TransferCase cases[] = {
        {0.0f, 0.0f},
        {0.04045f, 0.04045f / 12.92f},
        {0.5f, 0.21404114f},
        {1.0f, 1.0f},
        {-0.5f, -0.5f / 12.92f},
        {1.2f, std::pow((1.2f + 0.055f) / 1.055f, 2.4f)},
    };
    for (const auto& c : cases) {
        EXPECT_NEAR(SrgbToLinear(c.input), c.expected, 1e-6f) << c.input;
    }
}

TEST(SrgbTransfer, ByteTableMatchesTheCurve)
{
    // The counter is an int because a byte would wrap from 255 to 0 and never end the loop.
    // Equality is exact, so both sides must start from the same float division by 255.
    for (int v = 0; v < 256; ++v) {
        EXPECT_EQ(SrgbByteToLinear(static_cast<std::uint8_t>(v)), SrgbToLinear(static_cast<float>(v) / 255.0f)) << v;
    }
}

TEST(Oklab, BlackAndWhite)
{
    float L = 0, a = 0, b = 0;
    RgbToOklab(255, 255, 255, L, a, b);
    EXPECT_NEAR(L, 1.0f, 1e-4f);
    EXPECT_NEAR(a, 0.0f, 1e-4f);
    EXPECT_NEAR(b, 0.0f, 1e-4f);
    // Black is compared exactly, since zero light gives zero sums whatever the coefficients; white
    // depends on coefficients adding up to 1 and needs a tolerance.
    RgbToOklab(0, 0, 0, L, a, b);
    EXPECT_EQ(L, 0.0f);
    EXPECT_EQ(a, 0.0f);
    EXPECT_EQ(b, 0.0f);
}

TEST(Oklab, KnownColoursMatchPublishedValues)
{
    struct Case {
        std::uint8_t r, g, b;
        // Oklab's b is called bb here because b is already the blue byte.
        float L, a, bb;
    };
    // Reference values of the published transform for pure sRGB primaries.
    const Case cases[] = {
        {255, 0, 0, 0.62796f, 0.22486f, 0.12585f},
        {0, 255, 0, 0.86644f, -0.23389f, 0.17950f},
        {0, 0, 255, 0.45201f, -0.03246f, -0.31153f},
    };
    for (const auto& c : cases) {
        float L = 0, a = 0, b = 0;
        RgbToOklab(c.r, c.g, c.b, L, a, b);
        EXPECT_NEAR(L, c.L, 2e-4f);
        EXPECT_NEAR(a, c.a, 2e-4f);
        EXPECT_NEAR(b, c.bb, 2e-4f);
    }
}

TEST(Oklab, RoundTripsGreysAndPrimaries)
{
    // All 256 greys and the three primaries must return the same bytes. The primaries lie on the
    // edge of the gamut, where a tiny error goes below 0 or above 1 and must be clipped, not
    // wrapped.
    std::vector<std::array<std::uint8_t, 3>> colours;
    for (int v = 0; v < 256; ++v) {
        const auto g = static_cast<std::uint8_t>(v);
        colours.push_back({g, g, g});
    }
    colours.push_back({255, 0, 0});
    colours.push_back({0, 255, 0});
    colours.push_back({0, 0, 255});
    for (const auto& c : colours) {
        float L = 0, a = 0, b = 0;
        RgbToOklab(c[0], c[1], c[2], L, a, b);
        // Starting at 1 makes an output that is never written fail for each colour but the grey of
        // level 1.
        std::uint8_t r = 1, g = 1, bl = 1;
        OklabToRgb(L, a, b, r, g, bl);
        EXPECT_EQ(r, c[0]);
        EXPECT_EQ(g, c[1]);
        EXPECT_EQ(bl, c[2]);
    }
}

TEST(Oklab, OutOfGamutClipsAndNanBecomesZero)
{
    struct Case {
        float L, a, b;
        int r, g, bl;  // -1: not checked
    };
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // Channels marked -1 fall inside the range, so clipping doesn't fix their value. A NaN in a
    // single coordinate must turn all three channels to 0; it has to be caught before the cast,
    // since converting NaN to an integer is undefined.
    const Case cases[] = {
        {1.5f, 0.0f, 0.0f, 255, 255, 255},
        {-0.5f, 0.0f, 0.0f, 0, 0, 0},
        {0.6f, 0.5f, 0.0f, 255, 0, -1},
        {0.6f, -0.5f, 0.0f, 0, -1, -1},
        {nan, 0.0f, 0.0f, 0, 0, 0},
        {0.5f, nan, 0.0f, 0, 0, 0},
    };
    for (const auto& c : cases) {
        // No case expects 7, so a checked channel that was never written shows up.
        std::uint8_t r = 7, g = 7, b = 7;
        OklabToRgb(c.L, c.a, c.b, r, g, b);
        if (c.r >= 0) {
            EXPECT_EQ(r, c.r) << c.L << " " << c.a << " " << c.b;
        }
        if (c.g >= 0) {
            EXPECT_EQ(g, c.g) << c.L << " " << c.a << " " << c.b;
        }
        if (c.bl >= 0) {
            EXPECT_EQ(b, c.bl) << c.L << " " << c.a << " " << c.b;
        }
    }
}

TEST(SymmetricSCurve, Table)
{
    struct Case {
        float x, p, expected;
    };
    // At power 2, 0.25 gives half of (2 * 0.25) squared, 0.125, and 0.75 gives the mirror image,
    // 0.875. A power of 1.001 must return x itself: the formula would give about 0.2498, outside
    // the tolerance. A power below 1 also leaves x as it is.
    const Case cases[] = {
        {0.25f, 1.0f, 0.25f},  {0.25f, 1.001f, 0.25f}, {0.25f, 2.0f, 0.125f}, {0.75f, 2.0f, 0.875f},
        {0.5f, 2.0f, 0.5f},    {0.5f, 1.3f, 0.5f},     {0.5f, 7.0f, 0.5f},    {0.0f, 1.5f, 0.0f},
        {1.0f, 1.5f, 1.0f},    {0.7f, 0.5f, 0.7f},
    };
    for (const auto& c : cases) {
        EXPECT_NEAR(ApplySymmetricSCurve(c.x, c.p), c.expected, 1e-6f) << c.x << " ^ " << c.p;
    }
    // Point symmetry about (0.5, 0.5).
    for (float x = 0.0f; x <= 1.0f; x += 0.0625f) {
        // Steps of 1/16 are exact in binary, so x reaches 1.0 and 1 - x has no rounding error of
        // its own.
        EXPECT_NEAR(ApplySymmetricSCurve(x, 1.37f) + ApplySymmetricSCurve(1.0f - x, 1.37f), 1.0f, 1e-6f) << x;
    }
}

TEST(CatmullRom, WeightsAtKnownPositions)
{
    struct Case {
        float t;
        float w[4];
    };
    // At t = 0 the second tap alone counts, so a sample point gives back its own value. Halfway,
    // the weights are symmetric and add up to 1: (-1 + 9 + 9 - 1) / 16.
    const Case cases[] = {
        {0.0f, {0.0f, 1.0f, 0.0f, 0.0f}},
        {0.5f, {-1.0f / 16, 9.0f / 16, 9.0f / 16, -1.0f / 16}},
    };
    for (const auto& c : cases) {
        float w[4] = {9, 9, 9, 9};
        ComputeCatmullRomWeights(c.t, w);
        for (int i = 0; i < 4; ++i) {
            EXPECT_NEAR(w[i], c.w[i], 1e-7f) << c.t << " tap " << i;
        }
    }
    for (float t = 0.0f; t < 1.0f; t += 0.1f) {
        float w[4];
        ComputeCatmullRomWeights(t, w);
        // A sum of 1 keeps a flat area flat. The outer two weights are zero at t = 0 and negative
        // in between, which is why the result can overshoot its samples.
        EXPECT_NEAR(w[0] + w[1] + w[2] + w[3], 1.0f, 1e-6f);
        EXPECT_LE(w[0], 0.0f);
        EXPECT_LE(w[3], 0.0f);
    }
}

TEST(CatmullRom, ShortDestinationFailsAfterWritingWhatFits)
{
    float w[3] = {9, 9, 9};
    // The fourth weight doesn't fit and throws, but the first three are already in place: after
    // the exception the destination has changed.
    EXPECT_THROW(ComputeCatmullRomWeights(0.0f, std::span<float>(w, 3)), std::out_of_range);
    EXPECT_EQ(w[0], 0.0f);
    EXPECT_EQ(w[1], 1.0f);
    EXPECT_EQ(w[2], 0.0f);
}

}  // namespace
}  // namespace facetry

namespace facetry {
namespace {

TEST(CubeRoot, AgreesWithTheDoubleRootRoundedToTheLastBit)
{
    // Every float from 1e-6 to 2 in steps of a few hundred units in the last place, plus the
    // values outside the fast path's range. The double root rounded once to float is the
    // correctly rounded root but for double-rounding ties (cbrtf itself differs by platform).
    std::size_t worst = 0;
    // The step grows with x, so small and large values are sampled equally densely, about 145,000
    // in all; nextafter makes sure that x moves on.
    for (float x = 1e-6f; x < 2.0f; x = std::nextafter(x * 1.0001f, 3.0f)) {
        const float fast = CubeRoot(x);
        const auto library = static_cast<float>(std::cbrt(static_cast<double>(x)));
        // For positive floats the bit patterns, read as integers, rise with the value, so their
        // difference counts the representable steps between the two roots.
        const auto a = std::bit_cast<std::int32_t>(fast);
        const auto b = std::bit_cast<std::int32_t>(library);
        worst = std::max<std::size_t>(worst, static_cast<std::size_t>(std::abs(a - b)));
    }
    EXPECT_LE(worst, 1u);
    const float cases[] = {0.0f, -0.0f, -8.0f, 1e-35f, 1e35f, std::numeric_limits<float>::infinity()};
    for (float x : cases) {
        EXPECT_EQ(CubeRoot(x), static_cast<float>(std::cbrt(static_cast<double>(x)))) << x;
    }
    // Negative zero equals zero and NaN doesn't equal itself, so the comparison above can't prove
    // either and both need a check of their own.
    EXPECT_TRUE(std::signbit(CubeRoot(-0.0f)));
    EXPECT_TRUE(std::isnan(CubeRoot(std::numeric_limits<float>::quiet_NaN())));
    EXPECT_EQ(CubeRoot(27.0f), 3.0f);
    EXPECT_EQ(CubeRoot(0.125f), 0.5f);
}

}  // namespace
}  // namespace facetry

namespace facetry {
namespace {

TEST(Oklab, RowFormGivesTheSameBitsAsThePixelForm)
{
    std::mt19937 rng(77);
    std::vector<float> r, g, b;
    for (int v = 0; v < 256; ++v) {
        const float x = SrgbByteToLinear(static_cast<std::uint8_t>(v));
        r.push_back(x), g.push_back(x), b.push_back(x);
    }
    for (int i = 0; i < 100000; ++i) {
        // The cast keeps the low eight bits of each draw. The seed is fixed and the standard
        // defines the sequence, so a failure repeats with the same colours.
        r.push_back(SrgbByteToLinear(static_cast<std::uint8_t>(rng())));
        g.push_back(SrgbByteToLinear(static_cast<std::uint8_t>(rng())));
        b.push_back(SrgbByteToLinear(static_cast<std::uint8_t>(rng())));
    }
    // Makes 256 + 100000 + 1 = 100257 pixels.
    r.push_back(0.0f), g.push_back(0.0f), b.push_back(1.0f);  // odd length: a partial block at the end
    std::vector<float> L(r.size()), A(r.size()), B(r.size());
    LinearRgbToOklabRow(r.data(), g.data(), b.data(), L.data(), A.data(), B.data(), r.size());
    for (std::size_t i = 0; i < r.size(); ++i) {
        float l, a, bb;
        LinearRgbToOklab(r[i], g[i], b[i], l, a, bb);
        // Fatal, so one difference in the arithmetic stops at its first pixel and doesn't report
        // up to a hundred thousand.
        ASSERT_EQ(L[i], l) << i;
        ASSERT_EQ(A[i], a) << i;
        ASSERT_EQ(B[i], bb) << i;
    }
}

}  // namespace
}  // namespace facetry

namespace facetry {
namespace {

TEST(SrgbTransfer, TabledBytesAreTheCurvesBytes)
{
    // Every 13th float from below the first threshold to past 1, and every float between two
    // of them where the curve's byte changes (so every threshold exactly).
    const auto bitsOf = [](float x) { return std::bit_cast<std::uint32_t>(x); };
    // Positive floats are walked through their bit patterns, where adding 1 gives the next float.
    // At 2^-15 the curve is at about a tenth of a byte level, well below the step from 0 to 1.
    std::uint32_t previous = bitsOf(0x1p-15f);
    std::uint8_t previousByte = LinearToSrgbByteByCurve(0x1p-15f);
    // Counted and checked once at the end, since the loop takes nearly ten million samples.
    std::size_t mismatches = 0;
    for (std::uint32_t bits = previous + 13; bits < bitsOf(1.01f); bits += 13) {
        const float x = std::bit_cast<float>(bits);
        const std::uint8_t byte = LinearToSrgbByteByCurve(x);
        mismatches += LinearToSrgbByte(x) != byte;
        // A rising curve with the same byte at both ends has no threshold in between, so the 12
        // skipped floats are tried only where the byte changes.
        if (byte != previousByte) {
            for (std::uint32_t b = previous + 1; b < bits; ++b) {
                const float y = std::bit_cast<float>(b);
                mismatches += LinearToSrgbByte(y) != LinearToSrgbByteByCurve(y);
            }
        }
        previous = bits;
        previousByte = byte;
    }
    EXPECT_EQ(mismatches, 0u);
    const float cases[] = {-1.0f, -0.0f, 0.0f, 1e-30f, 0.5f, 1.0f, 2.0f, std::numeric_limits<float>::infinity(),
                           -std::numeric_limits<float>::infinity(), std::numeric_limits<float>::quiet_NaN()};
    for (float x : cases) {
        EXPECT_EQ(LinearToSrgbByte(x), LinearToSrgbByteByCurve(x)) << x;
    }
    EXPECT_EQ(LinearToSrgbByte(1.0f), 255);
    // 0.5 * 255 is 127.5, which rounds up to 128.
    EXPECT_EQ(LinearToSrgbByte(0.21404114f), 128);  // the level sRGB 0.5 decodes to
}

}  // namespace
}  // namespace facetry
