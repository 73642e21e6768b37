/*
 * Builds test pictures and compressed streams from nothing but numbers, and measures how far two
 * pixel buffers differ. The PNG and stream makers assemble their bytes by hand over zlib, while
 * the animated WebP takes its picture from the icon generator and goes through libwebp's encoder
 * and muxer. Pixel buffers are 8-bit RGBA rows without padding, four bytes to a pixel, and can be
 * passed on to become a library image or the engine's planes. The generators draw from an engine
 * seeded by the caller and share no state, so the same arguments repeat the same picture.
 */
#include "test_images.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <random>

#include <webp/encode.h>
#include <webp/mux.h>
#include <zlib.h>

namespace facetry::test {

namespace {

// Most significant byte first, the order PNG wants: 300 is 0x0000012C and becomes 00 00 01 2C.
std::string Big32(std::uint32_t value)
{
    return {static_cast<char>(value >> 24), static_cast<char>((value >> 16) & 0xFF),
            static_cast<char>((value >> 8) & 0xFF), static_cast<char>(value & 0xFF)};
}

std::string Deflate(const std::string& bytes, int level)
{
    // compressBound gives the worst-case size, so the output fits even when the data does not
    // shrink. compress2 then replaces length with the size really used, and the string is cut to
    // it.
    uLongf length = compressBound(static_cast<uLong>(bytes.size()));
    std::string out(length, '\0');
    compress2(reinterpret_cast<Bytef*>(out.data()), &length, reinterpret_cast<const Bytef*>(bytes.data()),
              static_cast<uLong>(bytes.size()), level);
    out.resize(length);
    return out;
}

}  // namespace

std::string PngChunk(const std::string& type, const std::string& data)
{
    // The checksum covers the type and the data but not the length field, and the length counts
    // the data alone. An IEND chunk therefore has length 0 and still carries a checksum of its
    // four type letters.
    const std::string body = type + data;
    const auto crc = crc32(0, reinterpret_cast<const Bytef*>(body.data()), static_cast<uInt>(body.size()));
    return Big32(static_cast<std::uint32_t>(data.size())) + body + Big32(static_cast<std::uint32_t>(crc));
}

std::string MakePngFile(int width, int height, const std::string& ancillary, int level)
{
    std::string rows;
    rows.reserve(static_cast<std::size_t>(height) * (static_cast<std::size_t>(width) * 3 + 1));
    for (int y = 0; y < height; ++y) {
        // Each PNG row starts with a filter byte, here 0 for none, which is the extra 1 in the
        // reserve above. For y = 0 and width 2 the row is 00, then 0 0 0, then 13 1 0.
        rows.push_back('\0');
        for (int x = 0; x < width; ++x) {
            rows.push_back(static_cast<char>((x * 13 + y * 7) & 0xFF));
            rows.push_back(static_cast<char>((x ^ y) & 0xFF));
            rows.push_back(static_cast<char>(((x + y) >> 5) & 0xFF));
        }
    }
    // Bit depth 8, colour type 2 (RGB), then compression, filter and interlace methods 0. The
    // explicit length 5 is needed because a plain C string would end at the first zero byte.
    const std::string header = Big32(static_cast<std::uint32_t>(width)) + Big32(static_cast<std::uint32_t>(height)) +
                               std::string("\x08\x02\x00\x00\x00", 5);
    return std::string("\x89PNG\r\n\x1A\n", 8) + PngChunk("IHDR", header) + ancillary +
           PngChunk("IDAT", Deflate(rows, level)) + PngChunk("IEND", "");
}

namespace {

// `prefix`, then `length` bytes of `fill`, compressed a megabyte at a time with zlib's header
// (windowBits 15) or gzip's (31).
std::string CompressedRun(const std::string& prefix, std::uint64_t length, char fill, int windowBits)
{
    z_stream z{};
    deflateInit2(&z, 9, Z_DEFLATED, windowBits, 8, Z_DEFAULT_STRATEGY);
    const std::string block(1 << 20, fill);
    std::string out;
    std::string buffer(1 << 16, '\0');
    // Hands one piece to deflate and drains it through the small buffer. A completely filled
    // buffer may mean more output is waiting, so the loop goes on; with Z_FINISH it also goes on
    // until zlib reports the end of the stream, trailer included.
    const auto feed = [&](const char* data, std::size_t size, int flush) {
        z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data));
        z.avail_in = static_cast<uInt>(size);
        int status = Z_OK;
        do {
            z.next_out = reinterpret_cast<Bytef*>(buffer.data());
            z.avail_out = static_cast<uInt>(buffer.size());
            status = deflate(&z, flush);
            out.append(buffer.data(), buffer.size() - z.avail_out);
        } while (z.avail_out == 0 || (flush == Z_FINISH && status != Z_STREAM_END));
    };
    // With no run to follow, the prefix has to finish the stream itself, since the loop below
    // never starts.
    feed(prefix.data(), prefix.size(), length == 0 ? Z_FINISH : Z_NO_FLUSH);
    for (std::uint64_t done = 0; done < length;) {
        // A length of 2621440 goes in as 1048576, 1048576 and 524288 bytes; only the last piece
        // brings done to length and finishes the stream. The same block is fed each time, so the
        // full run is never held in memory.
        const std::uint64_t piece = std::min<std::uint64_t>(block.size(), length - done);
        done += piece;
        feed(block.data(), static_cast<std::size_t>(piece), done == length ? Z_FINISH : Z_NO_FLUSH);
    }
    deflateEnd(&z);
    return out;
}

}  // namespace

std::string DeflatedRun(std::uint64_t length, char fill)
{
    return CompressedRun({}, length, fill, MAX_WBITS);
}

std::string Gzipped(const std::string& text, std::uint64_t spaces)
{
    // Adding 16 to the window bits asks zlib for a gzip header and trailer in place of its own.
    return CompressedRun(text, spaces, ' ', 16 + MAX_WBITS);
}

std::string MakeAnimatedWebP(int frames, int side)
{
    const std::vector<std::uint8_t> rgba = MakeIconRgba(side, side, 7);
    std::uint8_t* encoded = nullptr;
    const std::size_t encodedLength = WebPEncodeLosslessRGBA(rgba.data(), side, side, side * 4, &encoded);
    WebPMux* mux = WebPMuxNew();
    // White canvas background, and a loop count of 0, which means repeat forever.
    const WebPMuxAnimParams animation{0xFFFFFFFF, 0};
    WebPMuxSetAnimationParams(mux, &animation);
    for (int i = 0; i < frames; ++i) {
        WebPMuxFrameInfo frame{};
        frame.bitstream.bytes = encoded;
        frame.bitstream.size = encodedLength;
        frame.id = WEBP_CHUNK_ANMF;
        frame.duration = 40;
        frame.dispose_method = WEBP_MUX_DISPOSE_NONE;
        frame.blend_method = WEBP_MUX_NO_BLEND;
        // The last argument makes the mux copy the bitstream. All frames are pushed from the same
        // encoded buffer, so it is freed only after the loop.
        WebPMuxPushFrame(mux, &frame, 1);
    }
    WebPData assembled{};
    WebPMuxAssemble(mux, &assembled);
    // Copies the bytes out before WebPDataClear releases them.
    std::string file(reinterpret_cast<const char*>(assembled.bytes), assembled.size);
    WebPDataClear(&assembled);
    WebPMuxDelete(mux);
    WebPFree(encoded);
    return file;
}

std::vector<std::uint8_t> MakeIconRgba(int width, int height, std::uint32_t seed)
{
    // The raw engine output is used without a standard distribution, because the engine's sequence
    // is fixed by the C++ standard and a distribution's is not. One number is drawn per pixel in
    // row order, so changing the loops changes the noise.
    std::mt19937 rng(seed);
    std::vector<std::uint8_t> out(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4);
    const double cx = width / 2.0, cy = height / 2.0;
    const double radius = 0.42 * std::min(width, height);
    const double glow = 0.49 * std::min(width, height);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const double px = x + 0.5, py = y + 0.5;
            const double dist = std::hypot(px - cx, py - cy);
            const double u = px / width, v = py / height;
            double r = 255 * u, g = 255 * (1 - v), b = 128 + 100 * std::sin(6.28 * (u + v));
            // thin dark lines
            if (static_cast<int>(px) % std::max(8, width / 12) < std::max(1, width / 256)) {
                r *= 0.1, g *= 0.1, b *= 0.1;
            }
            // a checker of small blocks in the upper left
            const int cell = std::max(2, width / 64);
            if (u < 0.45 && v < 0.45 && ((x / cell + y / cell) % 2) == 0) {
                r = 250, g = 240, b = 30;
            }
            // Coverage falls from 1 to 0 across one pixel around the rim; a centre exactly on the
            // radius gets 0.5, stored as 128.
            double alpha = std::clamp(radius - dist + 0.5, 0.0, 1.0);
            if (alpha < 1 && dist < glow) {
                // The glow fades from 0.35 at the rim to 0 at its outer radius. In a 100 x 100
                // picture the radii are 42 and 49, so distance 45.5 gives 0.175, stored as 45.
                alpha = std::max(alpha, 0.35 * (glow - dist) / (glow - radius));
            }
            const int noise = static_cast<int>(rng() % 9) - 4;
            std::uint8_t* p = out.data() + 4 * (static_cast<std::size_t>(y) * width + x);
            // Noise runs from -4 to 4 and is the same for all three colours. Clamping comes before
            // the narrowing cast, or 254 + 4 would wrap round to 2.
            p[0] = static_cast<std::uint8_t>(std::clamp(static_cast<int>(r) + noise, 0, 255));
            p[1] = static_cast<std::uint8_t>(std::clamp(static_cast<int>(g) + noise, 0, 255));
            p[2] = static_cast<std::uint8_t>(std::clamp(static_cast<int>(b) + noise, 0, 255));
            p[3] = static_cast<std::uint8_t>(std::lround(alpha * 255));
        }
    }
    return out;
}

std::vector<std::uint8_t> MakeNoiseRgba(int width, int height, std::uint32_t seed)
{
    std::mt19937 rng(seed);
    std::vector<std::uint8_t> out(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4);
    for (std::size_t i = 0; i < out.size(); i += 4) {
        out[i] = static_cast<std::uint8_t>(rng());
        out[i + 1] = static_cast<std::uint8_t>(rng());
        out[i + 2] = static_cast<std::uint8_t>(rng());
        // The four alpha cases are about equally frequent. Two of them draw one more number, so a
        // pixel uses four or five and a changed case shifts every later pixel.
        switch (rng() % 4) {
        case 0: out[i + 3] = 0; break;
        case 1: out[i + 3] = static_cast<std::uint8_t>(rng() % 40); break;
        case 2: out[i + 3] = static_cast<std::uint8_t>(rng()); break;
        default: out[i + 3] = 255; break;
        }
    }
    return out;
}

std::vector<std::uint8_t> MakeUniformRgba(int width, int height, std::uint8_t r, std::uint8_t g, std::uint8_t b,
                                          std::uint8_t a)
{
    std::vector<std::uint8_t> out(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4);
    for (std::size_t i = 0; i < out.size(); i += 4) {
        out[i] = r;
        out[i + 1] = g;
        out[i + 2] = b;
        out[i + 3] = a;
    }
    return out;
}

Magick::Image ImageFromRgba(const std::vector<std::uint8_t>& rgba, std::uint32_t width, std::uint32_t height)
{
    using MagickCore::Quantum;
    // The pixel reader gets a bare pointer without a length, so the size has to be checked here. A
    // longer buffer is accepted.
    if (rgba.size() < static_cast<std::size_t>(width) * height * 4) {
        throw std::invalid_argument("RGBA buffer is smaller than the image.");
    }
    Magick::Image image;
    image.size(Magick::Geometry(width, height));
    image.backgroundColor(Magick::Color(0, 0, 0, QuantumRange));
    ReadRgbaPixels(image, width, height, rgba.data());
    EnsureSrgbRgba8(image);
    return image;
}

Magick::Image ImageFromRgba(const RgbaBuffer& buffer)
{
    return ImageFromRgba(buffer.Pixels, static_cast<std::uint32_t>(buffer.Width), static_cast<std::uint32_t>(buffer.Height));
}

SourceOklabImage PlanesOf(std::vector<std::uint8_t> rgba, int width, int height)
{
    // Works on the by-value copy, so the caller's pixels stay as they were.
    BleedTransparentColors(rgba, static_cast<std::size_t>(width), static_cast<std::size_t>(height));
    SourceOklabImage planes;
    ConvertRgbaToPlanes(rgba, static_cast<std::size_t>(width), static_cast<std::size_t>(height), planes);
    return planes;
}

std::size_t CountDiffering(const RgbaBuffer& a, const RgbaBuffer& b, int levels)
{
    std::size_t count = 0;
    for (std::size_t i = 0; i + 3 < std::min(a.Pixels.size(), b.Pixels.size()); i += 4) {
        int worst = 0;
        for (std::size_t c = 0; c < 4; ++c) {
            worst = std::max(worst, std::abs(static_cast<int>(a.Pixels[i + c]) - static_cast<int>(b.Pixels[i + c])));
        }
        // A difference equal to levels is tolerated: with levels 2, a pixel off by 2 is not
        // counted and one off by 3 is.
        if (worst > levels) {
            ++count;
        }
    }
    // Pixels that only the longer buffer has count as differing, so 40 bytes against 32 add 2.
    // Widths and heights are not compared.
    return count + (std::max(a.Pixels.size(), b.Pixels.size()) - std::min(a.Pixels.size(), b.Pixels.size())) / 4;
}

std::uint64_t Fingerprint(const std::vector<std::uint8_t>& bytes)
{
    std::uint64_t hash = 1469598103934665603ull;
    for (std::uint8_t byte : bytes) {
        hash ^= byte;
        hash *= 1099511628211ull;
    }
    return hash;
}

}  // namespace facetry::test
