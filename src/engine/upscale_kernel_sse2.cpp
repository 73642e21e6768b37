// The upscaler's row kernel in portable lanes and, on x86, in SSE2 lanes (two registers per
// eight lanes).

#include "engine/float_lanes.h"
#include "engine/upscale_kernel.h"
#include "engine/upscale_kernel_body.h"

namespace facetry::upscale_kernel {

void RenderRowPortable(const Frame& frame, const Row& row, std::uint8_t* out)
{
    RenderRow<lanes::Portable8>(frame, row, out);
}

void RenderRowSse2(const Frame& frame, const Row& row, std::uint8_t* out)
{
#if FACETRY_FLOAT_LANES_X86
    RenderRow<lanes::Sse8>(frame, row, out);
#else
    RenderRow<lanes::Portable8>(frame, row, out);
#endif
}

}  // namespace facetry::upscale_kernel
