#pragma once

// Pictures made by the tests themselves: files written through the image library, synthetic
// RGBA buffers for the engine, and a look inside written ICO files.
#include <Magick++.h>

#include <cstdint>
#include <filesystem>
#include <mutex>
#include <string>
#include <vector>

#include "engine/image_library.h"
#include "engine/image_limits.h"
#include "engine/rgba_buffer.h"
#include "engine/library_pixels.h"
#include "engine/source_planes.h"
#include "support/temp_folder.h"

namespace facetry::test {

// The program's image library set-up, plus the right to write the formats the tests make
// pictures in (the program itself writes only ICO and PNG). Later policy rules win.
inline void EnsureMagick()
{
    static std::once_flag once;
    std::call_once(once, [] {
        EnsureImageLibraryInitialized();
        MagickCore::ExceptionInfo* exception = MagickCore::AcquireExceptionInfo();
        MagickCore::SetMagickSecurityPolicy(
            R"(<policymap><policy domain="coder" rights="read|write" pattern="{BMP,GIF,JPEG,JPG,PNG32,PNM,PPM,PGM,TIFF,TIF,WEBP,XC}"/></policymap>)",
            exception);
        MagickCore::DestroyExceptionInfo(exception);
        // Setting a policy drops the program's limits (a policy file on the machine may hide
        // that: its own limits come back).
        ApplyImageLibraryLimits();
    });
}

// A small opaque picture with a diagonal split, in the format the extension names.
inline void WriteTestImage(const std::filesystem::path& path, std::size_t width = 24, std::size_t height = 24)
{
    EnsureMagick();
    std::filesystem::create_directories(path.parent_path());
    Magick::Image image(Magick::Geometry(width, height), Magick::Color("#3060C0"));
    image.fillColor(Magick::Color("#F0A020"));
    image.draw(Magick::DrawablePolygon({{0, 0}, {static_cast<double>(width), 0}, {0, static_cast<double>(height)}}));
    image.write(path.string());
}

// A file with an image extension that holds no image at all.
inline void WriteGarbageImage(const std::filesystem::path& path)
{
    std::string bytes;
    for (int i = 0; i < 300; ++i) {
        bytes.push_back(static_cast<char>((i * 37 + 11) & 0xFF));
    }
    WriteTextFile(path, bytes);
}

// The frame edge lengths listed in an ICO file's directory, in file order (0 in the directory
// means 256). Empty when the file is not an ICO.
inline std::vector<std::uint32_t> IcoFrameSizes(const std::filesystem::path& path)
{
    const std::string bytes = ReadTextFile(path);
    auto byte = [&](std::size_t i) { return static_cast<std::uint8_t>(bytes[i]); };
    if (bytes.size() < 6 || byte(0) != 0 || byte(1) != 0 || byte(2) != 1 || byte(3) != 0) {
        return {};
    }
    const std::size_t count = byte(4) | (byte(5) << 8);
    std::vector<std::uint32_t> sizes;
    for (std::size_t i = 0; i < count && 6 + 16 * (i + 1) <= bytes.size(); ++i) {
        const std::uint32_t width = byte(6 + 16 * i);
        sizes.push_back(width == 0 ? 256 : width);
    }
    return sizes;
}

// Files assembled byte by byte (tests/support/test_images.cpp).

// One PNG chunk: length, type, data and checksum.
std::string PngChunk(const std::string& type, const std::string& data);

// A PNG of width x height 8-bit RGB pixels in a busy pattern, compressed at `level`, with
// `ancillary` (whole chunks) between its header and its pixel data.
std::string MakePngFile(int width, int height, const std::string& ancillary = {}, int level = 6);

// A zlib stream that inflates to `length` bytes of `fill`, made a megabyte at a time.
std::string DeflatedRun(std::uint64_t length, char fill);

// A gzip file of `text` followed by `spaces` spaces (a bomb when there are many).
std::string Gzipped(const std::string& text, std::uint64_t spaces = 0);

// An animated WebP of `frames` frames, each the same lossless side x side picture covering
// the canvas.
std::string MakeAnimatedWebP(int frames, int side);

// Synthetic RGBA buffers (tests/support/test_images.cpp).

// An icon-like picture: a disc with an anti-aliased rim on a clear background, colour
// gradients, thin dark lines, a checker of small blocks, a half-transparent glow and
// pixel noise. Deterministic for a seed.
std::vector<std::uint8_t> MakeIconRgba(int width, int height, std::uint32_t seed);

// Every channel random; alpha drawn from {0, a few faint levels, random, 255}.
std::vector<std::uint8_t> MakeNoiseRgba(int width, int height, std::uint32_t seed);

// One colour everywhere.
std::vector<std::uint8_t> MakeUniformRgba(int width, int height, std::uint8_t r, std::uint8_t g, std::uint8_t b,
                                          std::uint8_t a);

// An image of the library holding `rgba` (8-bit RGBA rows, top first), with the options of a
// blank transparent canvas and the pixels read straight in, sRGB 8-bit with alpha: a frame as
// the image library's own icon writer would be given it.
Magick::Image ImageFromRgba(const std::vector<std::uint8_t>& rgba, std::uint32_t width, std::uint32_t height);
Magick::Image ImageFromRgba(const RgbaBuffer& buffer);

// Planes of a buffer as the conversion makes them (bled first).
SourceOklabImage PlanesOf(std::vector<std::uint8_t> rgba, int width, int height);

// Pixels whose largest channel difference exceeds `levels`.
std::size_t CountDiffering(const RgbaBuffer& a, const RgbaBuffer& b, int levels);

// FNV-1a of the bytes, to pin whole frames.
std::uint64_t Fingerprint(const std::vector<std::uint8_t>& bytes);

}  // namespace facetry::test
