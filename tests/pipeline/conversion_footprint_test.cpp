// A picture's footprint is read from its header before it is decoded.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "engine/conversion_footprint.h"
#include "support/temp_folder.h"
#include "support/test_images.h"

namespace facetry {
namespace {

namespace fs = std::filesystem;

// A JPEG whose frame header comes after `padding` bytes of application segments, the way
// camera metadata and colour profiles put it far into the file.
std::string JpegWithLeadingSegments(const fs::path& folder, std::size_t padding)
{
    const fs::path plain = folder / "plain.jpg";
    test::WriteTestImage(plain, 120, 80);
    const std::string bytes = test::ReadTextFile(plain);
    std::string segments;
    while (segments.size() < padding) {
        const std::size_t length = 65535;  // the longest segment, its length field included
        segments += "\xFF\xEF";
        segments += static_cast<char>(length >> 8);
        segments += static_cast<char>(length & 0xFF);
        segments += std::string(length - 2, 'm');
    }
    return bytes.substr(0, 2) + segments + bytes.substr(2);
}

TEST(ConversionFootprint, IsReadFromTheHeaderOrFallsBackSafely)
{
    const test::TempFolder folder;
    struct Case {
        const char* name;
        std::string bytes;
        ConversionFootprint expected;
    };
    const ConversionFootprint small = FootprintOfPicture(1, 1);
    const ConversionFootprint largest = FootprintOfPicture(16000, 16000);
    const std::string png = test::MakePngFile(300, 200);
    const Case cases[] = {
        {"wide.png", png, FootprintOfPicture(300, 200)},
        {"metadata.jpg", JpegWithLeadingSegments(folder.Path(), 300'000), FootprintOfPicture(120, 80)},
        {"garbage.png", std::string(300, 'g'), small},
        {"huge.png", test::MakePngFile(1, 1).substr(0, 16) + std::string("\x00\x00\x4E\x21\x00\x00\x4E\x21", 8) +
                         test::MakePngFile(1, 1).substr(24),
         small},  // 20001 x 20001 declared: refused before decoding
        {"cut.png", png.substr(0, 12), largest},  // a PNG signature and no header to tell the size
    };
    for (const Case& c : cases) {
        test::WriteTextFile(folder / c.name, c.bytes);
        const ConversionFootprint got = EstimateConversionFootprint(folder / c.name);
        EXPECT_EQ(got.MemoryBytes, c.expected.MemoryBytes) << c.name;
        EXPECT_EQ(got.PixelCacheBytes, c.expected.PixelCacheBytes) << c.name;
    }
    const ConversionFootprint missing = EstimateConversionFootprint(folder / "missing.png");
    EXPECT_EQ(missing.MemoryBytes, small.MemoryBytes);
}

TEST(ConversionFootprint, GrowsWithThePaddedSquareAndLargePicturesDoNotShareTheBudget)
{
    EXPECT_EQ(FootprintOfPicture(4000, 10).MemoryBytes, FootprintOfPicture(4000, 4000).MemoryBytes);
    EXPECT_LT(FootprintOfPicture(64, 64).MemoryBytes, FootprintOfPicture(65, 64).MemoryBytes);
    const ConversionFootprint budget = ConcurrentFootprintBudget();
    // Batches of ordinary pictures run side by side; a picture near the largest runs alone.
    EXPECT_TRUE(FootprintOfPicture(1024, 1024).FitsWith(FootprintOfPicture(1024, 1024), budget));
    EXPECT_FALSE(FootprintOfPicture(8000, 8000).FitsWith(FootprintOfPicture(64, 64), budget));
}

}  // namespace
}  // namespace facetry
