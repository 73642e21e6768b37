#pragma once

#include <cstdint>

#include "engine/rgba_buffer.h"
#include "engine/source_oklab_image.h"

namespace facetry {

// An s x s frame for a source smaller than s in at least one dimension.
RgbaBuffer RenderUpscaledPixels(const SourceOklabImage& source, std::uint32_t size);

// Which lanes compute the frame: eight output pixels at a time, in plain loops (Portable) or in
// SSE2 or AVX registers; every choice gives the same bytes. Auto takes the widest the processor
// has, and an unavailable choice falls back to the next narrower one.
enum class UpscaleKernel { Auto, Portable, Sse2, Avx };
bool IsUpscaleKernelAvailable(UpscaleKernel kernel);
RgbaBuffer RenderUpscaledPixels(const SourceOklabImage& source, std::uint32_t size, UpscaleKernel kernel);

}  // namespace facetry
