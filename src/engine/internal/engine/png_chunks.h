#pragma once

// The ancillary chunks of a PNG file that the decoder would inflate without bound. Text never
// changes the icon, but a small file can carry text or a colour profile that inflates to
// gigabytes, all of it held in memory by the decoder before a single row is read. The file is
// in memory already, so such chunks are taken out before the decoder sees it.
#include <cstddef>
#include <cstdint>
#include <span>

namespace facetry {

// How many bytes the compressed text and profile chunks of one picture may inflate to, in all.
inline constexpr std::size_t kPngInflatedMetadataBytes = 8U << 20;

// Removes, in place, every compressed text chunk (zTXt, iTXt with its compressed flag set)
// and colour profile (iCCP) whose data does not inflate within what is left of
// kPngInflatedMetadataBytes, or not at all; those that do are kept, in file order, so an
// ordinary picture reaches the decoder unchanged. Whole chunks go, so no checksum changes; every
// other chunk (those that decide the pixels and their orientation among them) keeps its
// bytes and its order. Bytes the walk cannot follow (a chunk cut short, a length past the
// end) are left as they are for the decoder to judge. The new length of the file.
std::size_t DropUnboundedPngMetadata(std::span<std::uint8_t> file);

}  // namespace facetry
