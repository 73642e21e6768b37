// Files a hostile sender could put in someone's Downloads folder, pictures and SVG drawings,
// converted by the real program: each fails at once with a clear message, leaves no output and no
// file in the temporary folder, and never makes the program open another file (a canary, watched
// for any open).
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "cli/cli_process_fixture.h"
#include "support/open_watch.h"
#include "support/svg_documents.h"

namespace facetry::test {
namespace {

// The expected messages are matched as substrings, so some are only beginnings: kEntities is
// completed by each case that uses it.
constexpr const char* kNotARaster = "The file is not a PNG, JPEG, BMP, WebP, GIF or TIFF image.";
constexpr const char* kNotADrawing = "The file is not an SVG drawing or a PNG, JPEG, BMP, WebP, GIF or TIFF image.";
constexpr const char* kOutside = "The drawing refers to something outside itself";
constexpr const char* kEntities = "The drawing's document type declares";

// The xlink and xi prefixes are declared here so that a body can use them and still be well-formed
// XML.
constexpr const char* kSvgOpen = "<svg xmlns=\"http://www.w3.org/2000/svg\" "
                                 "xmlns:xlink=\"http://www.w3.org/1999/xlink\" "
                                 "xmlns:xi=\"http://www.w3.org/2001/XInclude\" width=\"64\" height=\"64\">";

std::string Svg(const std::string& body)
{
    return kSvgOpen + body + "</svg>";
}

std::string TooLarge(const char* size)
{
    // The size must be spelled as the program prints it, with the multiplication sign, such as
    // "100000 × 100000".
    return std::string("The image is too large: ") + size +
           " pixels; the largest accepted is 16000 pixels per side and 64 megapixels.";
}

std::string Little16(unsigned value)
{
    // Low byte first: 40 becomes 28 00 in hex. The braces build the string from two chars, so zero
    // bytes are kept.
    return {static_cast<char>(value & 0xFF), static_cast<char>((value >> 8) & 0xFF)};
}
std::string Little32(std::uint32_t value)
{
    // The low half goes first: 30000 is 0x7530 and becomes 30 75 00 00.
    return Little16(value & 0xFFFF) + Little16(value >> 16);
}
std::string Big32(std::uint32_t value)
{
    // High byte first, as PNG stores its numbers: 100000 is 0x000186A0 and becomes 00 01 86 A0.
    return {static_cast<char>(value >> 24), static_cast<char>((value >> 16) & 0xFF),
            static_cast<char>((value >> 8) & 0xFF), static_cast<char>(value & 0xFF)};
}

// Headers that declare a huge picture in a few hundred bytes.
std::string PngHeader(std::uint32_t width, std::uint32_t height)
{
    // The IHDR length of 13 covers two 4-byte sides and the 5 bytes after them: 8 bits per
    // channel, RGBA, and three zero method fields. Their explicit length keeps those zeros, which
    // would otherwise end the string. The checksum is written as 0 and no pixel data follows, so
    // the size message can come only from the declared sides.
    return std::string("\x89PNG\r\n\x1A\n", 8) + Big32(13) + "IHDR" + Big32(width) + Big32(height) +
           std::string("\x08\x06\x00\x00\x00", 5) + Big32(0) + std::string(300, '\0');
}
std::string JpegHeader(unsigned width, unsigned height)
{
    const std::string app0 = std::string("\xFF\xE0\x00\x10JFIF\x00\x01\x01\x00\x00\x01\x00\x01\x00\x00", 18);
    // The frame header holds the height before the width, each high byte first: 65000 is 0xFDE8
    // and becomes FD E8. Its length field of 11 counts itself, the precision, both sides, the
    // component count and one 3-byte component.
    const std::string sof = std::string("\xFF\xC0\x00\x0B\x08", 5) + char(height >> 8) + char(height & 0xFF) +
                            char(width >> 8) + char(width & 0xFF) + std::string("\x01\x01\x11\x00", 4);
    return std::string("\xFF\xD8", 2) + app0 + sof + std::string(300, '\0');
}
std::string BmpHeader(std::uint32_t width, std::uint32_t height)
{
    // The pixel offset of 54 is the 14-byte file header plus the 40-byte information header. One
    // plane of 32 bits per pixel follows the sides.
    return "BM" + Little32(0) + Little32(0) + Little32(54) + Little32(40) + Little32(width) + Little32(height) +
           Little16(1) + Little16(32) + std::string(300, '\0');
}
std::string TiffHeader(std::uint32_t width, std::uint32_t height)
{
    // A little-endian file whose directory starts at byte 8 and has two entries, tag 256 for the
    // width and 257 for the height. Each is one 32-bit value (type 4, count 1), and the final 0
    // says that no further directory follows.
    return std::string("II*\0", 4) + Little32(8) + Little16(2) + Little16(256) + Little16(4) + Little32(1) +
           Little32(width) + Little16(257) + Little16(4) + Little32(1) + Little32(height) + Little32(0);
}

class HostileInputTest : public CliProcessTest {
protected:
    // The canary is a real picture, so a drawing that reached it would find something to open. It
    // has a folder of its own so that the watch sees no other file's traffic.
    void SetUp() override
    {
        Image("private/canary.png");
        std::filesystem::create_directories(Path("tmp"));
    }

    ChildResult Convert(std::vector<std::string> args) { return RunWithOwnTemporaryFolder(std::move(args)); }

    bool TemporaryFolderIsEmpty() const { return std::filesystem::is_empty(Path("tmp")); }
};

TEST_F(HostileInputTest, EveryCaseFailsAtOnceWithoutOpeningAnythingElse)
{
    const std::string canary = Path("private/canary.png").string();
    const std::string svgImage = "<svg xmlns=\"http://www.w3.org/2000/svg\" "
                                 "xmlns:xlink=\"http://www.w3.org/1999/xlink\" width=\"64\" height=\"64\">"
                                 "<image xlink:href=\"HREF\" width=\"64\" height=\"64\"/></svg>";
    // Works on a copy, so the template can be used again. The search is case-sensitive and finds
    // the capital HREF, not the attribute name xlink:href before it.
    auto svgNaming = [&](const std::string& target) {
        std::string text = svgImage;
        text.replace(text.find("HREF"), 4, target);
        return text;
    };
    // The name serves as file name, as argument and as the key to the case's [FAILED] line. Its
    // extension also matters, because the same content is expected to fail differently as .png and
    // as .svg.
    struct Case {
        std::string name;
        std::function<void(const std::filesystem::path&)> make;
        std::string message;
    };
    // The returned function holds its own copy of the contents, since it is called only after this
    // lambda's parameter is gone.
    auto text = [](std::string contents) {
        return [contents](const std::filesystem::path& path) { WriteTextFile(path, contents); };
    };
    // svg-relative.png and image-relative.svg hold the same text, yet the first must be refused as
    // no raster and the second for its embedded picture. strip.png has only 16001 pixels, so it
    // tests the limit per side and not the one on the area. A fifo without a writer blocks whoever
    // opens it for reading in the usual way, so a program that tried would hang instead of failing
    // at once.
    const std::vector<Case> cases = {
        {"svg-absolute.png", text(svgNaming(canary)), kNotARaster},
        {"svg-relative.png", text(svgNaming("private/canary.png")), kNotARaster},
        {"svg-self.png", text(svgNaming("svg-self.png")), kNotARaster},
        {"mvg.png", text("viewbox 0 0 64 64\nimage over 0,0 64,64 '" + canary + "'\n"), kNotARaster},
        {"msl.png", text("<?xml version=\"1.0\"?><image><read filename=\"" + canary + "\"/></image>"), kNotARaster},
        {"html.png", text("<html><body><img src=\"" + canary + "\"></body></html>"), kNotARaster},
        {"postscript.png", text("%!PS-Adobe-3.0\n/Times findfont 12 scalefont setfont\nshowpage\n"), kNotARaster},
        {"eps.jpg", text("%!PS-Adobe-3.0 EPSF-3.0\n%%BoundingBox: 0 0 64 64\n"), kNotARaster},
        {"pdf.png", text("%PDF-1.4\n1 0 obj << /Type /Catalog >> endobj\n"), kNotARaster},
        {"xps.png", text(std::string("PK\x03\x04", 4) + "[Content_Types].xml"), kNotARaster},
        {"text.bmp", text("just some words\n"), kNotARaster},
        {"empty.webp", text(""), kNotARaster},
        {"png-bomb.png", text(PngHeader(100000, 100000)), TooLarge("100000 × 100000")},
        {"jpeg-bomb.jpg", text(JpegHeader(65000, 65000)), TooLarge("65000 × 65000")},
        {"bmp-bomb.bmp", text(BmpHeader(30000, 30000)), TooLarge("30000 × 30000")},
        {"tiff-bomb.png", text(TiffHeader(20000, 20000)), TooLarge("20000 × 20000")},
        {"gif-bomb.png", text("GIF89a" + Little16(65535) + Little16(65535) + std::string(300, '\0')),
         TooLarge("65535 × 65535")},
        {"pnm-bomb.png", text("P6\n100000 100000\n255\n"), TooLarge("100000 × 100000")},
        {"strip.png", text(PngHeader(16001, 1)), TooLarge("16001 × 1")},
        {"fifo.png", [](const std::filesystem::path& path) { ASSERT_EQ(::mkfifo(path.c_str(), 0644), 0); },
         "is not a regular file."},
        {"zero.png", [](const std::filesystem::path& path) { std::filesystem::create_symlink("/dev/zero", path); },
         "is not a regular file."},
        // Sparse files: no disk space is used.
        {"zeros.png",
         [](const std::filesystem::path& path) {
             // The file has to exist before it can be resized. At exactly 1 GiB it is still within
             // the size limit, so it must be refused for its content, which is all zeros.
             WriteTextFile(path, "");
             std::filesystem::resize_file(path, 1ULL << 30);
         },
         kNotARaster},
        {"huge.png",
         [](const std::filesystem::path& path) {
             WriteTextFile(path, PngHeader(64, 64));
             // One byte over the limit: 1073741824 + 1. The header declares an acceptable 64 × 64,
             // which leaves the file's size as the reason to refuse it.
             std::filesystem::resize_file(path, (1ULL << 30) + 1);
         },
         "The file is too large: 1073741825 bytes; the largest picture file accepted is 1 GiB."},
        // Drawings: read as SVG only when named so, and nothing they name outside is reached.
        {"image-absolute.svg", text(Svg("<image href=\"file://" + canary + "\" width=\"64\" height=\"64\"/>")),
         "The drawing embeds a picture (<image>)"},
        {"image-relative.svg", text(svgNaming("private/canary.png")), "The drawing embeds a picture (<image>)"},
        {"use-absolute.svg", text(Svg("<use href=\"file://" + canary + "#a\"/>")), kOutside},
        {"use-relative.svg", text(Svg("<use xlink:href=\"private/canary.png#a\"/>")), kOutside},
        {"fill.svg", text(Svg("<rect fill=\"url(private/canary.png#g)\" width=\"9\" height=\"9\"/>")), kOutside},
        {"xinclude.svg", text(Svg("<text><xi:include href=\"" + canary + "\" parse=\"text\"/></text>")),
         "The drawing includes another document (<xi:include>)"},
        {"entity.svg", text("<!DOCTYPE svg [<!ENTITY c SYSTEM \"file://" + canary + "\">]>" + Svg("<text>&c;</text>")),
         std::string(kEntities) + " external entities"},
        {"import.svg", text(Svg("<style>@import url(\"file://" + canary + "\");</style>")),
         "The drawing links or imports a style sheet"},
        {"stylesheet.svg", text("<?xml-stylesheet href=\"private/canary.png\"?>" + Svg("")),
         "The drawing links or imports a style sheet"},
        {"laughs.svg", text(BillionLaughsSvg(kSvgOpen)), std::string(kEntities) + " entities that refer to other entities"},
        {"elements.svg", text(ManyElementsSvg(kSvgOpen, 1'000'000)),
         "The drawing is too large: it has more than 100000 elements."},
        {"bomb.svgz", text(Gzipped(std::string(kSvgOpen) + "<!--", std::uint64_t{1} << 30)),
         "The drawing is too large: it inflates to more than 16 MiB"},
        {"words.svg", text("just some words\n"), kNotADrawing},
        {"gzip.svg", text(Gzipped(Svg(""))), kNotADrawing},
        {"broken.svg", text(Svg("<g>")), "The drawing is damaged or incomplete: the closing tag </svg>"},
        {"fifo.svg", [](const std::filesystem::path& path) { ASSERT_EQ(::mkfifo(path.c_str(), 0644), 0); },
         "is not a regular file."},
        {"huge.svg",
         [](const std::filesystem::path& path) {
             WriteTextFile(path, Svg(""));
             // 16 MiB is 16777216 bytes, so this is one byte over the limit for a drawing.
             std::filesystem::resize_file(path, (16ULL << 20) + 1);
         },
         "The drawing is too large: 16777217 bytes; the largest SVG document accepted is 16 MiB."},
    };

    // All cases go into one run, so a case that crashed or stopped the program would also cost the
    // later ones their messages.
    std::vector<std::string> args;
    for (const Case& c : cases) {
        c.make(Path(c.name));
        args.push_back(c.name);
    }
    args.insert(args.end(), {"-o", "out"});
    // Set up after the files are written and just before the conversion, so that what it sees
    // comes from the run.
    const OpenWatch canaryWatch(Path("private"));

    const ChildResult result = Convert(args);

    EXPECT_EQ(result.exitCode, 1);
    for (const Case& c : cases) {
        EXPECT_NE(result.error.find("[FAILED] " + c.name + ": "), std::string::npos) << c.name << "\n" << result.error;
        // Cut from this case's own line on; the next check stops at the newline, so another case's
        // message cannot satisfy it.
        const auto line = result.error.substr(result.error.find("[FAILED] " + c.name + ": "));
        EXPECT_NE(line.substr(0, line.find('\n')).find(c.message), std::string::npos) << line.substr(0, line.find('\n'));
    }
    // Every case must be counted as failed, none skipped or converted.
    EXPECT_NE(result.output.find("0 succeeded, " + std::to_string(cases.size()) + " failed."), std::string::npos);
    EXPECT_FALSE(canaryWatch.SawAnyOpen());
    // The existence test comes first because is_empty throws when the folder was never made.
    EXPECT_TRUE(!Exists("out") || std::filesystem::is_empty(Path("out")));
    EXPECT_TRUE(TemporaryFolderIsEmpty());
}

// Every accepted raster converts, whatever its file is named: the content decides the decoder,
// the extension only whether the file is taken at all.
TEST_F(HostileInputTest, RealRastersOfEveryAcceptedFormatConvert)
{
    // The first name's extension is the format the picture is written in, the second is the name
    // the program gets. The stems of the second names must differ, because all icons go into one
    // folder under those stems.
    const std::vector<std::pair<std::string, std::string>> rasters = {
        {"png.png", "png.png"},   {"jpeg.jpg", "jpeg.jpg"},  {"bmp.bmp", "bmp.bmp"},
        {"webp.webp", "webp.webp"}, {"gif.gif", "gif.png"}, {"tiff.tiff", "tiff.png"},
        {"ppm.ppm", "ppm.png"},   {"pgm.pgm", "pgm.bmp"},    {"jpeg2.jpg", "jpeg-named.png"},
    };
    std::vector<std::string> args;
    for (const auto& [written, named] : rasters) {
        Image("made/" + written);
        // Renaming leaves the bytes alone, so gif.png still holds a GIF.
        std::filesystem::rename(Path("made/" + written), Path(named));
        args.push_back(named);
    }
    args.insert(args.end(), {"-s", "16,32", "-o", "out"});

    const ChildResult result = Convert(args);

    EXPECT_EQ(result.exitCode, 0) << result.error;
    for (const auto& [written, named] : rasters) {
        const std::string icon = std::filesystem::path(named).stem().string() + ".ico";
        EXPECT_EQ(IcoFrameSizes(Path("out") / icon), (std::vector<std::uint32_t>{16, 32})) << named;
    }
    EXPECT_TRUE(TemporaryFolderIsEmpty());
}

// The temporary file beside the target fits whenever the target's own name does, also for
// names of multi-byte characters.
TEST_F(HostileInputTest, LongestNamesConvert)
{
    // File systems commonly limit a name to 255 bytes, not characters. 83 characters of 3 bytes
    // are 249, or 253 with the extension; the other stem has 251 bytes and reaches exactly 255.
    std::string japanese;
    for (int i = 0; i < 83; ++i) {
        japanese += "\xE5\x86\x99";  // 写
    }
    for (const std::string& stem : {std::string(251, 'a'), japanese}) {
        Image(stem + ".png");
        // Without -o the icon goes beside the picture, and .ico is as long as .png, so the
        // target's name has the same length.
        const ChildResult result = Convert({stem + ".png", "-s", "16"});
        EXPECT_EQ(result.exitCode, 0) << result.error;
        EXPECT_EQ(IcoFrameSizes(Path(stem + ".ico")), std::vector<std::uint32_t>{16});
    }
    std::size_t entries = 0;
    // Only the top level is listed, so each folder counts once whatever it holds.
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(temp_.Path())) {
        ++entries;
    }
    EXPECT_EQ(entries, 2U + 4U);  // private/, tmp/ and two pictures with their icons; no temporary left
}

TEST_F(HostileInputTest, ReplacingAnIconKeepsItsPermissions)
{
    Image("a.png");
    // The icon must exist before its permissions can be changed, so a failure here ends the test.
    ASSERT_EQ(Convert({"a.png", "-o", "a.ico", "-s", "16"}).exitCode, 0);
    // Read and write for the owner only, which differs from what a new file gets under the common
    // umask 022. A replacement with default permissions would therefore show.
    std::filesystem::permissions(Path("a.ico"), std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);

    const ChildResult result = Convert({"a.png", "-o", "a.ico", "-s", "16,32"});

    EXPECT_EQ(result.exitCode, 0) << result.error;
    // The first run wrote only the 16-pixel frame, so finding both sizes proves that the icon was
    // replaced and the permissions below belong to the new content.
    EXPECT_EQ(IcoFrameSizes(Path("a.ico")), (std::vector<std::uint32_t>{16, 32}));
    EXPECT_EQ(std::filesystem::status(Path("a.ico")).permissions(),
              std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
}

}  // namespace
}  // namespace facetry::test
