#pragma once

// The icon's 256 px entry, a PNG stream, encoded by the program itself with libpng exactly as
// ImageMagick's icon writer encodes it (the same library, settings and chunks, so the same
// bytes), but outside ImageMagick's PNG coder, which lets only one PNG be read or written at a
// time in the whole process. A batch's pictures and a picture's frames are then not held up by
// one another's compression.
#include <cstdint>
#include <span>
#include <vector>

namespace facetry {

// The frames that an icon stores as PNG: 256 px (a 0 in the directory's width and height).
inline constexpr std::uint32_t kPngEntrySize = 256;

// The PNG stream of a square frame of `side` x `side` 8-bit RGBA pixels, rows top down: the
// signature, IHDR (8-bit RGBA, not interlaced), a gAMA chunk when the frame's `gamma` is set
// and not sRGB's (outside 0.45 to 0.46; a frame copied from a source with its own gamma), IDAT
// in pieces of at most 32 KiB (zlib level 7, memory level 9, libpng's adaptive row filters) and
// IEND. Throws std::runtime_error when libpng fails.
std::vector<std::uint8_t> EncodeIconPngEntry(std::span<const std::uint8_t> rgba, std::uint32_t side, double gamma);

}  // namespace facetry
