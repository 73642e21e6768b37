#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace facetry {

// The drop-files block that Windows hands over for a dropped file list (CF_HDROP): a DROPFILES
// header followed by a list of names. Header, little-endian, 20 bytes:
//   offset  0  pFiles  (DWORD)  where the list starts, counted from the start of the block
//   offset  4  pt      (POINT)  drop point, two LONGs (not used here)
//   offset 12  fNC     (BOOL)   drop point in the non-client area (not used here)
//   offset 16  fWide   (BOOL)   non-zero: names are UTF-16LE; zero: names are in the ANSI code page
// The list is a run of NUL-terminated names ended by one more NUL (an empty name).
inline constexpr std::size_t kDropFilesHeaderSize = 20;

struct DropFilesList {
    bool IsWide = false;
    std::vector<std::u16string> WideNames;  // the names when IsWide
    std::vector<std::string> AnsiNames;     // otherwise: raw bytes in the system's ANSI code page
};

// Reads the names of a drop-files block, in order. Never reads outside `bytes`.
// Nothing when the block cannot be one: shorter than the header, or a list offset that points
// into the header or past the end. A name that runs to the end of the buffer without its NUL
// is dropped (it may be cut short and name another file); the names before it are kept. A
// missing final empty name is tolerated. A wide list starting at an odd offset is read as is.
std::optional<DropFilesList> ParseDropFiles(std::span<const std::uint8_t> bytes);

// One name in the single-file formats (FileNameW, FileName): the text up to the first NUL, or
// all of it when there is none. A trailing odd byte of a UTF-16LE buffer is ignored.
std::u16string ReadUtf16FileName(std::span<const std::uint8_t> bytes);
std::string ReadAnsiFileName(std::span<const std::uint8_t> bytes);

}  // namespace facetry
