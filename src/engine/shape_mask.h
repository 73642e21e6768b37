#pragma once

#include <Magick++.h>

#include "engine/icon_shape.h"

namespace facetry {

// Centre-crops a non-square image to a square and masks its alpha with the shape.
// Square, and images narrower or lower than 2 pixels, are left unchanged.
void ApplyShapeMask(Magick::Image& image, IconShape shape);

}  // namespace facetry
