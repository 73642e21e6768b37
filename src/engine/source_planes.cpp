#include "engine/source_planes.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>

#include "engine/color.h"
#include "engine/ico_builder.h"
#include "engine/parallel.h"

namespace facetry {
namespace {

// A pixel whose alpha byte is above this counts as opaque for the bleed.
constexpr std::uint8_t kOpaqueAlphaThreshold = 12;
constexpr int kMaxBleedPasses = 8;
// Rows per parallel work item of the buffer passes.
constexpr std::size_t kRowsPerItem = 16;

// Fully transparent black. In this ImageMagick the fourth Color component is the opacity.
Magick::Color TransparentBlack()
{
    using MagickCore::Quantum;
    return Magick::Color(0, 0, 0, QuantumRange);
}

std::size_t RowChunks(std::size_t height)
{
    return (height + kRowsPerItem - 1) / kRowsPerItem;
}

// One bleed pass over rows [y0, y1): every pixel not yet coloured that touches a coloured one
// (8-connected) takes the truncated mean of those neighbours. Reads only pixels set in `current`
// and writes only pixels unset in it, so rows can run in any order. Returns whether it wrote.
bool BleedRows(std::uint8_t* rgba, const std::uint8_t* current, std::uint8_t* next, std::size_t width,
               std::size_t height, std::size_t y0, std::size_t y1, std::vector<std::uint8_t>& touching)
{
    static constexpr int kNeighbours[8][2] = {{-1, 0}, {1, 0}, {0, -1}, {0, 1}, {-1, -1}, {1, -1}, {-1, 1}, {1, 1}};
    bool wrote = false;
    touching.resize(width);
    for (std::size_t y = y0; y < y1; ++y) {
        const std::uint8_t* mid = current + y * width;
        if (std::memchr(mid, 0, width) == nullptr) {
            continue;  // every pixel of the row is coloured already
        }
        const std::uint8_t* up = y > 0 ? mid - width : nullptr;
        const std::uint8_t* down = y + 1 < height ? mid + width : nullptr;

        // touching[x]: some 8-neighbour inside the image is coloured.
        for (std::size_t x = 0; x < width; ++x) {
            touching[x] = 0;
        }
        auto orRow = [&](const std::uint8_t* row, bool withCentre) {
            if (row == nullptr) {
                return;
            }
            for (std::size_t x = 1; x < width; ++x) {
                touching[x] |= row[x - 1];
            }
            for (std::size_t x = 0; x + 1 < width; ++x) {
                touching[x] |= row[x + 1];
            }
            if (withCentre) {
                for (std::size_t x = 0; x < width; ++x) {
                    touching[x] |= row[x];
                }
            }
        };
        orRow(up, true);
        orRow(mid, false);
        orRow(down, true);

        for (std::size_t x = 0; x < width; ++x) {
            if (mid[x] != 0 || touching[x] == 0) {
                continue;
            }
            int sumR = 0, sumG = 0, sumB = 0, count = 0;
            for (const auto& d : kNeighbours) {
                const std::ptrdiff_t nx = static_cast<std::ptrdiff_t>(x) + d[0];
                const std::ptrdiff_t ny = static_cast<std::ptrdiff_t>(y) + d[1];
                if (nx < 0 || ny < 0 || nx >= static_cast<std::ptrdiff_t>(width) ||
                    ny >= static_cast<std::ptrdiff_t>(height)) {
                    continue;
                }
                const std::size_t n = static_cast<std::size_t>(ny) * width + static_cast<std::size_t>(nx);
                if (current[n] == 0) {
                    continue;
                }
                sumR += rgba[4 * n];
                sumG += rgba[4 * n + 1];
                sumB += rgba[4 * n + 2];
                ++count;
            }
            std::uint8_t* p = rgba + 4 * (y * width + x);
            p[0] = static_cast<std::uint8_t>(sumR / count);
            p[1] = static_cast<std::uint8_t>(sumG / count);
            p[2] = static_cast<std::uint8_t>(sumB / count);
            next[y * width + x] = 1;
            wrote = true;
        }
    }
    return wrote;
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
    std::vector<std::uint8_t> current(count);
    for (std::size_t i = 0; i < count; ++i) {
        current[i] = rgba[4 * i + 3] > kOpaqueAlphaThreshold ? 1 : 0;
    }
    std::vector<std::uint8_t> next = current;

    const std::size_t chunks = RowChunks(height);
    std::vector<std::uint8_t> chunkWrote(chunks);
    for (int pass = 0; pass < kMaxBleedPasses; ++pass) {
        ParallelFor(chunks, [&](std::size_t c) {
            thread_local std::vector<std::uint8_t> touching;
            const std::size_t y0 = c * kRowsPerItem;
            const std::size_t y1 = std::min(height, y0 + kRowsPerItem);
            chunkWrote[c] = BleedRows(rgba.data(), current.data(), next.data(), width, height, y0, y1, touching);
        });
        if (std::find(chunkWrote.begin(), chunkWrote.end(), 1) == chunkWrote.end()) {
            break;
        }
        ParallelFor(chunks, [&](std::size_t c) {
            if (chunkWrote[c] != 0) {
                const std::size_t y0 = c * kRowsPerItem;
                const std::size_t y1 = std::min(height, y0 + kRowsPerItem);
                std::memcpy(current.data() + y0 * width, next.data() + y0 * width, (y1 - y0) * width);
            }
        });
    }
}

void ConvertRgbaToPlanes(std::span<const std::uint8_t> rgba, std::size_t width, std::size_t height,
                         SourceOklabImage& planes)
{
    const std::size_t count = width * height;
    if (rgba.size() < count * 4) {
        throw std::invalid_argument("RGBA buffer is smaller than width * height * 4 bytes.");
    }
    SourceOklabImage result;
    result.Width = static_cast<std::int32_t>(width);
    result.Height = static_cast<std::int32_t>(height);
    result.L.resize(count);
    result.A.resize(count);
    result.B.resize(count);
    result.Alpha.resize(count);

    ParallelFor(RowChunks(height), [&](std::size_t c) {
        const std::size_t begin = c * kRowsPerItem * width;
        const std::size_t end = std::min(count, begin + kRowsPerItem * width);
        // Neighbouring pixels often share a colour; reuse the last conversion then.
        std::uint32_t lastRgb = 0xffffffffu;
        float L = 0, a = 0, b = 0;
        for (std::size_t i = begin; i < end; ++i) {
            const std::uint8_t* p = rgba.data() + 4 * i;
            const std::uint32_t rgb = static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
                                      (static_cast<std::uint32_t>(p[2]) << 16);
            if (rgb != lastRgb) {
                RgbToOklab(p[0], p[1], p[2], L, a, b);
                lastRgb = rgb;
            }
            result.L[i] = L;
            result.A[i] = a;
            result.B[i] = b;
            result.Alpha[i] = static_cast<float>(p[3]) / 255.0f;
        }
    });
    planes = std::move(result);
}

void EnsureSrgbRgba8(Magick::Image& image)
{
    if (!image.matte()) {
        image.alphaChannel(Magick::OpaqueAlphaChannel);
        image.matte(true);
    }
    image.colorSpace(Magick::sRGBColorspace);
    image.type(Magick::TrueColorMatteType);
    image.depth(8);
}

std::vector<std::uint8_t> ExtractAndBleedRgbaBuffer(const Magick::Image& image, SourceOklabImage& planes)
{
    const std::size_t width = image.columns();
    const std::size_t height = image.rows();
    std::vector<std::uint8_t> rgba;
    try {
        if (width == 0 || height == 0) {
            throw std::runtime_error("empty image");
        }
        rgba.resize(width * height * 4);
        Magick::Image view(image);  // shares the pixels; the export does not change them
        view.write(0, 0, width, height, "RGBA", Magick::CharPixel, rgba.data());
    } catch (const std::exception&) {
        throw InvalidOperationError("Failed to extract RGBA pixel buffer.");
    }
    BleedTransparentColors(rgba, width, height);
    ConvertRgbaToPlanes(rgba, width, height, planes);
    return rgba;
}

void ApplyRgbaBufferToImage(const std::vector<std::uint8_t>& rgba, Magick::Image& image)
{
    const std::size_t width = image.columns();
    const std::size_t height = image.rows();
    // The library reads width * height * 4 bytes whatever the buffer holds, so a short buffer is
    // refused here instead of being read past its end.
    if (rgba.size() < width * height * 4) {
        throw std::invalid_argument("RGBA buffer is smaller than the image.");
    }
    image.read(width, height, "RGBA", Magick::CharPixel, rgba.data());
    EnsureSrgbRgba8(image);
}

Magick::Image CreateImageFromRgbaBuffer(const std::vector<std::uint8_t>& rgba, std::uint32_t width,
                                        std::uint32_t height)
{
    Magick::Image image(Magick::Geometry(width, height), TransparentBlack());
    image.backgroundColor(TransparentBlack());
    EnsureSrgbRgba8(image);
    ApplyRgbaBufferToImage(rgba, image);
    return image;
}

Magick::Image CreateImageFromRgbaBuffer(const RgbaBuffer& buffer)
{
    return CreateImageFromRgbaBuffer(buffer.Pixels, static_cast<std::uint32_t>(buffer.Width),
                                     static_cast<std::uint32_t>(buffer.Height));
}

}  // namespace facetry
