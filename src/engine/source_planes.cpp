#include "engine/source_planes.h"

#include <algorithm>
#include <cstring>

#include "engine/color.h"
#include "engine/parallel.h"

namespace facetry {
namespace {

// A pixel whose alpha byte is above this counts as opaque for the bleed.
constexpr std::uint8_t kOpaqueAlphaThreshold = 12;
constexpr int kMaxBleedPasses = 8;
// Rows per parallel work item of the buffer passes.
constexpr std::size_t kRowsPerItem = 16;


std::size_t RowChunks(std::size_t height)
{
    return (height + kRowsPerItem - 1) / kRowsPerItem;
}

// Pixels the bleed never reaches are at least this far (in rings) from every opaque pixel.
constexpr std::uint8_t kUnreached = kMaxBleedPasses + 1;

// ring[i]: 0 for an opaque pixel, else the number of the pass that colours it (its chessboard
// distance to the nearest opaque pixel), kUnreached beyond the last pass. Pass p of the ring-by-
// ring bleed colours exactly the pixels of ring p, reading only their neighbours of ring p - 1,
// because each pass grows the coloured region by one 8-connected ring.
// Chessboard distance is separable: first the distance along each row, then the smallest
// max(|dy|, row distance) over the rows within reach.
// Distance along one row to the nearest opaque pixel, capped at kUnreached.
void RowDistances(const std::uint8_t* rgbaRow, std::uint8_t* __restrict distance, std::size_t width)
{
    int run = kUnreached;
    for (std::size_t x = 0; x < width; ++x) {
        run = rgbaRow[4 * x + 3] > kOpaqueAlphaThreshold ? 0 : std::min(run + 1, static_cast<int>(kUnreached));
        distance[x] = static_cast<std::uint8_t>(run);
    }
    run = kUnreached;
    for (std::size_t x = width; x-- > 0;) {
        run = distance[x] == 0 ? 0 : std::min(run + 1, static_cast<int>(kUnreached));
        distance[x] = static_cast<std::uint8_t>(std::min(static_cast<int>(distance[x]), run));
    }
}

// ring[x] = min(ring[x], max(reach, other[x])): the row `reach` rows away may be nearer.
void LowerByRowAt(std::uint8_t* __restrict ring, const std::uint8_t* __restrict other, std::size_t width,
                  std::uint8_t reach)
{
    for (std::size_t x = 0; x < width; ++x) {
        const std::uint8_t viaOther = other[x] > reach ? other[x] : reach;
        ring[x] = viaOther < ring[x] ? viaOther : ring[x];
    }
}

// The rings present in one row. Neighbouring pixels' rings differ by at most one, so every ring
// between the row's smallest and largest is present.
std::uint16_t RingsPresent(const std::uint8_t* __restrict ring, std::size_t width)
{
    std::uint8_t lo = kUnreached, hi = 0;
    for (std::size_t x = 0; x < width; ++x) {
        lo = ring[x] < lo ? ring[x] : lo;
        hi = ring[x] > hi ? ring[x] : hi;
    }
    return static_cast<std::uint16_t>(((2u << hi) - 1u) & ~((1u << lo) - 1u));
}

void ComputeRings(std::span<const std::uint8_t> rgba, std::size_t width, std::size_t height,
                  std::vector<std::uint8_t>& ring, std::vector<std::uint16_t>& ringsInRow)
{
    std::vector<std::uint8_t> rowDistance(width * height);
    ParallelFor(RowChunks(height), [&, width, height](std::size_t c) {
        const std::size_t y1 = std::min(height, (c + 1) * kRowsPerItem);
        for (std::size_t y = c * kRowsPerItem; y < y1; ++y) {
            RowDistances(rgba.data() + y * width * 4, rowDistance.data() + y * width, width);
        }
    });
    ring.resize(width * height);
    ringsInRow.assign(height, 0);
    ParallelFor(RowChunks(height), [&, width, height](std::size_t c) {
        const std::size_t y1 = std::min(height, (c + 1) * kRowsPerItem);
        for (std::size_t y = c * kRowsPerItem; y < y1; ++y) {
            std::uint8_t* d = ring.data() + y * width;
            std::memcpy(d, rowDistance.data() + y * width, width);
            for (std::size_t dy = 1; dy < kUnreached; ++dy) {
                if (y >= dy) {
                    LowerByRowAt(d, rowDistance.data() + (y - dy) * width, width, static_cast<std::uint8_t>(dy));
                }
                if (y + dy < height) {
                    LowerByRowAt(d, rowDistance.data() + (y + dy) * width, width, static_cast<std::uint8_t>(dy));
                }
            }
            ringsInRow[y] = RingsPresent(d, width);
        }
    });
}

// Colours the pixels of ring `pass` in rows [y0, y1) from their neighbours of ring pass - 1.
void BleedRing(std::uint8_t* rgba, const std::uint8_t* ring, std::size_t width, std::size_t height, std::uint8_t pass,
               std::size_t y0, std::size_t y1)
{
    static constexpr int kNeighbours[8][2] = {{-1, 0}, {1, 0}, {0, -1}, {0, 1}, {-1, -1}, {1, -1}, {-1, 1}, {1, 1}};
    const auto source = static_cast<std::uint8_t>(pass - 1);
    for (std::size_t y = y0; y < y1; ++y) {
        const std::uint8_t* row = ring + y * width;
        for (const std::uint8_t* p = row; (p = static_cast<const std::uint8_t*>(std::memchr(p, pass, static_cast<std::size_t>(row + width - p)))) != nullptr; ++p) {
            const auto x = static_cast<std::size_t>(p - row);
            int sumR = 0, sumG = 0, sumB = 0, count = 0;
            for (const auto& d : kNeighbours) {
                const std::size_t nx = x + static_cast<std::size_t>(d[0]);
                const std::size_t ny = y + static_cast<std::size_t>(d[1]);
                if (nx >= width || ny >= height) {
                    continue;  // outside (unsigned wrap covers -1)
                }
                const std::size_t n = ny * width + nx;
                if (ring[n] != source) {
                    continue;
                }
                sumR += rgba[4 * n];
                sumG += rgba[4 * n + 1];
                sumB += rgba[4 * n + 2];
                ++count;
            }
            std::uint8_t* px = rgba + 4 * (y * width + x);
            px[0] = static_cast<std::uint8_t>(sumR / count);
            px[1] = static_cast<std::uint8_t>(sumG / count);
            px[2] = static_cast<std::uint8_t>(sumB / count);
        }
    }
}

}  // namespace

void BleedTransparentColors(std::span<std::uint8_t> rgba, std::size_t width, std::size_t height)
{
    const std::size_t count = width * height;
    if (count == 0) {
        return;
    }
    if (rgba.size() < count * 4) {
        throw std::invalid_argument("RGBA buffer is smaller than width * height * 4 bytes.");
    }
    // Nothing to do without a transparent pixel (the usual photo): one quick look first.
    std::vector<std::uint8_t> chunkHasClear(RowChunks(height), 0);
    ParallelFor(chunkHasClear.size(), [&, width, height](std::size_t c) {
        const std::size_t end = std::min(height, (c + 1) * kRowsPerItem) * width;
        std::uint8_t clear = 0;
        for (std::size_t i = c * kRowsPerItem * width; i < end; ++i) {
            clear |= rgba[4 * i + 3] <= kOpaqueAlphaThreshold ? 1 : 0;
        }
        chunkHasClear[c] = clear;
    });
    if (std::find(chunkHasClear.begin(), chunkHasClear.end(), 1) == chunkHasClear.end()) {
        return;
    }

    std::vector<std::uint8_t> ring;
    std::vector<std::uint16_t> ringsInRow;
    ComputeRings(rgba, width, height, ring, ringsInRow);
    std::uint16_t present = 0;
    for (std::uint16_t rows : ringsInRow) {
        present = static_cast<std::uint16_t>(present | rows);
    }
    if ((present & 1u) == 0) {
        return;  // nothing opaque to bleed from
    }
    for (int pass = 1; pass <= kMaxBleedPasses && (present & (1u << pass)) != 0; ++pass) {
        // A ring only reads the one before it, which is complete, so its rows run in any order.
        ParallelFor(RowChunks(height), [&](std::size_t c) {
            const std::size_t y0 = c * kRowsPerItem;
            const std::size_t y1 = std::min(height, y0 + kRowsPerItem);
            for (std::size_t y = y0; y < y1; ++y) {
                if ((ringsInRow[y] & (1u << pass)) != 0) {
                    BleedRing(rgba.data(), ring.data(), width, height, static_cast<std::uint8_t>(pass), y, y + 1);
                }
            }
        });
    }
}

void ConvertRgbaToPlanes(std::span<const std::uint8_t> rgba, std::size_t width, std::size_t height,
                         SourceOklabImage& planes, const RowsDone& rowsDone)
{
    const std::size_t count = width * height;
    if (rgba.size() < count * 4) {
        throw std::invalid_argument("RGBA buffer is smaller than width * height * 4 bytes.");
    }
    SourceOklabImage result;
    result.Width = static_cast<std::int32_t>(width);
    result.Height = static_cast<std::int32_t>(height);
    // The planes are left unset: the loop below writes every element, so each page is first
    // touched by the thread that fills it.
    result.L.resize(count);
    result.A.resize(count);
    result.B.resize(count);
    result.Alpha.resize(count);

    ParallelFor(RowChunks(height), [&, count, width, height](std::size_t c) {
        constexpr std::size_t kBatch = 256;
        float r[kBatch], g[kBatch], b[kBatch];
        const std::size_t end = std::min(count, (c + 1) * kRowsPerItem * width);
        for (std::size_t begin = c * kRowsPerItem * width; begin < end; begin += kBatch) {
            const std::size_t n = std::min(kBatch, end - begin);
            const std::uint8_t* p = rgba.data() + 4 * begin;
            for (std::size_t i = 0; i < n; ++i) {
                r[i] = SrgbByteToLinear(p[4 * i]);
                g[i] = SrgbByteToLinear(p[4 * i + 1]);
                b[i] = SrgbByteToLinear(p[4 * i + 2]);
                result.Alpha[begin + i] = static_cast<float>(p[4 * i + 3]) / 255.0f;
            }
            LinearRgbToOklabRow(r, g, b, result.L.data() + begin, result.A.data() + begin, result.B.data() + begin, n);
        }
        if (rowsDone) {
            rowsDone(std::min(kRowsPerItem, height - c * kRowsPerItem));
        }
    });
    planes = std::move(result);
}

}  // namespace facetry
