#pragma once

#include <functional>

#include <Magick++.h>

#include "engine/icon_shape.h"

namespace facetry {

// The steps of making a shape's mask, told as each is done.
enum class MaskStep {
    CanvasReady,    // the blank mask, as large as the picture
    OutlineDrawn,   // the shape drawn on it, in one drawing of the whole
};

// Centre-crops a non-square image to a square and masks its alpha with the shape, whatever
// its size. Square leaves the image unchanged. `stepDone`, when given, is told each step of
// making the mask (whatever it throws ends the masking and is thrown on); the image's own
// progress monitor, if it has one, hears the rows of the mask being put on it.
void ApplyShapeMask(Magick::Image& image, IconShape shape, const std::function<void(MaskStep)>& stepDone = {});

}  // namespace facetry
