// What a paste takes from the clipboard: the names of files as a drop finds them, but never in a
// picture's bytes; and a picture decoded by what its bytes are, never by what the clipboard
// calls them, within the sizes the program takes from a file.

#include <QBuffer>
#include <QImage>
#include <QMimeData>
#include <QUrl>

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

#include "gui/clipboard_contents.h"
#include "gui/gui_test_support.h"

namespace facetry {
namespace {

using test::WriteTestImage;

QByteArray Encoded(const QImage& image, const char* format)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    EXPECT_TRUE(image.save(&buffer, format));
    return bytes;
}

// A PNG signature and header declaring `width` by `height` pixels, and nothing more.
QByteArray PngHeader(std::uint32_t width, std::uint32_t height)
{
    QByteArray bytes("\x89PNG\r\n\x1a\n\x00\x00\x00\x0dIHDR", 16);
    for (const std::uint32_t value : {width, height}) {
        for (int shift = 24; shift >= 0; shift -= 8) {
            bytes.append(static_cast<char>((value >> shift) & 0xFF));
        }
    }
    bytes.append("\x08\x06\x00\x00\x00\x00\x00\x00\x00", 9);
    return bytes;
}

QImage Picture(int width, int height)
{
    QImage image(width, height, QImage::Format_ARGB32);
    image.fill(QColor(0x3B, 0x82, 0xF6, 0xC0));
    return image;
}

class ClipboardContentsTest : public test::GuiTest {};

TEST_F(ClipboardContentsTest, NamesAreFoundAsInADropButNeverInAPicturesBytes)
{
    WriteTestImage(Path("photo.png"));
    WriteTestImage(Path("other.png"));
    QMimeData urls;
    urls.setUrls({QUrl::fromLocalFile(Path("photo.png")), QUrl::fromLocalFile(Path("missing.png"))});
    EXPECT_EQ(ClipboardFilePaths(urls), QStringList{Path("photo.png")});

    QMimeData text;
    text.setText(Path("other.png") + "\r\n" + Path("photo.png") + "\nnot a path");
    EXPECT_EQ(ClipboardFilePaths(text), (QStringList{Path("other.png"), Path("photo.png")}));

    // A picture whose bytes hold a line that names a file: the bytes are a picture, not a list.
    QMimeData picture;
    picture.setData(QStringLiteral("image/png"), Encoded(Picture(8, 8), "PNG") + "\n" +
                                                     Path("photo.png").toUtf8() + "\n");
    picture.setData(QStringLiteral("image/x-unknown"), "\n" + Path("other.png").toUtf8() + "\n");
    EXPECT_TRUE(ClipboardFilePaths(picture).isEmpty());
}

TEST_F(ClipboardContentsTest, APictureIsDecodedByWhatItsBytesAre)
{
    const QImage original = Picture(24, 16);
    struct Case {
        const char* name;
        std::function<void(QMimeData&)> fill;
        std::optional<QSize> size;
    };
    const std::vector<Case> cases = {
        {"PNG bytes", [&](QMimeData& m) { m.setData("image/png", Encoded(original, "PNG")); }, QSize(24, 16)},
        {"BMP bytes offered as PNG", [&](QMimeData& m) { m.setData("image/png", Encoded(original, "BMP")); },
         QSize(24, 16)},
        {"JPEG bytes offered as BMP", [&](QMimeData& m) { m.setData("image/bmp", Encoded(original, "JPEG")); },
         QSize(24, 16)},
        {"a drawing offered as PNG",
         [](QMimeData& m) {
             m.setData("image/png", "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"24\" height=\"16\"/>");
         },
         std::nullopt},
        {"a drawing offered as a drawing",
         [](QMimeData& m) {
             m.setData("image/svg+xml", "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"24\" height=\"16\"/>");
         },
         std::nullopt},
        {"garbage, then a picture", [&](QMimeData& m) {
             m.setData("image/bmp", "BMnot really a bitmap");
             m.setData("image/png", Encoded(original, "PNG"));
         },
         QSize(24, 16)},
        {"a header larger than the program takes", [](QMimeData& m) { m.setData("image/png", PngHeader(20000, 8)); },
         std::nullopt},
        {"cut short", [&](QMimeData& m) { m.setData("image/png", Encoded(original, "PNG").left(40)); }, std::nullopt},
        {"an image of this program's own", [&](QMimeData& m) { m.setImageData(original); }, QSize(24, 16)},
        {"text only", [](QMimeData& m) { m.setText(QStringLiteral("hello")); }, std::nullopt},
    };
    for (const Case& c : cases) {
        QMimeData data;
        c.fill(data);
        const std::optional<QImage> picture = ClipboardPicture(data);
        ASSERT_EQ(picture.has_value(), c.size.has_value()) << c.name;
        if (picture) {
            EXPECT_EQ(picture->size(), *c.size) << c.name;
        }
    }
}

}  // namespace
}  // namespace facetry
