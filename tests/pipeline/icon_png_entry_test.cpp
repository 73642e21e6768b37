// The icon's 256 px PNG entry, encoded by the program, holds the bytes ImageMagick's icon writer
// would have stored for the same frame.
#include <gtest/gtest.h>

#include <Magick++.h>

#include <algorithm>
#include <list>
#include <span>
#include <string_view>
#include <vector>

#include "engine/ico_layout.h"
#include "engine/icon_png_entry.h"
#include "engine/source_planes.h"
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
    // The icon holds the one frame, so its PNG is entry 0; at() throws if the directory came back
    // empty.
    const IcoEntrySpan entry = ReadIcoEntrySpans(ico).at(0);
    EXPECT_TRUE(entry.IsPng);
    const auto data = ico.subspan(entry.Offset, entry.Length);
    // The span only views the blob's memory, which goes away on return, so the bytes are copied
    // out here.
    return {data.begin(), data.end()};
}

// Encodes the same pixels twice, once by EncodeIconPngEntry and once through the library's icon
// writer, and compares the results byte for byte.
TEST(IconPngEntry, HoldsTheBytesOfTheImageLibrarysIconWriter)
{
    test::EnsureMagick();
    constexpr int kSide = 256;
    struct Case {
        const char* name;
        std::vector<std::uint8_t> rgba;
        // 0.0 means the frame keeps the gamma it already has; another value is set on the frame.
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
        Magick::Image frame = CreateImageFromRgbaBuffer(c.rgba, kSide, kSide);
        EnsureSrgbRgba8(frame);
        if (c.gamma != 0.0) {
            // Magick::Image copies share their data by reference count, so the frame must own its
            // image before the raw pointer is written through.
            frame.modifyImage();
            frame.image()->gamma = c.gamma;  // the gamma a source may carry, pixels unchanged
        }
        // The encoder gets the raw pixels but takes the gamma from the frame, so both sides work
        // from the same value.
        const std::vector<std::uint8_t> ours = EncodeIconPngEntry(c.rgba, kSide, frame.gamma());
        EXPECT_EQ(ours, ImageLibraryPngEntry(frame)) << c.name;
        const std::string_view chunk = "gAMA";
        const bool hasGamma = std::search(ours.begin(), ours.end(), chunk.begin(), chunk.end()) != ours.end();
        // The chunk has to appear exactly when the case sets a gamma: present for 1.0, absent for
        // 0.0.
        EXPECT_EQ(hasGamma, c.gamma != 0.0) << c.name;
    }
}

TEST(IconPngEntry, JoinsTheBitmapsAsTheLastDirectoryEntry)
{
    test::EnsureMagick();
    std::list<Magick::Image> frames;
    for (const int side : {16, 32, 256}) {
        Magick::Image frame = CreateImageFromRgbaBuffer(test::MakeIconRgba(side, side, 7), side, side);
        EnsureSrgbRgba8(frame);
        frame.magick("ICO");
        frame.defineValue("png", "format", "png32");
        // The 256 px frame must go in last, since back() and pop_back() below split it from the
        // bitmaps.
        frames.push_back(frame);
    }
    Magick::Blob whole;
    Magick::writeImages(frames.begin(), frames.end(), &whole, true);
    const Magick::Image big = frames.back();
    frames.pop_back();
    Magick::Blob bitmaps;
    Magick::writeImages(frames.begin(), frames.end(), &bitmaps, true);

    const auto* wholeBytes = static_cast<const std::uint8_t*>(whole.data());
    const auto* bitmapBytes = static_cast<const std::uint8_t*>(bitmaps.data());
    const std::vector<std::uint8_t> expected(wholeBytes, wholeBytes + whole.length());
    // A third directory entry moves the data start from 6 + 16 * 2 = 38 to 6 + 16 * 3 = 54, so a
    // match needs both bitmap offsets raised by 16 as well as the PNG added.
    const std::vector<std::uint8_t> joined =
        AppendPngEntry({bitmapBytes, bitmaps.length()}, ImageLibraryPngEntry(big));
    EXPECT_EQ(joined, expected);
    // An icon of the PNG entry alone.
    frames.clear();
    frames.push_back(big);
    Magick::Blob alone;
    Magick::writeImages(frames.begin(), frames.end(), &alone, true);
    const auto* aloneBytes = static_cast<const std::uint8_t*>(alone.data());
    // With no icon to extend, the header and the single directory entry must be made from nothing,
    // which puts the PNG at 6 + 16 = 22.
    EXPECT_EQ(AppendPngEntry({}, ImageLibraryPngEntry(big)),
              std::vector<std::uint8_t>(aloneBytes, aloneBytes + alone.length()));
}

}  // namespace
}  // namespace facetry
