// The engine's own powers, exponentials and cube roots: within half a unit in the last place
// (and a hair) of the exact values over the arguments the engine meets and well beyond, exact
// where the value is, and pinned to the bit on a few arguments so that a compiler or flag that
// changes their arithmetic is caught here rather than in the icons.

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>

#include <gtest/gtest.h>

#include "engine/color.h"
#include "engine/portable_math.h"

namespace facetry {
namespace {

using portable_math::Exp;
using portable_math::Pow;

// |got - exact| in units of the last place of a float near exact (2^-149 below the normal range).
double UlpError(float got, long double exact)
{
    const long double magnitude = std::fabs(exact);
    const int exponent = magnitude >= 0x1p-126L ? std::ilogb(magnitude) : -126;
    const long double ulp = std::ldexp(1.0L, exponent - 23);
    return static_cast<double>(std::fabs(static_cast<long double>(got) - exact) / ulp);
}

// Correct rounding is 0.5; the double intermediate adds far less than this.
constexpr double kMaxUlpError = 0.5001;

TEST(PortableMath, ExpIsWithinHalfAnUlp)
{
    double worst = 0;
    for (float x = -103.0f; x < 88.7f; x += 0.000731f * (1.0f + std::fabs(x))) {
        worst = std::max(worst, UlpError(Exp(x), std::exp(static_cast<long double>(x))));
    }
    for (float x = -1e-6f; x < 1e-6f; x += 1.37e-10f) {  // near 1
        worst = std::max(worst, UlpError(Exp(x), std::exp(static_cast<long double>(x))));
    }
    EXPECT_LE(worst, kMaxUlpError);
    EXPECT_EQ(Exp(0.0f), 1.0f);
    EXPECT_EQ(Exp(-200.0f), 0.0f);
    EXPECT_EQ(Exp(100.0f), std::numeric_limits<float>::infinity());
    EXPECT_TRUE(std::isnan(Exp(std::numeric_limits<float>::quiet_NaN())));
}

TEST(PortableMath, PowIsWithinHalfAnUlp)
{
    // The engine's exponents (sRGB both ways, the alpha weights, S-curves) and some others.
    const float exponents[] = {2.4f, 0.41666666f, 1.35f, 1.5f, 1.25f, 1.0625f, 1.8f, 3.7f, 0.5f, 0.1f, 9.0f, -1.3f};
    double worst = 0;
    for (float y : exponents) {
        for (float x = 1e-30f; x < 4.0f; x *= 1.000271f) {
            const long double exact = std::pow(static_cast<long double>(x), static_cast<long double>(y));
            if (exact < 0x1p-149L || exact > 3.4e38L) {
                continue;
            }
            worst = std::max(worst, UlpError(Pow(x, y), exact));
        }
    }
    EXPECT_LE(worst, kMaxUlpError);
    for (float x = 1e-20f; x < 10.0f; x *= 1.0137f) {
        EXPECT_EQ(Pow(x, 1.0f), x);
        EXPECT_EQ(Pow(x, 0.0f), 1.0f);
    }
    EXPECT_EQ(Pow(1.0f, 2.4f), 1.0f);
    EXPECT_EQ(Pow(0.25f, 0.5f), 0.5f);
    EXPECT_EQ(Pow(0.5f, 3.0f), 0.125f);
    EXPECT_EQ(Pow(0.0f, 1.35f), 0.0f);
    EXPECT_EQ(Pow(0x1p-149f, 0.5f), std::sqrt(0x1p-149f));  // from a subnormal
    EXPECT_EQ(Pow(std::numeric_limits<float>::infinity(), 2.0f), std::numeric_limits<float>::infinity());
    EXPECT_TRUE(std::isnan(Pow(-0.5f, 2.0f)));
}

TEST(PortableMath, CubeRootIsWithinHalfAnUlpEverywhere)
{
    double worst = 0;
    for (float x = 1e-45f; x < 3e38f; x = std::max(x * 1.000937f, std::nextafter(x, std::numeric_limits<float>::infinity()))) {
        // subnormals, the core's range and beyond
        worst = std::max(worst, UlpError(CubeRoot(x), std::cbrt(static_cast<long double>(x))));
        worst = std::max(worst, UlpError(CubeRoot(-x), -std::cbrt(static_cast<long double>(x))));
    }
    EXPECT_LE(worst, kMaxUlpError);
    EXPECT_EQ(CubeRoot(0.0f), 0.0f);
    EXPECT_EQ(CubeRoot(-8.0f), -2.0f);
    EXPECT_EQ(CubeRoot(0x1p-147f), 0x1p-49f);
    EXPECT_EQ(CubeRoot(0x1p120f), 0x1p40f);
    EXPECT_EQ(CubeRoot(std::numeric_limits<float>::infinity()), std::numeric_limits<float>::infinity());
}

// Bit patterns as this arithmetic gives them on every platform and compiler; the first ten are
// the correctly rounded values. A change here changes icons.
TEST(PortableMath, BitsArePinned)
{
    const struct {
        float value;
        std::uint32_t bits;
    } cases[] = {
        {Exp(-1.0f), 0x3ebc5ab2u},
        {Exp(-0.37f / 0.22f), 0x3e3e8011u},
        {Exp(-7.25f), 0x3a3a2affu},
        {Pow(0.5f, 2.4f), 0x3e4202ffu},
        {Pow(0.73f, 0.41666666f), 0x3f6089e7u},
        {Pow(0.0627451f, 1.35f), 0x3cc30a20u},
        {Pow(0.9f, 1.5f), 0x3f5a939eu},
        {Pow(0.123f, 3.7f), 0x39e104d1u},
        {CubeRoot(0.2f), 0x3f15b5afu},
        {CubeRoot(1e-35f), 0x2c179ad8u},
        {SrgbToLinear(0.5f), 0x3e5b2d9au},
        {LinearToSrgb(0.2f), 0x3ef81436u},
    };
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        EXPECT_EQ(std::bit_cast<std::uint32_t>(cases[i].value), cases[i].bits)
            << "case " << i << " now gives 0x" << std::hex << std::bit_cast<std::uint32_t>(cases[i].value);
    }
}

}  // namespace
}  // namespace facetry
