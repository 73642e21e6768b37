// SVG drawings converted by the pipeline through the program's renderer process: a drawing's
// icon is the icon of its rendered master as a picture, frame for frame, and a drawing that
// asks for too much time or memory is stopped and told as such.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

#include "engine/conversion_error.h"
#include "engine/ico_builder.h"
#include "engine/icon_sizes.h"
#include "engine/source_decoder.h"
#include "engine/svg_drawing.h"
#include "engine/svg_renderer_protocol.h"
#include "support/test_images.h"

namespace facetry::test {
namespace {

std::span<const std::uint8_t> AsBytes(const std::string& text)
{
    return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

// A logo of the kind icons are made from: a gradient badge wider than high, a stroked ring, a
// soft shadow (a filter), thin lines and text.
const std::string kLogo = R"svg(<?xml version="1.0" encoding="UTF-8"?>
<svg xmlns="http://www.w3.org/2000/svg" width="240" height="160" viewBox="0 0 240 160">
  <defs>
    <linearGradient id="sky" x1="0" y1="0" x2="1" y2="1">
      <stop offset="0" stop-color="#38bdf8"/><stop offset="1" stop-color="#4338ca"/>
    </linearGradient>
    <filter id="shadow" x="-20%" y="-20%" width="140%" height="140%">
      <feGaussianBlur in="SourceAlpha" stdDeviation="4"/><feOffset dy="3" result="s"/>
      <feMerge><feMergeNode in="s"/><feMergeNode in="SourceGraphic"/></feMerge>
    </filter>
  </defs>
  <rect x="12" y="12" width="216" height="136" rx="32" fill="url(#sky)" filter="url(#shadow)"/>
  <circle cx="120" cy="80" r="44" fill="none" stroke="#f8fafc" stroke-width="10"/>
  <path d="M96 80 L114 98 L146 62" fill="none" stroke="#facc15" stroke-width="12" stroke-linecap="round"/>
  <path d="M30 140 H210" stroke="#0f172a" stroke-width="1" opacity="0.6"/>
  <text x="120" y="36" font-size="16" text-anchor="middle" fill="#e0f2fe" font-family="sans-serif">OK</text>
</svg>
)svg";

class SvgConversionTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        EnsureMagick();
        UseDrawingRendererProgram(FACETRY_TEST_SVG_RENDERER);
    }

    TempFolder folder_;
};

TEST_F(SvgConversionTest, ADrawingsIconIsTheIconOfItsMasterAsAPicture)
{
    WriteTextFile(folder_ / "logo.svg", kLogo);
    const std::vector<std::uint32_t> sizes(kStandardIconSizes.begin(), kStandardIconSizes.end());
    for (const IconShape shape : {IconShape::Square, IconShape::Rounded, IconShape::Circle}) {
        const std::string name = std::to_string(static_cast<int>(shape));
        Magick::Image master = RenderDrawingMaster(AsBytes(kLogo), DrawingMasterSide(256), shape);
        master.write("PNG32:" + (folder_ / ("master" + name + ".png")).string());

        IcoBuilder::ConvertImageToIco(folder_ / "logo.svg", folder_ / ("drawing" + name + ".ico"), sizes, shape);
        IcoBuilder::ConvertImageToIco(folder_ / ("master" + name + ".png"), folder_ / ("picture" + name + ".ico"),
                                      sizes, shape);

        EXPECT_EQ(IcoFrameSizes(folder_ / ("drawing" + name + ".ico")), sizes);
        EXPECT_EQ(ReadTextFile(folder_ / ("drawing" + name + ".ico")), ReadTextFile(folder_ / ("picture" + name + ".ico")))
            << "shape " << name;
    }
}

TEST_F(SvgConversionTest, TheMasterServesTheLargestSize)
{
    for (const std::uint32_t largest : {1U, 16U, 17U, 255U, 256U}) {
        EXPECT_EQ(DrawingMasterSide(largest), largest);
    }
}

TEST_F(SvgConversionTest, CompressedAndPlainDrawingsGiveTheSameIcon)
{
    WriteTextFile(folder_ / "a.svg", kLogo);
    WriteTextFile(folder_ / "b.svgz", Gzipped(kLogo));
    const std::vector<std::uint32_t> sizes = {16, 48};

    IcoBuilder::ConvertImageToIco(folder_ / "a.svg", folder_ / "a.ico", sizes, IconShape::Square);
    IcoBuilder::ConvertImageToIco(folder_ / "b.svgz", folder_ / "b.ico", sizes, IconShape::Square);

    EXPECT_EQ(ReadTextFile(folder_ / "a.ico"), ReadTextFile(folder_ / "b.ico"));
}

// A .svg may hold a picture (it converts as one); it must hold one or the other.
TEST_F(SvgConversionTest, TheContentOfAFileNamedAsADrawingDecides)
{
    WriteTestImage(folder_ / "made/picture.png");
    std::filesystem::rename(folder_ / "made/picture.png", folder_ / "picture.svg");
    WriteTextFile(folder_ / "notes.svg", "just some words\n");

    IcoBuilder::ConvertImageToIco(folder_ / "picture.svg", folder_ / "picture.ico", std::vector<std::uint32_t>{16},
                                  IconShape::Square);
    EXPECT_EQ(IcoFrameSizes(folder_ / "picture.ico"), std::vector<std::uint32_t>{16});
    try {
        IcoBuilder::ConvertImageToIco(folder_ / "notes.svg", folder_ / "notes.ico", std::vector<std::uint32_t>{16},
                                      IconShape::Square);
        FAIL() << "converted";
    } catch (const ConversionError& error) {
        EXPECT_EQ(error.Kind(), FailureKind::NotAPicture);
        EXPECT_STREQ(error.what(), "The file is not an SVG drawing or a PNG, JPEG, BMP, WebP, GIF or TIFF image.");
    }
    EXPECT_FALSE(std::filesystem::exists(folder_ / "notes.ico"));
}

// A hundred thousand octaves of noise: minutes of work in a few hundred bytes.
const std::string kEndlessNoise =
    "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"64\" height=\"64\"><filter id=\"f\" x=\"0\" y=\"0\" "
    "width=\"1\" height=\"1\"><feTurbulence baseFrequency=\"0.05\" numOctaves=\"100000\"/></filter>"
    "<rect width=\"64\" height=\"64\" filter=\"url(#f)\"/></svg>";

TEST_F(SvgConversionTest, ADrawingThatTakesTooLongIsStoppedAtItsProcessorTime)
{
    try {
        RenderDrawingMaster(AsBytes(kEndlessNoise), 256, IconShape::Square, std::chrono::seconds(2));
        FAIL() << "rendered";
    } catch (const ConversionError& error) {
        EXPECT_EQ(error.Kind(), FailureKind::TooLarge);
        EXPECT_STREQ(error.what(), "Rendering the drawing took longer than 2 seconds, the limit for one picture.");
    }
}

TEST_F(SvgConversionTest, ADrawingThatNeedsTooMuchMemoryIsStopped)
{
    if (kAddressSanitizerBuild) {
        GTEST_SKIP() << "a sanitized renderer runs without its data limit";
    }
    // Every group with an opacity of its own is drawn on a canvas of its own, all held at once:
    // 200 of them on a 4096-pixel side would take 12.5 GiB.
    std::string document = "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"8\" height=\"8\">";
    for (int i = 0; i < 200; ++i) {
        document += "<g opacity=\"0.99\">";
    }
    document += "<rect width=\"8\" height=\"8\"/>";
    for (int i = 0; i < 200; ++i) {
        document += "</g>";
    }
    document += "</svg>";
    try {
        RenderDrawingMaster(AsBytes(document), 4096, IconShape::Square);
        FAIL() << "rendered";
    } catch (const ConversionError& error) {
        EXPECT_EQ(error.Kind(), FailureKind::TooLarge);
        EXPECT_STREQ(error.what(), kOverResourceLimitsMessage);
    }
}

TEST_F(SvgConversionTest, AStopRequestEndsTheRendererAtOnce)
{
    std::atomic<int> asked{0};
    // Asked several times a second: the third time is well after the renderer has begun.
    const auto keepGoing = [&] { return ++asked < 3; };

    EXPECT_THROW(RenderDrawingMaster(AsBytes(kEndlessNoise), 256, IconShape::Square, std::chrono::seconds(60),
                                     keepGoing),
                 ConversionCancelled);
}

TEST_F(SvgConversionTest, AMissingRendererIsToldByName)
{
    UseDrawingRendererProgram(folder_ / "no-such-renderer");
    try {
        RenderDrawingMaster(AsBytes(kLogo), 64, IconShape::Square);
        FAIL() << "rendered";
    } catch (const ConversionError& error) {
        EXPECT_NE(std::string(error.what()).find("The program's SVG renderer could not be started"), std::string::npos)
            << error.what();
    }
}

}  // namespace
}  // namespace facetry::test
