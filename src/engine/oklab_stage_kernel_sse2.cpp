// The footprint kernel in portable lanes and, on x86, in SSE2 lanes (two registers per eight
// lanes), plus the shared alpha tables and the choice of instruction set.

#include <math.h>

#include <cstddef>
#include <cstring>

#if defined(__GNUC__) && (defined(__x86_64__) || defined(__i386__))
#define FACETRY_STAGE_KERNEL_X86 1
#include <emmintrin.h>
#endif

#include "engine/oklab_stage_kernel.h"
#include "engine/oklab_stage_kernel_body.h"

namespace facetry::stage_kernel {
namespace {

ByteAlphaTables MakeByteAlphaTables()
{
    ByteAlphaTables t{};
    for (int k = 0; k < 256; ++k) {
        const float a = static_cast<float>(k) / 255.0f;
        t.value[k] = a;
        t.firstPassPower[k] = portable_math::Pow(a, kFirstPassAlphaPower);
        t.fullCoveragePower[k] = portable_math::Pow(a, kFullCoverageAlphaPower);
        t.log2[k] = k > 0 ? portable_math::Log2WideNormal(a) : 0.0;
    }
    return t;
}

const ByteAlphaTables kTables = MakeByteAlphaTables();

#if FACETRY_STAGE_KERNEL_X86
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
    static Sse8 Sqrt(const Sse8& a) { return {_mm_sqrt_ps(a.lo), _mm_sqrt_ps(a.hi)}; }
    static Sse8 Min(const Sse8& a, const Sse8& b) { return {_mm_min_ps(a.lo, b.lo), _mm_min_ps(a.hi, b.hi)}; }
    static Sse8 Max(const Sse8& a, const Sse8& b) { return {_mm_max_ps(a.lo, b.lo), _mm_max_ps(a.hi, b.hi)}; }
    static Sse8 Abs(const Sse8& a)
    {
        const __m128 bits = _mm_castsi128_ps(_mm_set1_epi32(0x7fffffff));
        return {_mm_and_ps(a.lo, bits), _mm_and_ps(a.hi, bits)};
    }
    static Mask Gt(const Sse8& a, const Sse8& b) { return {_mm_cmpgt_ps(a.lo, b.lo), _mm_cmpgt_ps(a.hi, b.hi)}; }
    static Mask Ge(const Sse8& a, const Sse8& b) { return {_mm_cmpge_ps(a.lo, b.lo), _mm_cmpge_ps(a.hi, b.hi)}; }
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
};
#endif

}  // namespace

const ByteAlphaTables& kByteAlphaTables = kTables;

bool IsAvailable(Isa isa)
{
    switch (isa) {
    case Isa::Portable:
        return true;
#if FACETRY_STAGE_KERNEL_X86
    case Isa::Sse2:
        return true;
    case Isa::Avx:
        return __builtin_cpu_supports("avx");
#endif
    default:
        return false;
    }
}

void EvaluatePortable(const Footprint& fp, const Weights& weights, Result& out)
{
    EvaluateFootprint<Portable8>(fp, weights, out);
}

void EvaluateSse2(const Footprint& fp, const Weights& weights, Result& out)
{
#if FACETRY_STAGE_KERNEL_X86
    EvaluateFootprint<Sse8>(fp, weights, out);
#else
    EvaluateFootprint<Portable8>(fp, weights, out);
#endif
}

}  // namespace facetry::stage_kernel
