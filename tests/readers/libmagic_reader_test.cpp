// Icons the program writes, identified by libmagic: the library behind `file`, python-magic
// and the upload checks built on them. Its icon test looks at the header and at where the
// first directory entry's data starts (engine/ico_layout.h); an icon it does not recognise is
// "data" to them, and refused.
#include <gtest/gtest.h>

#include <magic.h>

#include <cstdint>
#include <fstream>
#include <iterator>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "engine/ico_builder.h"
#include "support/temp_folder.h"
#include "support/test_images.h"

namespace facetry {
namespace {

using Bytes = std::vector<std::uint8_t>;

// A path that cannot be opened gives an empty vector, not an error, since the iterators meet the
// end at once. libmagic then names something other than an icon, so a missing output still fails
// its test.
Bytes ReadBytes(const std::filesystem::path& path)
{
    std::ifstream stream(path, std::ios::binary);
    return Bytes((std::istreambuf_iterator<char>(stream)), std::istreambuf_iterator<char>());
}

// What libmagic says about the bytes, with its own compiled database, as `file` would.
std::string Identify(const Bytes& bytes, int flags)
{
    const std::unique_ptr<magic_set, decltype(&magic_close)> cookie(magic_open(flags), magic_close);
    // A null path makes libmagic load its default database. On failure the bracketed text takes
    // the place of an answer; it matches neither string that IdentifiedAsIcon looks for, so the
    // test fails and shows why.
    if (cookie == nullptr || magic_load(cookie.get(), nullptr) != 0) {
        return "(libmagic could not load its database)";
    }
    const char* answer = magic_buffer(cookie.get(), bytes.data(), bytes.size());
    // The text belongs to the cookie, so it must become a std::string before the cookie closes.
    // The return value is built before the locals are destroyed, which keeps that order.
    return answer != nullptr ? answer : magic_error(cookie.get());
}

::testing::AssertionResult IdentifiedAsIcon(const Bytes& icon)
{
    // The flags given at opening decide which kind of answer comes back, so the description and
    // the MIME type take a run each.
    const std::string description = Identify(icon, MAGIC_NONE);
    const std::string type = Identify(icon, MAGIC_MIME_TYPE);
    // rfind from position 0 can match only at the very start, which makes it a prefix test:
    // libmagic adds details of the images after these words. The MIME type has no such tail and
    // must match whole.
    if (description.rfind("MS Windows icon resource", 0) != 0 || type != "image/vnd.microsoft.icon") {
        return ::testing::AssertionFailure() << "libmagic says \"" << description << "\" (" << type << ")";
    }
    return ::testing::AssertionSuccess();
}

enum class Source { IconLike, Noise };

struct DetectionCase {
    const char* Name;
    Source Picture;
    int Width;
    int Height;
    std::uint32_t Seed;
    IconShape Shape;
    std::vector<std::uint32_t> Sizes;
};

// GoogleTest finds this by argument-dependent lookup and prints the name instead of the raw bytes
// of the struct.
void PrintTo(const DetectionCase& c, std::ostream* os)
{
    *os << c.Name;
}

const std::vector<std::uint32_t> kDefaultSizes = {16, 20, 24, 32, 40, 48, 64, 72, 96, 128, 256};

class LibmagicReaderTest : public ::testing::TestWithParam<DetectionCase> {};

TEST_P(LibmagicReaderTest, CallsTheOutputAWindowsIcon)
{
    const DetectionCase& c = GetParam();
    test::EnsureMagick();
    const test::TempFolder folder;
    const std::vector<std::uint8_t> rgba = c.Picture == Source::Noise ? test::MakeNoiseRgba(c.Width, c.Height, c.Seed)
                                                                     : test::MakeIconRgba(c.Width, c.Height, c.Seed);
    // CharPixel with "RGBA" reads four bytes a pixel, so rgba must hold Width * Height * 4 of
    // them: 24 for the 2 by 3 source.
    Magick::Image picture(static_cast<std::size_t>(c.Width), static_cast<std::size_t>(c.Height), "RGBA",
                          Magick::CharPixel, rgba.data());
    // The PNG32 prefix forces 8-bit RGBA; without it ImageMagick may choose a smaller form, such
    // as a palette, to suit the pixels.
    picture.write("PNG32:" + (folder / "source.png").string());

    IcoBuilder::ConvertImageToIco(folder / "source.png", folder / "out.ico", c.Sizes, c.Shape);

    EXPECT_TRUE(IdentifiedAsIcon(ReadBytes(folder / "out.ico")));
}

// Each name becomes part of a test name through the lambda at the end, so it must be unique and
// free of spaces and punctuation.
INSTANTIATE_TEST_SUITE_P(
    Outputs, LibmagicReaderTest,
    ::testing::Values(
        DetectionCase{"DefaultSizesNoise", Source::Noise, 300, 300, 7, IconShape::Square, kDefaultSizes},
        DetectionCase{"DefaultSizesIconRounded", Source::IconLike, 300, 300, 7, IconShape::Rounded, kDefaultSizes},
        DetectionCase{"DefaultSizesUpscaledFrom48", Source::IconLike, 48, 48, 3, IconShape::Circle, kDefaultSizes},
        DetectionCase{"DefaultSizesLargeSource", Source::Noise, 1000, 1000, 6, IconShape::Rounded, kDefaultSizes},
        DetectionCase{"WideStrip", Source::IconLike, 300, 20, 2, IconShape::Square, kDefaultSizes},
        DetectionCase{"OddSizesCircle", Source::Noise, 200, 200, 7, IconShape::Circle, {1, 7, 255, 256}},
        DetectionCase{"SmallestBeside256", Source::IconLike, 256, 256, 6, IconShape::Square, {16, 256}},
        DetectionCase{"FewSizesRounded", Source::IconLike, 120, 120, 6, IconShape::Rounded, {16, 32, 48, 256}},
        DetectionCase{"TinySource", Source::Noise, 2, 3, 1, IconShape::Square, {24, 64, 256}}),
    [](const ::testing::TestParamInfo<DetectionCase>& info) { return std::string(info.param.Name); });

// The window's own icon, made by the program (scripts/make-window-icon).
TEST(LibmagicWindowIconTest, CallsItAWindowsIcon)
{
    EXPECT_TRUE(IdentifiedAsIcon(ReadBytes(FACETRY_WINDOW_ICON)));
}

}  // namespace
}  // namespace facetry
