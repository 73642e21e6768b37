// The icon's entries, encoded and put together by the program, hold the bytes ImageMagick's icon
// writer would have stored for the same frames.
#include <gtest/gtest.h>

#include <Magick++.h>

#include <algorithm>
#include <list>
#include <span>
#include <string_view>
#include <vector>

#include "engine/ico_layout.h"
#include "engine/icon_bitmap_entry.h"
#include "engine/icon_png_entry.h"
#include "support/test_images.h"

namespace facetry {
namespace {

// The PNG entry of an icon that ImageMagick writes from the one frame, kept 8-bit RGBA (the
// writer would otherwise shrink a plain frame to a palette or grey).
std::vector<std::uint8_t> ImageLibraryPngEntry(Magick::Image frame)
{
    frame.magick("ICO");
    frame.defineValue("png", "format", "png32");
    std::list<Magick::Image> frames{frame};
    Magick::Blob blob;
    Magick::writeImages(frames.begin(), frames.end(), &blob, true);
    const std::span<const std::uint8_t> ico(static_cast<const std::uint8_t*>(blob.data()), blob.length());
    const IcoEntrySpan entry = ReadIcoEntrySpans(ico).at(0);
    EXPECT_TRUE(entry.IsPng);
    const auto data = ico.subspan(entry.Offset, entry.Length);
    return {data.begin(), data.end()};
}

TEST(IconPngEntry, HoldsTheBytesOfTheImageLibrarysIconWriter)
{
    test::EnsureMagick();
    constexpr int kSide = 256;
    struct Case {
        const char* name;
        std::vector<std::uint8_t> rgba;
        double gamma;
    };
    const Case cases[] = {
        {"icon", test::MakeIconRgba(kSide, kSide, 3), 0.0},
        {"noise", test::MakeNoiseRgba(kSide, kSide, 4), 0.0},
        {"uniform opaque", test::MakeUniformRgba(kSide, kSide, 10, 200, 90, 255), 0.0},
        {"all clear", test::MakeUniformRgba(kSide, kSide, 0, 0, 0, 0), 0.0},
        {"linear gamma", test::MakeIconRgba(kSide, kSide, 5), 1.0},
    };
    for (const Case& c : cases) {
        Magick::Image frame = test::ImageFromRgba(c.rgba, kSide, kSide);
        EnsureSrgbRgba8(frame);
        if (c.gamma != 0.0) {
            frame.modifyImage();
            frame.image()->gamma = c.gamma;  // the gamma a source may carry, pixels unchanged
        }
        const std::vector<std::uint8_t> ours = EncodeIconPngEntry(c.rgba, kSide, frame.gamma());
        EXPECT_EQ(ours, ImageLibraryPngEntry(frame)) << c.name;
        const std::string_view chunk = "gAMA";
        const bool hasGamma = std::search(ours.begin(), ours.end(), chunk.begin(), chunk.end()) != ours.end();
        EXPECT_EQ(hasGamma, c.gamma != 0.0) << c.name;
    }
}

// The icon ImageMagick writes of the frames, in their order.
std::vector<std::uint8_t> ImageLibraryIcon(std::list<Magick::Image> frames)
{
    for (Magick::Image& frame : frames) {
        frame.magick("ICO");
        frame.defineValue("png", "format", "png32");
    }
    Magick::Blob blob;
    Magick::writeImages(frames.begin(), frames.end(), &blob, true);
    const auto* bytes = static_cast<const std::uint8_t*>(blob.data());
    return {bytes, bytes + blob.length()};
}

// Frames of every width a mask row can end at (1 to 32 pixels into its 4 bytes), with pixels
// just clear (alpha 0, a 1 in the mask) beside faint ones (alpha 1, a 0), and the PNG entry
// last, alone or behind bitmaps.
TEST(IconEntries, ComposedIconHoldsTheBytesOfTheImageLibrarysIconWriter)
{
    test::EnsureMagick();
    const std::vector<std::vector<std::uint32_t>> icons = {
        {1, 7, 8, 9, 16, 20, 31, 32, 33, 48, 255}, {16, 32, 256}, {256}, {3}};
    for (const std::vector<std::uint32_t>& sides : icons) {
        std::vector<std::vector<std::uint8_t>> data;
        std::list<Magick::Image> frames;
        for (const std::uint32_t side : sides) {
            const int n = static_cast<int>(side);
            std::vector<std::uint8_t> rgba = test::MakeNoiseRgba(n, n, side);
            for (std::size_t i = 3; i < rgba.size(); i += 4 * 3) {
                rgba[i] = static_cast<std::uint8_t>(i % 2);  // clear and faint, side by side
            }
            frames.push_back(test::ImageFromRgba(rgba, side, side));
            data.push_back(side == kPngEntrySize ? EncodeIconPngEntry(rgba, side, frames.back().gamma())
                                                 : EncodeIconBitmapEntry(rgba, side));
        }
        std::vector<IcoEntryData> entries;
        for (std::size_t i = 0; i < sides.size(); ++i) {
            entries.push_back({sides[i], data[i]});
        }
        EXPECT_EQ(ComposeIcon(entries), ImageLibraryIcon(frames)) << sides.size() << " frames from " << sides.front();
    }
}

TEST(IconEntries, FramesAndIconsOutOfRangeAreRefused)
{
    const std::vector<std::uint8_t> short4(4 * 4 * 4 - 1, 0);
    EXPECT_THROW(EncodeIconBitmapEntry(short4, 4), std::invalid_argument);
    EXPECT_THROW(EncodeIconBitmapEntry({}, 0), std::invalid_argument);
    const std::vector<std::uint8_t> some(8, 1);
    EXPECT_THROW(ComposeIcon({}), std::invalid_argument);
    const IcoEntryData tooLarge[] = {{257, some}};
    EXPECT_THROW(ComposeIcon(tooLarge), std::invalid_argument);
    const IcoEntryData empty[] = {{16, {}}};
    EXPECT_THROW(ComposeIcon(empty), std::invalid_argument);
}

}  // namespace
}  // namespace facetry
