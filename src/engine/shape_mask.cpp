// Rounded-square and circle outlines, drawn once at the master image's resolution.
#include "engine/shape_mask.h"

#include <algorithm>
#include <list>

namespace facetry {

namespace {

constexpr double kCornerRadiusFraction = 0.2;

// Offset that ImageMagick's centre gravity gives a region of `inner` inside `outer`.
::ssize_t CenterOffset(std::size_t outer, std::size_t inner)
{
    return static_cast<::ssize_t>(outer / 2 - inner / 2);
}

void CropToCenteredSquare(Magick::Image& image)
{
    const std::size_t width = image.columns();
    const std::size_t height = image.rows();
    if (width == height) {
        return;
    }
    const std::size_t side = std::min(width, height);
    image.crop(Magick::Geometry(side, side, CenterOffset(width, side), CenterOffset(height, side)));
    image.repage();
}

std::list<Magick::Drawable> ShapeDrawing(IconShape shape, std::size_t width, std::size_t height)
{
    std::list<Magick::Drawable> drawing;
    drawing.emplace_back(Magick::DrawableFillColor(Magick::Color("white")));
    const double w = static_cast<double>(width);
    const double h = static_cast<double>(height);
    switch (shape) {
    case IconShape::Rounded: {
        const double corner = kCornerRadiusFraction * w;
        drawing.emplace_back(Magick::DrawableRoundRectangle(0.0, 0.0, w - 1.0, h - 1.0, corner, corner));
        break;
    }
    case IconShape::Circle: {
        const double cx = (w - 1.0) / 2.0;
        const double cy = (h - 1.0) / 2.0;
        const double radius = (std::min(w, h) - 1.0) / 2.0;
        drawing.emplace_back(Magick::DrawableCircle(cx, cy, cx, cy - radius));
        break;
    }
    default:
        // An unknown shape draws nothing: the mask stays fully transparent.
        break;
    }
    return drawing;
}

}  // namespace

void ApplyShapeMask(Magick::Image& image, IconShape shape, const std::function<void(MaskStep)>& stepDone)
{
    if (shape == IconShape::Square) {
        return;
    }
    // A strip one pixel wide or high is cropped and masked like any other picture.
    CropToCenteredSquare(image);

    const std::size_t width = image.columns();
    const std::size_t height = image.rows();
    // The library draws the outline in one go and tells nothing while it does: for a large
    // picture that is the longest quiet step of a conversion (about a second at 4096 x 4096).
    // Drawn a band of rows at a time it would be the same pixels, but each band costs nearly
    // as much as the whole.
    Magick::Image mask(Magick::Geometry(width, height), Magick::Color("rgba(0,0,0,0)"));
    mask.matte(true);
    if (stepDone) {
        stepDone(MaskStep::CanvasReady);
    }
    mask.draw(ShapeDrawing(shape, width, height));
    if (stepDone) {
        stepDone(MaskStep::OutlineDrawn);
    }

    if (!image.matte()) {
        image.alphaChannel(MagickCore::OpaqueAlphaChannel);
    }
    image.composite(mask, 0, 0, MagickCore::DstInCompositeOp);
}

}  // namespace facetry
