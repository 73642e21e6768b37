#pragma once

// The master image of an SVG drawing. The drawing is rendered, at a side the program chooses
// from the sizes asked for, by the drawing renderer: a process of the program's own that bounds
// its processor time and memory and can be ended at once (svg_renderer_protocol.h). The master
// then goes through the same steps as a decoded picture. The Windows build has no renderer
// (svg_drawing_unavailable.cpp) and refuses drawings with a message that says so.
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <span>

#include <Magick++.h>

#include "engine/icon_shape.h"
#include "engine/image_limits.h"

namespace facetry {

// Whether this build renders drawings (the Windows build does not).
bool CanRenderDrawings();

// The side of the square master a drawing is rendered at, for icons up to `largestSize` pixels.
std::uint32_t DrawingMasterSide(std::uint32_t largestSize);

// The drawing of `document` (checked by CheckSvgDocument) on a transparent side x side
// square: for IconShape::Square fitted whole, centred, with transparent margins as a picture is
// padded; for the other shapes filling the square, centred, as a picture is cropped. Throws a
// ConversionError when it cannot be drawn or passes `processorTimeLimit`, and
// ConversionCancelled once `keepGoing` answers false (asked several times a second).
Magick::Image RenderDrawingMaster(std::span<const std::uint8_t> document, std::uint32_t side, IconShape shape,
                                  std::chrono::nanoseconds processorTimeLimit = kDecodeTimeLimit,
                                  const std::function<bool()>& keepGoing = {});

// The renderer is looked for beside the executable, then where the program installs it
// (relative to the executable's folder). A program or test whose executable has neither names
// the renderer here before converting a drawing.
void UseDrawingRendererProgram(const std::filesystem::path& program);

}  // namespace facetry
