// The footprint kernel in AVX lanes (one register per eight lanes). Compiled for AVX (like the
// upscaler's kernel, and no other unit), and called only when the processor has it
// (IsAvailable). All its code has internal linkage, so no AVX instruction can reach the other
// units through shared inline code.

#include <math.h>

#include <cstddef>
#include <cstring>

#include "engine/oklab_stage_kernel.h"

#if defined(__GNUC__) && (defined(__x86_64__) || defined(__i386__))

#pragma GCC target("avx")

#include "engine/float_lanes.h"
#include "engine/float_lanes_avx.h"
#include "engine/oklab_stage_kernel_body.h"

namespace facetry::stage_kernel {

void EvaluateAvx(const Footprint& fp, const Weights& weights, Result& out)
{
    EvaluateFootprint<lanes::Avx8>(fp, weights, out);
}

}  // namespace facetry::stage_kernel

#else

namespace facetry::stage_kernel {

void EvaluateAvx(const Footprint& fp, const Weights& weights, Result& out)
{
    EvaluateSse2(fp, weights, out);
}

}  // namespace facetry::stage_kernel

#endif
