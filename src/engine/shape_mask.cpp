// Rounded-square and circle outlines, drawn once at the master image's resolution.
#include "engine/shape_mask.h"

#include <algorithm>
#include <list>

namespace facetry {

namespace {

constexpr double kCornerRadiusFraction = 0.2;

// Rows of the mask drawn as one piece. Drawing the outline of a large picture takes the
// library a second or more; drawn a band at a time, each on a canvas of its own, it tells how
// far it is and can be stopped between bands. Fewer rows a band would cost more in all (each
// band traces the whole outline again); a band's canvas of 256 rows holds 8 MiB at 4096
// pixels wide, a little beside the master and the mask.
constexpr std::size_t kMaskBandRows = 256;

Magick::Image TransparentCanvas(std::size_t width, std::size_t height)
{
    Magick::Image canvas(Magick::Geometry(width, height), Magick::Color("rgba(0,0,0,0)"));
    canvas.matte(true);
    return canvas;
}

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

// The outline for a width x height image, moved up by `firstRow` rows: drawn on a canvas that
// begins at that row of the image. The move is exact (whole rows), and the library's fill of a
// pixel depends only on where it lies relative to the outline, so a band of the mask comes out
// as the same rows of the whole mask.
std::list<Magick::Drawable> ShapeDrawing(IconShape shape, std::size_t width, std::size_t height,
                                         std::size_t firstRow = 0)
{
    std::list<Magick::Drawable> drawing;
    if (firstRow != 0) {
        drawing.emplace_back(Magick::DrawableTranslation(0.0, -static_cast<double>(firstRow)));
    }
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

Magick::Image DrawWholeShapeMask(IconShape shape, std::size_t width, std::size_t height)
{
    Magick::Image mask = TransparentCanvas(width, height);
    mask.draw(ShapeDrawing(shape, width, height));
    return mask;
}

void ApplyShapeMask(Magick::Image& image, IconShape shape, const RowsDone& rowsDrawn)
{
    if (shape == IconShape::Square) {
        return;
    }
    if (image.columns() < 2 || image.rows() < 2) {
        return;
    }
    CropToCenteredSquare(image);

    const std::size_t width = image.columns();
    const std::size_t height = image.rows();
    Magick::Image mask;
    if (height <= kMaskBandRows) {
        mask = DrawWholeShapeMask(shape, width, height);
        if (rowsDrawn) {
            rowsDrawn(height);
        }
    } else {
        mask = TransparentCanvas(width, height);
        for (std::size_t firstRow = 0; firstRow < height; firstRow += kMaskBandRows) {
            const std::size_t rows = std::min(kMaskBandRows, height - firstRow);
            Magick::Image band = TransparentCanvas(width, rows);
            band.draw(ShapeDrawing(shape, width, height, firstRow));
            mask.composite(band, 0, static_cast<::ssize_t>(firstRow), MagickCore::CopyCompositeOp);
            if (rowsDrawn) {
                rowsDrawn(rows);
            }
        }
    }

    if (!image.matte()) {
        image.alphaChannel(MagickCore::OpaqueAlphaChannel);
    }
    image.composite(mask, 0, 0, MagickCore::DstInCompositeOp);
}

}  // namespace facetry
