#include "engine/icon_png_entry.h"

#include <zlib.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <iterator>
#include <optional>
#include <stdexcept>
#include <string_view>

#include "engine/parallel.h"
#include "engine/png_deflate.h"
#include "engine/source_oklab_image.h"

namespace facetry {

namespace {

// libpng hands its IDAT data out in pieces of its compression buffer, which ImageMagick asks to
// be 32 KiB.
constexpr std::size_t kIdatPieceBytes = 32768;

constexpr std::uint8_t kFilterNone = 0;
constexpr std::uint8_t kFilterSub = 1;
constexpr std::uint8_t kFilterUp = 2;
constexpr std::uint8_t kFilterAverage = 3;
constexpr std::uint8_t kFilterPaeth = 4;

// A filtered byte's part of a row's cost: its distance from 0, bytes of 128 and over counting
// as negative.
inline std::size_t Cost(std::uint8_t v)
{
    return v < 128 ? v : 256u - v;
}

inline std::uint8_t Paeth(int a, int b, int c)
{
    const int p = b - c;
    const int q = a - c;
    const int pa = p < 0 ? -p : p;
    const int pb = q < 0 ? -q : q;
    const int pc = (p + q) < 0 ? -(p + q) : p + q;
    return static_cast<std::uint8_t>((pa <= pb && pa <= pc) ? a : (pb <= pc) ? b : c);
}

// Filters a row with the predictor `predict(a, b, c)` (a left, b above, c above left, 0 outside
// the picture; 4 bytes a pixel) into `out`, adding up the row's cost as it goes. Stops once the
// cost is over `least`, as libpng does: such a row is not taken, whatever its end.
template <typename Predict>
std::size_t FilterWith(Predict predict, const std::uint8_t* row, const std::uint8_t* above, std::size_t length,
                       std::uint8_t* out, std::size_t least)
{
    constexpr std::size_t bpp = 4;
    std::size_t sum = 0;
    for (std::size_t i = 0; i < bpp; ++i) {
        out[i] = static_cast<std::uint8_t>(row[i] - predict(0, above[i], 0));
        sum += Cost(out[i]);
    }
    for (std::size_t i = bpp; i < length; ++i) {
        out[i] = static_cast<std::uint8_t>(row[i] - predict(row[i - bpp], above[i], above[i - bpp]));
        sum += Cost(out[i]);
        if (sum > least) {
            break;
        }
    }
    return sum;
}

std::size_t FilterRow(std::uint8_t type, const std::uint8_t* row, const std::uint8_t* above, std::size_t length,
                      std::uint8_t* out, std::size_t least)
{
    switch (type) {
    case kFilterSub:
        return FilterWith([](int a, int, int) { return a; }, row, above, length, out, least);
    case kFilterUp:
        return FilterWith([](int, int b, int) { return b; }, row, above, length, out, least);
    case kFilterAverage:
        return FilterWith([](int a, int b, int) { return (a + b) / 2; }, row, above, length, out, least);
    default:
        return FilterWith([](int a, int b, int c) { return static_cast<int>(Paeth(a, b, c)); }, row, above, length,
                          out, least);
    }
}

// The rows as libpng's adaptive filtering writes them, each behind its filter byte: of the five
// filters, the first whose row has the least cost (png_write_find_filter). Rows in bands over
// the pool: each row's choice depends on its own pixels and those above alone.
UninitializedVector<std::uint8_t> FilterRows(std::span<const std::uint8_t> rgba, std::uint32_t side)
{
    constexpr std::uint32_t kRowsPerBand = 16;
    const std::size_t stride = std::size_t{side} * 4;
    UninitializedVector<std::uint8_t> filtered((stride + 1) * side);  // every byte written below
    const std::vector<std::uint8_t> zeros(stride, 0);
    ParallelFor((side + kRowsPerBand - 1) / kRowsPerBand, [&](std::size_t band) {
        std::vector<std::uint8_t> trial(stride);
        const std::uint32_t end = std::min<std::uint32_t>(side, static_cast<std::uint32_t>(band + 1) * kRowsPerBand);
        for (auto y = static_cast<std::uint32_t>(band) * kRowsPerBand; y < end; ++y) {
            const std::uint8_t* row = rgba.data() + y * stride;
            const std::uint8_t* above = y > 0 ? row - stride : zeros.data();
            std::uint8_t* out = filtered.data() + y * (stride + 1);
            out[0] = kFilterNone;
            std::memcpy(out + 1, row, stride);
            std::size_t least = 0;
            for (std::size_t i = 0; i < stride; ++i) {
                least += Cost(row[i]);
            }
            for (const std::uint8_t type : {kFilterSub, kFilterUp, kFilterAverage, kFilterPaeth}) {
                const std::size_t cost = FilterRow(type, row, above, stride, trial.data(), least);
                if (cost < least) {
                    least = cost;
                    out[0] = type;
                    std::memcpy(out + 1, trial.data(), stride);
                }
            }
        }
    });
    return filtered;
}

void AppendBigEndian(std::vector<std::uint8_t>& out, std::uint32_t value)
{
    out.push_back(static_cast<std::uint8_t>(value >> 24));
    out.push_back(static_cast<std::uint8_t>(value >> 16));
    out.push_back(static_cast<std::uint8_t>(value >> 8));
    out.push_back(static_cast<std::uint8_t>(value));
}

void AppendChunk(std::vector<std::uint8_t>& out, std::string_view type, const std::uint8_t* data, std::size_t length)
{
    AppendBigEndian(out, static_cast<std::uint32_t>(length));
    const std::size_t typeAt = out.size();
    for (const char c : type) {
        out.push_back(static_cast<std::uint8_t>(c));
    }
    for (std::size_t i = 0; i < length; ++i) {
        out.push_back(data[i]);
    }
    const uLong crc = crc32(0L, out.data() + typeAt, static_cast<uInt>(4 + length));
    AppendBigEndian(out, static_cast<std::uint32_t>(crc));
}

// The gamma the entry stores, in libpng's units of 1/100000 (png_set_gAMA), if any. Throws
// for one that libpng refuses to write.
std::optional<std::uint32_t> StoredGamma(double gamma)
{
    if (gamma == 0.0 || (gamma >= 0.45 && gamma <= 0.46)) {
        return std::nullopt;
    }
    const double fixed = std::floor(100000 * gamma + .5);
    if (!(fixed >= 16 && fixed <= 625000000)) {
        throw std::runtime_error("The 256 px frame could not be encoded as PNG.");
    }
    return static_cast<std::uint32_t>(fixed);
}

}  // namespace

std::vector<std::uint8_t> EncodeIconPngEntry(std::span<const std::uint8_t> rgba, std::uint32_t side, double gamma)
{
    const std::size_t stride = std::size_t{side} * 4;
    if (side == 0 || rgba.size() != stride * side) {
        throw std::invalid_argument("EncodeIconPngEntry: the pixels do not make a square of that side");
    }
    const UninitializedVector<std::uint8_t> filtered = FilterRows(rgba, side);
    const std::vector<std::uint8_t> stream = DeflateLikeLibpng(filtered, stride + 1);

    constexpr std::uint8_t kSignature[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    std::vector<std::uint8_t> png(std::begin(kSignature), std::end(kSignature));
    png.reserve(stream.size() + 128);
    std::vector<std::uint8_t> header;
    AppendBigEndian(header, side);
    AppendBigEndian(header, side);
    for (const std::uint8_t field : {8, 6, 0, 0, 0}) {  // 8-bit RGBA, deflate, adaptive filters, not interlaced
        header.push_back(field);
    }
    AppendChunk(png, "IHDR", header.data(), header.size());
    if (const std::optional<std::uint32_t> stored = StoredGamma(gamma)) {
        std::vector<std::uint8_t> value;
        AppendBigEndian(value, *stored);
        AppendChunk(png, "gAMA", value.data(), value.size());
    }
    for (std::size_t at = 0; at < stream.size(); at += kIdatPieceBytes) {
        AppendChunk(png, "IDAT", stream.data() + at, std::min(kIdatPieceBytes, stream.size() - at));
    }
    AppendChunk(png, "IEND", nullptr, 0);
    return png;
}

}  // namespace facetry
