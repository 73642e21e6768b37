// The icon's PNG entry and its zlib stream, made by the program, hold the very bytes that zlib
// and libpng make on the same settings.
#include <gtest/gtest.h>

#include <png.h>
#include <zlib.h>

#include <algorithm>
#include <csetjmp>
#include <cstdint>
#include <random>
#include <stdexcept>
#include <span>
#include <string>
#include <vector>

#include "engine/icon_png_entry.h"
#include "engine/parallel.h"
#include "engine/png_deflate.h"
#include "support/test_images.h"

namespace facetry {
namespace {

// zlib itself on libpng's settings for the entry: level 7, memory level 9, filtered strategy,
// the data in pieces without flushing, then finished; output space `room` bytes at a time.
std::vector<std::uint8_t> ZlibStream(std::span<const std::uint8_t> data, std::size_t piece, std::size_t room = 32768)
{
    // The zeroed stream leaves zlib its default allocator. Window bits of 15 mean a 32 KiB window
    // and a zlib header and checksum around the data.
    z_stream stream{};
    EXPECT_EQ(deflateInit2(&stream, 7, Z_DEFLATED, 15, 9, Z_FILTERED), Z_OK);
    std::vector<std::uint8_t> out;
    std::vector<std::uint8_t> buffer(room);
    // A full output buffer may mean that more output is waiting, so deflate is called again until
    // it leaves room. Such an extra call can return Z_BUF_ERROR when nothing was left, which does
    // no harm: the result is looked at only for Z_FINISH.
    const auto drain = [&](int flush) {
        int result = Z_OK;
        do {
            stream.next_out = buffer.data();
            stream.avail_out = static_cast<uInt>(buffer.size());
            result = deflate(&stream, flush);
            out.insert(out.end(), buffer.data(), buffer.data() + (buffer.size() - stream.avail_out));
        } while (stream.avail_out == 0 || stream.avail_in != 0);
        return result;
    };
    for (std::size_t at = 0; at < data.size(); at += piece) {
        stream.next_in = const_cast<Bytef*>(data.data() + at);
        // The last piece may be shorter: 150000 bytes in pieces of 1025 end with one of 350.
        stream.avail_in = static_cast<uInt>(std::min(piece, data.size() - at));
        drain(Z_NO_FLUSH);
    }
    // Empty data never enters the loop above, so this finishing call alone writes its whole
    // stream.
    stream.next_in = nullptr;
    stream.avail_in = 0;
    EXPECT_EQ(drain(Z_FINISH), Z_STREAM_END);
    deflateEnd(&stream);
    return out;
}

// Values run from 0 to alphabet - 1, so the alphabet must not be 0. The generator's sequence is
// fixed by the standard, so a seed gives the same bytes on every platform.
std::vector<std::uint8_t> RandomBytes(std::size_t length, unsigned alphabet, unsigned seed)
{
    std::mt19937 random(seed);
    std::vector<std::uint8_t> bytes(length);
    for (std::uint8_t& b : bytes) {
        b = static_cast<std::uint8_t>(random() % alphabet);
    }
    return bytes;
}

// A random block repeated at `period`, every copy with a few bytes changed: matches at exactly
// that distance, around the farthest one zlib may take.
std::vector<std::uint8_t> Repeating(std::size_t length, std::size_t period, unsigned seed)
{
    std::mt19937 random(seed);
    std::vector<std::uint8_t> bytes = RandomBytes(length, 256, seed);
    // The first `period` bytes stay random. Each later byte copies the one a period back, changed
    // about once in 97, and a change carries on into the copies after it.
    for (std::size_t i = period; i < length; ++i) {
        bytes[i] = random() % 97 == 0 ? static_cast<std::uint8_t>(random()) : bytes[i - period];
    }
    return bytes;
}

// Runs and short phrases of a few letters: long matches, long chains, many of the same hash.
std::vector<std::uint8_t> Phrases(std::size_t length, unsigned seed)
{
    std::mt19937 random(seed);
    std::vector<std::uint8_t> bytes;
    while (bytes.size() < length) {
        // Up to 300 bytes, so some runs are longer than 258, the longest match deflate can code.
        const std::size_t run = 1 + random() % 300;
        const auto kind = random() % 3;
        if (kind == 0) {
            bytes.insert(bytes.end(), run, static_cast<std::uint8_t>('a' + random() % 3));
        } else if (kind == 1 && bytes.size() > 40000) {
            // The distance back is 1 to 40000, so some copies lie beyond the 32768-byte window and
            // cannot be matched there. The size check above keeps the subtraction from wrapping:
            // at 40001 bytes the lowest start is 1.
            const std::size_t from = bytes.size() - 1 - random() % 40000;
            for (std::size_t i = 0; i < run; ++i) {
                // The vector grows by one for each byte read, so the index stays inside it even
                // when the copy overlaps itself; at distance 1 the last byte is simply repeated.
                bytes.push_back(bytes[from + i]);
            }
        } else {
            for (std::size_t i = 0; i < run; ++i) {
                bytes.push_back(static_cast<std::uint8_t>('a' + random() % 4));
            }
        }
    }
    // The last run can overshoot the length by up to 299 bytes.
    bytes.resize(length);
    return bytes;
}

TEST(PngDeflate, MakesZlibsStreamForEveryKindOfDataAndPiece)
{
    struct Case {
        std::string name;
        std::vector<std::uint8_t> data;
    };
    // zlib takes no match farther than the window less 262 bytes of lookahead, 32768 - 262 =
    // 32506, so the periods lie on that distance, one past it and at the full window. The sizes
    // matter too: 65536 + 262 is the one large case still short enough for pieces of one byte.
    std::vector<Case> cases = {
        {"empty", {}},
        {"one byte", {42}},
        {"three bytes", {1, 2, 3}},
        {"random, stored blocks", RandomBytes(150000, 256, 1)},
        {"four letters", RandomBytes(300000, 4, 2)},
        {"sixteen letters", RandomBytes(120000, 16, 3)},
        {"zeros", std::vector<std::uint8_t>(200000, 0)},
        {"period at the farthest distance", Repeating(200000, 32506, 4)},
        {"period one past it", Repeating(200000, 32507, 5)},
        {"period of the window", Repeating(200000, 32768, 6)},
        {"period of a row", Repeating(263000, 1025, 7)},
        {"phrases", Phrases(300000, 8)},
        {"a window and a lookahead", Phrases(65536 + 262, 9)},
    };
    for (const Case& c : cases) {
        // 1025 is a filter byte and a row of 256 RGBA pixels, 1 + 256 * 4. The last size exceeds
        // every case, so all data goes in at once.
        for (const std::size_t piece : {std::size_t{1025}, std::size_t{1}, std::size_t{4099}, std::size_t{1} << 20}) {
            if (piece == 1 && c.data.size() > 70000) {
                continue;  // zlib takes long a byte at a time
            }
            SCOPED_TRACE(c.name + ", pieces of " + std::to_string(piece));
            std::vector<std::uint8_t> expected = ZlibStream(c.data, piece);
            // Only the two-byte zlib header, which states the window size, is left out; the
            // deflate data and the closing checksum are still compared.
            if (c.data.size() <= 16384) {
                // libpng states a smaller window for small data; the entry's test covers that.
                expected.erase(expected.begin(), expected.begin() + 2);
            }
            // Both ways are held to the same expected bytes, so the message on a failure tells
            // which of them differs.
            for (const DeflateWay way : {DeflateWay::SearchAhead, DeflateWay::Zlib}) {
                std::vector<std::uint8_t> ours = DeflateLikeLibpng(c.data, piece, way);
                if (c.data.size() <= 16384) {
                    ours.erase(ours.begin(), ours.begin() + 2);
                }
                ASSERT_EQ(ours.size(), expected.size()) << (way == DeflateWay::Zlib ? "zlib" : "ahead");
                EXPECT_TRUE(ours == expected) << (way == DeflateWay::Zlib ? "zlib" : "ahead");
            }
        }
    }
}

TEST(PngDeflate, TheSameStreamOnOneThreadAsOnMany)
{
    const std::vector<std::uint8_t> data = Phrases(200000, 11);
    const std::vector<std::uint8_t> many = DeflateLikeLibpng(data, 1025, DeflateWay::SearchAhead);
    // The limit outlives this test, so it is saved here and put back before the comparison. The
    // first stream has to be made before the limit is lowered.
    const std::size_t limit = ParallelThreadLimit();
    SetParallelThreadLimit(1);
    const std::vector<std::uint8_t> one = DeflateLikeLibpng(data, 1025, DeflateWay::SearchAhead);
    SetParallelThreadLimit(limit);
    EXPECT_TRUE(many == one);
}

// libpng itself, on the settings ImageMagick's icon writer gives it.
struct PngOutput {
    std::vector<std::uint8_t> bytes;
};

void AppendData(png_structp png, png_bytep data, png_size_t length)
{
    // The pointer given to png_set_write_fn, which is the local output in LibpngEntry; it must
    // live until writing ends.
    auto* output = static_cast<PngOutput*>(png_get_io_ptr(png));
    output->bytes.insert(output->bytes.end(), data, data + length);
}

// Has to exist though it does nothing: given a null flush function, libpng uses its own, which
// treats the output pointer as a FILE.
void NoFlush(png_structp) {}

bool WriteWithLibpng(png_structp png, png_infop info, png_bytepp rows, std::uint32_t side, double gamma)
{
    // libpng reports an error by jumping back here, so this must precede the calls that can fail.
    // The jump runs no destructors, which is why the vectors live in the caller and this function
    // holds only plain values.
    if (setjmp(png_jmpbuf(png))) {
        return false;
    }
    png_set_compression_buffer_size(png, 32768);
    png_set_compression_mem_level(png, 9);
    png_set_compression_level(png, 7);
    png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_ALL_FILTERS);
    png_set_IHDR(png, info, side, side, 8, PNG_COLOR_TYPE_RGB_ALPHA, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_BASE,
                 PNG_FILTER_TYPE_BASE);
    // A gamma of 0 means none is given, and one near sRGB's is not written either: 0.45455 adds no
    // gAMA chunk, while 1.0 and 2.2 do.
    if (gamma != 0.0 && (gamma < 0.45 || gamma > 0.46)) {
        png_set_gAMA(png, info, gamma);
    }
    png_write_info(png, info);
    png_write_image(png, rows);
    png_write_end(png, info);
    return true;
}

std::vector<std::uint8_t> LibpngEntry(const std::vector<std::uint8_t>& rgba, std::uint32_t side, double gamma)
{
    std::vector<png_bytep> rows(side);
    for (std::uint32_t y = 0; y < side; ++y) {
        // The rows point into `rgba`, which must hold side * side * 4 bytes; libpng only reads
        // them, though its type is not const.
        rows[y] = const_cast<png_bytep>(rgba.data() + std::size_t{y} * side * 4);
    }
    // Warnings are swallowed. The null error handler leaves libpng's default, which ends in the
    // jump to setjmp.
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, [](png_structp, png_const_charp) {});
    png_infop info = png_create_info_struct(png);
    PngOutput output;
    png_set_write_fn(png, &output, &AppendData, &NoFlush);
    const bool written = WriteWithLibpng(png, info, rows.data(), side, gamma);
    png_destroy_write_struct(&png, &info);
    // Checked after the structures are freed, so a failed write does not leak them.
    EXPECT_TRUE(written);
    return output.bytes;
}

TEST(IconPngEntry, HoldsLibpngsBytesForEveryKindOfFrame)
{
    struct Case {
        std::string name;
        std::uint32_t side;
        std::vector<std::uint8_t> rgba;
        double gamma;
    };
    // The sides around 16 KiB count the filter byte of each row: 63 * (63 * 4 + 1) = 15939 bytes
    // is below 16384, and 64 * (64 * 4 + 1) = 16448 is above it.
    std::vector<Case> cases = {
        {"icon", 256, test::MakeIconRgba(256, 256, 3), 0.0},
        {"noise", 256, test::MakeNoiseRgba(256, 256, 4), 0.0},
        {"uniform", 256, test::MakeUniformRgba(256, 256, 10, 200, 90, 255), 0.0},
        {"all clear", 256, test::MakeUniformRgba(256, 256, 0, 0, 0, 0), 0.0},
        {"linear gamma", 256, test::MakeIconRgba(256, 256, 5), 1.0},
        {"gamma of 2.2", 256, test::MakeIconRgba(256, 256, 6), 2.2},
        {"sRGB's gamma", 256, test::MakeIconRgba(256, 256, 7), 0.45455},
        {"one pixel", 1, test::MakeNoiseRgba(1, 1, 9), 0.0},
        {"odd side", 77, test::MakeNoiseRgba(77, 77, 10), 0.0},
        {"2 KiB of data", 22, test::MakeIconRgba(22, 22, 13), 0.0},
        {"under 16 KiB of data", 40, test::MakeNoiseRgba(40, 40, 14), 0.0},
        {"the most under 16 KiB", 63, test::MakeIconRgba(63, 63, 15), 0.0},
        {"the least over 16 KiB", 64, test::MakeIconRgba(64, 64, 16), 0.0},
        {"larger than an entry", 300, test::MakeIconRgba(300, 300, 11), 0.0},
    };
    // Smooth, and smooth with grain: every filter wins somewhere.
    std::vector<std::uint8_t> smooth(256 * 256 * 4);
    std::mt19937 random(12);
    for (std::size_t i = 0; i < smooth.size(); ++i) {
        // i / 4 is the pixel and i % 4 its channel. For i = 1031 that is pixel 257, so x = 1, y =
        // 1 and channel 3: 1 * 4 + 1 * 3 = 7, with no grain on alpha. Sums past 255 wrap.
        const std::size_t x = (i / 4) % 256;
        const std::size_t y = i / 4 / 256;
        smooth[i] = static_cast<std::uint8_t>((x * (i % 4 + 1) + y * 3 + (i % 4 == 3 ? 0 : random() % 5)) & 0xff);
    }
    cases.push_back({"gradients with grain", 256, smooth, 0.0});
    // A gamma libpng refuses fails the entry, as libpng fails it.
    for (const double refused : {1e-6, 1e5}) {
        // The gAMA chunk holds the gamma times 100000 as an integer: 1e-6 rounds to 0, and 1e5
        // gives 10000000000, more than 32 bits hold.
        const std::vector<std::uint8_t> rgba = test::MakeIconRgba(16, 16, 8);
        EXPECT_THROW(EncodeIconPngEntry(rgba, 16, refused), std::runtime_error) << refused;
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<std::uint8_t> expected = LibpngEntry(c.rgba, c.side, c.gamma);
        const std::vector<std::uint8_t> ours = EncodeIconPngEntry(c.rgba, c.side, c.gamma);
        ASSERT_EQ(ours.size(), expected.size());
        EXPECT_TRUE(ours == expected);
    }
}

}  // namespace
}  // namespace facetry
