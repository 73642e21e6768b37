#pragma once

// Powers, exponentials and logarithms that give the same bits on every compiler and C library.
// The engine's pixels must not depend on which libm the program was linked against (glibc's and
// MinGW's powf, expf and cbrtf round differently), so everything here is built from IEEE basic
// operations alone (+ - * / and conversions between float and double), in a fixed order:
// range reduction by the exponent bits, then a Taylor series evaluated in double by Horner's rule.
// The float results are the double results rounded once, so they are the correctly rounded ones
// except when the exact value lies within about 1e-14 of a rounding boundary.
//
// What the results rely on: IEEE single and double arithmetic in round-to-nearest (SSE2 on x86-64,
// never the x87 unit), no -ffast-math, and no contraction of a * b + c into a fused
// multiply-add (the engine is compiled with -ffp-contract=off; see src/CMakeLists.txt).
//
// Read by units compiled for different instruction sets (the AVX footprint kernel), so every
// function has internal linkage and nothing here uses standard-library templates.

#include <cstdint>
#include <cstring>

namespace facetry::portable_math {

// ln 2 and log2 e rounded to double.
inline constexpr double kLn2 = 0x1.62e42fefa39efp-1;
inline constexpr double kLog2E = 0x1.71547652b82fep+0;

// Beyond these 2^t is 0 or infinite in single precision, even after rounding.
inline constexpr double kExp2FloatMin = -160.0;
inline constexpr double kExp2FloatMax = 160.0;

inline constexpr float kInfinity = __builtin_huge_valf();
inline constexpr float kNotANumber = __builtin_nanf("");

// 2^t in double precision for t in [kExp2FloatMin, kExp2FloatMax] (clamped to it; NaN stays NaN).
// t = k + r with k the nearest integer and |r| <= 1/2; 2^r = e^(r ln 2) by its Taylor series to
// the 13th power (remainder below 5e-18), then scaled by 2^k through the exponent bits. No
// branch, so loops over it vectorise.
static inline double Exp2Wide(double t)
{
    t = t < kExp2FloatMin ? kExp2FloatMin : t;
    t = t > kExp2FloatMax ? kExp2FloatMax : t;
    // Adding 1.5 * 2^52 rounds t to an integer k, which lands in the low mantissa bits.
    constexpr double kRoundingShift = 0x1.8p52;
    const double shifted = t + kRoundingShift;
    const double k = shifted - kRoundingShift;
    const double u = (t - k) * kLn2;  // t - k is exact
    double p = 0x1.6124613a86d09p-33;  // 1/13!
    p = p * u + 0x1.1eed8eff8d898p-29;  // 1/12!
    p = p * u + 0x1.ae64567f544e4p-26;  // 1/11!
    p = p * u + 0x1.27e4fb7789f5cp-22;  // 1/10!
    p = p * u + 0x1.71de3a556c734p-19;  // 1/9!
    p = p * u + 0x1.a01a01a01a01ap-16;  // 1/8!
    p = p * u + 0x1.a01a01a01a01ap-13;  // 1/7!
    p = p * u + 0x1.6c16c16c16c17p-10;  // 1/6!
    p = p * u + 0x1.1111111111111p-7;   // 1/5!
    p = p * u + 0x1.5555555555555p-5;   // 1/4!
    p = p * u + 0x1.5555555555555p-3;   // 1/3!
    p = p * u + 0.5;
    p = p * u + 1.0;
    p = p * u + 1.0;
    // The low bits of shifted hold k in two's complement; (k + 1023) << 52 is 2^k (the shift
    // drops the constant's own bits).
    std::uint64_t bits;
    std::memcpy(&bits, &shifted, sizeof bits);
    bits = (bits + 1023u) << 52;
    double scale;
    std::memcpy(&scale, &bits, sizeof scale);
    return p * scale;
}

// log2 x in double precision for a positive normal float x. x = 2^e m with m in [sqrt 1/2, sqrt 2),
// ln m = 2 atanh s, s = (m - 1) / (m + 1), |s| < 0.172, by its series to s^23 (remainder below
// 3e-18 relative).
static inline double Log2WideNormal(float x)
{
    std::uint32_t bits;
    std::memcpy(&bits, &x, sizeof bits);
    // Subtracting the bits of sqrt(1/2) moves the exponent boundary there.
    const std::uint32_t offset = bits - 0x3f3504f3u;
    const std::int32_t e = static_cast<std::int32_t>(offset) >> 23;
    const std::uint32_t mantissaBits = bits - (static_cast<std::uint32_t>(e) << 23);
    float m;
    std::memcpy(&m, &mantissaBits, sizeof m);
    const double md = m;
    const double s = (md - 1.0) / (md + 1.0);  // md - 1 and md + 1 are exact
    const double s2 = s * s;
    double p = 0x1.642c8590b2164p-5;   // 1/23
    p = p * s2 + 0x1.8618618618618p-5;  // 1/21
    p = p * s2 + 0x1.af286bca1af28p-5;  // 1/19
    p = p * s2 + 0x1.e1e1e1e1e1e1ep-5;  // 1/17
    p = p * s2 + 0x1.1111111111111p-4;  // 1/15
    p = p * s2 + 0x1.3b13b13b13b14p-4;  // 1/13
    p = p * s2 + 0x1.745d1745d1746p-4;  // 1/11
    p = p * s2 + 0x1.c71c71c71c71cp-4;  // 1/9
    p = p * s2 + 0x1.2492492492492p-3;  // 1/7
    p = p * s2 + 0x1.999999999999ap-3;  // 1/5
    p = p * s2 + 0x1.5555555555555p-2;  // 1/3
    p = p * s2 + 1.0;
    const double lnM = 2.0 * s * p;
    return static_cast<double>(e) + lnM * kLog2E;
}

// e^x, rounded to float.
static inline float Exp(float x)
{
    return static_cast<float>(Exp2Wide(static_cast<double>(x) * kLog2E));
}

// x^y for x >= 0 (NaN for negative x), rounded to float: 2^(y log2 x) in double. Exact where
// the result is: x^0 = 1^y = 1, (2^n)^y for y n an integer, and 0^y = 0 for y > 0.
static inline float Pow(float x, float y)
{
    if (x == 1.0f || y == 0.0f) {
        return 1.0f;
    }
    if (!(x > 0.0f) || !(x < 3.40282347e+38f) || y != y) {
        if (x == 0.0f) {
            return y > 0.0f ? 0.0f : kInfinity;
        }
        if (x > 0.0f) {  // infinite (or y NaN)
            return y != y ? y : (y > 0.0f ? x : 0.0f);
        }
        return kNotANumber;  // negative or NaN
    }
    double log2X;
    if (x < 0x1p-126f) {  // subnormal: scaled into the normal range first
        log2X = Log2WideNormal(x * 0x1p23f) - 23.0;
    } else {
        log2X = Log2WideNormal(x);
    }
    return static_cast<float>(Exp2Wide(static_cast<double>(y) * log2X));
}

}  // namespace facetry::portable_math
