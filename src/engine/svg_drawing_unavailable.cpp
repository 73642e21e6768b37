// The Windows build has no SVG renderer: librsvg, with the Rust, cairo, pango and GLib it stands
// on, is not built for it. A drawing is still told from its content, and refused with a message
// that says why.
#include "engine/svg_drawing.h"

#include "engine/conversion_error.h"

namespace facetry {

bool CanRenderDrawings()
{
    return false;
}

std::uint32_t DrawingMasterSide(std::uint32_t largestSize)
{
    return largestSize;
}

Magick::Image RenderDrawingMaster(std::span<const std::uint8_t>, std::uint32_t, IconShape, std::chrono::nanoseconds,
                                  const std::function<bool()>&)
{
    throw ConversionError(FailureKind::NotAPicture,
                          "SVG drawings are not converted by the Windows build of the program; save the drawing as "
                          "a PNG picture and convert that.");
}

void UseDrawingRendererProgram(const std::filesystem::path&) {}

}  // namespace facetry
