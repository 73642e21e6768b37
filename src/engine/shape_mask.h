#pragma once

#include <cstddef>

#include <Magick++.h>

#include "engine/conversion_progress.h"
#include "engine/icon_shape.h"

namespace facetry {

// Centre-crops a non-square image to a square and masks its alpha with the shape.
// Square, and images narrower or lower than 2 pixels, are left unchanged. The mask is drawn
// a band of rows at a time, each told to `rowsDrawn` when it is done (whatever that throws
// ends the drawing and is thrown on); the image's own progress monitor, if it has one, hears
// the rows of the mask being put on it.
void ApplyShapeMask(Magick::Image& image, IconShape shape, const RowsDone& rowsDrawn = {});

// The shape's mask for a width x height image in one drawing of the whole: white inside the
// outline, transparent outside, anti-aliased between. ApplyShapeMask draws the same pixels a
// band at a time; this is the plain form it is held to.
Magick::Image DrawWholeShapeMask(IconShape shape, std::size_t width, std::size_t height);

}  // namespace facetry
