// The Linux half of the test that the Windows build makes the same icons as the Linux build
// (tests/windows/same-icons-as-linux):
//
//   icon_parity sources FOLDER
//     writes the pictures both programs convert: PNG 8- and 16-bit, a palette PNG with
//     transparency, a JPEG with EXIF orientation 6, BMP, WebP, GIF and TIFF (the last two under
//     a .png name, which the program accepts: the content decides), a 3x3, two strips, an odd
//     size and a picture of noise, most of them partly transparent.
//
//   icon_parity compare LINUX_FOLDER WINDOWS_FOLDER
//     compares the icons of the two programs: every run folder (<shape>-<sizes>) holds the icons
//     of one run. Square icons must be byte for byte the same. Shaped icons (their masks are
//     ImageMagick's drawing, whose arcs differ between its versions: README, Windows) must list
//     the same frames (size, colour count, planes, bit depth, PNG or bitmap) and, in premultiplied
//     RGBA, have at least 99.5 % of every frame's pixels within 2 levels in every channel.
//     Prints each icon that differs or fails, frame by frame, then a summary; exits with 1 when
//     any icon fails.
//
//   icon_parity compare --shaped-pixels-reported LINUX_FOLDER WINDOWS_FOLDER
//     the same, but shaped frames beyond the tolerance are only reported: for two programs
//     built with different versions of ImageMagick, whose masks differ at their edges. Square
//     icons and every icon's frame list are held to the rule as before.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

#include <zlib.h>

#include "engine/ico_frames.h"
#include "engine/ico_layout.h"
#include "support/test_images.h"

namespace fs = std::filesystem;
using namespace facetry;
using namespace facetry::test;

namespace {

constexpr int kLevels = 2;               // a pixel matches when every channel is within this
constexpr double kRequiredShare = 99.5;  // per cent of a shaped frame's pixels that must match

// ---- Sources ----

Magick::Image FromRgba(const std::vector<std::uint8_t>& rgba, int width, int height)
{
    Magick::Image image(static_cast<std::size_t>(width), static_cast<std::size_t>(height), "RGBA", Magick::CharPixel,
                        rgba.data());
    image.depth(8);
    return image;
}

// The picture on a plain background, with no alpha channel.
Magick::Image Opaque(const std::vector<std::uint8_t>& rgba, int width, int height, std::uint8_t r, std::uint8_t g,
                     std::uint8_t b)
{
    const int background[3] = {r, g, b};
    std::vector<std::uint8_t> rgb;
    for (std::size_t i = 0; i + 3 < rgba.size(); i += 4) {
        const int a = rgba[i + 3];
        for (int c = 0; c < 3; ++c) {
            rgb.push_back(static_cast<std::uint8_t>((rgba[i + c] * a + background[c] * (255 - a) + 127) / 255));
        }
    }
    Magick::Image image(static_cast<std::size_t>(width), static_cast<std::size_t>(height), "RGB", Magick::CharPixel,
                        rgb.data());
    image.depth(8);
    return image;
}

void WriteAs(Magick::Image image, const std::string& format, const fs::path& path)
{
    image.magick(format);
    Magick::Blob blob;
    image.write(&blob);
    WriteTextFile(path, std::string(static_cast<const char*>(blob.data()), blob.length()));
}

std::string Little16(unsigned v) { return {static_cast<char>(v & 0xFF), static_cast<char>(v >> 8)}; }
std::string Little32(unsigned v) { return Little16(v & 0xFFFF) + Little16(v >> 16); }
std::string Big32(unsigned v)
{
    return {static_cast<char>(v >> 24), static_cast<char>((v >> 16) & 0xFF), static_cast<char>((v >> 8) & 0xFF),
            static_cast<char>(v & 0xFF)};
}

// A JPEG of the picture as stored, with an EXIF block (APP1) saying "rotate 90 degrees
// clockwise to show" (orientation 6) right after its start marker.
std::string JpegWithOrientation6(Magick::Image image)
{
    image.quality(92);
    image.magick("JPEG");
    Magick::Blob blob;
    image.write(&blob);
    const std::string jpeg(static_cast<const char*>(blob.data()), blob.length());
    // TIFF header (little-endian), one IFD of one entry: Orientation (0x0112), SHORT, 1, 6.
    const std::string tiff = std::string("II*\0", 4) + Little32(8) + Little16(1) + Little16(0x0112) + Little16(3) +
                             Little32(1) + Little16(6) + Little16(0) + Little32(0);
    const std::string payload = std::string("Exif\0\0", 6) + tiff;
    const unsigned length = static_cast<unsigned>(payload.size() + 2);
    const std::string app1 = std::string("\xFF\xE1", 2) + static_cast<char>(length >> 8) +
                             static_cast<char>(length & 0xFF) + payload;
    return jpeg.substr(0, 2) + app1 + jpeg.substr(2);
}

// An 8-bit palette PNG (colour type 3) with a tRNS chunk: 16 colours, four of them partly or
// fully transparent, in diagonal bands.
std::string PalettePng(int width, int height)
{
    std::string palette, alphas;
    for (int i = 0; i < 16; ++i) {
        palette += static_cast<char>((i * 53 + 20) & 0xFF);
        palette += static_cast<char>((i * 97 + 60) & 0xFF);
        palette += static_cast<char>((255 - i * 13) & 0xFF);
        alphas += static_cast<char>(i == 0 ? 0 : i == 1 ? 60 : i == 2 ? 130 : i == 3 ? 200 : 255);
    }
    std::string raw;
    for (int y = 0; y < height; ++y) {
        raw += '\0';  // filter: none
        for (int x = 0; x < width; ++x) {
            raw += static_cast<char>(((x + y) / 3) % 16);
        }
    }
    uLongf length = compressBound(static_cast<uLong>(raw.size()));
    std::string deflated(length, '\0');
    compress2(reinterpret_cast<Bytef*>(deflated.data()), &length, reinterpret_cast<const Bytef*>(raw.data()),
              static_cast<uLong>(raw.size()), 9);
    deflated.resize(length);
    const std::string header = Big32(static_cast<unsigned>(width)) + Big32(static_cast<unsigned>(height)) +
                               std::string("\x08\x03\x00\x00\x00", 5);
    return std::string("\x89PNG\r\n\x1a\n", 8) + PngChunk("IHDR", header) + PngChunk("PLTE", palette) +
           PngChunk("tRNS", alphas) + PngChunk("IDAT", deflated) + PngChunk("IEND", "");
}

// A strip: colour gradients along and across it, opaque in the middle, fading out over the
// last sixth at either end.
std::vector<std::uint8_t> Strip(int width, int height)
{
    std::vector<std::uint8_t> rgba;
    const int length = std::max(width, height);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const int along = width > height ? x : y;
            const int across = width > height ? y : x;
            const int fromEnd = std::min(along, length - 1 - along);
            rgba.push_back(static_cast<std::uint8_t>(along * 255 / (length - 1)));
            rgba.push_back(static_cast<std::uint8_t>(40 + across * 30));
            rgba.push_back(static_cast<std::uint8_t>(255 - along * 200 / (length - 1)));
            rgba.push_back(static_cast<std::uint8_t>(std::min(255, 255 * fromEnd * 6 / length)));
        }
    }
    return rgba;
}

// A 16-bit RGBA picture of smooth gradients whose steps are finer than 8 bits, fading out to
// the right.
Magick::Image Gradient16(int width, int height)
{
    std::vector<std::uint16_t> pixels;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            pixels.push_back(static_cast<std::uint16_t>(x * 65535 / (width - 1)));
            pixels.push_back(static_cast<std::uint16_t>(y * 65535 / (height - 1)));
            pixels.push_back(static_cast<std::uint16_t>(((x * 7 + y * 3) * 97) % 65536));
            pixels.push_back(static_cast<std::uint16_t>(65535 - x * 50000 / (width - 1)));
        }
    }
    Magick::Image image(static_cast<std::size_t>(width), static_cast<std::size_t>(height), "RGBA", Magick::ShortPixel,
                        pixels.data());
    image.depth(16);
    return image;
}

void WriteSources(const fs::path& folder)
{
    EnsureMagick();
    fs::create_directories(folder);
    Magick::Image badge = FromRgba(MakeIconRgba(256, 256, 1), 256, 256);
    WriteAs(badge, "PNG", folder / "badge-rgba8.png");
    {
        Magick::Image gradient = Gradient16(160, 120);
        gradient.defineValue("png", "bit-depth", "16");
        gradient.defineValue("png", "color-type", "6");
        WriteAs(gradient, "PNG", folder / "gradient-rgba16.png");
    }
    WriteTextFile(folder / "palette-trns.png", PalettePng(48, 40));
    {
        const Magick::Image photo = Opaque(MakeIconRgba(120, 80, 2), 120, 80, 0xE8, 0xE0, 0xD0);
        WriteTextFile(folder / "photo-exif6.jpg", JpegWithOrientation6(photo));
    }
    WriteAs(Opaque(MakeIconRgba(64, 48, 3), 64, 48, 0x20, 0x40, 0x60), "BMP", folder / "opaque.bmp");
    {
        Magick::Image webp = FromRgba(MakeIconRgba(100, 100, 4), 100, 100);
        webp.defineValue("webp", "lossless", "true");
        WriteAs(webp, "WEBP", folder / "alpha-lossless.webp");
        Magick::Image lossy = Opaque(MakeIconRgba(90, 90, 5), 90, 90, 255, 255, 255);
        lossy.quality(80);
        WriteAs(lossy, "WEBP", folder / "opaque-lossy.webp");
    }
    WriteAs(FromRgba(MakeIconRgba(64, 64, 6), 64, 64), "GIF", folder / "transparent.gif.png");
    WriteAs(Gradient16(90, 90), "TIFF", folder / "rgba16.tiff.png");
    {
        const std::vector<std::uint8_t> tiny = {255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255,  //
                                                255, 255, 0, 128, 0, 0, 0, 0, 0, 255, 255, 200,   //
                                                255, 255, 255, 255, 40, 40, 40, 255, 255, 0, 255, 60};
        WriteAs(FromRgba(tiny, 3, 3), "PNG", folder / "tiny-3x3.png");
    }
    WriteAs(FromRgba(Strip(300, 7), 300, 7), "PNG", folder / "strip-300x7.png");
    WriteAs(Opaque(Strip(300, 7), 300, 7, 0xC0, 0x40, 0x40), "PNG", folder / "strip-opaque-300x7.png");
    WriteAs(FromRgba(Strip(1, 40), 1, 40), "PNG", folder / "strip-1x40.png");
    WriteAs(FromRgba(MakeIconRgba(97, 61, 10), 97, 61), "PNG", folder / "odd-97x61.png");
    WriteAs(FromRgba(MakeNoiseRgba(40, 40, 11), 40, 40), "PNG", folder / "noise-40x40.png");
}

// ---- Comparison ----

struct DirectoryEntry {
    std::string descriptor;  // width, height, colour count, reserved, planes, bit count; PNG or bitmap
    bool operator==(const DirectoryEntry&) const = default;
};

// The directory of an icon, entry by entry; empty when the file is no icon.
std::vector<DirectoryEntry> Directory(const std::string& bytes)
{
    std::vector<IcoEntrySpan> spans;
    try {
        spans = ReadIcoEntrySpans({reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()});
    } catch (const std::runtime_error&) {
        return {};
    }
    std::vector<DirectoryEntry> entries;
    for (std::size_t i = 0; i < spans.size(); ++i) {
        entries.push_back({bytes.substr(6 + 16 * i, 8) + (spans[i].IsPng ? "png" : "bmp")});
    }
    return entries;
}

std::string Describe(const DirectoryEntry& entry)
{
    const auto byte = [&](std::size_t i) {
        return static_cast<unsigned>(static_cast<std::uint8_t>(entry.descriptor[i]));
    };
    return std::to_string(byte(0) ? byte(0) : 256) + "x" + std::to_string(byte(1) ? byte(1) : 256) + " " +
           std::to_string(byte(6) | byte(7) << 8) + "-bit " + entry.descriptor.substr(8);
}

struct FrameFigures {
    std::size_t pixels = 0;
    std::size_t within = 0;     // pixels whose premultiplied channels are all within kLevels
    std::size_t differing = 0;  // pixels not exactly the same
    int largest = 0;            // largest premultiplied difference in any channel
    int largestStraight = 0;    // largest difference of the straight (stored) values
    double Share() const { return pixels ? 100.0 * static_cast<double>(within) / static_cast<double>(pixels) : 100.0; }
};

int Premultiplied(int channel, int alpha) { return (channel * alpha + 127) / 255; }

FrameFigures CompareFrames(const RgbaBuffer& a, const RgbaBuffer& b)
{
    FrameFigures figures;
    figures.pixels = a.Pixels.size() / 4;
    for (std::size_t i = 0; i + 3 < a.Pixels.size(); i += 4) {
        const std::uint8_t* p = &a.Pixels[i];
        const std::uint8_t* q = &b.Pixels[i];
        int worst = std::abs(p[3] - q[3]);
        int straight = worst;
        for (int c = 0; c < 3; ++c) {
            worst = std::max(worst, std::abs(Premultiplied(p[c], p[3]) - Premultiplied(q[c], q[3])));
            straight = std::max(straight, std::abs(p[c] - q[c]));
        }
        figures.within += worst <= kLevels;
        figures.differing += straight != 0;
        figures.largest = std::max(figures.largest, worst);
        figures.largestStraight = std::max(figures.largestStraight, straight);
    }
    return figures;
}

struct Worst {
    std::string where;
    FrameFigures figures;
    bool set = false;
};

struct Totals {
    int icons = 0, identical = 0, withinTolerance = 0, failed = 0;
    bool holdShapedPixels = true;  // false: shaped frames beyond the tolerance are reported only
    int beyondTolerance = 0;       // shaped icons with a frame beyond the tolerance, reported only
    Worst worstShaped;  // the shaped frame with the lowest share within tolerance
};

// Compares one pair of icons; prints what differs. Returns whether the pair passes.
bool CompareIcons(const fs::path& linuxIcon, const fs::path& windowsIcon, const std::string& name, bool exact,
                  Totals& totals)
{
    ++totals.icons;
    const std::string linuxBytes = ReadTextFile(linuxIcon);
    const std::string windowsBytes = ReadTextFile(windowsIcon);
    if (linuxBytes == windowsBytes) {
        ++totals.identical;
        return true;
    }
    std::vector<std::string> lines;
    bool pass = !exact;
    bool beyond = false;  // a shaped frame beyond the tolerance that is only reported
    const auto linuxEntries = Directory(linuxBytes);
    const auto windowsEntries = Directory(windowsBytes);
    if (linuxEntries.empty() || linuxEntries != windowsEntries) {
        pass = false;
        std::string linuxList, windowsList;
        for (const auto& e : linuxEntries) linuxList += " [" + Describe(e) + "]";
        for (const auto& e : windowsEntries) windowsList += " [" + Describe(e) + "]";
        lines.push_back("  directories differ: Linux" + linuxList + ", Windows" + windowsList);
    } else {
        std::vector<RgbaBuffer> linuxFrames, windowsFrames;
        try {
            linuxFrames = ReadIcoFrames(linuxIcon);
            windowsFrames = ReadIcoFrames(windowsIcon);
        } catch (const std::exception& error) {
            lines.push_back(std::string("  unreadable: ") + error.what());
            pass = false;
        }
        if (linuxFrames.size() != windowsFrames.size() || linuxFrames.size() != linuxEntries.size()) {
            if (!linuxFrames.empty()) {
                lines.push_back("  frames read: Linux " + std::to_string(linuxFrames.size()) + ", Windows " +
                                std::to_string(windowsFrames.size()));
            }
            pass = false;
        } else {
            for (std::size_t f = 0; f < linuxFrames.size(); ++f) {
                const RgbaBuffer& a = linuxFrames[f];
                const RgbaBuffer& b = windowsFrames[f];
                const std::string size = std::to_string(a.Width) + "x" + std::to_string(a.Height);
                if (a.Width != b.Width || a.Height != b.Height) {
                    lines.push_back("  frame " + size + ": Windows frame is " + std::to_string(b.Width) + "x" +
                                    std::to_string(b.Height) + "  FAIL");
                    pass = false;
                    continue;
                }
                const FrameFigures figures = CompareFrames(a, b);
                if (figures.differing == 0) {
                    continue;
                }
                const bool withinRule = !exact && figures.Share() >= kRequiredShare;
                const bool framePasses = withinRule || (!exact && !totals.holdShapedPixels);
                pass = pass && framePasses;
                beyond = beyond || (framePasses && !withinRule);
                char line[240];
                std::snprintf(line, sizeof line,
                              "  frame %-7s %5zu of %5zu pixels differ; %7.3f %% within %d levels premultiplied, "
                              "largest difference %3d premultiplied, %3d straight%s",
                              size.c_str(), figures.differing, figures.pixels, figures.Share(), kLevels,
                              figures.largest, figures.largestStraight,
                              !framePasses ? "  FAIL" : withinRule ? "" : "  beyond tolerance, reported");
                lines.push_back(line);
                if (!exact &&
                    (!totals.worstShaped.set || figures.Share() < totals.worstShaped.figures.Share() ||
                     (figures.Share() == totals.worstShaped.figures.Share() &&
                      figures.largest > totals.worstShaped.figures.largest))) {
                    totals.worstShaped = {name + " frame " + size, figures, true};
                }
            }
        }
        if (exact) {
            lines.push_back("  a square icon must be byte for byte the same");
        } else if (pass && lines.empty()) {
            lines.push_back("  same pixels, different bytes");
        }
    }
    std::printf("%s: %s\n", name.c_str(),
                !pass ? "FAIL" : beyond ? "differs beyond tolerance (reported)" : "differs within tolerance");
    for (const std::string& line : lines) {
        std::printf("%s\n", line.c_str());
    }
    (!pass ? totals.failed : beyond ? totals.beyondTolerance : totals.withinTolerance)++;
    return pass;
}

std::map<std::string, fs::path> IconsUnder(const fs::path& folder)
{
    std::map<std::string, fs::path> icons;
    for (const auto& entry : fs::recursive_directory_iterator(folder)) {
        if (entry.is_regular_file() && entry.path().extension() == ".ico") {
            icons[fs::relative(entry.path(), folder).generic_string()] = entry.path();
        }
    }
    return icons;
}

int Compare(const fs::path& linuxFolder, const fs::path& windowsFolder, bool holdShapedPixels)
{
    EnsureImageLibraryInitialized();
    const auto linuxIcons = IconsUnder(linuxFolder);
    const auto windowsIcons = IconsUnder(windowsFolder);
    if (linuxIcons.empty()) {
        std::printf("no icons under %s\n", linuxFolder.string().c_str());
        return 1;
    }
    Totals totals;
    totals.holdShapedPixels = holdShapedPixels;
    bool pass = true;
    for (const auto& [name, path] : linuxIcons) {
        if (!windowsIcons.contains(name)) {
            std::printf("%s: FAIL\n  made on Linux only\n", name.c_str());
            ++totals.icons, ++totals.failed;
            pass = false;
            continue;
        }
        // The run folder names the shape: square-<sizes>, rounded-<sizes>, circle-<sizes>.
        const bool exact = name.starts_with("square");
        pass = CompareIcons(path, windowsIcons.at(name), name, exact, totals) && pass;
    }
    for (const auto& [name, path] : windowsIcons) {
        if (!linuxIcons.contains(name)) {
            std::printf("%s: FAIL\n  made on Windows only\n", name.c_str());
            ++totals.icons, ++totals.failed;
            pass = false;
        }
    }
    std::printf("%d icons: %d byte for byte the same, %d differing within tolerance, %d shaped beyond it "
                "(reported only), %d failing (rule for shaped icons: at least %.1f %% of each frame's pixels "
                "within %d levels premultiplied)\n",
                totals.icons, totals.identical, totals.withinTolerance, totals.beyondTolerance, totals.failed,
                kRequiredShare, kLevels);
    if (totals.worstShaped.set) {
        const FrameFigures& w = totals.worstShaped.figures;
        std::printf("worst shaped frame: %s, %.3f %% within %d levels, largest difference %d premultiplied, %d "
                    "straight\n",
                    totals.worstShaped.where.c_str(), w.Share(), kLevels, w.largest, w.largestStraight);
    }
    return pass ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv)
{
    try {
        const std::vector<std::string> args(argv + 1, argv + argc);
        if (args.size() == 2 && args[0] == "sources") {
            WriteSources(args[1]);
            return 0;
        }
        if (args.size() == 3 && args[0] == "compare") {
            return Compare(args[1], args[2], true);
        }
        if (args.size() == 4 && args[0] == "compare" && args[1] == "--shaped-pixels-reported") {
            return Compare(args[2], args[3], false);
        }
    } catch (const std::exception& error) {
        std::fprintf(stderr, "icon_parity: %s\n", error.what());
        return 2;
    }
    std::fprintf(stderr, "usage: icon_parity sources FOLDER | icon_parity compare [--shaped-pixels-reported] LINUX_FOLDER "
                         "WINDOWS_FOLDER\n");
    return 2;
}
