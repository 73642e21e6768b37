/*
 * Turns a square of RGBA pixels into the bitmap form of an icon entry: a 40-byte header, the
 * colour rows as BGRA, then a one-bit mask. One pointer runs through the buffer from start to end,
 * so the three parts must be written in that order.
 */
#include "engine/icon_bitmap_entry.h"

#include <stdexcept>

namespace facetry {

namespace {

constexpr std::uint32_t kHeaderLength = 40;
constexpr std::uint16_t kPlanes = 1;
constexpr std::uint16_t kBitsPerPixel = 32;
constexpr std::uint32_t kUncompressed = 0;

void PutLittleEndian(std::uint8_t*& at, std::uint32_t value, int bytes)
{
    for (int i = 0; i < bytes; ++i) {
        *at++ = static_cast<std::uint8_t>(value >> (8 * i));
    }
}

}  // namespace

std::vector<std::uint8_t> EncodeIconBitmapEntry(std::span<const std::uint8_t> rgba, std::uint32_t side)
{
    const std::size_t n = side;
    // Extra bytes after the last row are accepted and ignored.
    if (side == 0 || rgba.size() < n * n * 4) {
        throw std::invalid_argument("The frame's pixels do not fill the frame.");
    }
    const std::size_t colourBytes = n * n * 4;
    // Mask rows are padded to whole 32-bit words: a side of 48 takes (48 + 31) / 32 * 4 = 8 bytes,
    // though 6 would hold its bits.
    const std::size_t maskRowBytes = (n + 31) / 32 * 4;
    std::vector<std::uint8_t> entry(kHeaderLength + colourBytes + maskRowBytes * n, 0);

    std::uint8_t* at = entry.data();
    PutLittleEndian(at, kHeaderLength, 4);
    PutLittleEndian(at, side, 4);
    PutLittleEndian(at, side * 2, 4);  // the colour rows and the mask's
    PutLittleEndian(at, kPlanes, 2);
    PutLittleEndian(at, kBitsPerPixel, 2);
    PutLittleEndian(at, kUncompressed, 4);
    PutLittleEndian(at, static_cast<std::uint32_t>(colourBytes), 4);
    PutLittleEndian(at, 0, 4);  // pixels a metre, across
    PutLittleEndian(at, 0, 4);  // and down
    PutLittleEndian(at, 0, 4);  // colours in the palette
    PutLittleEndian(at, 0, 4);  // colours that matter

    for (std::size_t y = 0; y < n; ++y) {
        // Bottom row first, as a positive height in the header means.
        const std::uint8_t* from = rgba.data() + (n - 1 - y) * n * 4;
        for (std::size_t x = 0; x < n; ++x, from += 4, at += 4) {
            at[0] = from[2];
            at[1] = from[1];
            at[2] = from[0];
            at[3] = from[3];
        }
    }
    for (std::size_t y = 0; y < n; ++y) {
        const std::uint8_t* from = rgba.data() + (n - 1 - y) * n * 4;
        for (std::size_t x = 0; x < n; ++x) {
            if (from[x * 4 + 3] == 0) {
                // Only alpha 0 sets a bit, the leftmost pixel in the highest: x = 10 sets 0x20 in
                // byte 1. The rest stay 0 from the buffer's fill.
                at[x / 8] |= static_cast<std::uint8_t>(0x80u >> (x % 8));
            }
        }
        at += maskRowBytes;
    }
    return entry;
}

}  // namespace facetry
