#pragma once

// The icon's 256 px entry, a PNG stream, encoded by the program itself with the bytes
// ImageMagick's icon writer stores: libpng's chunks, its adaptive row filters and zlib's stream
// on libpng's settings (png_deflate.h), made without either library's writer. Outside
// ImageMagick's PNG coder, which lets only one PNG be read or written at a time in the whole
// process, a batch's pictures and a picture's frames are not held up by one another's
// compression; and the stream's slow part, zlib's search for matches, runs on the pool.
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
// IEND. Throws std::runtime_error for a gamma libpng would refuse to write.
std::vector<std::uint8_t> EncodeIconPngEntry(std::span<const std::uint8_t> rgba, std::uint32_t side, double gamma);

}  // namespace facetry
