// The footprint kernel in portable lanes and, on x86, in SSE2 lanes (two registers per eight
// lanes), plus the shared alpha tables and the choice of instruction set.

#include <math.h>

#include <cstddef>
#include <cstring>

#include "engine/float_lanes.h"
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

}  // namespace

const ByteAlphaTables& kByteAlphaTables = kTables;

bool IsAvailable(Isa isa)
{
    switch (isa) {
    case Isa::Portable:
        return true;
#if FACETRY_FLOAT_LANES_X86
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
    EvaluateFootprint<lanes::Portable8>(fp, weights, out);
}

void EvaluateSse2(const Footprint& fp, const Weights& weights, Result& out)
{
#if FACETRY_FLOAT_LANES_X86
    EvaluateFootprint<lanes::Sse8>(fp, weights, out);
#else
    EvaluateFootprint<lanes::Portable8>(fp, weights, out);
#endif
}

}  // namespace facetry::stage_kernel
