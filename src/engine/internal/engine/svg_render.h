#pragma once

// Drawing an SVG document into pixels with librsvg, from memory and with no base file: the
// renderer resolves nothing the document names outside itself (no file, address, style sheet,
// included document or picture), whatever the document says. The size drawn at is the
// caller's, never the document's. This runs in the drawing renderer's own process
// (svg_render_main.cpp), which bounds its time and memory; the program itself never calls it.
#include <cstdint>
#include <span>

#include "engine/rgba_buffer.h"

namespace facetry {

// How a drawing that is not square meets the square it is drawn in, centred either way.
enum class DrawingFit {
    Whole,  // all of it, with transparent margins on two sides (as a picture is padded)
    Fill,   // the square filled, its overhang cut off (as a picture is cropped for a shape)
};

// The drawing of `document` on a transparent side x side square, straight-alpha RGBA. Its
// proportions come from its width and height, else its viewBox, else the extent of what it
// draws. Throws a ConversionError when librsvg cannot read or draw it, or it has no extent.
RgbaBuffer RenderSvgDocument(std::span<const std::uint8_t> document, std::uint32_t side, DrawingFit fit);

}  // namespace facetry
