// The master made without the image library is the master the library makes of the same pixels.
#include <gtest/gtest.h>

#include <Magick++.h>

#include <cstring>
#include <memory>
#include <optional>
#include <vector>

#include "engine/master_preparation.h"
#include "support/test_images.h"

namespace facetry {
namespace {

// The pixels saved as an 8-bit RGBA PNG, as a source picture.
SourcePicture PngPicture(const std::vector<std::uint8_t>& rgba, std::uint32_t width, std::uint32_t height)
{
    Magick::Image image = test::ImageFromRgba(rgba, width, height);
    image.magick("PNG32");
    Magick::Blob blob;
    image.write(&blob);
    SourcePicture picture;
    picture.Format = RasterFormat::Png;
    picture.Length = blob.length();
    picture.Bytes = std::make_unique<char[]>(blob.length());
    std::memcpy(picture.Bytes.get(), blob.data(), blob.length());
    return picture;
}

MasterPixels LibraryMaster(const std::vector<std::uint8_t>& rgba, std::uint32_t width, std::uint32_t height)
{
    ConversionTracker tracker({}, {});
    const StageMeter reading(tracker, ConversionStage::Reading, {kReadFileCost, kDecodeCost});
    std::optional<StageMeter> preparing;
    return PrepareMasterWithImageLibrary(PngPicture(rgba, width, height), 256, IconShape::Square, tracker, reading,
                                         preparing);
}

// Odd and even sides both ways (the centring rounds each half down), strips, and pixels fully
// clear (whose colour the library's composite drops), faint and opaque.
TEST(MasterPreparation, APictureIsPaddedToTheSquareTheImageLibraryMakes)
{
    test::EnsureMagick();
    const std::pair<std::uint32_t, std::uint32_t> shapes[] = {{7, 300}, {300, 7}, {97, 61}, {61, 97}, {1, 40},
                                                              {40, 1},  {64, 48}, {3, 2},   {33, 33}};
    for (const auto& [width, height] : shapes) {
        std::vector<std::uint8_t> rgba =
            test::MakeNoiseRgba(static_cast<int>(width), static_cast<int>(height), width * 1000 + height);
        for (std::size_t i = 3; i < rgba.size(); i += 4 * 5) {
            rgba[i] = 0;  // clear, with its colour kept
        }
        const MasterPixels library = LibraryMaster(rgba, width, height);
        UninitializedVector<std::uint8_t> pixels(rgba.begin(), rgba.end());
        const MasterPixels ours = PadToSquareMaster(width, height, std::move(pixels));
        ASSERT_EQ(ours.Side, library.Side) << width << "x" << height;
        EXPECT_TRUE(ours.Rgba == library.Rgba) << width << "x" << height;
    }
}

TEST(MasterPreparation, PixelsThatDoNotFillThePictureAreRefused)
{
    EXPECT_THROW(PadToSquareMaster(2, 3, UninitializedVector<std::uint8_t>(2 * 3 * 4 - 1)), std::invalid_argument);
    EXPECT_THROW(PadToSquareMaster(0, 3, {}), std::invalid_argument);
}

}  // namespace
}  // namespace facetry
