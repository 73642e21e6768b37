#pragma once

// Eight float lanes in one AVX register (see float_lanes.h for what a lane type provides). Only
// for units compiled for AVX, after their "#pragma GCC target("avx")", and called only when the
// processor has it. Internal linkage, like float_lanes.h.

#include <immintrin.h>

namespace facetry::lanes {
namespace {

struct Avx8 {
    __m256 v;
    using Mask = Avx8;

    static Avx8 Load(const float* p) { return {_mm256_loadu_ps(p)}; }
    static void Store(float* p, const Avx8& a) { _mm256_storeu_ps(p, a.v); }
    static Avx8 Set1(float x) { return {_mm256_set1_ps(x)}; }
    static Avx8 Zero() { return {_mm256_setzero_ps()}; }
    static float First(const Avx8& a) { return _mm256_cvtss_f32(a.v); }
    static Avx8 Sqrt(const Avx8& a) { return {_mm256_sqrt_ps(a.v)}; }
    static Avx8 Min(const Avx8& a, const Avx8& b) { return {_mm256_min_ps(a.v, b.v)}; }
    static Avx8 Max(const Avx8& a, const Avx8& b) { return {_mm256_max_ps(a.v, b.v)}; }
    static Avx8 Abs(const Avx8& a) { return {_mm256_and_ps(a.v, _mm256_castsi256_ps(_mm256_set1_epi32(0x7fffffff)))}; }
    static Avx8 Negate(const Avx8& a)
    {
        return {_mm256_xor_ps(a.v, _mm256_castsi256_ps(_mm256_set1_epi32(static_cast<int>(0x80000000u))))};
    }
    static Mask Gt(const Avx8& a, const Avx8& b) { return {_mm256_cmp_ps(a.v, b.v, _CMP_GT_OQ)}; }
    static Mask Ge(const Avx8& a, const Avx8& b) { return {_mm256_cmp_ps(a.v, b.v, _CMP_GE_OQ)}; }
    static Mask Lt(const Avx8& a, const Avx8& b) { return {_mm256_cmp_ps(a.v, b.v, _CMP_LT_OQ)}; }
    static Mask Le(const Avx8& a, const Avx8& b) { return {_mm256_cmp_ps(a.v, b.v, _CMP_LE_OQ)}; }
    static Mask Eq(const Avx8& a, const Avx8& b) { return {_mm256_cmp_ps(a.v, b.v, _CMP_EQ_OQ)}; }
    static Mask And(const Mask& a, const Mask& b) { return {_mm256_and_ps(a.v, b.v)}; }
    static Mask Or(const Mask& a, const Mask& b) { return {_mm256_or_ps(a.v, b.v)}; }
    static Mask AndNot(const Mask& notThis, const Mask& b) { return {_mm256_andnot_ps(notThis.v, b.v)}; }
    // Masks are whole lanes, so and/or selects; it is also much faster than blendv on some processors.
    static Avx8 Select(const Mask& m, const Avx8& a, const Avx8& b)
    {
        return {_mm256_or_ps(_mm256_and_ps(m.v, a.v), _mm256_andnot_ps(m.v, b.v))};
    }
    static bool AllSet(const Mask& m) { return _mm256_movemask_ps(m.v) == 0xff; }
    static bool AnySet(const Mask& m) { return _mm256_movemask_ps(m.v) != 0; }
    static unsigned Bits(const Mask& m) { return static_cast<unsigned>(_mm256_movemask_ps(m.v)); }
};

// Outside the class: GCC does not give friends defined in a class the unit's target.
inline Avx8 operator+(const Avx8& a, const Avx8& b) { return {_mm256_add_ps(a.v, b.v)}; }
inline Avx8 operator-(const Avx8& a, const Avx8& b) { return {_mm256_sub_ps(a.v, b.v)}; }
inline Avx8 operator*(const Avx8& a, const Avx8& b) { return {_mm256_mul_ps(a.v, b.v)}; }
inline Avx8 operator/(const Avx8& a, const Avx8& b) { return {_mm256_div_ps(a.v, b.v)}; }

}  // namespace
}  // namespace facetry::lanes
