// Icons the program writes, read by gdk-pixbuf: the image library behind GTK programs and the
// desktop's thumbnails. Its icon reader streams the file and never goes back, picks the
// bitmap entry with the most data (it reads no PNG entries) and takes the pixels from where
// it stands once it has chosen. Every frame it can reach must be the frame the engine made.
#include <gtest/gtest.h>

#include <gdk-pixbuf/gdk-pixbuf.h>

#include <algorithm>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "engine/ico_builder.h"
#include "engine/ico_frames.h"
#include "engine/ico_layout.h"
#include "support/temp_folder.h"
#include "support/test_images.h"

namespace facetry {
namespace {

using Bytes = std::vector<std::uint8_t>;

Bytes ReadBytes(const std::filesystem::path& path)
{
    std::ifstream stream(path, std::ios::binary);
    return Bytes((std::istreambuf_iterator<char>(stream)), std::istreambuf_iterator<char>());
}

struct Decoded {
    RgbaBuffer Frame;
    std::string Error;  // empty when the bytes were read
};

// The bytes through a gdk-pixbuf loader of the given type, fed in chunks as a file is read.
Decoded DecodeWithGdkPixbuf(const Bytes& bytes, const char* type)
{
    constexpr std::size_t kChunk = 4096;
    GError* error = nullptr;
    std::unique_ptr<GdkPixbufLoader, decltype(&g_object_unref)> loader(gdk_pixbuf_loader_new_with_type(type, &error),
                                                                       g_object_unref);
    bool ok = loader != nullptr;
    for (std::size_t at = 0; ok && at < bytes.size(); at += kChunk) {
        ok = gdk_pixbuf_loader_write(loader.get(), bytes.data() + at, std::min(kChunk, bytes.size() - at), &error);
    }
    if (loader != nullptr) {
        ok = gdk_pixbuf_loader_close(loader.get(), ok ? &error : nullptr) && ok;
    }
    GdkPixbuf* pixbuf = ok ? gdk_pixbuf_loader_get_pixbuf(loader.get()) : nullptr;
    Decoded decoded;
    if (pixbuf == nullptr || gdk_pixbuf_get_n_channels(pixbuf) != 4 || gdk_pixbuf_get_bits_per_sample(pixbuf) != 8) {
        decoded.Error = error != nullptr ? error->message : "no 8-bit RGBA picture";
        g_clear_error(&error);
        return decoded;
    }
    decoded.Frame.Width = gdk_pixbuf_get_width(pixbuf);
    decoded.Frame.Height = gdk_pixbuf_get_height(pixbuf);
    const guchar* pixels = gdk_pixbuf_read_pixels(pixbuf);
    const auto rowLength = static_cast<std::size_t>(decoded.Frame.Width) * 4;
    for (int y = 0; y < decoded.Frame.Height; ++y) {
        const guchar* row = pixels + static_cast<std::size_t>(y) * static_cast<std::size_t>(gdk_pixbuf_get_rowstride(pixbuf));
        decoded.Frame.Pixels.insert(decoded.Frame.Pixels.end(), row, row + rowLength);
    }
    return decoded;
}

void Put32(Bytes& bytes, std::size_t at, std::size_t value)
{
    for (std::size_t i = 0; i < 4; ++i) {
        bytes[at + i] = static_cast<std::uint8_t>(value >> (8 * i));
    }
}

// The icon as it is, but with a directory that lists only the chosen entries (in directory
// order); every other byte stays where it is, so each entry's data keeps its place in the file.
Bytes WithDirectoryCutTo(const Bytes& icon, const std::vector<std::size_t>& keep)
{
    Bytes cut = icon;
    Put32(cut, 2, 1 | (keep.size() << 16));  // type 1 (icon), then the entry count
    for (std::size_t slot = 0; slot < keep.size(); ++slot) {
        std::copy_n(icon.begin() + static_cast<std::ptrdiff_t>(6 + 16 * keep[slot]), 16,
                    cut.begin() + static_cast<std::ptrdiff_t>(6 + 16 * slot));
    }
    return cut;
}

::testing::AssertionResult SameFrame(const Decoded& decoded, const RgbaBuffer& expected)
{
    if (!decoded.Error.empty()) {
        return ::testing::AssertionFailure() << "gdk-pixbuf could not read it: " << decoded.Error;
    }
    if (decoded.Frame.Width != expected.Width || decoded.Frame.Height != expected.Height) {
        return ::testing::AssertionFailure() << "gdk-pixbuf read " << decoded.Frame.Width << "x" << decoded.Frame.Height
                                             << " instead of " << expected.Width << "x" << expected.Height;
    }
    const std::size_t differing = test::CountDiffering(decoded.Frame, expected, 0);
    if (differing != 0) {
        return ::testing::AssertionFailure() << differing << " pixels differ";
    }
    return ::testing::AssertionSuccess();
}

// An icon file as gdk-pixbuf sees it and as the program reads it back.
struct IconUnderTest {
    Bytes File;
    std::vector<IcoEntrySpan> Entries;
    std::vector<RgbaBuffer> Frames;  // the engine's frames, read back by the program
};

IconUnderTest LoadIcon(const std::filesystem::path& path)
{
    IconUnderTest icon{ReadBytes(path), {}, ReadIcoFrames(path)};
    icon.Entries = ReadIcoEntrySpans(icon.File);
    EXPECT_EQ(icon.Frames.size(), icon.Entries.size());
    return icon;
}

// The whole file: the reader picks the bitmap entry with the most data.
void ExpectWholeIconReadAsLargestBitmap(const IconUnderTest& icon)
{
    std::size_t chosen = icon.Entries.size();
    for (std::size_t i = 0; i < icon.Entries.size(); ++i) {
        if (!icon.Entries[i].IsPng &&
            (chosen == icon.Entries.size() || icon.Entries[i].Length > icon.Entries[chosen].Length)) {
            chosen = i;
        }
    }
    if (chosen == icon.Entries.size()) {
        GTEST_SKIP() << "only PNG entries: gdk-pixbuf's icon reader reads none of them";
    }
    EXPECT_TRUE(SameFrame(DecodeWithGdkPixbuf(icon.File, "ico"), icon.Frames[chosen]));
}

bool StoredAheadOfAPngEntry(const IconUnderTest& icon, std::size_t entry)
{
    return std::any_of(icon.Entries.begin(), icon.Entries.end(), [&](const IcoEntrySpan& other) {
        return other.IsPng && other.Offset > icon.Entries[entry].Offset;
    });
}

// Each bitmap entry is made the reader's choice by listing it alone beside the PNG entries,
// which the reader looks at and passes over first whenever they hold more data. A PNG entry
// is read by gdk-pixbuf's PNG reader. No bitmap may be stored ahead of a PNG entry: the reader
// cannot go back to it.
void ExpectEveryFrameReadAtItsPlace(const IconUnderTest& icon)
{
    std::vector<std::size_t> pngEntries;
    for (std::size_t i = 0; i < icon.Entries.size(); ++i) {
        if (icon.Entries[i].IsPng) {
            pngEntries.push_back(i);
        }
    }
    for (std::size_t i = 0; i < icon.Entries.size(); ++i) {
        const IcoEntrySpan& entry = icon.Entries[i];
        if (entry.IsPng) {
            const Bytes png(icon.File.begin() + static_cast<std::ptrdiff_t>(entry.Offset),
                            icon.File.begin() + static_cast<std::ptrdiff_t>(entry.Offset + entry.Length));
            EXPECT_TRUE(SameFrame(DecodeWithGdkPixbuf(png, "png"), icon.Frames[i])) << "PNG entry " << icon.Frames[i].Width;
            continue;
        }
        if (StoredAheadOfAPngEntry(icon, i)) {
            ADD_FAILURE() << "bitmap entry " << icon.Frames[i].Width << " is stored ahead of PNG data";
            continue;
        }
        std::vector<std::size_t> keep = pngEntries;
        keep.push_back(i);
        std::sort(keep.begin(), keep.end());
        EXPECT_TRUE(SameFrame(DecodeWithGdkPixbuf(WithDirectoryCutTo(icon.File, keep), "ico"), icon.Frames[i]))
            << "bitmap entry " << icon.Frames[i].Width;
    }
}

enum class Source { IconLike, Noise };

struct ReaderCase {
    const char* Name;
    Source Picture;
    int Side;
    IconShape Shape;
    std::vector<std::uint32_t> Sizes;
};

void PrintTo(const ReaderCase& c, std::ostream* os)
{
    *os << c.Name;
}

const std::vector<std::uint32_t> kDefaultSizes = {16, 20, 24, 32, 40, 48, 64, 72, 96, 128, 256};

class GdkPixbufReaderTest : public ::testing::TestWithParam<ReaderCase> {
protected:
    // Converts the case's picture and loads the icon.
    IconUnderTest Convert()
    {
        const ReaderCase& c = GetParam();
        test::EnsureMagick();
        const std::vector<std::uint8_t> rgba = c.Picture == Source::Noise ? test::MakeNoiseRgba(c.Side, c.Side, 7)
                                                                         : test::MakeIconRgba(c.Side, c.Side, 7);
        Magick::Image picture(static_cast<std::size_t>(c.Side), static_cast<std::size_t>(c.Side), "RGBA",
                              Magick::CharPixel, rgba.data());
        picture.write("PNG32:" + (folder_ / "source.png").string());
        IcoBuilder::ConvertImageToIco(folder_ / "source.png", folder_ / "out.ico", c.Sizes, c.Shape);
        return LoadIcon(folder_ / "out.ico");
    }

    test::TempFolder folder_;
};

TEST_P(GdkPixbufReaderTest, ReadsTheWholeIconAsTheLargestBitmapFrame)
{
    ExpectWholeIconReadAsLargestBitmap(Convert());
}

TEST_P(GdkPixbufReaderTest, ReadsEveryFrameAtItsPlaceInTheFile)
{
    ExpectEveryFrameReadAtItsPlace(Convert());
}

// The window's own icon, made by the program (scripts/make-window-icon).
TEST(GdkPixbufReaderWindowIconTest, ReadsEveryFrame)
{
    const IconUnderTest icon = LoadIcon(FACETRY_WINDOW_ICON);
    ExpectWholeIconReadAsLargestBitmap(icon);
    ExpectEveryFrameReadAtItsPlace(icon);
}

INSTANTIATE_TEST_SUITE_P(
    Outputs, GdkPixbufReaderTest,
    ::testing::Values(ReaderCase{"DefaultSizesNoise", Source::Noise, 300, IconShape::Square, kDefaultSizes},
                      ReaderCase{"DefaultSizesIconRounded", Source::IconLike, 300, IconShape::Rounded, kDefaultSizes},
                      ReaderCase{"OddSizesNoise", Source::Noise, 200, IconShape::Circle, {1, 7, 255, 256}},
                      ReaderCase{"OddSizesIcon", Source::IconLike, 256, IconShape::Square, {1, 7, 255, 256}},
                      ReaderCase{"Single256", Source::Noise, 300, IconShape::Square, {256}},
                      ReaderCase{"NoPngEntry", Source::IconLike, 100, IconShape::Square, {16, 48, 255}}),
    [](const ::testing::TestParamInfo<ReaderCase>& info) { return std::string(info.param.Name); });

}  // namespace
}  // namespace facetry
