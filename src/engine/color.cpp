#include "engine/color.h"

#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <stdexcept>

#include "engine/portable_math.h"

namespace facetry {
namespace {

// The sRGB transfer curve: a straight segment of slope kSrgbSlope near black, then a power
// curve offset by kSrgbOffset. The two knees are the same point seen from each side.
constexpr float kSrgbDecodeKnee = 0.04045f;    // encoded value
constexpr float kSrgbEncodeKnee = 0.0031308f;  // linear value
constexpr float kSrgbSlope = 12.92f;
constexpr float kSrgbOffset = 0.055f;
constexpr float kSrgbScale = 1.055f;           // 1 + kSrgbOffset
constexpr float kSrgbGamma = 2.4f;
constexpr float kSrgbInverseGamma = 0.41666666f;  // 1 / kSrgbGamma

// Oklab's two matrices each way, row by row: linear sRGB to cone responses (l, m, s), the cube
// roots of those to L, a, b; and back.
constexpr float kLinearToLms[3][3] = {
    {0.4122214708f, 0.5363325363f, 0.0514459929f},
    {0.2119034982f, 0.6806995451f, 0.1073969566f},
    {0.0883024619f, 0.2817188376f, 0.6299787005f},
};
constexpr float kLmsRootToLab[3][3] = {
    {0.2104542553f, 0.7936177850f, -0.0040720468f},
    {1.9779984951f, -2.4285922050f, 0.4505937099f},
    {0.0259040371f, 0.7827717662f, -0.8086757660f},
};
constexpr float kLabToLmsRoot[3][3] = {
    {1.0f, 0.3963377774f, 0.2158037573f},
    {1.0f, -0.1055613458f, -0.0638541728f},
    {1.0f, -0.0894841775f, -1.2914855480f},
};
constexpr float kLmsToLinear[3][3] = {
    {4.0767416621f, -3.3077115913f, 0.2309699292f},
    {-1.2684380046f, 2.6097574011f, -0.3413193965f},
    {-0.0041960863f, -0.7034186147f, 1.7076147010f},
};

}  // namespace

float SrgbToLinear(float x)
{
    if (x <= kSrgbDecodeKnee) {
        return x / kSrgbSlope;
    }
    return portable_math::Pow((x + kSrgbOffset) / kSrgbScale, kSrgbGamma);
}

float LinearToSrgb(float x)
{
    if (x < 0.0f) {
        x = 0.0f;
    } else if (x > 1.0f) {
        x = 1.0f;
    }
    if (x <= kSrgbEncodeKnee) {
        return kSrgbSlope * x;
    }
    return kSrgbScale * portable_math::Pow(x, kSrgbInverseGamma) - kSrgbOffset;
}

namespace {

std::array<float, 256> MakeByteToLinearTable()
{
    std::array<float, 256> table{};
    for (int i = 0; i < 256; ++i) {
        table[static_cast<std::size_t>(i)] = SrgbToLinear(static_cast<float>(i) / 255.0f);
    }
    return table;
}

const std::array<float, 256> kByteToLinear = MakeByteToLinearTable();

// The byte of a linear value by the curve itself: rounded half to even, clipped, NaN to 0.
std::uint8_t EncodeChannelByCurve(float linear)
{
    const float v = std::nearbyint(LinearToSrgb(linear) * 255.0f);
    if (std::isnan(v)) {
        return 0;
    }
    if (v <= 0.0f) {
        return 0;
    }
    if (v >= 255.0f) {
        return 255;
    }
    return static_cast<std::uint8_t>(v);
}

// The same bytes from tables, without a power per channel. The curve is monotone, so each byte
// k is reached from a least linear value threshold[k]. Between 2^-13 (below which every value
// gives 0) and 1 the floats fall in buckets of 2^17 consecutive bit patterns (64 per octave),
// and over one bucket the byte grows by less than 2: the bucket's first byte plus two
// threshold comparisons give the byte.
constexpr float kEncodeTableMin = 0x1p-13f;
constexpr std::uint32_t kEncodeBucketShift = 17;
constexpr std::uint32_t kEncodeTableMinBits = 0x39000000u;  // the bits of kEncodeTableMin
constexpr std::uint32_t kOneBits = 0x3f800000u;             // the bits of 1
constexpr std::size_t kEncodeBuckets = (kOneBits - kEncodeTableMinBits) >> kEncodeBucketShift;

float FromBits(std::uint32_t bits)
{
    float x;
    std::memcpy(&x, &bits, sizeof x);
    return x;
}

struct ByteEncodingTables {
    float threshold[258];  // threshold[k]: the least value giving k or more; past 255 infinite
    std::uint8_t bucketStart[kEncodeBuckets];
};

ByteEncodingTables MakeByteEncodingTables()
{
    ByteEncodingTables t{};
    t.threshold[0] = 0.0f;
    for (int k = 1; k < 256; ++k) {
        // Search the bit patterns of 0 .. 1 (in order, as the values are) for the first giving k.
        std::uint32_t below = 0;         // gives less than k
        std::uint32_t atLeast = kOneBits;  // gives k or more
        while (atLeast - below > 1) {
            const std::uint32_t mid = below + (atLeast - below) / 2;
            (EncodeChannelByCurve(FromBits(mid)) >= k ? atLeast : below) = mid;
        }
        t.threshold[k] = FromBits(atLeast);
    }
    t.threshold[256] = t.threshold[257] = portable_math::kInfinity;
    for (std::size_t i = 0; i < kEncodeBuckets; ++i) {
        const auto first = kEncodeTableMinBits + (static_cast<std::uint32_t>(i) << kEncodeBucketShift);
        t.bucketStart[i] = EncodeChannelByCurve(FromBits(first));
    }
    return t;
}

const ByteEncodingTables kByteEncoding = MakeByteEncodingTables();

std::uint8_t EncodeChannel(float linear)
{
    if (!(linear >= kEncodeTableMin)) {
        return 0;  // negative, NaN or below the first threshold
    }
    if (linear >= 1.0f) {
        return 255;
    }
    std::uint32_t bits;
    std::memcpy(&bits, &linear, sizeof bits);
    const std::uint8_t start = kByteEncoding.bucketStart[(bits - kEncodeTableMinBits) >> kEncodeBucketShift];
    return static_cast<std::uint8_t>(start + (linear >= kByteEncoding.threshold[start + 1]) +
                                     (linear >= kByteEncoding.threshold[start + 2]));
}

}  // namespace

namespace {

#if defined(__GNUC__)
#define FACETRY_ALWAYS_INLINE inline __attribute__((always_inline))
#else
#define FACETRY_ALWAYS_INLINE inline
#endif

// One row of a 3 x 3 matrix times (x, y, z), summed left to right.
FACETRY_ALWAYS_INLINE float Dot(const float (&row)[3], float x, float y, float z)
{
    return row[0] * x + row[1] * y + row[2] * z;
}

// The range CubeRootCore serves; CubeRoot scales everything else into it. Inside it the first
// guess's exponent arithmetic neither overflows nor meets a subnormal.
constexpr float kCubeRootCoreMin = 1e-30f;  // and 0 itself
constexpr float kCubeRootCoreMax = 1e30f;
// First guess of x^(-1/3): this bit pattern minus a third of x's bits read as an integer.
constexpr std::int32_t kInverseCubeRootGuessBits = 0x54a22c00;
// Each Newton step squares the relative error: four take the 3.5 % guess to the limit of double
// precision, so that the final rounding to single precision is the only one that shows.
constexpr int kCubeRootNewtonSteps = 4;
constexpr float kInfinity = portable_math::kInfinity;

// Cube root of x in [0, kCubeRootCoreMax] with no branch, so that loops over arrays of it
// vectorise: a first guess of x^(-1/3) from the exponent bits (within 3.5 %), Newton steps
// r' = r (4 - x r^3) / 3 in double, then x r^2, rounded once to single precision. Gives 0 for 0.
FACETRY_ALWAYS_INLINE float CubeRootCore(float x)
{
    std::int32_t bits;
    __builtin_memcpy(&bits, &x, sizeof bits);
    const std::int32_t guessBits =
        kInverseCubeRootGuessBits - static_cast<std::int32_t>(static_cast<float>(bits) * (1.0f / 3.0f));
    float guess;
    __builtin_memcpy(&guess, &guessBits, sizeof guess);
    const double xd = x;
    double r = guess;
    for (int step = 0; step < kCubeRootNewtonSteps; ++step) {
        r = r * (4.0 - xd * r * r * r) * (1.0 / 3.0);
    }
    return static_cast<float>(xd * r * r);
}

// CubeRootCore over an array whose length is a multiple of 4, four lanes at a time in explicit
// vectors (the vectoriser keeps the double steps at two lanes even where four fit).
FACETRY_ALWAYS_INLINE void CubeRootCoreBlock(const float* in, float* out, std::size_t count)
{
#if defined(__GNUC__)
    typedef float Float4 __attribute__((vector_size(16)));
    typedef std::int32_t Int4 __attribute__((vector_size(16)));
    typedef double Double4 __attribute__((vector_size(32)));
    for (std::size_t i = 0; i < count; i += 4) {
        Float4 x;
        __builtin_memcpy(&x, in + i, sizeof x);
        Int4 bits;
        __builtin_memcpy(&bits, &x, sizeof bits);
        const Int4 guessBits =
            kInverseCubeRootGuessBits - __builtin_convertvector(__builtin_convertvector(bits, Float4) * (1.0f / 3.0f), Int4);
        Float4 guess;
        __builtin_memcpy(&guess, &guessBits, sizeof guess);
        const Double4 xd = __builtin_convertvector(x, Double4);
        Double4 r = __builtin_convertvector(guess, Double4);
        for (int step = 0; step < kCubeRootNewtonSteps; ++step) {
            r = r * (4.0 - xd * r * r * r) * (1.0 / 3.0);
        }
        const Float4 root = __builtin_convertvector(xd * r * r, Float4);
        __builtin_memcpy(out + i, &root, sizeof root);
    }
#else
    for (std::size_t i = 0; i < count; ++i) {
        out[i] = CubeRootCore(in[i]);
    }
#endif
}

// In blocks, one loop per step, so that each loop has one element type and vectorises fully.
FACETRY_ALWAYS_INLINE void LinearRgbToOklabRowBody(const float* __restrict r, const float* __restrict g,
                                                   const float* __restrict b, float* __restrict L,
                                                   float* __restrict A, float* __restrict B, std::size_t count)
{
    constexpr std::size_t kBlock = 64;
    float lms[3 * kBlock] = {};  // a partial last block takes roots of zeros or old values, unused
    float roots[3 * kBlock];
    for (std::size_t start = 0; start < count; start += kBlock) {
        const std::size_t n = count - start < kBlock ? count - start : kBlock;
        const float* rr = r + start;
        const float* gg = g + start;
        const float* bb = b + start;
        for (std::size_t i = 0; i < n; ++i) {
            lms[i] = Dot(kLinearToLms[0], rr[i], gg[i], bb[i]);
            lms[kBlock + i] = Dot(kLinearToLms[1], rr[i], gg[i], bb[i]);
            lms[2 * kBlock + i] = Dot(kLinearToLms[2], rr[i], gg[i], bb[i]);
        }
        // Linear sRGB in 0..1 keeps l, m and s in 0..1.01, inside the core's range.
        CubeRootCoreBlock(lms, roots, 3 * kBlock);
        for (std::size_t i = 0; i < n; ++i) {
            const float l_ = roots[i];
            const float m_ = roots[kBlock + i];
            const float s_ = roots[2 * kBlock + i];
            L[start + i] = Dot(kLmsRootToLab[0], l_, m_, s_);
            A[start + i] = Dot(kLmsRootToLab[1], l_, m_, s_);
            B[start + i] = Dot(kLmsRootToLab[2], l_, m_, s_);
        }
    }
}

#if defined(__GNUC__) && (defined(__x86_64__) || defined(__i386__))
// The same loop compiled for AVX: twice the lanes, the same operations, the same results (no
// fused multiply-add). Everything it inlines has internal linkage or is a compiler builtin.
__attribute__((target("avx,prefer-vector-width=256"))) void LinearRgbToOklabRowAvx(const float* r, const float* g, const float* b, float* L,
                                                           float* A, float* B, std::size_t count)
{
    LinearRgbToOklabRowBody(r, g, b, L, A, B, count);
}

bool HasAvx()
{
    static const bool has = __builtin_cpu_supports("avx");
    return has;
}
#else
bool HasAvx()
{
    return false;
}
#endif

}  // namespace

float CubeRoot(float x)
{
    if (x >= 0.0f && x <= kCubeRootCoreMax && !(x > 0.0f && x < kCubeRootCoreMin)) {
        return CubeRootCore(x);
    }
    // The rest by scaling with exact powers of two into the core's range (cbrt(2^90 x) is
    // 2^30 cbrt(x)) and by symmetry: the same bits on every platform, no library call.
    if (x != x || x == kInfinity || x == -kInfinity) {
        return x;
    }
    if (x < 0.0f) {
        return -CubeRoot(-x);
    }
    if (x < kCubeRootCoreMin) {  // tiny, subnormals included: 2^90 x lies in [1.7e-18, 1.3e-3]
        return CubeRootCore(x * 0x1p90f) * 0x1p-30f;
    }
    return CubeRootCore(x * 0x1p-90f) * 0x1p30f;  // huge: 2^-90 x lies in [807, 2.8e11]
}

void LinearRgbToOklabRow(const float* r, const float* g, const float* b, float* L, float* A, float* B,
                         std::size_t count)
{
#if defined(__GNUC__) && (defined(__x86_64__) || defined(__i386__))
    if (HasAvx()) {
        LinearRgbToOklabRowAvx(r, g, b, L, A, B, count);
        return;
    }
#endif
    LinearRgbToOklabRowBody(r, g, b, L, A, B, count);
}

std::uint8_t LinearToSrgbByte(float linear)
{
    return EncodeChannel(linear);
}

std::uint8_t LinearToSrgbByteByCurve(float linear)
{
    return EncodeChannelByCurve(linear);
}

float SrgbByteToLinear(std::uint8_t value)
{
    return kByteToLinear[value];
}

void LinearRgbToOklab(float r, float g, float b, float& L, float& a, float& bb)
{
    const float l = Dot(kLinearToLms[0], r, g, b);
    const float m = Dot(kLinearToLms[1], r, g, b);
    const float s = Dot(kLinearToLms[2], r, g, b);

    const float l_ = CubeRoot(l);
    const float m_ = CubeRoot(m);
    const float s_ = CubeRoot(s);

    L = Dot(kLmsRootToLab[0], l_, m_, s_);
    a = Dot(kLmsRootToLab[1], l_, m_, s_);
    bb = Dot(kLmsRootToLab[2], l_, m_, s_);
}

void RgbToOklab(std::uint8_t r, std::uint8_t g, std::uint8_t b, float& L, float& a, float& bb)
{
    LinearRgbToOklab(SrgbByteToLinear(r), SrgbByteToLinear(g), SrgbByteToLinear(b), L, a, bb);
}

void OklabToRgb(float L, float a, float bb, std::uint8_t& r, std::uint8_t& g, std::uint8_t& b)
{
    const float l_ = Dot(kLabToLmsRoot[0], L, a, bb);
    const float m_ = Dot(kLabToLmsRoot[1], L, a, bb);
    const float s_ = Dot(kLabToLmsRoot[2], L, a, bb);

    const float l = l_ * l_ * l_;
    const float m = m_ * m_ * m_;
    const float s = s_ * s_ * s_;

    r = EncodeChannel(Dot(kLmsToLinear[0], l, m, s));
    g = EncodeChannel(Dot(kLmsToLinear[1], l, m, s));
    b = EncodeChannel(Dot(kLmsToLinear[2], l, m, s));
}

float ApplySymmetricSCurve(float x, float p)
{
    if (p <= kMaxIdentityCurvePower) {
        return x;
    }
    if (x < 0.5f) {
        return 0.5f * portable_math::Pow(2.0f * x, p);
    }
    return 1.0f - 0.5f * portable_math::Pow(2.0f * (1.0f - x), p);
}

void ComputeCatmullRomWeights(float t, std::span<float> weights)
{
    const float t2 = t * t;
    const float t3 = t2 * t;
    const float w[4] = {
        -0.5f * t + t2 - 0.5f * t3,
        1.0f - 2.5f * t2 + 1.5f * t3,
        0.5f * t + 2.0f * t2 - 1.5f * t3,
        -0.5f * t2 + 0.5f * t3,
    };
    for (std::size_t i = 0; i < 4; ++i) {
        if (i >= weights.size()) {
            throw std::out_of_range("Catmull-Rom weights need a destination of at least 4 entries.");
        }
        weights[i] = w[i];
    }
}

}  // namespace facetry
