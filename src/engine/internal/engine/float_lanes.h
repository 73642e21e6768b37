#pragma once

// Eight float lanes for the engine's lane kernels: plain loops (Portable8) and, on x86, two SSE2
// registers (Sse8). The AVX form is in float_lanes_avx.h, for the units compiled for AVX. Every
// form gives the same bits lane by lane; they differ only in speed.
//
// A lane type V provides: Load, Store, Set1, Zero, First (lane 0), + - * /, Sqrt, Min
// (a < b ? a : b), Max (a > b ? a : b), Abs, Negate (the sign flipped), the ordered comparisons
// Gt, Ge, Lt, Le, Eq returning lane masks, And, Or, AndNot(m, n) = n and not m, Select(m, a, b)
// = m ? a : b, AllSet(m), AnySet(m) and Bits(m) (bit q set for lane q).
//
// Everything here has internal linkage: a unit compiled for a wider instruction set must not lend
// its copies of shared inline code to the others, so nothing here uses standard-library templates.

#include <math.h>

#if defined(__GNUC__) && (defined(__x86_64__) || defined(__i386__))
#define FACETRY_FLOAT_LANES_X86 1
#include <emmintrin.h>
#endif

namespace facetry::lanes {
namespace {

// The portable lane type: eight floats in plain loops.
struct Portable8 {
    float v[8];
    struct Mask {
        bool v[8];
    };

    static Portable8 Load(const float* p)
    {
        Portable8 r;
        for (int q = 0; q < 8; ++q) r.v[q] = p[q];
        return r;
    }
    static void Store(float* p, const Portable8& a)
    {
        for (int q = 0; q < 8; ++q) p[q] = a.v[q];
    }
    static Portable8 Set1(float x)
    {
        Portable8 r;
        for (int q = 0; q < 8; ++q) r.v[q] = x;
        return r;
    }
    static Portable8 Zero() { return Set1(0.0f); }
    static float First(const Portable8& a) { return a.v[0]; }

#define FACETRY_PORTABLE8_BINARY(op)                                   \
    friend Portable8 operator op(const Portable8& a, const Portable8& b) \
    {                                                                  \
        Portable8 r;                                                   \
        for (int q = 0; q < 8; ++q) r.v[q] = a.v[q] op b.v[q];         \
        return r;                                                      \
    }
    FACETRY_PORTABLE8_BINARY(+)
    FACETRY_PORTABLE8_BINARY(-)
    FACETRY_PORTABLE8_BINARY(*)
    FACETRY_PORTABLE8_BINARY(/)
#undef FACETRY_PORTABLE8_BINARY

    static Portable8 Sqrt(const Portable8& a)
    {
        Portable8 r;
        for (int q = 0; q < 8; ++q) r.v[q] = sqrtf(a.v[q]);
        return r;
    }
    static Portable8 Min(const Portable8& a, const Portable8& b)
    {
        Portable8 r;
        for (int q = 0; q < 8; ++q) r.v[q] = a.v[q] < b.v[q] ? a.v[q] : b.v[q];
        return r;
    }
    static Portable8 Max(const Portable8& a, const Portable8& b)
    {
        Portable8 r;
        for (int q = 0; q < 8; ++q) r.v[q] = a.v[q] > b.v[q] ? a.v[q] : b.v[q];
        return r;
    }
    static Portable8 Abs(const Portable8& a)
    {
        Portable8 r;
        for (int q = 0; q < 8; ++q) r.v[q] = fabsf(a.v[q]);
        return r;
    }
    static Portable8 Negate(const Portable8& a)
    {
        Portable8 r;
        for (int q = 0; q < 8; ++q) r.v[q] = -a.v[q];
        return r;
    }

#define FACETRY_PORTABLE8_COMPARE(name, op)                        \
    static Mask name(const Portable8& a, const Portable8& b)       \
    {                                                              \
        Mask m;                                                    \
        for (int q = 0; q < 8; ++q) m.v[q] = a.v[q] op b.v[q];     \
        return m;                                                  \
    }
    FACETRY_PORTABLE8_COMPARE(Gt, >)
    FACETRY_PORTABLE8_COMPARE(Ge, >=)
    FACETRY_PORTABLE8_COMPARE(Lt, <)
    FACETRY_PORTABLE8_COMPARE(Le, <=)
    FACETRY_PORTABLE8_COMPARE(Eq, ==)
#undef FACETRY_PORTABLE8_COMPARE

    static Mask And(const Mask& a, const Mask& b)
    {
        Mask m;
        for (int q = 0; q < 8; ++q) m.v[q] = a.v[q] && b.v[q];
        return m;
    }
    static Mask Or(const Mask& a, const Mask& b)
    {
        Mask m;
        for (int q = 0; q < 8; ++q) m.v[q] = a.v[q] || b.v[q];
        return m;
    }
    static Mask AndNot(const Mask& notThis, const Mask& b)
    {
        Mask m;
        for (int q = 0; q < 8; ++q) m.v[q] = !notThis.v[q] && b.v[q];
        return m;
    }
    static Portable8 Select(const Mask& m, const Portable8& a, const Portable8& b)
    {
        Portable8 r;
        for (int q = 0; q < 8; ++q) r.v[q] = m.v[q] ? a.v[q] : b.v[q];
        return r;
    }
    static bool AllSet(const Mask& m)
    {
        bool all = true;
        for (int q = 0; q < 8; ++q) all = all && m.v[q];
        return all;
    }
    static bool AnySet(const Mask& m)
    {
        bool any = false;
        for (int q = 0; q < 8; ++q) any = any || m.v[q];
        return any;
    }
    static unsigned Bits(const Mask& m)
    {
        unsigned bits = 0;
        for (int q = 0; q < 8; ++q) bits |= m.v[q] ? 1u << q : 0u;
        return bits;
    }
};

#if FACETRY_FLOAT_LANES_X86
// Eight lanes in two SSE2 registers.
struct Sse8 {
    __m128 lo, hi;
    using Mask = Sse8;

    static Sse8 Load(const float* p) { return {_mm_loadu_ps(p), _mm_loadu_ps(p + 4)}; }
    static void Store(float* p, const Sse8& a)
    {
        _mm_storeu_ps(p, a.lo);
        _mm_storeu_ps(p + 4, a.hi);
    }
    static Sse8 Set1(float x) { return {_mm_set1_ps(x), _mm_set1_ps(x)}; }
    static Sse8 Zero() { return {_mm_setzero_ps(), _mm_setzero_ps()}; }
    static float First(const Sse8& a) { return _mm_cvtss_f32(a.lo); }
    friend Sse8 operator+(const Sse8& a, const Sse8& b) { return {_mm_add_ps(a.lo, b.lo), _mm_add_ps(a.hi, b.hi)}; }
    friend Sse8 operator-(const Sse8& a, const Sse8& b) { return {_mm_sub_ps(a.lo, b.lo), _mm_sub_ps(a.hi, b.hi)}; }
    friend Sse8 operator*(const Sse8& a, const Sse8& b) { return {_mm_mul_ps(a.lo, b.lo), _mm_mul_ps(a.hi, b.hi)}; }
    friend Sse8 operator/(const Sse8& a, const Sse8& b) { return {_mm_div_ps(a.lo, b.lo), _mm_div_ps(a.hi, b.hi)}; }
    static Sse8 Sqrt(const Sse8& a) { return {_mm_sqrt_ps(a.lo), _mm_sqrt_ps(a.hi)}; }
    static Sse8 Min(const Sse8& a, const Sse8& b) { return {_mm_min_ps(a.lo, b.lo), _mm_min_ps(a.hi, b.hi)}; }
    static Sse8 Max(const Sse8& a, const Sse8& b) { return {_mm_max_ps(a.lo, b.lo), _mm_max_ps(a.hi, b.hi)}; }
    static Sse8 Abs(const Sse8& a)
    {
        const __m128 bits = _mm_castsi128_ps(_mm_set1_epi32(0x7fffffff));
        return {_mm_and_ps(a.lo, bits), _mm_and_ps(a.hi, bits)};
    }
    static Sse8 Negate(const Sse8& a)
    {
        const __m128 sign = _mm_castsi128_ps(_mm_set1_epi32(static_cast<int>(0x80000000u)));
        return {_mm_xor_ps(a.lo, sign), _mm_xor_ps(a.hi, sign)};
    }
    static Mask Gt(const Sse8& a, const Sse8& b) { return {_mm_cmpgt_ps(a.lo, b.lo), _mm_cmpgt_ps(a.hi, b.hi)}; }
    static Mask Ge(const Sse8& a, const Sse8& b) { return {_mm_cmpge_ps(a.lo, b.lo), _mm_cmpge_ps(a.hi, b.hi)}; }
    static Mask Lt(const Sse8& a, const Sse8& b) { return {_mm_cmplt_ps(a.lo, b.lo), _mm_cmplt_ps(a.hi, b.hi)}; }
    static Mask Le(const Sse8& a, const Sse8& b) { return {_mm_cmple_ps(a.lo, b.lo), _mm_cmple_ps(a.hi, b.hi)}; }
    static Mask Eq(const Sse8& a, const Sse8& b) { return {_mm_cmpeq_ps(a.lo, b.lo), _mm_cmpeq_ps(a.hi, b.hi)}; }
    static Mask And(const Mask& a, const Mask& b) { return {_mm_and_ps(a.lo, b.lo), _mm_and_ps(a.hi, b.hi)}; }
    static Mask Or(const Mask& a, const Mask& b) { return {_mm_or_ps(a.lo, b.lo), _mm_or_ps(a.hi, b.hi)}; }
    static Mask AndNot(const Mask& notThis, const Mask& b)
    {
        return {_mm_andnot_ps(notThis.lo, b.lo), _mm_andnot_ps(notThis.hi, b.hi)};
    }
    static Sse8 Select(const Mask& m, const Sse8& a, const Sse8& b)
    {
        return {_mm_or_ps(_mm_and_ps(m.lo, a.lo), _mm_andnot_ps(m.lo, b.lo)),
                _mm_or_ps(_mm_and_ps(m.hi, a.hi), _mm_andnot_ps(m.hi, b.hi))};
    }
    static bool AllSet(const Mask& m) { return (_mm_movemask_ps(m.lo) & _mm_movemask_ps(m.hi)) == 0xf; }
    static bool AnySet(const Mask& m) { return (_mm_movemask_ps(m.lo) | _mm_movemask_ps(m.hi)) != 0; }
    static unsigned Bits(const Mask& m)
    {
        return static_cast<unsigned>(_mm_movemask_ps(m.lo)) | static_cast<unsigned>(_mm_movemask_ps(m.hi)) << 4;
    }
};
#endif

}  // namespace
}  // namespace facetry::lanes
