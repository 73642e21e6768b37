// The program's own reading of picture headers agrees with the decoder on real files of every
// accepted format, and nothing else is taken for a raster.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "engine/raster_format.h"
#include "engine/source_file.h"
#include "support/temp_folder.h"
#include "support/test_images.h"

namespace facetry {
namespace {

// The span only views the text, so the string must outlive it; a temporary lasts just to the end
// of the full expression.
std::span<const std::uint8_t> AsBytes(const std::string& text)
{
    return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

TEST(RasterFormat, RealFilesAreIdentifiedWithTheirSizes)
{
    struct Case {
        const char* file;
        RasterFormat format;
    };
    const std::vector<Case> cases = {
        {"a.png", RasterFormat::Png},  {"a.jpg", RasterFormat::Jpeg}, {"a.bmp", RasterFormat::Bmp},
        {"a.webp", RasterFormat::WebP}, {"a.gif", RasterFormat::Gif},  {"a.tiff", RasterFormat::Tiff},
        {"a.ppm", RasterFormat::Pnm},  {"a.pgm", RasterFormat::Pnm},
    };
    test::TempFolder temp;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        // The sides differ, so a reader that swaps width and height fails.
        test::WriteTestImage(temp / c.file, 37, 23);
        const std::string bytes = test::ReadTextFile(temp / c.file);
        EXPECT_EQ(IdentifyRasterFormat(AsBytes(bytes)), c.format);
        const auto size = ReadRasterDimensions(c.format, AsBytes(bytes));
        ASSERT_TRUE(size.has_value());
        EXPECT_EQ(size->Width, 37U);
        EXPECT_EQ(size->Height, 23U);
        EXPECT_EQ(CheckPictureBytes(AsBytes(bytes)), c.format);
        // Any cut of the file is read safely; a cut header simply tells no size.
        for (std::size_t length = 0; length < std::min<std::size_t>(bytes.size(), 64); ++length) {
            // Cuts run from 0 to at most 63 bytes. Nothing is asserted about a cut's format or
            // size: the calls only have to return.
            const auto cut = AsBytes(bytes).first(length);
            if (const auto format = IdentifyRasterFormat(cut)) {
                (void)ReadRasterDimensions(*format, cut);
            }
        }
    }
}

TEST(RasterFormat, HeaderSizesAtTheLimits)
{
    // 16000 * 4000 is exactly 64000000 pixels, still accepted, and the comment line must be
    // skipped to find the size. Next, 16001 by 1 fails on its side alone, and 8000 by 8001 on its
    // 64008000 pixels though both sides are allowed. The P7 header with 8000 by 8000 again meets
    // the pixel limit exactly.
    const std::string plain = "P3\n# a comment\n16000 4000\n255\n";
    EXPECT_EQ(CheckPictureBytes(AsBytes(plain)), RasterFormat::Pnm);
    EXPECT_THROW(CheckPictureBytes(AsBytes("P3\n16001 1\n255\n")), std::runtime_error);
    EXPECT_THROW(CheckPictureBytes(AsBytes("P3\n8000 8001\n255\n")), std::runtime_error);
    EXPECT_EQ(CheckPictureBytes(AsBytes("P7\nWIDTH 8000\nHEIGHT 8000\nDEPTH 4\nENDHDR\n")), RasterFormat::Pnm);
    EXPECT_THROW(CheckPictureBytes(AsBytes("P7\nWIDTH 9000\nHEIGHT 9000\nENDHDR\n")), std::runtime_error);
}

TEST(RasterFormat, OtherContentIsNoRaster)
{
    // Several are near misses: a RIFF file that holds WAVE instead of WEBP, a GIF version that is
    // neither 87a nor 89a, three of TIFF's four leading bytes and six of PNG's eight.
    for (const std::string text : {"", "<svg/>", "<?xml version=\"1.0\"?>", "%!PS-Adobe", "%PDF-1.7", "BMxx", "P8\n1 1",
                                   "Px 1 1", "RIFFxxxxWAVEfmt ", "GIF90a", "II\x2A", "\x89PNG\r\n"}) {
        // No format is reported without an exception, while CheckPictureBytes throws for the same
        // bytes.
        EXPECT_FALSE(IdentifyRasterFormat(AsBytes(text)).has_value()) << text;
        EXPECT_THROW(CheckPictureBytes(AsBytes(text)), std::runtime_error) << text;
    }
}

}  // namespace
}  // namespace facetry
