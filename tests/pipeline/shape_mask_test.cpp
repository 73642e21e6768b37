// Rounded and circular outlines applied to the master image.
#include "engine/shape_mask.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <vector>

namespace facetry {
namespace {

struct Pixel {
    std::uint8_t r, g, b, a;
};

Pixel PixelAt(const Magick::Image& image, std::size_t x, std::size_t y)
{
    std::array<std::uint8_t, 4> p{};
    const_cast<Magick::Image&>(image).write(static_cast<ssize_t>(x), static_cast<ssize_t>(y), 1, 1, "RGBA",
                                            Magick::CharPixel, p.data());
    return {p[0], p[1], p[2], p[3]};
}

// Red on the left third, green in the middle, blue on the right third: shows where a crop was taken.
Magick::Image StripedImage(std::size_t width, std::size_t height)
{
    Magick::Image image(Magick::Geometry(width, height), Magick::Color("green"));
    const double w = static_cast<double>(width);
    const double h = static_cast<double>(height);
    image.draw({Magick::DrawableFillColor(Magick::Color("red")), Magick::DrawableRectangle(0, 0, w / 8.0, h)});
    image.draw({Magick::DrawableFillColor(Magick::Color("blue")), Magick::DrawableRectangle(w * 7.0 / 8.0, 0, w, h)});
    image.alphaChannel(MagickCore::OpaqueAlphaChannel);
    return image;
}

TEST(ShapeMaskTest, CircleCropsTheCentreSquareAndClearsTheCorners)
{
    Magick::Image image = StripedImage(400, 300);
    ApplyShapeMask(image, IconShape::Circle);
    ASSERT_EQ(image.columns(), 300u);
    ASSERT_EQ(image.rows(), 300u);
    EXPECT_EQ(image.page().xOff(), 0);
    EXPECT_EQ(image.page().width(), 0u);

    // The outer 50 columns on either side are gone: the centre crop keeps only green.
    EXPECT_EQ(PixelAt(image, 2, 150).g, 128);  // "green" is (0, 128, 0)
    EXPECT_EQ(PixelAt(image, 297, 150).b, 0);
    EXPECT_EQ(PixelAt(image, 150, 150).a, 255);
    EXPECT_EQ(PixelAt(image, 0, 0).a, 0);
    EXPECT_EQ(PixelAt(image, 299, 299).a, 0);
    EXPECT_EQ(PixelAt(image, 40, 40).a, 0);   // outside a circle of radius 149.5
    EXPECT_EQ(PixelAt(image, 150, 3).a, 255);  // inside, near the top of the circle
    std::vector<std::uint8_t> alpha(300 * 300);
    image.write(0, 0, 300, 300, "A", Magick::CharPixel, alpha.data());
    const auto partial = std::count_if(alpha.begin(), alpha.end(), [](std::uint8_t a) { return a > 0 && a < 255; });
    EXPECT_GT(partial, 300) << "the border is anti-aliased";
}

TEST(ShapeMaskTest, RoundedKeepsASquareImageAndRoundsItsCorners)
{
    Magick::Image image = StripedImage(256, 256);
    ApplyShapeMask(image, IconShape::Rounded);
    ASSERT_EQ(image.columns(), 256u);
    EXPECT_EQ(PixelAt(image, 0, 0).a, 0);
    EXPECT_EQ(PixelAt(image, 255, 255).a, 0);
    EXPECT_EQ(PixelAt(image, 10, 10).a, 0);     // inside the 51.2 corner radius, outside the arc
    EXPECT_EQ(PixelAt(image, 128, 1).a, 255);   // straight edge between the corners
    EXPECT_EQ(PixelAt(image, 128, 128).a, 255);
    EXPECT_EQ(PixelAt(image, 128, 128).g, 128) << "colours are kept";
}

// The mask's steps are told in order; what the callback throws ends the masking there, the
// picture's alpha untouched.
TEST(ShapeMaskTest, StepsAreToldInOrderAndAThrowEndsTheMasking)
{
    Magick::Image image = StripedImage(64, 64);
    std::vector<MaskStep> steps;
    ApplyShapeMask(image, IconShape::Circle, [&](MaskStep step) { steps.push_back(step); });
    EXPECT_EQ(steps, (std::vector<MaskStep>{MaskStep::CanvasReady, MaskStep::OutlineDrawn}));

    struct Stop {};
    Magick::Image stopped = StripedImage(64, 64);
    EXPECT_THROW(ApplyShapeMask(stopped, IconShape::Rounded, [](MaskStep) { throw Stop{}; }), Stop);
    EXPECT_EQ(PixelAt(stopped, 0, 0).a, 255);
}

TEST(ShapeMaskTest, SquareLeavesThePictureUntouched)
{
    Magick::Image image = StripedImage(400, 300);
    const Magick::Image before = image;
    ApplyShapeMask(image, IconShape::Square);
    EXPECT_TRUE(image == before);
}

// A picture one pixel wide or high takes the same road as any other: cropped to its centre
// square (one pixel) and masked. The outline of a one-pixel square passes through the pixel's
// centre and encloses nothing, so no pixel stays opaque.
TEST(ShapeMaskTest, OnePixelStripsAreCroppedAndMaskedLikeAnyPicture)
{
    struct Case {
        std::size_t width, height;
        IconShape shape;
    };
    const std::vector<Case> cases{{1, 40, IconShape::Circle}, {1, 40, IconShape::Rounded}, {40, 1, IconShape::Circle},
                                  {40, 1, IconShape::Rounded}, {1, 1, IconShape::Circle},  {1, 1, IconShape::Rounded}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.width << "x" << c.height << " shape " << static_cast<int>(c.shape));
        Magick::Image image = StripedImage(c.width, c.height);
        ApplyShapeMask(image, c.shape);
        EXPECT_EQ(image.columns(), 1u);
        EXPECT_EQ(image.rows(), 1u);
        EXPECT_LT(PixelAt(image, 0, 0).a, 255);
    }
}

TEST(ShapeMaskTest, TransparentPixelsStayTransparentInsideTheShape)
{
    Magick::Image image(Magick::Geometry(64, 64), Magick::Color("rgba(0,0,255,0)"));
    image.matte(true);
    ApplyShapeMask(image, IconShape::Circle);
    EXPECT_EQ(PixelAt(image, 32, 32).a, 0);
}

TEST(ShapeMaskTest, UnknownShapeMasksEverythingAway)
{
    Magick::Image image = StripedImage(64, 64);
    ApplyShapeMask(image, static_cast<IconShape>(7));
    EXPECT_EQ(PixelAt(image, 32, 32).a, 0);
}

}  // namespace
}  // namespace facetry
