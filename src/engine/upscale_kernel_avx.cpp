// The upscaler's row kernel in AVX lanes (one register per eight lanes). Compiled for AVX and
// called only when the processor has it. All its code has internal linkage, so no AVX
// instruction can reach the other units through shared inline code.

#include "engine/upscale_kernel.h"

#if defined(__GNUC__) && (defined(__x86_64__) || defined(__i386__))

#pragma GCC target("avx")

#include "engine/float_lanes.h"
#include "engine/float_lanes_avx.h"
#include "engine/upscale_kernel_body.h"

namespace facetry::upscale_kernel {

void RenderRowAvx(const Frame& frame, const Row& row, std::uint8_t* out)
{
    RenderRow<lanes::Avx8>(frame, row, out);
}

}  // namespace facetry::upscale_kernel

#else

namespace facetry::upscale_kernel {

void RenderRowAvx(const Frame& frame, const Row& row, std::uint8_t* out)
{
    RenderRowSse2(frame, row, out);
}

}  // namespace facetry::upscale_kernel

#endif
