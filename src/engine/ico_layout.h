#pragma once

// Where an icon file keeps its entries' data. The directory lists the entries smallest first,
// and ImageMagick's writer stores their data in the same order, so the 256 px PNG entry comes
// last. A reader that streams the file and cannot go back (gdk-pixbuf's, behind GTK and the
// desktop's thumbnails) looks at the PNG entry first, passes it over, and then reads pixels
// from wherever it happens to stand: bytes of the PNG. Storing every PNG entry's data ahead of
// every bitmap entry's data lets such a reader find whatever bitmap it chooses still ahead of
// it. The directory and each entry's bytes stay as the writer made them; only the offsets
// change.

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace facetry {

// One directory entry: where its data lies in the file and whether that data is a PNG stream.
struct IcoEntrySpan {
    std::size_t Offset = 0;
    std::size_t Length = 0;
    bool IsPng = false;
};

// The entries of an icon file in directory order. Throws std::runtime_error when the bytes are
// no icon, the directory is cut short, or an entry's data lies outside the file or overlaps
// another entry's.
std::vector<IcoEntrySpan> ReadIcoEntrySpans(std::span<const std::uint8_t> ico);

// The same icon with every PNG entry's data stored first and the bitmap entries' data after
// it, each group in directory order, right behind the directory with no gaps. The header,
// the directory (apart from the offsets) and every entry's bytes are unchanged. Throws as
// ReadIcoEntrySpans does.
std::vector<std::uint8_t> StorePngEntriesFirst(std::span<const std::uint8_t> ico);

}  // namespace facetry
