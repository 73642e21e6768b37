/*
 * Turns raw drop-file bytes into names without reading past the span. ParseDropFiles checks the
 * header and the list offset first, then hands the rest of the block to the wide or the ANSI list
 * reader; the two single-name readers need no header and work alone. Multi-byte values are put
 * together from single bytes, so neither alignment nor the machine's byte order matters.
 */
#include "gui/dropfiles_parser.h"

namespace facetry {
namespace {

constexpr std::size_t kFilesOffsetAt = 0;
constexpr std::size_t kWideFlagAt = 16;

// The caller makes sure that four bytes exist from `at`. The bytes 14 00 00 00 give 20.
std::uint32_t ReadUInt32Le(std::span<const std::uint8_t> bytes, std::size_t at)
{
    return static_cast<std::uint32_t>(bytes[at]) | static_cast<std::uint32_t>(bytes[at + 1]) << 8 |
           static_cast<std::uint32_t>(bytes[at + 2]) << 16 | static_cast<std::uint32_t>(bytes[at + 3]) << 24;
}

char16_t ReadUnitLe(std::span<const std::uint8_t> bytes, std::size_t at)
{
    return static_cast<char16_t>(bytes[at] | bytes[at + 1] << 8);
}

std::vector<std::u16string> ReadWideList(std::span<const std::uint8_t> list)
{
    std::vector<std::u16string> names;
    std::u16string current;
    // Needs two bytes per unit, so a single byte left at the end is ignored.
    for (std::size_t at = 0; at + 1 < list.size(); at += 2) {
        const char16_t unit = ReadUnitLe(list, at);
        if (unit != u'\0') {
            current.push_back(unit);
            continue;
        }
        if (current.empty())
            return names;  // the empty name that ends the list
        names.push_back(std::move(current));
        // A moved-from string has no guaranteed content, so it is emptied before the next name.
        current.clear();
    }
    return names;  // `current`, if any, lost its NUL to the end of the buffer
}

std::vector<std::string> ReadAnsiList(std::span<const std::uint8_t> list)
{
    std::vector<std::string> names;
    std::string current;
    for (const std::uint8_t byte : list) {
        if (byte != 0) {
            current.push_back(static_cast<char>(byte));
            continue;
        }
        if (current.empty())
            return names;
        names.push_back(std::move(current));
        current.clear();
    }
    // As in the wide list, a last name without its NUL is left out.
    return names;
}

}  // namespace

std::optional<DropFilesList> ParseDropFiles(std::span<const std::uint8_t> bytes)
{
    if (bytes.size() < kDropFilesHeaderSize)
        return std::nullopt;
    const std::uint32_t filesOffset = ReadUInt32Le(bytes, kFilesOffsetAt);
    // For a block of 60 bytes, offsets 20 to 60 pass; 60 itself gives an empty list.
    if (filesOffset < kDropFilesHeaderSize || filesOffset > bytes.size())
        return std::nullopt;

    DropFilesList result;
    result.IsWide = ReadUInt32Le(bytes, kWideFlagAt) != 0;
    const auto list = bytes.subspan(filesOffset);
    if (result.IsWide)
        result.WideNames = ReadWideList(list);
    else
        result.AnsiNames = ReadAnsiList(list);
    return result;
}

std::u16string ReadUtf16FileName(std::span<const std::uint8_t> bytes)
{
    std::u16string name;
    for (std::size_t at = 0; at + 1 < bytes.size(); at += 2) {
        const char16_t unit = ReadUnitLe(bytes, at);
        if (unit == u'\0')
            break;
        name.push_back(unit);
    }
    return name;
}

std::string ReadAnsiFileName(std::span<const std::uint8_t> bytes)
{
    std::string name;
    for (const std::uint8_t byte : bytes) {
        if (byte == 0)
            break;
        name.push_back(static_cast<char>(byte));
    }
    return name;
}

}  // namespace facetry
