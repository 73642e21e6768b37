#pragma once

// Powers, exponentials and logarithms that give the same bits on every compiler and C library.
// The engine's pixels must not depend on which libm the program was linked against (glibc's and
// MinGW's powf, expf and cbrtf round differently), so everything here is built from IEEE basic
// operations alone (+ - * / and conversions between float and double), in a fixed order:
// range reduction by the exponent bits and a small table (its entries written out to the bit),
// then a short Taylor series evaluated in double, its terms summed in a fixed grouping.
// The float results are the double results rounded once, so they are the correctly rounded ones
// except when the exact value lies within about 1e-13 of a rounding boundary (measured: within
// 0.5001 units in the last place; tests/engine/portable_math_test.cpp).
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

// log2 e rounded to double.
inline constexpr double kLog2E = 0x1.71547652b82fep+0;

// Beyond these 2^t is 0 or infinite in single precision, even after rounding.
inline constexpr double kExp2FloatMin = -160.0;
inline constexpr double kExp2FloatMax = 160.0;

inline constexpr float kInfinity = __builtin_huge_valf();
inline constexpr float kNotANumber = __builtin_nanf("");

// 2^(j / 64) for j = 0 .. 63, rounded to double.
inline constexpr double kExp2Steps[64] = {
    0x1.0000000000000p+0,
    0x1.02c9a3e778061p+0,
    0x1.059b0d3158574p+0,
    0x1.0874518759bc8p+0,
    0x1.0b5586cf9890fp+0,
    0x1.0e3ec32d3d1a2p+0,
    0x1.11301d0125b51p+0,
    0x1.1429aaea92de0p+0,
    0x1.172b83c7d517bp+0,
    0x1.1a35beb6fcb75p+0,
    0x1.1d4873168b9aap+0,
    0x1.2063b88628cd6p+0,
    0x1.2387a6e756238p+0,
    0x1.26b4565e27cddp+0,
    0x1.29e9df51fdee1p+0,
    0x1.2d285a6e4030bp+0,
    0x1.306fe0a31b715p+0,
    0x1.33c08b26416ffp+0,
    0x1.371a7373aa9cbp+0,
    0x1.3a7db34e59ff7p+0,
    0x1.3dea64c123422p+0,
    0x1.4160a21f72e2ap+0,
    0x1.44e086061892dp+0,
    0x1.486a2b5c13cd0p+0,
    0x1.4bfdad5362a27p+0,
    0x1.4f9b2769d2ca7p+0,
    0x1.5342b569d4f82p+0,
    0x1.56f4736b527dap+0,
    0x1.5ab07dd485429p+0,
    0x1.5e76f15ad2148p+0,
    0x1.6247eb03a5585p+0,
    0x1.6623882552225p+0,
    0x1.6a09e667f3bcdp+0,
    0x1.6dfb23c651a2fp+0,
    0x1.71f75e8ec5f74p+0,
    0x1.75feb564267c9p+0,
    0x1.7a11473eb0187p+0,
    0x1.7e2f336cf4e62p+0,
    0x1.82589994cce13p+0,
    0x1.868d99b4492edp+0,
    0x1.8ace5422aa0dbp+0,
    0x1.8f1ae99157736p+0,
    0x1.93737b0cdc5e5p+0,
    0x1.97d829fde4e50p+0,
    0x1.9c49182a3f090p+0,
    0x1.a0c667b5de565p+0,
    0x1.a5503b23e255dp+0,
    0x1.a9e6b5579fdbfp+0,
    0x1.ae89f995ad3adp+0,
    0x1.b33a2b84f15fbp+0,
    0x1.b7f76f2fb5e47p+0,
    0x1.bcc1e904bc1d2p+0,
    0x1.c199bdd85529cp+0,
    0x1.c67f12e57d14bp+0,
    0x1.cb720dcef9069p+0,
    0x1.d072d4a07897cp+0,
    0x1.d5818dcfba487p+0,
    0x1.da9e603db3285p+0,
    0x1.dfc97337b9b5fp+0,
    0x1.e502ee78b3ff6p+0,
    0x1.ea4afa2a490dap+0,
    0x1.efa1bee615a27p+0,
    0x1.f50765b6e4540p+0,
    0x1.fa7c1819e90d8p+0,
};

// 2^(s / 64) in double precision for s in [64 kExp2FloatMin, 64 kExp2FloatMax] (clamped to it;
// NaN stays NaN). s = k + r with k the nearest integer, |r| <= 1/2; 2^(s / 64) =
// 2^(k div 64) 2^((k mod 64) / 64) e^(r ln 2 / 64), the middle factor from the table, the last by
// its Taylor series to the 4th power (|r ln 2 / 64| < 0.0055: remainder below 4e-14 relative).
// No branch.
static inline double Exp2Of64ths(double s)
{
    s = s < 64.0 * kExp2FloatMin ? 64.0 * kExp2FloatMin : s;
    s = s > 64.0 * kExp2FloatMax ? 64.0 * kExp2FloatMax : s;
    // Adding 1.5 * 2^52 rounds to an integer k, which lands in the low mantissa bits.
    constexpr double kRoundingShift = 0x1.8p52;
    const double shifted = s + kRoundingShift;
    const double r = s - (shifted - kRoundingShift);  // exact
    // (ln 2 / 64)^n / n!, rounded to double; the sum taken in pairs (Estrin's scheme), which
    // keeps the chain of dependent steps short.
    const double r2 = r * r;
    const double low = 1.0 + r * 0x1.62e42fefa39efp-7;
    const double middle = 0x1.ebfbdff82c58fp-15 + r * 0x1.c6b08d704a0c0p-23;
    const double p = (low + r2 * middle) + (r2 * r2) * 0x1.3b2ab6fba4e77p-31;
    // The low bits of shifted hold k in two's complement, on top of a multiple of 64: its low six
    // bits are k mod 64, and shifted right by six it holds k div 64, which shifted into the
    // exponent field (plus the bias) makes 2^(k div 64); the shift drops the constant's own bits.
    std::uint64_t bits;
    std::memcpy(&bits, &shifted, sizeof bits);
    const double step = kExp2Steps[bits & 63u];
    const std::uint64_t scaleBits = ((bits >> 6) + 1023u) << 52;
    double scale;
    std::memcpy(&scale, &scaleBits, sizeof scale);
    return (step * scale) * p;
}

// 2^t in double precision, t clamped to [kExp2FloatMin, kExp2FloatMax].
static inline double Exp2Wide(double t)
{
    return Exp2Of64ths(t * 64.0);  // exact
}

// 1/c rounded to float and -log2 of that rounded to double, for c the middle of each of 128
// equal steps of the float bit patterns from sqrt(1/2) to sqrt(2); the step holding 1 takes c = 1.
struct LogStep {
    double inverse;
    double log2;
};
inline constexpr LogStep kLogSteps[128] = {
    {0x1.690a9c0000000p+0, -0x1.fbecd59b8bdcap-2},
    {0x1.6710380000000p+0, -0x1.f3cf12db93c60p-2},
    {0x1.651b580000000p+0, -0x1.ebbca735a14ecp-2},
    {0x1.632be60000000p+0, -0x1.e3b5770e52361p-2},
    {0x1.6141ca0000000p+0, -0x1.dbb95cf45f84fp-2},
    {0x1.5f5cf20000000p+0, -0x1.d3c84b06fbfddp-2},
    {0x1.5d7d440000000p+0, -0x1.cbe2107259416p-2},
    {0x1.5ba2ac0000000p+0, -0x1.c4069404cda21p-2},
    {0x1.59cd180000000p+0, -0x1.bc35c3c2a77f6p-2},
    {0x1.57fc720000000p+0, -0x1.b46f7b58ae7d8p-2},
    {0x1.5630a40000000p+0, -0x1.acb394eb1f0b4p-2},
    {0x1.54699e0000000p+0, -0x1.a502031d2f1cbp-2},
    {0x1.52a74c0000000p+0, -0x1.9d5aa61c43c55p-2},
    {0x1.50e99c0000000p+0, -0x1.95bd65796ac8fp-2},
    {0x1.4f307a0000000p+0, -0x1.8e2a1ebfa5167p-2},
    {0x1.4d7bd60000000p+0, -0x1.86a0bfcc72e58p-2},
    {0x1.4bcb9e0000000p+0, -0x1.7f212c8a16fadp-2},
    {0x1.4a1fc00000000p+0, -0x1.77ab47a70c382p-2},
    {0x1.48782c0000000p+0, -0x1.703efb92c8383p-2},
    {0x1.46d4d20000000p+0, -0x1.68dc31ab2df53p-2},
    {0x1.4535a20000000p+0, -0x1.6182d23aa5f9cp-2},
    {0x1.439a8c0000000p+0, -0x1.5a32c47642a7bp-2},
    {0x1.42037e0000000p+0, -0x1.52ebe54f02072p-2},
    {0x1.40706c0000000p+0, -0x1.4bae2c1837569p-2},
    {0x1.3ee1460000000p+0, -0x1.44797cdedf91fp-2},
    {0x1.3d55fe0000000p+0, -0x1.3d4dc3e33297bp-2},
    {0x1.3bce860000000p+0, -0x1.362aec759b16ep-2},
    {0x1.3a4ace0000000p+0, -0x1.2f10d78e78c51p-2},
    {0x1.38caca0000000p+0, -0x1.27ff77e964d71p-2},
    {0x1.374e6c0000000p+0, -0x1.20f6b5fdeb404p-2},
    {0x1.35d5a60000000p+0, -0x1.19f6794d9b1a7p-2},
    {0x1.34606c0000000p+0, -0x1.12feb1f75fe4ep-2},
    {0x1.32eeb20000000p+0, -0x1.0c0f4f4f72187p-2},
    {0x1.31806a0000000p+0, -0x1.0528363210604p-2},
    {0x1.3015880000000p+0, -0x1.fc92a86e960abp-3},
    {0x1.2eae000000000p+0, -0x1.eee52c50dac1cp-3},
    {0x1.2d49c60000000p+0, -0x1.e147cffd64fbbp-3},
    {0x1.2be8ce0000000p+0, -0x1.d3ba69c402a36p-3},
    {0x1.2a8b0e0000000p+0, -0x1.c63ce21a91a61p-3},
    {0x1.29307a0000000p+0, -0x1.b8cf0c49738d1p-3},
    {0x1.27d9080000000p+0, -0x1.ab70cde87dac7p-3},
    {0x1.2684ac0000000p+0, -0x1.9e21f72f332fbp-3},
    {0x1.25335a0000000p+0, -0x1.90e256a69f4c7p-3},
    {0x1.23e50a0000000p+0, -0x1.83b1e1a457203p-3},
    {0x1.2299b20000000p+0, -0x1.7690782e14b5ap-3},
    {0x1.2151460000000p+0, -0x1.697de48430a3cp-3},
    {0x1.200bbe0000000p+0, -0x1.5c7a1837b92fep-3},
    {0x1.1ec90e0000000p+0, -0x1.4f84daa380f05p-3},
    {0x1.1d892e0000000p+0, -0x1.429e1acb67a9ap-3},
    {0x1.1c4c160000000p+0, -0x1.35c5c6af0b07ep-3},
    {0x1.1b11ba0000000p+0, -0x1.28fba187828b7p-3},
    {0x1.19da120000000p+0, -0x1.1c3f96bbc7ecfp-3},
    {0x1.18a5160000000p+0, -0x1.0f9190a907596p-3},
    {0x1.1772bc0000000p+0, -0x1.02f1637b6a539p-3},
    {0x1.1642fc0000000p+0, -0x1.ecbdee63f96b6p-4},
    {0x1.1515ce0000000p+0, -0x1.d3b4657994eb7p-4},
    {0x1.13eb2a0000000p+0, -0x1.bac5f7f66d934p-4},
    {0x1.12c3060000000p+0, -0x1.a1f244712e302p-4},
    {0x1.119d5a0000000p+0, -0x1.893911d1cca0ap-4},
    {0x1.107a200000000p+0, -0x1.709a503541450p-4},
    {0x1.0f59500000000p+0, -0x1.5815c2b53ab4ap-4},
    {0x1.0e3ae20000000p+0, -0x1.3fab2a3a80b91p-4},
    {0x1.0d1ece0000000p+0, -0x1.275a457a07698p-4},
    {0x1.0c050c0000000p+0, -0x1.0f22d0f21182ep-4},
    {0x1.0aed960000000p+0, -0x1.ee09665c2be19p-5},
    {0x1.09d8640000000p+0, -0x1.bdff49822d8fcp-5},
    {0x1.08c5700000000p+0, -0x1.8e2711445b1e6p-5},
    {0x1.07b4b20000000p+0, -0x1.5e8026dca7ff1p-5},
    {0x1.06a6240000000p+0, -0x1.2f0a48fb6c3cdp-5},
    {0x1.0599c00000000p+0, -0x1.ff8a6669d2b25p-6},
    {0x1.048f7c0000000p+0, -0x1.a15fd11b06c45p-6},
    {0x1.0387560000000p+0, -0x1.4395a49ff2df0p-6},
    {0x1.0281440000000p+0, -0x1.cc53aefae2b9ap-7},
    {0x1.017d420000000p+0, -0x1.1238f5bd5aee7p-7},
    {0x1.0000000000000p+0, 0x0.0p+0},
    {0x1.fdee5c0000000p-1, 0x1.7ed435f46b97ep-8},
    {0x1.f9fe760000000p-1, 0x1.16ea036befb89p-6},
    {0x1.f61e020000000p-1, 0x1.ccb634b89f1c9p-6},
    {0x1.f24ca60000000p-1, 0x1.408f8cf9e1090p-5},
    {0x1.ee8a080000000p-1, 0x1.9a1546be76f13p-5},
    {0x1.ead5d80000000p-1, 0x1.f2ee7573cd781p-5},
    {0x1.e72fbe0000000p-1, 0x1.258f19cc3ef02p-4},
    {0x1.e397700000000p-1, 0x1.51533b2fe1205p-4},
    {0x1.e00c9c0000000p-1, 0x1.7cc50f90639cfp-4},
    {0x1.dc8ef80000000p-1, 0x1.a7e5bb15b39c1p-4},
    {0x1.d91e3c0000000p-1, 0x1.d2b65ceca14d2p-4},
    {0x1.d5ba200000000p-1, 0x1.fd3827ba68d5bp-4},
    {0x1.d2625e0000000p-1, 0x1.13b6243a7c46fp-3},
    {0x1.cf16b40000000p-1, 0x1.28a9e612444b8p-3},
    {0x1.cbd6e20000000p-1, 0x1.3d77dbfadfc9ep-3},
    {0x1.c8a2a80000000p-1, 0x1.5220912fa58e2p-3},
    {0x1.c579c60000000p-1, 0x1.66a499a589023p-3},
    {0x1.c25c040000000p-1, 0x1.7b045da2d4776p-3},
    {0x1.bf49240000000p-1, 0x1.8f40747f917a3p-3},
    {0x1.bc40f00000000p-1, 0x1.a35948f5e3fa6p-3},
    {0x1.b943300000000p-1, 0x1.b74f5a5bc09e1p-3},
    {0x1.b64fae0000000p-1, 0x1.cb232230ebbb1p-3},
    {0x1.b366340000000p-1, 0x1.ded5214ec3256p-3},
    {0x1.b086940000000p-1, 0x1.f265a95247fc2p-3},
    {0x1.adb0980000000p-1, 0x1.02eaa4718c0d1p-2},
    {0x1.aae4100000000p-1, 0x1.0c923655272d0p-2},
    {0x1.a820d00000000p-1, 0x1.1629b5fadabd7p-2},
    {0x1.a566a80000000p-1, 0x1.1fb15ffb4f750p-2},
    {0x1.a2b56c0000000p-1, 0x1.2929662150865p-2},
    {0x1.a00cf00000000p-1, 0x1.3291fd31105a1p-2},
    {0x1.9d6d0a0000000p-1, 0x1.3beb55c908c18p-2},
    {0x1.9ad5900000000p-1, 0x1.4535a35f9bb34p-2},
    {0x1.98465c0000000p-1, 0x1.4e710dcfd3cfep-2},
    {0x1.95bf420000000p-1, 0x1.579dd554c0cccp-2},
    {0x1.9340220000000p-1, 0x1.60bc114ab8b87p-2},
    {0x1.90c8d00000000p-1, 0x1.69cc0751cfc6ap-2},
    {0x1.8e592c0000000p-1, 0x1.72cdd3abb4600p-2},
    {0x1.8bf1120000000p-1, 0x1.7bc1a3996a529p-2},
    {0x1.89905e0000000p-1, 0x1.84a7a6cfef3d6p-2},
    {0x1.8736ee0000000p-1, 0x1.8d8007efa80d5p-2},
    {0x1.84e4a20000000p-1, 0x1.964aec4f637cep-2},
    {0x1.8299580000000p-1, 0x1.9f08831041c79p-2},
    {0x1.8054f20000000p-1, 0x1.a7b8ee4bae01ep-2},
    {0x1.7e17500000000p-1, 0x1.b05c59d7112f3p-2},
    {0x1.7be0540000000p-1, 0x1.b8f2ebf36ecf5p-2},
    {0x1.79afe20000000p-1, 0x1.c17cc517c0ceap-2},
    {0x1.7785dc0000000p-1, 0x1.c9fa0f77a8ebap-2},
    {0x1.7562260000000p-1, 0x1.d26aef6d739dep-2},
    {0x1.7344a40000000p-1, 0x1.dacf8b396c49ep-2},
    {0x1.712d3c0000000p-1, 0x1.e3280304a3227p-2},
    {0x1.6f1bd40000000p-1, 0x1.eb7478b7219e8p-2},
    {0x1.6d10520000000p-1, 0x1.f3b50ffb56bd7p-2},
    {0x1.6b0a9e0000000p-1, 0x1.fbe9e61df16a3p-2},
};

// log2 x in double precision for a positive normal float x. x = 2^e m with m in [sqrt 1/2, sqrt 2),
// m = c (1 + r) with c from the table (|r| < 0.0079; m / c is m times a float, exact in double),
// log2(1 + r) by its Taylor series to the 6th power (remainder below 5e-16, absolute: what the
// power x^y = 2^(y log2 x) needs).
static inline double Log2WideNormal(float x)
{
    std::uint32_t bits;
    std::memcpy(&bits, &x, sizeof bits);
    // Subtracting the bits of sqrt(1/2) moves the exponent boundary there.
    constexpr std::uint32_t kSqrtHalfBits = 0x3f3504f3u;
    const std::uint32_t offset = bits - kSqrtHalfBits;
    const std::int32_t e = static_cast<std::int32_t>(offset) >> 23;
    const std::uint32_t mantissaBits = bits - (static_cast<std::uint32_t>(e) << 23);
    const LogStep& c = kLogSteps[(mantissaBits - kSqrtHalfBits) >> 16];
    float m;
    std::memcpy(&m, &mantissaBits, sizeof m);
    const double r = static_cast<double>(m) * c.inverse - 1.0;  // exact
    // log2(1 + r) = r q(r), q's coefficients (-1)^(n+1) log2(e) / n rounded to double, summed in
    // pairs (Estrin's scheme).
    const double r2 = r * r;
    const double low = 0x1.71547652b82fep+0 + r * -0x1.71547652b82fep-1;
    const double middle = 0x1.ec709dc3a03fdp-2 + r * -0x1.71547652b82fep-2;
    const double high = 0x1.2776c50ef9bfep-2 + r * -0x1.ec709dc3a03fdp-3;
    const double q = (low + r2 * middle) + (r2 * r2) * high;
    return (static_cast<double>(e) + c.log2) + r * q;
}

// e^x, rounded to float.
static inline float Exp(float x)
{
    // 64 log2 e is log2 e scaled exactly: the product is 64 times x log2 e, to the bit.
    return static_cast<float>(Exp2Of64ths(static_cast<double>(x) * (64.0 * kLog2E)));
}

// x^y for x >= 0 (NaN for negative x), rounded to float: 2^(y log2 x) in double. Exact where
// the result is: x^0 = 1^y = 1, (2^n)^y for y n an integer, and 0^y = 0 for y > 0.
static inline float Pow(float x, float y)
{
    std::uint32_t xBits, yBits;
    std::memcpy(&xBits, &x, sizeof xBits);
    std::memcpy(&yBits, &y, sizeof yBits);
    // One test for the common case, x positive, normal and finite and y finite: there log2 1 = 0
    // and y 0 = 0 are exact, so x^0 and 1^y come out as 1 by themselves.
    if (xBits - 0x00800000u < 0x7f000000u && (yBits & 0x7f800000u) != 0x7f800000u) {
        return static_cast<float>(Exp2Wide(static_cast<double>(y) * Log2WideNormal(x)));
    }
    if (x == 1.0f || y == 0.0f) {
        return 1.0f;
    }
    if (y != y || x != x || x < 0.0f) {
        return kNotANumber;
    }
    if (x == 0.0f) {
        return y > 0.0f ? 0.0f : kInfinity;
    }
    if (x == kInfinity) {
        return y > 0.0f ? kInfinity : 0.0f;
    }
    if (y == kInfinity || y == -kInfinity) {
        return (x < 1.0f) == (y > 0.0f) ? 0.0f : kInfinity;
    }
    // A subnormal x, scaled into the normal range first.
    return static_cast<float>(Exp2Wide(static_cast<double>(y) * (Log2WideNormal(x * 0x1p23f) - 23.0)));
}

}  // namespace facetry::portable_math
