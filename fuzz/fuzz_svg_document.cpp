// Any bytes as an SVG file: telling a drawing, checking it and inflating a compressed one must
// answer or throw the program's message, never read outside the bytes, and never inflate past
// the bound. A document the check accepts must also be told as a drawing.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>

#include "engine/conversion_error.h"
#include "engine/svg_document.h"
#include "engine/svg_source.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::span<const std::uint8_t> bytes(data, size);
    const bool drawing = facetry::IsSvgDocument(bytes);
    try {
        facetry::CheckSvgDocument(bytes);
        if (!drawing) {
            std::abort();
        }
    } catch (const facetry::ConversionError&) {
    }
    try {
        const auto document = facetry::ReadSvgDocument(bytes, "drawing.svgz");
        if (document && document->size() > facetry::kMaxSvgDocumentBytes) {
            std::abort();
        }
    } catch (const facetry::ConversionError&) {
    }
    return 0;
}
