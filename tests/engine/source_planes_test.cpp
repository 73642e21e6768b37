/*
 * Checks the step from image to Oklab planes: pixel export, colour bleeding under transparent
 * areas and plane conversion, along with the errors raised when pixels cannot be read or held.
 * Small painted pictures pin single bleeding rules, and random masks compare the engine with the
 * plain reference byte for byte. The image tests write pixels out directly through Magick++ and
 * use that as the expected result for the engine's own export. Thread and memory limits are
 * process-wide, so tests that change them set them again before going on.
 */
#include "engine/library_pixels.h"
#include "engine/source_planes.h"

#include <array>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <map>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/color.h"
#include "engine/conversion_error.h"
#include "engine/image_library.h"
#include "engine/parallel.h"
#include "engine/source_decoder.h"
#include "reference_engine.h"
#include "support/test_images.h"

namespace facetry {
namespace {

using Rgba = std::array<std::uint8_t, 4>;

// A buffer described by a picture: one character per pixel.
struct Picture {
    int width;
    int height;
    // RGBA bytes, row by row from the top, with no padding between rows.
    std::vector<std::uint8_t> bytes;

    Rgba At(int x, int y) const
    {
        const auto i = static_cast<std::size_t>(4 * (y * width + x));
        return {bytes[i], bytes[i + 1], bytes[i + 2], bytes[i + 3]};
    }
};

// Width comes from the first row, so there must be at least one and all must have the same length.
// A character missing from the palette makes at() throw.
Picture Paint(const std::vector<std::string>& rows, const std::map<char, Rgba>& palette)
{
    Picture p{static_cast<int>(rows[0].size()), static_cast<int>(rows.size()), {}};
    for (const auto& row : rows) {
        for (char c : row) {
            const Rgba& px = palette.at(c);
            p.bytes.insert(p.bytes.end(), px.begin(), px.end());
        }
    }
    return p;
}

// Runs the engine's bleed in place on a painted picture; the reference version is called by its
// qualified name.
void Bleed(Picture& p)
{
    BleedTransparentColors(p.bytes, static_cast<std::size_t>(p.width), static_cast<std::size_t>(p.height));
}

// One picture and the single pixel to look at after bleeding; the other pixels are not compared.
struct BleedCase {
    const char* name;
    std::vector<std::string> rows;
    std::map<char, Rgba> palette;
    int x, y;
    Rgba expected;
};

TEST(Bleed, Cases)
{
    const Rgba red{255, 0, 0, 255};
    const Rgba blue{0, 0, 254, 255};
    const Rgba hole{9, 9, 9, 0};
    // Means are truncated: the eight reds around the hole add up to 361, and 361 / 8 gives 45,
    // while a lone green of 3 gives 0. In the last case both middle pixels become (100, 0, 50) in
    // the first pass, and the right column then averages those two, not the original red and blue.
    const BleedCase cases[] = {
        {"two neighbours give the truncated mean, alpha kept", {"R.B"}, {{'R', red}, {'B', blue}, {'.', {1, 2, 3, 7}}}, 1, 0, {127, 0, 127, 7}},
        {"a one-pixel hole takes the mean of its eight neighbours",
         {"abc", "d.e", "fgh"},
         {{'a', {10, 0, 0, 255}}, {'b', {20, 0, 0, 255}}, {'c', {30, 0, 0, 255}}, {'d', {40, 0, 0, 255}},
          {'e', {50, 0, 0, 255}}, {'f', {60, 0, 0, 255}}, {'g', {70, 0, 0, 255}}, {'h', {81, 3, 0, 255}}, {'.', hole}},
         1, 1, {45, 0, 0, 0}},
        {"diagonal contact bleeds in the first pass", {"R.", ".."}, {{'R', red}, {'.', hole}}, 1, 1, {255, 0, 0, 0}},
        {"alpha 12 is transparent", {"Rt"}, {{'R', red}, {'t', {0, 200, 0, 12}}}, 1, 0, {255, 0, 0, 12}},
        {"alpha 13 is opaque", {"Ro"}, {{'R', red}, {'o', {0, 200, 0, 13}}}, 1, 0, {0, 200, 0, 13}},
        {"faint pixels bleed like clear ones and keep alpha", {"Rf"}, {{'R', red}, {'f', {0, 0, 0, 5}}}, 1, 0, {255, 0, 0, 5}},
        {"eight rings away is reached", {"R........"}, {{'R', red}, {'.', hole}}, 8, 0, {255, 0, 0, 0}},
        {"nine rings away keeps its colour", {"R........."}, {{'R', red}, {'.', hole}}, 9, 0, hole},
        {"fully transparent image is unchanged", {"..", ".."}, {{'.', {40, 50, 60, 12}}}, 1, 1, {40, 50, 60, 12}},
        {"an opaque pixel keeps its colour", {"RB"}, {{'R', red}, {'B', blue}}, 0, 0, red},
        {"second ring reads only the first ring",
         {"R..", "B.."},
         {{'R', {200, 0, 0, 255}}, {'B', {0, 0, 100, 255}}, {'.', hole}},
         2, 0, {100, 0, 50, 0}},
    };
    for (const auto& c : cases) {
        Picture p = Paint(c.rows, c.palette);
        Bleed(p);
        EXPECT_EQ(p.At(c.x, c.y), c.expected) << c.name;
    }
}

// Compares whole buffers, so a wrong pixel anywhere fails, including one whose alpha was touched.
TEST(Bleed, MatchesThePlainPassesOnRandomMasks)
{
    // The fixed seed makes a failure repeatable.
    std::mt19937 rng(1234);
    // Single pixels, rows and columns exercise the border handling, where most neighbours do not
    // exist.
    const std::pair<int, int> shapes[] = {{1, 1}, {1, 40}, {40, 1}, {17, 23}, {64, 64}, {200, 37}};
    for (auto [w, h] : shapes) {
        for (int density : {2, 10, 50}) {
            std::vector<std::uint8_t> buf(static_cast<std::size_t>(w * h * 4));
            for (std::size_t i = 0; i < buf.size(); i += 4) {
                buf[i] = static_cast<std::uint8_t>(rng());
                buf[i + 1] = static_cast<std::uint8_t>(rng());
                buf[i + 2] = static_cast<std::uint8_t>(rng());
                // Density is the percentage of coloured pixels. They get alpha 13 to 255 and the
                // others 0 to 12, so both sides of the threshold occur; low densities leave gaps
                // that take several passes to fill.
                buf[i + 3] = static_cast<int>(rng() % 100) < density ? static_cast<std::uint8_t>(13 + rng() % 243)
                                                                      : static_cast<std::uint8_t>(rng() % 13);
            }
            std::vector<std::uint8_t> expected = buf;
            reference::Bleed(expected, w, h);
            for (std::size_t threads : {1u, 8u}) {
                // The limit outlives this test, so the old value is put back right after the call.
                // One and eight threads must give the same bytes.
                const std::size_t saved = ParallelThreadLimit();
                SetParallelThreadLimit(threads);
                // Bleeding works in place, so both thread counts need a fresh copy of the input.
                std::vector<std::uint8_t> actual = buf;
                BleedTransparentColors(actual, static_cast<std::size_t>(w), static_cast<std::size_t>(h));
                SetParallelThreadLimit(saved);
                EXPECT_EQ(actual, expected) << w << "x" << h << " density " << density << " threads " << threads;
            }
        }
    }
}

TEST(Planes, AreTheOklabOfEachPixelAndAlphaOver255)
{
    // The colour 10, 20, 30 appears with alpha 0 and 77 to show that alpha does not influence the
    // colour planes.
    const std::vector<std::uint8_t> rgba = {255, 0, 0, 255, 10, 20, 30, 0, 128, 128, 128, 128,
                                            10, 20, 30, 77, 0, 0, 0, 13, 255, 255, 255, 1};
    SourceOklabImage planes;
    ConvertRgbaToPlanes(rgba, 3, 2, planes);
    ASSERT_EQ(planes.Width, 3);
    ASSERT_EQ(planes.Height, 2);
    for (std::size_t i = 0; i < 6; ++i) {
        float L, a, b;
        RgbToOklab(rgba[4 * i], rgba[4 * i + 1], rgba[4 * i + 2], L, a, b);
        // Exact comparison is intended: the planes must hold the very floats that the single-pixel
        // conversion returns.
        EXPECT_EQ(planes.L[i], L);
        EXPECT_EQ(planes.A[i], a);
        EXPECT_EQ(planes.B[i], b);
        EXPECT_EQ(planes.Alpha[i], static_cast<float>(rgba[4 * i + 3]) / 255.0f);
    }
}

// --- the ImageMagick side ----------------------------------------------------

std::vector<std::uint8_t> Export(Magick::Image& image)
{
    // The library writes straight into this memory, so it is sized for four bytes per pixel
    // beforehand.
    std::vector<std::uint8_t> out(image.columns() * image.rows() * 4);
    image.write(0, 0, image.columns(), image.rows(), "RGBA", Magick::CharPixel, out.data());
    return out;
}

// Pixels the image library cannot hold (here a row wider than it accepts; in a conversion, a
// pixel cache that no longer fits in memory or on disk) are its exception, not the end of the
// process: Magick++'s own read of raw pixels stops on an assertion inside the library.
TEST(SourceImage, PixelsTheLibraryCannotHoldAreAnException)
{
    test::EnsureMagick();
    // The row really holds 20000 pixels, so the call fails because of the width and not for lack
    // of data.
    const std::vector<std::uint8_t> row(20000 * 4, 0x80);
    Magick::Image image = test::ImageFromRgba(std::vector<std::uint8_t>(4, 0xFF), 1, 1);

    EXPECT_THROW(ReadRgbaPixels(image, 20000, 1, row.data()), Magick::Error);
    // The image must still have its single column after the failed read.
    EXPECT_EQ(image.columns(), 1u);
}

TEST(SourceImage, EnsureGivesAnOpaqueAlphaToAnRgbImage)
{
    Magick::Image image(Magick::Geometry(4, 2), Magick::Color("rgb(10,20,30)"));
    // Switches the alpha channel off, and the assertion confirms it; otherwise the check after the
    // call would prove nothing.
    image.matte(false);
    ASSERT_FALSE(image.matte());
    EnsureSrgbRgba8(image);
    EXPECT_TRUE(image.matte());
    const auto pixels = Export(image);
    for (std::size_t i = 0; i < pixels.size(); i += 4) {
        EXPECT_EQ(pixels[i], 10);
        EXPECT_EQ(pixels[i + 1], 20);
        EXPECT_EQ(pixels[i + 2], 30);
        EXPECT_EQ(pixels[i + 3], 255);
    }
}

TEST(SourceImage, EnsureTurnsGreyIntoSrgb)
{
    Magick::Image image(Magick::Geometry(3, 3), Magick::Color("rgb(100,100,100)"));
    image.type(Magick::GrayscaleType);
    EnsureSrgbRgba8(image);
    EXPECT_EQ(image.colorSpace(), Magick::sRGBColorspace);
    // The grey level must stay 100: the change of colour space may not shift the values.
    EXPECT_EQ(Export(image)[0], 100);
}

// The master's preparation as the conversion makes it: its pixels exported, bled and turned
// into planes, the image itself untouched.
TEST(SourceImage, ExportedPixelsAreBledIntoPlanesWithoutChangingTheImage)
{
    // Left half opaque red, right half clear green.
    std::vector<std::uint8_t> rgba;
    for (int y = 0; y < 4; ++y) {
        for (int x = 0; x < 4; ++x) {
            const std::array<std::uint8_t, 4> px = x < 2 ? std::array<std::uint8_t, 4>{255, 0, 0, 255}
                                                         : std::array<std::uint8_t, 4>{0, 255, 0, 0};
            rgba.insert(rgba.end(), px.begin(), px.end());
        }
    }
    Magick::Image image = test::ImageFromRgba(rgba, 4, 4);
    std::vector<std::uint8_t> bled(rgba.size());
    ExportRgbaBuffer(image, bled);
    // The green under the clear half must be exported too, before bleeding replaces it.
    EXPECT_EQ(bled, rgba);
    BleedTransparentColors(bled, 4, 4);
    SourceOklabImage planes;
    ConvertRgbaToPlanes(bled, 4, 4, planes);
    // Exporting again after the bleed still gives the green, so the work was done on the copy
    // alone.
    EXPECT_EQ(Export(image), rgba);
    for (std::size_t i = 0; i < 16; ++i) {
        // All 16 pixels are red by now: column 2 was filled in the first pass and column 3 in the
        // second, with their alpha still 0.
        EXPECT_EQ(bled[4 * i], 255) << i;
        EXPECT_EQ(bled[4 * i + 1], 0) << i;
        EXPECT_EQ(bled[4 * i + 3], rgba[4 * i + 3]) << i;
    }
    ASSERT_EQ(planes.Width, 4);
    ASSERT_EQ(planes.Height, 4);
    float L, a, b;
    RgbToOklab(255, 0, 0, L, a, b);
    // Index 3 is the last pixel of the top row, clear green at first. Its plane lightness is that
    // of red, which shows the planes were made from the bled bytes.
    EXPECT_EQ(planes.L[3], L);
    EXPECT_EQ(planes.Alpha[3], 0.0f);
    EXPECT_EQ(planes.Alpha[0], 1.0f);
}

TEST(SourceImage, ExportOfALargeImageIsThePlainExport)
{
    const int width = 333, height = 257;  // several export bands, the last one short
    const std::vector<std::uint8_t> rgba = test::MakeNoiseRgba(width, height, 8);
    Magick::Image image = test::ImageFromRgba(rgba, width, height);
    std::vector<std::uint8_t> exported(rgba.size());
    ExportRgbaBuffer(image, exported);
    std::vector<std::uint8_t> expected = Export(image);
    // Establishes that the library returns the noise unchanged, so a later mismatch points to the
    // engine's export or bleed.
    ASSERT_EQ(expected, rgba);
    EXPECT_EQ(exported, expected);
    // Goes on with the same buffers to compare the bleed on an image larger than the painted ones.
    BleedTransparentColors(exported, width, height);
    reference::Bleed(expected, width, height);
    EXPECT_EQ(exported, expected);
}

TEST(SourceImage, ExportFailureHasItsMessage)
{
    Magick::Image empty;
    // Caught by hand because the message is checked as well as the type. An image without pixels
    // and an empty buffer set off the failure.
    try {
        ExportRgbaBuffer(empty, {});
        FAIL() << "no error";
    } catch (const InvalidOperationError& e) {
        EXPECT_STREQ(e.what(), "Failed to extract RGBA pixel buffer.");
    }
}

// A pixel cache that fails under the export (here one on disk that has lost its pixels, as on a
// temporary folder too full to hold them) is the picture being too large for the program's
// memory and disk bounds, and is said to be, not a failed export.
TEST(SourceImage, AnExportOverTheLibrarysBoundsFailsAsTooLarge)
{
#ifdef _WIN32
    GTEST_SKIP() << "an open file cannot be cut short here";
#endif
    test::EnsureMagick();
    // No room in memory: the pixels go to a cache file.
    MagickCore::SetMagickResourceLimit(MagickCore::MemoryResource, 0);
    // Made while the memory limit is zero, so its pixels land in a file; the limits are applied
    // again straight afterwards, with the image already on disk.
    const Magick::Image image = test::ImageFromRgba(std::vector<std::uint8_t>(64 * 64 * 4, 200), 64, 64);
    ApplyImageLibraryLimits();
    const std::string cache = MagickCore::GetPixelCacheFilename(image.constImage());
    // An empty name would mean that there is no cache file to cut, and the test could not create
    // its failure.
    ASSERT_FALSE(cache.empty());
    // Cutting the file to zero bytes leaves the image object intact but makes reading its pixels
    // fail during the export.
    std::filesystem::resize_file(cache, 0);

    std::vector<std::uint8_t> rgba(64 * 64 * 4);
    try {
        ExportRgbaBuffer(image, rgba);
        FAIL() << "exported";
    } catch (const ConversionError& e) {
        // The kind sets this apart from the plain export failure tested above, which is a
        // different exception with its own message.
        EXPECT_EQ(e.Kind(), FailureKind::TooLarge);
        EXPECT_STREQ(e.what(), kOverResourceLimitsMessage);
    }
}

}  // namespace
}  // namespace facetry
