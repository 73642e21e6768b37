// The program's own PNG reader against the image library's path it stands in for: for every
// PNG it either declines or gives the very bytes, gamma and resolution that the library's decoder,
// autoOrient and EnsureSrgbRgba8 leave in the master.
#include <gtest/gtest.h>
#include <png.h>
#include <zlib.h>

#include <algorithm>
#include <chrono>
#include <csetjmp>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "engine/conversion_error.h"
#include "engine/png_chunks.h"
#include "engine/png_source_reader.h"
#include "support/own_reader_check.h"
#include "support/test_images.h"

namespace facetry::test {
namespace {

using namespace std::chrono_literals;

// --- Pictures -------------------------------------------------------------------------------

struct Physical {
    // Pixels per unit across and down, written to pHYs as they are. With an unknown unit they give
    // just the shape of a pixel.
    png_uint_32 X = 0;
    png_uint_32 Y = 0;
    int Unit = PNG_RESOLUTION_UNKNOWN;
};

// The recipe for one test picture, from which EncodePng makes the file. An empty Gamma or
// Resolution leaves its chunk out, which is a different case from writing a default value.
struct PngKind {
    int ColorType = PNG_COLOR_TYPE_RGB;
    int BitDepth = 8;
    png_uint_32 Width = 3;
    png_uint_32 Height = 3;
    bool Interlaced = false;
    bool KeyColour = false;  // tRNS
    std::optional<double> Gamma;
    std::optional<Physical> Resolution;
};

PngKind Kind(int colorType, int bitDepth, png_uint_32 width, png_uint_32 height, bool interlaced = false,
             bool keyColour = false, std::optional<double> gamma = std::nullopt,
             std::optional<Physical> resolution = std::nullopt)
{
    // Aggregate initialization goes by position, so this order must stay that of PngKind's fields;
    // two swapped bools would still compile.
    return {colorType, bitDepth, width, height, interlaced, keyColour, gamma, resolution};
}

std::string Describe(const PngKind& kind)
{
    std::string text = "color type ";
    text += std::to_string(kind.ColorType);
    text += ", depth ";
    text += std::to_string(kind.BitDepth);
    text += ", ";
    text += std::to_string(kind.Width);
    text += "x";
    text += std::to_string(kind.Height);
    text += kind.Interlaced ? ", interlaced" : "";
    text += kind.KeyColour ? ", tRNS" : "";
    if (kind.Gamma) {
        text += ", gAMA ";
        text += std::to_string(*kind.Gamma);
    }
    if (kind.Resolution) {
        text += ", pHYs unit ";
        text += std::to_string(kind.Resolution->Unit);
    }
    return text;
}

// Samples per pixel as the file stores them. Gray and palette pictures fall to the default: a
// palette pixel is one index, whatever its colour expands to.
int Channels(int colorType)
{
    switch (colorType) {
    case PNG_COLOR_TYPE_RGB:
        return 3;
    case PNG_COLOR_TYPE_RGB_ALPHA:
        return 4;
    case PNG_COLOR_TYPE_GRAY_ALPHA:
        return 2;
    default:
        return 1;
    }
}

// A busy, repeatable sample for every pixel and channel.
std::uint32_t Sample(std::uint32_t x, std::uint32_t y, int channel)
{
    // Multiplication binds tighter than ^, so x, y and channel are each spread over the word
    // before they are mixed. Unsigned arithmetic wraps, which keeps the result the same on every
    // run and platform.
    std::uint32_t h = x * 0x9E3779B1U ^ (y + 0x7F4A7C15U) * 0x85EBCA77U ^ static_cast<std::uint32_t>(channel) * 0xC2B2AE3DU;
    h ^= h >> 15;
    h *= 0x2C1B3C6DU;
    h ^= h >> 12;
    return h;
}

// The palette's size for a depth: not a power of two where the depth allows it, so some
// indices a file could hold are outside it.
int PaletteSize(int bitDepth)
{
    // At depth 8 the indices 200 to 255 are outside the palette, at depth 4 those from 11 to 15,
    // at depth 2 just index 3. Depth 1 has two colours and so no index to spare.
    return bitDepth == 8 ? 200 : bitDepth == 4 ? 11 : bitDepth == 2 ? 3 : 2;
}

// One sample of the picture (before packing), the key colour's pixels put in on purpose.
std::uint32_t PixelSample(const PngKind& kind, std::uint32_t x, std::uint32_t y, int channel)
{
    // The largest sample the depth can hold, also used as a mask: 1 for depth 1, 15 for depth 4,
    // 65535 for depth 16.
    const std::uint32_t largest = (1U << kind.BitDepth) - 1U;
    if (kind.ColorType == PNG_COLOR_TYPE_PALETTE) {
        // The remainder keeps the index inside the palette, so that the encoded pictures are
        // valid; the test of a bad index shortens the palette afterwards.
        return Sample(x, y, 0) % static_cast<std::uint32_t>(PaletteSize(kind.BitDepth));
    }
    // All channels get the same value here, because a tRNS key matches a pixel just when every
    // channel equals it. Masking turns 5 into 1 at depths 1 and 2 and leaves it 5 from depth 4 up.
    // WritePng must compute the same key.
    if ((x + y) % 5 == 0) {
        return (kind.BitDepth == 16 ? 0x1234U : 5U) & largest;  // the key colour
    }
    // Channel 1 is alpha in gray with alpha, giving opaque black, but green in RGB with alpha,
    // giving pure green that is fully transparent. Pixels on both patterns, such as (0, 0), have
    // already been taken by the key colour.
    if ((x + 2 * y) % 7 == 0) {
        return channel == 1 ? largest : 0;  // extremes, for alpha too
    }
    return Sample(x, y, channel) & largest;
}

// Writes one whole PNG through a png struct whose output function the caller has set. The caller
// also owns the structs, rows and tables and frees them after either result, so nothing needs
// releasing here.
bool WritePng(png_structp png, png_infop info, const PngKind& kind, std::vector<png_bytep>& rows,
              const std::vector<png_color>& palette, const std::vector<png_byte>& alphas)
{
    // libpng reports an error by jumping back to this point, where setjmp then returns nonzero.
    // The jump runs no destructors, so objects that own memory belong in the caller and not below
    // this line.
    if (setjmp(png_jmpbuf(png))) {
        return false;
    }
    png_set_IHDR(png, info, kind.Width, kind.Height, kind.BitDepth, kind.ColorType,
                 kind.Interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_BASE,
                 PNG_FILTER_TYPE_BASE);
    // PNG wants the palette ahead of tRNS, whose entries refer to it, so it is set first.
    if (!palette.empty()) {
        png_set_PLTE(png, info, palette.data(), static_cast<int>(palette.size()));
    }
    if (kind.KeyColour) {
        if (kind.ColorType == PNG_COLOR_TYPE_PALETTE) {
            // For a palette picture tRNS is a list of alphas by index, which may be shorter than
            // the palette; for gray and RGB it is a single colour.
            png_set_tRNS(png, info, alphas.data(), static_cast<int>(alphas.size()), nullptr);
        } else {
            png_color_16 key{};
            // Gray reads one field and RGB the other three, so filling all four serves both. The
            // value has to agree with the key pixels of PixelSample: 0x1234 at depth 16, otherwise
            // 5 cut to the depth.
            key.gray = key.red = key.green = key.blue =
                static_cast<png_uint_16>(kind.BitDepth == 16 ? 0x1234U : 5U & ((1U << kind.BitDepth) - 1U));
            png_set_tRNS(png, info, nullptr, 0, &key);
        }
    }
    if (kind.Gamma) {
        png_set_gAMA(png, info, *kind.Gamma);
    }
    if (kind.Resolution) {
        png_set_pHYs(png, info, kind.Resolution->X, kind.Resolution->Y, kind.Resolution->Unit);
    }
    png_write_info(png, info);
    // The rows hold one sample per byte even at depths 1, 2 and 4. This makes libpng pack them
    // while writing; without it the bytes would be read as already packed pixels.
    if (kind.BitDepth < 8) {
        png_set_packing(png);
    }
    png_write_image(png, rows.data());
    png_write_end(png, info);
    return true;
}

// The write callback: the io pointer is the std::string given to png_set_write_fn, so that string
// must stay in place until writing is over.
void AppendBytes(png_structp png, png_bytep data, png_size_t length)
{
    auto* bytes = static_cast<std::string*>(png_get_io_ptr(png));
    bytes->append(reinterpret_cast<const char*>(data), length);
}

// A string has nothing to flush. Passing null instead would make libpng use its own flush, which
// takes the io pointer for a FILE.
void NoFlush(png_structp) {}

// Makes a PNG file in memory: fills the samples from PixelSample, builds a palette and alphas
// where the colour type needs them, and lets WritePng encode the lot. A libpng error fails the
// running test and returns whatever was written up to then.
std::string EncodePng(const PngKind& kind)
{
    const int channels = Channels(kind.ColorType);
    const int sampleBytes = kind.BitDepth == 16 ? 2 : 1;
    // Starting from size_t makes the whole product size_t, before height and channels are
    // multiplied in.
    std::vector<png_byte> pixels(std::size_t{kind.Width} * kind.Height * channels * sampleBytes);
    std::vector<png_bytep> rows(kind.Height);
    for (png_uint_32 y = 0; y < kind.Height; ++y) {
        png_bytep row = pixels.data() + std::size_t{y} * kind.Width * channels * sampleBytes;
        // The row pointers lead into pixels, which must not be resized from here until the file is
        // written.
        rows[y] = row;
        for (png_uint_32 x = 0; x < kind.Width; ++x) {
            for (int c = 0; c < channels; ++c) {
                const std::uint32_t value = PixelSample(kind, x, y, c);
                // Offset of one sample in the row: at 16-bit RGB, x = 2 and c = 1 give (2 * 3 + 1)
                // * 2 = 14.
                png_bytep out = row + (std::size_t{x} * channels + c) * sampleBytes;
                if (sampleBytes == 2) {
                    // PNG stores 16-bit samples with the high byte first, whatever the machine's
                    // own order.
                    out[0] = static_cast<png_byte>(value >> 8);
                    out[1] = static_cast<png_byte>(value);
                } else {
                    out[0] = static_cast<png_byte>(value);
                }
            }
        }
    }
    std::vector<png_color> palette;
    std::vector<png_byte> alphas;
    if (kind.ColorType == PNG_COLOR_TYPE_PALETTE) {
        for (int i = 0; i < PaletteSize(kind.BitDepth); ++i) {
            const std::uint32_t h = Sample(static_cast<std::uint32_t>(i), 999, 3);
            // One hash gives the red, green and blue of an entry, from its lowest three bytes.
            palette.push_back({static_cast<png_byte>(h), static_cast<png_byte>(h >> 8), static_cast<png_byte>(h >> 16)});
        }
        // Fewer alphas than colours: the rest stay opaque.
        for (int i = 0; i + 1 < PaletteSize(kind.BitDepth); ++i) {
            // Index 0 is fully transparent and index 1 opaque, so both extremes occur beside the
            // varied alphas. A palette of two colours gets one alpha, 0, and its second colour
            // stays opaque by default.
            alphas.push_back(static_cast<png_byte>(i == 0 ? 0 : i == 1 ? 255 : Sample(static_cast<std::uint32_t>(i), 7, 1)));
        }
    }
    // Declared ahead of the png struct, which keeps its address as the output target.
    std::string bytes;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    png_set_write_fn(png, &bytes, AppendBytes, NoFlush);
    const bool written = WritePng(png, info, kind, rows, palette, alphas);
    png_destroy_write_struct(&png, &info);
    EXPECT_TRUE(written) << Describe(kind);
    return bytes;
}

// `file` with `chunk` (whole, from PngChunk) just after its IHDR, or just before IEND.
std::string WithChunk(std::string file, const std::string& chunk, bool afterPixels = false)
{
    // The signature takes 8 bytes and IHDR 25: length 4, type 4, data 13, checksum 4. IEND has no
    // data and takes 12, so inserting 12 bytes from the end lands just before it.
    constexpr std::size_t kAfterHeader = 8 + 25;
    const std::size_t at = afterPixels ? file.size() - 12 : kAfterHeader;
    file.insert(at, chunk);
    return file;
}

// --- The two paths --------------------------------------------------------------------------

// The program's reader, on the file as the decoder is handed it.
std::optional<DecodedRaster> ReadOwn(const std::string& file, std::chrono::nanoseconds limit = kDecodeTimeLimit,
                                     const RowsDecoded& rows = {})
{
    std::vector<std::uint8_t> bytes(file.begin(), file.end());
    // Works on a copy, so the caller's file keeps its metadata for the library's path. The copy is
    // cut to the length that DropUnboundedPngMetadata returns, since what lies behind it is no
    // longer part of the picture.
    bytes.resize(DropUnboundedPngMetadata(bytes));
    return ReadPngSource(bytes, limit, rows);
}

// The reader declines `file`, or gives what the library's path gives. True when it took it.
bool TakenAlike(const std::string& file, const std::string& what)
{
    return CheckTakenAlike(ReadOwn(file), file, RasterFormat::Png, what);
}

// --- The table ------------------------------------------------------------------------------

struct ColourKind {
    int ColorType;
    int BitDepth;
};

// The fifteen pairs of colour type and depth that PNG allows. A palette stops at depth 8, and the
// types with several channels start there.
constexpr ColourKind kColourKinds[] = {
    {PNG_COLOR_TYPE_GRAY, 1},       {PNG_COLOR_TYPE_GRAY, 2},       {PNG_COLOR_TYPE_GRAY, 4},
    {PNG_COLOR_TYPE_GRAY, 8},       {PNG_COLOR_TYPE_GRAY, 16},      {PNG_COLOR_TYPE_RGB, 8},
    {PNG_COLOR_TYPE_RGB, 16},       {PNG_COLOR_TYPE_PALETTE, 1},    {PNG_COLOR_TYPE_PALETTE, 2},
    {PNG_COLOR_TYPE_PALETTE, 4},    {PNG_COLOR_TYPE_PALETTE, 8},    {PNG_COLOR_TYPE_GRAY_ALPHA, 8},
    {PNG_COLOR_TYPE_GRAY_ALPHA, 16}, {PNG_COLOR_TYPE_RGB_ALPHA, 8}, {PNG_COLOR_TYPE_RGB_ALPHA, 16},
};

TEST(PngSourceReader, EveryColourTypeAndDepthIsTakenAlikeUnlessItsGammaIsLinear)
{
    // No gamma, four values up to and beyond the 0.75 boundary named below, with 0.75 itself on
    // the side that is taken, and 2.2 far past it.
    const std::optional<double> gammas[] = {std::nullopt, 0.45455, 0.3, 0.75, 1.0, 2.2};
    const std::optional<Physical> resolutions[] = {std::nullopt, Physical{2835, 3780, PNG_RESOLUTION_METER},
                                                   Physical{3, 4, PNG_RESOLUTION_UNKNOWN}};
    const std::pair<png_uint_32, png_uint_32> sizes[] = {{1, 1}, {1, 40}, {97, 61}, {3, 3}};
    int taken = 0;
    int cases = 0;
    for (const ColourKind& colour : kColourKinds) {
        // PNG forbids tRNS where the pixels carry their own alpha, so those two types run without
        // a key only.
        const bool keyable = colour.ColorType != PNG_COLOR_TYPE_GRAY_ALPHA && colour.ColorType != PNG_COLOR_TYPE_RGB_ALPHA;
        for (const bool key : {false, true}) {
            if (key && !keyable) {
                continue;
            }
            for (const bool interlaced : {false, true}) {
                for (const auto& [width, height] : sizes) {
                    for (std::size_t g = 0; g < std::size(gammas); ++g) {
                        // Every resolution with every colour type, not with every other choice.
                        const std::optional<Physical>& resolution =
                            resolutions[(g + width + (interlaced ? 1 : 0)) % std::size(resolutions)];
                        const PngKind kind = Kind(colour.ColorType, colour.BitDepth, width, height, interlaced, key,
                                     gammas[g], resolution);
                        // The description goes into every failure message, as the loops would
                        // otherwise leave no trace of which combination failed.
                        const std::string what = Describe(kind);
                        const bool wasTaken = TakenAlike(EncodePng(kind), what);
                        // A gamma above 0.75 makes the library hold the samples as linear light.
                        const bool linear = gammas[g] && *gammas[g] > 0.75;
                        EXPECT_EQ(wasTaken, !linear) << what;
                        taken += wasTaken ? 1 : 0;
                        ++cases;
                    }
                }
            }
        }
    }
    // Eleven types with and without a key plus four without make 26; times 2 interlacings, 4 sizes
    // and 6 gammas, that is 1248. Four of the six gammas are taken, hence 832. The totals catch a
    // loop that skips cases unnoticed and must be worked out again when a table changes.
    EXPECT_EQ(cases, 1248);
    EXPECT_EQ(taken, 832);
}

// Every 16-bit gray level comes out as the library's quantum-to-byte rounding makes it.
TEST(PngSourceReader, EverySixteenBitLevelRoundsAsTheLibraryRoundsIt)
{
    for (const int colorType : {PNG_COLOR_TYPE_GRAY, PNG_COLOR_TYPE_RGB_ALPHA}) {
        // 256 by 256 is 65536 pixels, one for each 16-bit level.
        const PngKind kind = Kind(colorType, 16, 256, 256);
        const int channels = Channels(colorType);
        std::vector<png_byte> pixels(std::size_t{256} * 256 * channels * 2);
        for (std::size_t i = 0; i < pixels.size() / 2; ++i) {
            // Pixel p holds p + 4099 * c in channel c, wrapped to 16 bits. Every channel thus
            // passes through all levels, but at different places: pixel 0 of the RGBA picture
            // holds 0, 4099, 8198 and 12297. Swapped channels would show, and colour meets many
            // alphas.
            const std::uint32_t level = static_cast<std::uint32_t>((i / channels + i % channels * 4099) & 0xFFFF);
            pixels[2 * i] = static_cast<png_byte>(level >> 8);
            pixels[2 * i + 1] = static_cast<png_byte>(level);
        }
        std::vector<png_bytep> rows(256);
        for (std::size_t y = 0; y < 256; ++y) {
            rows[y] = pixels.data() + y * 256 * channels * 2;
        }
        std::string file;
        png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
        png_infop info = png_create_info_struct(png);
        png_set_write_fn(png, &file, AppendBytes, NoFlush);
        // The tables can be empty because this kind has neither a palette nor a key colour.
        ASSERT_TRUE(WritePng(png, info, kind, rows, {}, {}));
        png_destroy_write_struct(&png, &info);
        EXPECT_TRUE(TakenAlike(file, Describe(kind)));
    }
}

// --- Chunks beside the pixels ---------------------------------------------------------------

std::string Text(const std::string& key, const std::string& value)
{
    // A tEXt chunk is the key, a zero byte and the value. The zero is built by count, since the
    // literal "\0" would convert to an empty string and join key and value.
    return PngChunk("tEXt", key + std::string(1, '\0') + value);
}

// An ICC profile for an RGB (or gray) picture that libpng accepts: a valid header, no tags,
// and bytes enough behind them that the chunk is not too short for libpng.
std::string IccProfile(bool gray)
{
    constexpr std::uint32_t kLength = 600;
    std::string profile(kLength, '\0');
    // Filling starts behind the 128-byte header and the 4-byte tag count, which stays 0 and so
    // declares no tags. Hashed bytes hardly compress, whereas zeros would deflate to a very short
    // chunk.
    for (std::uint32_t i = 132; i < kLength; ++i) {
        profile[i] = static_cast<char>(Sample(i, 5, 5));
    }
    // Overwrites as many bytes as it is given, so the profile keeps the length that its first
    // field declares.
    const auto put = [&](std::size_t at, const std::string& bytes) { profile.replace(at, bytes.size(), bytes); };
    put(0, Be32(kLength));
    put(8, Be32(0x02100000));
    put(12, "mntr");
    // The profile's colour space has to fit the picture: libpng rejects an RGB profile on a gray
    // PNG and the reverse.
    put(16, gray ? "GRAY" : "RGB ");
    put(20, "XYZ ");
    put(36, "acsp");
    put(68, Be32(0x0000F6D6));  // D50
    put(72, Be32(0x00010000));
    put(76, Be32(0x0000D32D));
    return profile;
}

std::string Deflated(const std::string& data)
{
    // compressBound gives the worst case, so compress has room enough. It then sets length to the
    // size really used, and just that part is returned.
    std::vector<png_byte> out(compressBound(data.size()));
    uLongf length = out.size();
    compress(out.data(), &length, reinterpret_cast<const Bytef*>(data.data()), data.size());
    return {reinterpret_cast<const char*>(out.data()), length};
}

// One extra chunk and what should come of it: What names it in messages, AfterPixels picks its
// place for WithChunk, and Taken is the answer expected from TakenAlike.
struct ChunkCase {
    const char* What;
    int ColorType;
    std::string Chunk;
    bool AfterPixels;
    bool Taken;
};

TEST(PngSourceReader, ChunksThatChangeNothingAreTakenAndTheOthersDeclined)
{
    // A real zero byte to join between literals. In iCCP and zTXt the first one ends the name and
    // the second is the compression method, deflate.
    const std::string zero(1, '\0');
    // Chunks that leave the master alone must be taken. Text whose key names a setting, such as
    // gamma, density or an orientation, must be declined, also when it is compressed or follows
    // the pixels, while ordinary text passes.
    const std::vector<ChunkCase> cases = {
        {"sRGB", PNG_COLOR_TYPE_RGB, PngChunk("sRGB", std::string(1, '\0')), false, true},
        {"sRGB on gray", PNG_COLOR_TYPE_GRAY, PngChunk("sRGB", std::string(1, '\1')), false, true},
        {"iCCP", PNG_COLOR_TYPE_RGB_ALPHA, PngChunk("iCCP", "Profile" + zero + zero + Deflated(IccProfile(false))), false, true},
        {"iCCP on gray", PNG_COLOR_TYPE_GRAY, PngChunk("iCCP", "Gray" + zero + zero + Deflated(IccProfile(true))), false, true},
        {"sRGB's cHRM", PNG_COLOR_TYPE_RGB,
         PngChunk("cHRM", Be32(31270) + Be32(32900) + Be32(64000) + Be32(33000) + Be32(30000) + Be32(60000) +
                              Be32(15000) + Be32(6000)),
         false, true},
        {"another cHRM", PNG_COLOR_TYPE_PALETTE,
         PngChunk("cHRM", Be32(31270) + Be32(32900) + Be32(70000) + Be32(30000) + Be32(20000) + Be32(70000) +
                              Be32(15000) + Be32(2000)),
         false, true},
        {"bKGD", PNG_COLOR_TYPE_RGB, PngChunk("bKGD", std::string{0, 10, 0, 20, 0, 30}), false, true},
        {"sBIT", PNG_COLOR_TYPE_RGB_ALPHA, PngChunk("sBIT", std::string{5, 6, 5, 8}), false, true},
        {"oFFs", PNG_COLOR_TYPE_RGB, PngChunk("oFFs", Be32(5) + Be32(7) + zero), false, true},
        {"tIME", PNG_COLOR_TYPE_RGB, PngChunk("tIME", std::string{0x07, static_cast<char>(0xE8), 1, 2, 3, 4, 5}), true, true},
        {"caNv", PNG_COLOR_TYPE_RGB, PngChunk("caNv", Be32(10) + Be32(10) + Be32(1) + Be32(1)), false, true},
        {"a broken caNv", PNG_COLOR_TYPE_RGB, PngChunk("caNv", Be32(10)), false, false},
        {"a private chunk", PNG_COLOR_TYPE_RGB, PngChunk("prVt", "whatever"), false, true},
        {"iTXt", PNG_COLOR_TYPE_RGB, PngChunk("iTXt", "gamma" + zero + zero + zero + zero + zero + "1.0"), false, true},
        {"eXIf turned", PNG_COLOR_TYPE_RGB, PngChunk("eXIf", ExifOrientation(6)), false, true},
        {"exIf turned", PNG_COLOR_TYPE_RGB, PngChunk("exIf", ExifOrientation(6)), false, false},
        {"a plain text", PNG_COLOR_TYPE_RGB, Text("Software", "a painter"), false, true},
        {"a plain text after the pixels", PNG_COLOR_TYPE_GRAY, Text("Comment", "hello"), true, true},
        {"zTXt", PNG_COLOR_TYPE_RGB, PngChunk("zTXt", "Title" + zero + zero + Deflated("a title")), false, true},
        {"text setting the gamma", PNG_COLOR_TYPE_RGB, Text("gamma", "1.0"), false, false},
        {"text setting the colour space", PNG_COLOR_TYPE_RGB, Text("colorspace", "RGB"), false, false},
        {"text setting the density", PNG_COLOR_TYPE_RGB, Text("density", "300x300"), false, false},
        {"text setting the orientation", PNG_COLOR_TYPE_RGB, Text("exif:Orientation", "6"), false, false},
        {"text setting the orientation after the pixels", PNG_COLOR_TYPE_RGB, Text("tiff:Orientation", "3"), true, false},
        {"compressed text setting the type", PNG_COLOR_TYPE_RGB,
         PngChunk("zTXt", "type" + zero + zero + Deflated("Grayscale")), false, false},
        {"a raw Exif profile", PNG_COLOR_TYPE_RGB, Text("Raw profile type exif", "\nexif\n      8\n4d4d002a00000008\n"), false,
         false},
        {"a damaged ancillary chunk", PNG_COLOR_TYPE_RGB, [] {
             std::string chunk = PngChunk("gAMA", Be32(45455));
             // The last byte belongs to the chunk's checksum, so the gamma value stays sound but
             // no longer matches its CRC.
             chunk.back() = static_cast<char>(chunk.back() ^ 1);
             return chunk;
         }(), false, false},
        {"a gAMA of 0", PNG_COLOR_TYPE_RGB, PngChunk("gAMA", Be32(0)), false, false},
    };
    for (const ChunkCase& chunkCase : cases) {
        // Each chunk is tried with both pixel layouts, as neither may change whether it is
        // accepted.
        for (const bool interlaced : {false, true}) {
            const PngKind kind = Kind(chunkCase.ColorType, 8, 13, 7, interlaced);
            const std::string file = WithChunk(EncodePng(kind), chunkCase.Chunk, chunkCase.AfterPixels);
            std::string what = chunkCase.What;
            what += interlaced ? ", interlaced" : "";
            EXPECT_EQ(TakenAlike(file, what), chunkCase.Taken) << what;
        }
    }
}

// A palette index past the palette's end: the library reports damage; the reader declines.
TEST(PngSourceReader, AnIndexOutsideThePaletteIsDeclined)
{
    const PngKind kind = Kind(PNG_COLOR_TYPE_PALETTE, 8, 5, 5);
    std::string file = EncodePng(kind);
    // The same picture with a palette of two colours: most indices fall outside it.
    const std::size_t plte = file.find("PLTE") - 4;
    // The search finds the chunk's type, so 4 less is its length field. The two low bytes are
    // enough: 200 colours take 600 bytes, stored as 0x02 and 0x58. The whole chunk to replace is
    // 12 + 600 bytes, and the new one holds six bytes, two colours.
    const std::uint32_t length = (static_cast<std::uint8_t>(file[plte + 2]) << 8) | static_cast<std::uint8_t>(file[plte + 3]);
    file.replace(plte, 12 + length, PngChunk("PLTE", std::string(6, '\x40')));
    EXPECT_FALSE(ReadOwn(file).has_value());
}

// --- Damage, limits, progress ---------------------------------------------------------------

TEST(PngSourceReader, EveryCutOfAFileIsDeclined)
{
    for (const bool interlaced : {false, true}) {
        const std::string file = EncodePng(Kind(PNG_COLOR_TYPE_RGB_ALPHA, 8, 40, 30, interlaced, false, 0.45455));
        // The complete file must be read first, or the refusals below would prove nothing about
        // the cuts.
        ASSERT_TRUE(ReadOwn(file).has_value());
        // The longest cut lacks a single byte of the closing chunk, so the file is declined even
        // when all of its pixels are there.
        for (std::size_t length = 0; length < file.size(); ++length) {
            EXPECT_FALSE(ReadOwn(file.substr(0, length)).has_value()) << length << " bytes";
        }
    }
}

// Every byte changed in turn: declined, or read as the library reads it (a changed sample of an
// unchecked part, say), and never a crash.
TEST(PngSourceReader, DamagedFilesAreDeclinedOrReadAlike)
{
    for (const int colorType : {PNG_COLOR_TYPE_PALETTE, PNG_COLOR_TYPE_RGB}) {
        // The fifth argument is the interlacing: the palette picture is plain and the RGB one
        // interlaced. Both carry tRNS and a gamma, so that those chunks get damaged too.
        const PngKind kind = Kind(colorType, 8, 9, 6, colorType == PNG_COLOR_TYPE_RGB, true, 0.5);
        const std::string file = EncodePng(kind);
        // Starts behind the 8-byte signature.
        for (std::size_t at = 8; at < file.size(); ++at) {
            // The lowest bit, the highest bit and all bits. None of the masks is 0, so the byte
            // always changes.
            for (const std::uint8_t flip : {0x01, 0x80, 0xFF}) {
                std::string damaged = file;
                damaged[at] = static_cast<char>(damaged[at] ^ flip);
                std::string what = "byte ";
                what += std::to_string(at);
                // The result is ignored because taking and declining are both allowed here; the
                // comparison inside TakenAlike is the actual check.
                TakenAlike(damaged, what);
            }
        }
    }
}

// A header that declares a picture over the limits: the library gives its message.
TEST(PngSourceReader, PicturesOverTheLimitsAreDeclined)
{
    const std::string file = EncodePng(Kind(PNG_COLOR_TYPE_GRAY, 8, 2, 2));
    // Two sizes have one very long side and few pixels; the other two have shorter sides but
    // 64,008,000 pixels. Length and area are so tried apart, each in both directions.
    for (const auto& [width, height] : {std::pair<std::uint32_t, std::uint32_t>{16001, 1}, {1, 16001}, {8001, 8000},
                                        {8000, 8001}}) {
        // Only width and height change: bytes 24 to 28 keep depth, colour type, compression,
        // filter and interlacing, and byte 33 is where the next chunk starts. PngChunk builds the
        // header anew, so its checksum fits the new size.
        const std::string over =
            file.substr(0, 8) + PngChunk("IHDR", Be32(width) + Be32(height) + file.substr(24, 5)) + file.substr(33);
        EXPECT_FALSE(ReadOwn(over).has_value()) << width << "x" << height;
    }
}

TEST(PngSourceReader, RowsAreToldInOrderAndPassesForAnInterlacedPicture)
{
    for (const bool interlaced : {false, true}) {
        const std::string file = EncodePng(Kind(PNG_COLOR_TYPE_RGB, 8, 20, 17, interlaced));
        std::vector<std::pair<std::size_t, std::size_t>> told;
        const auto raster = ReadOwn(file, kDecodeTimeLimit, [&](std::size_t done, std::size_t total) {
            told.emplace_back(done, total);
            return true;
        });
        ASSERT_TRUE(raster.has_value());
        // Progress is counted in the 7 Adam7 passes or in the 17 rows. At 20 by 17 none of the
        // passes is empty.
        const std::size_t total = interlaced ? 7 : 17;
        ASSERT_EQ(told.size(), total);
        for (std::size_t i = 0; i < told.size(); ++i) {
            // The first number is the count finished, so it starts at 1 and the last call reports
            // the total.
            EXPECT_EQ(told[i], std::make_pair(i + 1, total));
        }
    }
}

TEST(PngSourceReader, AStopRequestCancels)
{
    for (const bool interlaced : {false, true}) {
        const std::string file = EncodePng(Kind(PNG_COLOR_TYPE_RGB, 8, 20, 17, interlaced));
        int asked = 0;
        // A false answer from the callback has to end the read with an exception, not with an
        // empty result, which would mean that the reader declines the file.
        EXPECT_THROW(ReadOwn(file, kDecodeTimeLimit,
                             [&](std::size_t, std::size_t) {
                                 ++asked;
                                 return false;
                             }),
                     ConversionCancelled);
        // Once refused, the reader must not ask again.
        EXPECT_EQ(asked, 1);
    }
}

TEST(PngSourceReader, NoProcessorTimeLeftIsTheDecodersTooLongFailure)
{
    const std::string file = EncodePng(Kind(PNG_COLOR_TYPE_RGB, 8, 97, 61));
    try {
        // With a limit of zero any time spent is too much. Without the failure in the next line, a
        // read that came back normally would let the test pass.
        ReadOwn(file, 0ms);
        ADD_FAILURE() << "read within no time at all";
    } catch (const ConversionError& error) {
        EXPECT_EQ(error.Kind(), FailureKind::TooLarge);
        // Comparing with TookTooLong keeps the reader's message the same as the shared one; the
        // next check pins the wording itself, so a change to both is noticed too.
        EXPECT_STREQ(error.what(), TookTooLong(0ms).what());
        EXPECT_NE(std::string(error.what()).find("took longer than 0 seconds"), std::string::npos);
    }
}

}  // namespace
}  // namespace facetry::test
