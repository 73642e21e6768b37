// The program's own JPEG reader against the image library's path it stands in for: for every
// JPEG it either declines or gives the very bytes that the library's decoder, autoOrient and
// EnsureSrgbRgba8 leave in the master.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdio>

#include <jpeglib.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "engine/conversion_error.h"
#include "engine/jpeg_source_reader.h"
#include "support/own_reader_check.h"
#include "support/test_images.h"

namespace facetry::test {
namespace {

using namespace std::chrono_literals;

// --- Pictures -------------------------------------------------------------------------------

struct Marker {
    // The marker code as jpeg_write_marker takes it, such as JPEG_COM or JPEG_APP0 + 2.
    int Code = 0;
    // The payload alone; the library writes the marker and its two length bytes. It may hold zero
    // bytes, so a literal with one inside must be given with its length.
    std::string Data;
};

// One choice of encoder settings, read by EncodeJpeg to make the file and by Describe to name it
// in failures. A test sets just the fields it cares about; the defaults give a 3 x 3 colour
// picture in YCbCr, sequential, Huffman coded and without subsampling.
struct JpegKind {
    std::uint32_t Width = 3;
    std::uint32_t Height = 3;
    bool Gray = false;
    int HorizontalSampling = 1;  // of the first component; the others sample 1x1
    int VerticalSampling = 1;
    bool Progressive = false;
    // Progressive scans that never send some coefficients, or their lowest bits: the decoder
    // smooths the blocks where they are missing.
    bool PartialScans = false;
    int Quality = 90;
    // Rows of coded units between restart markers, handed to restart_in_rows; 0 writes no restart
    // markers.
    int RestartRows = 0;
    bool RgbColourSpace = false;  // samples stored as RGB, not YCbCr
    bool Arithmetic = false;
    std::vector<Marker> Markers;
};

// Names a kind in failure messages. Size, sampling and quality are always given, the other
// settings just where they differ from the default, so a failing case can be rebuilt from its
// text.
std::string Describe(const JpegKind& kind)
{
    std::string text = kind.Gray ? "gray " : "colour ";
    text += std::to_string(kind.Width);
    text += "x";
    text += std::to_string(kind.Height);
    text += ", sampling ";
    text += std::to_string(kind.HorizontalSampling);
    text += "x";
    text += std::to_string(kind.VerticalSampling);
    text += ", quality ";
    text += std::to_string(kind.Quality);
    text += kind.Progressive ? ", progressive" : "";
    text += kind.PartialScans ? ", partial scans" : "";
    text += kind.RestartRows > 0 ? ", restarts" : "";
    text += kind.RgbColourSpace ? ", RGB" : "";
    text += kind.Arithmetic ? ", arithmetic" : "";
    for (const Marker& marker : kind.Markers) {
        text += ", marker ";
        text += std::to_string(marker.Code);
    }
    return text;
}

// A busy, repeatable sample for every pixel and channel, with smooth parts between.
std::uint8_t Sample(std::uint32_t x, std::uint32_t y, int channel)
{
    // Tiles 4 wide and 3 high on every third diagonal hold a smooth ramp that wraps at 256. Pixel
    // (5, 6) has 1 + 2 = 3, so channel 1 gets 35 + 18 + 80 = 133.
    if ((x / 4 + y / 3) % 3 == 0) {
        return static_cast<std::uint8_t>(x * 7 + y * 3 + static_cast<std::uint32_t>(channel) * 80);
    }
    // The other tiles get a hash of position and channel. The arithmetic is unsigned, so overflow
    // wraps by definition and the samples are the same on every run.
    std::uint32_t h = x * 0x9E3779B1U ^ (y + 0x7F4A7C15U) * 0x85EBCA77U ^ static_cast<std::uint32_t>(channel) * 0xC2B2AE3DU;
    h ^= h >> 15;
    h *= 0x2C1B3C6DU;
    h ^= h >> 12;
    return static_cast<std::uint8_t>(h);
}

// What one compression needs in one place. Info.err points at Errors in the same object, so a
// Compressor must stay where it is while in use. Buffer is allocated by the library but belongs to
// the caller, who releases it with free.
struct Compressor {
    jpeg_compress_struct Info{};
    jpeg_error_mgr Errors{};
    unsigned char* Buffer = nullptr;
    unsigned long Size = 0;
};

// The library requires that error_exit does not return to it, since it would go on with a broken
// state.
void FailCompression(j_common_ptr)
{
    std::abort();  // only the test's own settings reach the compressor
}

// Makes a whole JPEG file in memory from Sample's pixels. The order of the settings matters: the
// defaults depend on the input colour space, the colour space call resets the components, and the
// sampling, coding and scan choices must come after both or they would be overwritten.
std::string EncodeJpeg(const JpegKind& kind)
{
    Compressor c;
    // The error manager has to be in place before jpeg_create_compress, which may already report
    // an error through it.
    c.Info.err = jpeg_std_error(&c.Errors);
    c.Errors.error_exit = FailCompression;
    jpeg_create_compress(&c.Info);
    // A null Buffer of size 0 makes the library allocate the output itself and grow it as needed.
    // Both variables hold the final values once jpeg_finish_compress has run.
    jpeg_mem_dest(&c.Info, &c.Buffer, &c.Size);
    c.Info.image_width = kind.Width;
    c.Info.image_height = kind.Height;
    c.Info.input_components = kind.Gray ? 1 : 3;
    c.Info.in_color_space = kind.Gray ? JCS_GRAYSCALE : JCS_RGB;
    jpeg_set_defaults(&c.Info);
    if (kind.RgbColourSpace) {
        jpeg_set_colorspace(&c.Info, JCS_RGB);
    }
    jpeg_set_quality(&c.Info, kind.Quality, TRUE);
    // For YCbCr the library's defaults sample the first component 2 x 2, so the factors are
    // written even when 1 x 1 is wanted.
    c.Info.comp_info[0].h_samp_factor = kind.HorizontalSampling;
    c.Info.comp_info[0].v_samp_factor = kind.VerticalSampling;
    c.Info.restart_in_rows = kind.RestartRows;
    c.Info.arith_code = kind.Arithmetic ? TRUE : FALSE;
    if (kind.Progressive) {
        jpeg_simple_progression(&c.Info);
    }
    // The DC of every component to all but its lowest bit, then a few of the first one's AC.
    static const jpeg_scan_info kColourPartialScans[] = {
        {3, {0, 1, 2, 0}, 0, 0, 0, 1}, {1, {0, 0, 0, 0}, 1, 5, 0, 2}, {1, {1, 0, 0, 0}, 1, 2, 0, 0}};
    // Each entry gives the component count, the component indices, the first and last coefficient,
    // and the previous and present low bit. So {1, {0, 0, 0, 0}, 1, 5, 0, 2} sends coefficients 1
    // to 5 without their two lowest bits, and 6 to 63 are left out of the file.
    static const jpeg_scan_info kGrayPartialScans[] = {{1, {0, 0, 0, 0}, 0, 0, 0, 1}, {1, {0, 0, 0, 0}, 1, 5, 0, 2}};
    // Comes after jpeg_simple_progression, whose complete script it replaces. The library keeps
    // the pointer rather than a copy, which is why the arrays are static.
    if (kind.PartialScans) {
        c.Info.scan_info = kind.Gray ? kGrayPartialScans : kColourPartialScans;
        c.Info.num_scans = kind.Gray ? 2 : 3;
    }
    // TRUE writes all the quantisation and Huffman tables, so the file can be decoded on its own.
    jpeg_start_compress(&c.Info, TRUE);
    // Extra markers may be written only between the start of compression and the first scanline;
    // the library treats any other moment as an error.
    for (const Marker& marker : kind.Markers) {
        jpeg_write_marker(&c.Info, marker.Code, reinterpret_cast<const JOCTET*>(marker.Data.data()),
                          static_cast<unsigned>(marker.Data.size()));
    }
    const int channels = kind.Gray ? 1 : 3;
    std::vector<JSAMPLE> row(std::size_t{kind.Width} * channels);
    for (std::uint32_t y = 0; y < kind.Height; ++y) {
        for (std::uint32_t x = 0; x < kind.Width; ++x) {
            for (int ch = 0; ch < channels; ++ch) {
                row[std::size_t{x} * channels + ch] = Sample(x, y, ch);
            }
        }
        JSAMPROW rows[] = {row.data()};
        jpeg_write_scanlines(&c.Info, rows, 1);
    }
    jpeg_finish_compress(&c.Info);
    // Copied after jpeg_finish_compress, which flushes the last bytes and sets Size, and before
    // the buffer goes. Destroying the compressor does not release a memory destination's buffer,
    // hence the separate free.
    std::string bytes(reinterpret_cast<const char*>(c.Buffer), c.Size);
    jpeg_destroy_compress(&c.Info);
    std::free(c.Buffer);
    return bytes;
}

// --- The two paths --------------------------------------------------------------------------

std::optional<DecodedRaster> ReadOwn(const std::string& file, std::chrono::nanoseconds limit = kDecodeTimeLimit,
                                     const RowsDecoded& rows = {})
{
    const std::vector<std::uint8_t> bytes(file.begin(), file.end());
    return ReadJpegSource(bytes, limit, rows);
}

// The reader declines `file`, or gives what the library's path gives. True when it took it.
bool TakenAlike(const std::string& file, const std::string& what)
{
    return CheckTakenAlike(ReadOwn(file), file, RasterFormat::Jpeg, what);
}

// --- The table ------------------------------------------------------------------------------

struct Sampling {
    int Horizontal;
    int Vertical;
};

TEST(JpegSourceReader, HuffmanCodedKindsAreTakenAlikeAndArithmeticOnesDeclined)
{
    constexpr Sampling kSamplings[] = {{1, 1}, {2, 1}, {2, 2}, {1, 2}};
    // Sizes that leave blocks partly filled: 17 x 13 needs three blocks across and two down, and
    // single rows and columns leave one chroma sample along a subsampled side.
    const std::pair<std::uint32_t, std::uint32_t> sizes[] = {{1, 1}, {1, 40}, {97, 61}, {3, 3}, {17, 13}, {40, 1}};
    int taken = 0;
    int cases = 0;
    for (const bool gray : {false, true}) {
        for (const Sampling& sampling : kSamplings) {
            // With a single component there is nothing to subsample against, so gray runs with 1 x
            // 1 alone.
            if (gray && (sampling.Horizontal != 1 || sampling.Vertical != 1)) {
                continue;
            }
            for (const bool progressive : {false, true}) {
                for (const auto& [width, height] : sizes) {
                    for (const int quality : {30, 95}) {
                        JpegKind kind;
                        kind.Width = width;
                        kind.Height = height;
                        kind.Gray = gray;
                        kind.HorizontalSampling = sampling.Horizontal;
                        kind.VerticalSampling = sampling.Vertical;
                        kind.Progressive = progressive;
                        kind.Quality = quality;
                        // Restart markers, an RGB colour space and arithmetic coding, each with some
                        // of the other choices.
                        kind.RestartRows = (width + quality) % 3 == 0 ? 1 : 0;
                        // At quality 95 the same shapes stay YCbCr, so both colour spaces are met.
                        // RGB and arithmetic coding do not coincide, as the latter is chosen only
                        // at 95.
                        kind.RgbColourSpace = !gray && sampling.Horizontal == 1 && sampling.Vertical == 1 &&
                                              quality == 30;
                        // At quality 95, sequential files are arithmetic coded where the height is
                        // even (1 x 40) and progressive ones where it is odd (the other five
                        // sizes).
                        kind.Arithmetic = (height + (progressive ? 1 : 0)) % 2 == 0 && quality == 95;
                        const std::string what = Describe(kind);
                        const bool wasTaken = TakenAlike(EncodeJpeg(kind), what);
                        // Arithmetic coding makes pictures of any size from a few bytes.
                        EXPECT_EQ(wasTaken, !kind.Arithmetic) << what;
                        taken += wasTaken ? 1 : 0;
                        ++cases;
                    }
                }
            }
        }
    }
    // One gray and four colour samplings, two scan modes, six sizes and two qualities: 5 * 2 * 6 *
    // 2 = 120. The count catches a loop that silently skips cases.
    EXPECT_EQ(cases, 120);
    // Arithmetic coding falls on one sequential and five progressive sizes for each of the five
    // samplings: 30 files declined, 90 taken. Both numbers change with the sizes above.
    EXPECT_EQ(taken, 90);
}

// Every gray level, and a colour picture large enough for many rows of blocks.
TEST(JpegSourceReader, LargerPicturesAreTakenAlike)
{
    for (const bool gray : {false, true}) {
        for (const bool progressive : {false, true}) {
            JpegKind kind;
            kind.Width = 301;
            kind.Height = 203;
            kind.Gray = gray;
            kind.HorizontalSampling = gray ? 1 : 2;
            kind.VerticalSampling = gray ? 1 : 2;
            kind.Progressive = progressive;
            // Quality 100 brings every quantisation step down to 1, so the coefficients are as
            // large as they get.
            kind.Quality = 100;
            EXPECT_TRUE(TakenAlike(EncodeJpeg(kind), Describe(kind)));
            // Partial scans need a progressive file; in the sequential pass this stays false and
            // the second read differs by quality alone.
            kind.PartialScans = progressive;
            kind.Quality = 75;
            EXPECT_TRUE(TakenAlike(EncodeJpeg(kind), Describe(kind)));
        }
    }
}

// --- Markers beside the pixels --------------------------------------------------------------

struct MarkerCase {
    const char* What;
    Marker Added;
    // Whether the reader should take the file. Where it does, TakenAlike also compares the picture
    // with the library's.
    bool Taken;
};

TEST(JpegSourceReader, MarkersThatChangeNothingAreTakenAndTheOthersDeclined)
{
    // Eleven letters, a zero byte, then chunk 1 of 1 make 14 bytes. Without the length the string
    // would end at the zero.
    std::string icc("ICC_PROFILE\0\1\1", 14);
    icc += std::string(200, '\x11');
    // The given lengths count the embedded zeros: 13 + 1 + 4 = 18 for the Photoshop block. Exif is
    // declined whatever its orientation, upright included.
    const std::vector<MarkerCase> cases = {
        {"a comment", {JPEG_COM, "made by a test"}, true},
        {"an ICC profile", {JPEG_APP0 + 2, icc}, true},
        {"a private APP15 block", {JPEG_APP0 + 15, "whatever"}, true},
        {"a private APP3 block", {JPEG_APP0 + 3, "META"}, true},
        {"an Exif block, upright", {JPEG_APP0 + 1, std::string("Exif\0\0", 6) + ExifOrientation(1)}, false},
        {"an Exif block, turned", {JPEG_APP0 + 1, std::string("Exif\0\0", 6) + ExifOrientation(6)}, false},
        {"an XMP block", {JPEG_APP0 + 1, std::string("http://ns.adobe.com/xap/1.0/\0<x:xmpmeta/>", 41)}, false},
        {"a Photoshop block", {JPEG_APP0 + 13, std::string("Photoshop 3.0\0008BIM", 18)}, false},
    };
    for (const MarkerCase& markerCase : cases) {
        for (const bool progressive : {false, true}) {
            JpegKind kind;
            kind.Width = 13;
            kind.Height = 7;
            kind.Progressive = progressive;
            kind.HorizontalSampling = 2;
            kind.Markers.push_back(markerCase.Added);
            std::string what = markerCase.What;
            what += progressive ? ", progressive" : "";
            EXPECT_EQ(TakenAlike(EncodeJpeg(kind), what), markerCase.Taken) << what;
        }
    }
}

// --- Damage, limits, progress ---------------------------------------------------------------

JpegKind SmallKind(bool progressive)
{
    // With 2 x 2 sampling a coded unit covers 16 x 16 pixels, so 40 x 30 takes 3 x 2 units, and
    // the last column and row of them are partly padding.
    JpegKind kind;
    kind.Width = 40;
    kind.Height = 30;
    kind.HorizontalSampling = 2;
    kind.VerticalSampling = 2;
    kind.Progressive = progressive;
    return kind;
}

TEST(JpegSourceReader, EveryCutOfAFileIsDeclined)
{
    for (const bool progressive : {false, true}) {
        const std::string file = EncodeJpeg(SmallKind(progressive));
        // The whole file must be readable first, or the declined cuts below would prove nothing.
        // The cuts run from an empty file to one that lacks just its last byte.
        ASSERT_TRUE(ReadOwn(file).has_value());
        for (std::size_t length = 0; length < file.size(); ++length) {
            EXPECT_FALSE(ReadOwn(file.substr(0, length)).has_value()) << length << " bytes";
        }
    }
}

// Every byte changed in turn: declined, or read as the library reads it (a changed sample, say),
// and never a crash.
TEST(JpegSourceReader, DamagedFilesAreDeclinedOrReadAlike)
{
    for (const bool progressive : {false, true}) {
        JpegKind kind = SmallKind(progressive);
        kind.Width = 19;
        kind.Height = 11;
        const std::string file = EncodeJpeg(kind);
        // Starts past the two bytes of the start-of-image marker. Each byte has its lowest bit,
        // its highest bit and then all its bits flipped, one change per file.
        for (std::size_t at = 2; at < file.size(); ++at) {
            for (const std::uint8_t flip : {0x01, 0x80, 0xFF}) {
                std::string damaged = file;
                damaged[at] = static_cast<char>(damaged[at] ^ flip);
                std::string what = "byte ";
                what += std::to_string(at);
                // The result is dropped on purpose: taking and declining are both right here, and
                // a picture that differs is reported by the check itself.
                TakenAlike(damaged, what);
            }
        }
    }
}

// A frame header that declares a picture over the limits: the library gives its message.
TEST(JpegSourceReader, PicturesOverTheLimitsAreDeclined)
{
    const std::string file = EncodeJpeg(SmallKind(false));
    // FF C0 opens the frame header of a baseline file, so the picture must be the sequential one;
    // a progressive file has another marker there.
    const std::size_t frame = file.find("\xFF\xC0");
    ASSERT_NE(frame, std::string::npos);
    // One side just over 16000, then 8001 x 8000 = 64,008,000 pixels with both sides below that,
    // then the largest values the 16-bit fields can hold.
    for (const auto& [width, height] : {std::pair<std::uint32_t, std::uint32_t>{16001, 1}, {1, 16001}, {8001, 8000},
                                        {8000, 8001}, {65535, 65535}}) {
        std::string over = file;
        // After the marker come two length bytes and one for the precision, so the height is at 5
        // and 6 and the width at 7 and 8, high byte first: 16001 is 3E 81.
        over[frame + 5] = static_cast<char>(height >> 8);
        over[frame + 6] = static_cast<char>(height);
        over[frame + 7] = static_cast<char>(width >> 8);
        over[frame + 8] = static_cast<char>(width);
        EXPECT_FALSE(ReadOwn(over).has_value()) << width << "x" << height;
    }
}

// The callback hears of each of the 30 rows once, counted from 1 and with the same total, in both
// scan modes. Returning true lets the reading go on.
TEST(JpegSourceReader, RowsAreToldInOrder)
{
    for (const bool progressive : {false, true}) {
        const std::string file = EncodeJpeg(SmallKind(progressive));
        std::vector<std::pair<std::size_t, std::size_t>> told;
        const auto raster = ReadOwn(file, kDecodeTimeLimit, [&](std::size_t done, std::size_t total) {
            told.emplace_back(done, total);
            return true;
        });
        ASSERT_TRUE(raster.has_value());
        ASSERT_EQ(told.size(), 30U);
        for (std::size_t i = 0; i < told.size(); ++i) {
            EXPECT_EQ(told[i], std::make_pair(i + 1, std::size_t{30}));
        }
    }
}

// A false from the callback ends the read with ConversionCancelled, not with an empty result,
// which would mean declined. The count of 1 shows that the reader does not ask again after the
// refusal.
TEST(JpegSourceReader, AStopRequestCancels)
{
    for (const bool progressive : {false, true}) {
        const std::string file = EncodeJpeg(SmallKind(progressive));
        int asked = 0;
        EXPECT_THROW(ReadOwn(file, kDecodeTimeLimit,
                             [&](std::size_t, std::size_t) {
                                 ++asked;
                                 return false;
                             }),
                     ConversionCancelled);
        EXPECT_EQ(asked, 1);
    }
}

// Running out of time must throw rather than decline. The expected text comes from TookTooLong
// with the same limit, so a change of wording there needs no change here.
TEST(JpegSourceReader, NoProcessorTimeLeftIsTheDecodersTooLongFailure)
{
    for (const bool progressive : {false, true}) {
        const std::string file = EncodeJpeg(SmallKind(progressive));
        try {
            ReadOwn(file, 0ms);
            // Reached only if the read returned, with or without a picture; it marks the failure
            // without throwing, so the other scan mode still runs.
            ADD_FAILURE() << "read within no time at all";
        } catch (const ConversionError& error) {
            EXPECT_EQ(error.Kind(), FailureKind::TooLarge);
            EXPECT_STREQ(error.what(), TookTooLong(0ms).what());
        }
    }
}

}  // namespace
}  // namespace facetry::test
