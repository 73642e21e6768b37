#pragma once

// Where an icon file keeps its entries' data. The directory lists the entries smallest first,
// and ImageMagick's icon writer, whose layout ComposeIcon keeps, stores their data in the same
// order, so the 256 px PNG entry comes last. Two kinds of readers care where the data lies:
//
// - A reader that streams the file and cannot go back (gdk-pixbuf's, behind GTK and the
//   desktop's thumbnails) looks at the PNG entry first, passes it over, and then reads the
//   pixels of the bitmap it chose (the largest) from wherever it happens to stand. The bitmap
//   it reads must be stored behind every PNG entry.
// - Type detectors (`file`, libmagic, python-magic and the upload checks built on them) call
//   the file an icon only when the first directory entry's data offset has bits 1 and 2 set
//   (offset & 6 == 6). Right behind the directory (6 + 16 * count) always qualifies; behind
//   the PNG data it depends on the PNG's length.
//
// So the PNG entries are stored first and the bitmaps after them; where the PNG data would
// leave the first entry's data at an offset the detectors refuse, up to six zero bytes go
// in front of it. Both kinds of readers are then served by every icon. The directory and each
// entry's bytes stay as the writer made them; only the offsets change.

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

// One entry of an icon being put together: a square frame's side (1 to 256) and its data, a
// bitmap entry (icon_bitmap_entry.h) or a PNG stream (icon_png_entry.h).
struct IcoEntryData {
    std::uint32_t Side = 0;
    std::span<const std::uint8_t> Bytes;
};

// The icon file of `entries` in the layout of ImageMagick's icon writer: the header, the
// directory in the order given, described as the writer describes them (the side, 0 for 256;
// no palette; one plane; 32 bits a pixel), and the entries' data right behind it in the same
// order. Throws std::invalid_argument for no entries, a side out of range or empty data.
std::vector<std::uint8_t> ComposeIcon(std::span<const IcoEntryData> entries);

// The same icon with its entries' data stored right behind the directory, the PNG entries
// first and the bitmaps after them, each group in directory order, with no gaps but the few
// zero bytes that put the first entry's data at an offset the detectors accept. The header,
// the directory (apart from the offsets) and every entry's bytes are unchanged. Throws as
// ReadIcoEntrySpans does.
std::vector<std::uint8_t> StorePngEntriesEarly(std::span<const std::uint8_t> ico);

}  // namespace facetry
