/*
 * Builds an icon in memory and rearranges where its entries' data lies. ComposeIcon lays the data
 * down in directory order; StorePngEntriesEarly takes such bytes, has ReadIcoEntrySpans check them
 * and locate each entry, then copies the data out again with PNG streams ahead of bitmaps and
 * rewrites the offsets. An entry keeps its place in the directory throughout, so its index ties
 * together its directory fields, its span and its data. Bad arguments to ComposeIcon raise
 * std::invalid_argument, while bytes that do not parse raise std::runtime_error.
 */
#include "engine/ico_layout.h"

#include <algorithm>
#include <array>
#include <stdexcept>
#include <string>

namespace facetry {
namespace {

constexpr std::size_t kHeaderLength = 6;
constexpr std::size_t kDirectoryEntryLength = 16;
constexpr std::size_t kEntryLengthField = 8;  // within a directory entry
constexpr std::size_t kEntryOffsetField = 12;
constexpr std::uint16_t kIconType = 1;
constexpr std::array<std::uint8_t, 8> kPngSignature = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};

// Does no bounds check of its own, so callers first make sure that at + width lies within the
// bytes. A width above 4 would shift past the 32-bit result. The bytes 2C 01 read with width 2
// give 0x2C + 0x01 * 256 = 300.
std::uint32_t ReadLittleEndian(std::span<const std::uint8_t> bytes, std::size_t at, std::size_t width)
{
    std::uint32_t value = 0;
    for (std::size_t i = 0; i < width; ++i) {
        value |= static_cast<std::uint32_t>(bytes[at + i]) << (8 * i);
    }
    return value;
}

void WriteLittleEndian32(std::vector<std::uint8_t>& bytes, std::size_t at, std::uint32_t value)
{
    for (std::size_t i = 0; i < 4; ++i) {
        bytes[at + i] = static_cast<std::uint8_t>(value >> (8 * i));
    }
}

[[noreturn]] void Malformed(const char* what)
{
    throw std::runtime_error(std::string("The icon being written is malformed: ") + what + ".");
}

std::size_t DirectoryEnd(std::size_t count)
{
    return kHeaderLength + count * kDirectoryEntryLength;
}

// libmagic's icon test reads the first directory entry's offset and wants bits 1 and 2 set.
// The directory ends at 6 + 16 * count, which always has them.
bool IsDetectableFirstEntryOffset(std::size_t offset)
{
    return (offset & 6) == 6;
}

}  // namespace

std::vector<IcoEntrySpan> ReadIcoEntrySpans(std::span<const std::uint8_t> ico)
{
    if (ico.size() < kHeaderLength || ReadLittleEndian(ico, 0, 2) != 0 || ReadLittleEndian(ico, 2, 2) != kIconType) {
        Malformed("no icon header");
    }
    const std::size_t count = ReadLittleEndian(ico, 4, 2);
    if (count == 0) {
        Malformed("no entries");
    }
    // Must come before the loop, which reads directory fields without further length checks. Two
    // entries need 6 + 2 * 16 = 38 bytes.
    if (ico.size() < DirectoryEnd(count)) {
        Malformed("the directory is cut short");
    }
    std::vector<IcoEntrySpan> spans;
    spans.reserve(count);
    for (std::size_t i = 0; i < count; ++i) {
        const std::size_t field = kHeaderLength + i * kDirectoryEntryLength;
        IcoEntrySpan span;
        span.Length = ReadLittleEndian(ico, field + kEntryLengthField, 4);
        span.Offset = ReadLittleEndian(ico, field + kEntryOffsetField, 4);
        // The offset is compared with the file size before the subtraction, which would otherwise
        // wrap around for an offset past the end. Comparing the length with what remains also
        // avoids adding two numbers taken from the file.
        if (span.Length == 0 || span.Offset < DirectoryEnd(count) || span.Offset > ico.size() ||
            span.Length > ico.size() - span.Offset) {
            Malformed("an entry lies outside the file");
        }
        span.IsPng = span.Length >= kPngSignature.size() &&
                     std::equal(kPngSignature.begin(), kPngSignature.end(), ico.begin() + static_cast<std::ptrdiff_t>(span.Offset));
        spans.push_back(span);
    }
    // Sorting a copy keeps the returned spans in directory order. Once sorted by offset, comparing
    // neighbours is enough to find any overlap, since no entry is empty. Data that touches passes,
    // as do gaps; two entries sharing the same data do not.
    std::vector<IcoEntrySpan> byOffset = spans;
    std::sort(byOffset.begin(), byOffset.end(),
              [](const IcoEntrySpan& a, const IcoEntrySpan& b) { return a.Offset < b.Offset; });
    for (std::size_t i = 1; i < byOffset.size(); ++i) {
        if (byOffset[i - 1].Offset + byOffset[i - 1].Length > byOffset[i].Offset) {
            Malformed("two entries overlap");
        }
    }
    return spans;
}

std::vector<std::uint8_t> ComposeIcon(std::span<const IcoEntryData> entries)
{
    // The directory's count field is 16 bits wide.
    constexpr std::size_t kMaxEntries = 0xFFFF;
    constexpr std::uint32_t kLargestSide = 256;
    if (entries.empty() || entries.size() > kMaxEntries) {
        throw std::invalid_argument("An icon holds 1 to 65535 entries.");
    }
    const std::size_t count = entries.size();
    std::size_t length = DirectoryEnd(count);
    for (const IcoEntryData& entry : entries) {
        if (entry.Side == 0 || entry.Side > kLargestSide || entry.Bytes.empty()) {
            throw std::invalid_argument("An icon entry is 1 to 256 pixels square and holds data.");
        }
        length += entry.Bytes.size();
    }
    // Zero-filled to the directory's end, so fields not set below stay 0 and the first insert
    // lands right behind the directory.
    std::vector<std::uint8_t> result(DirectoryEnd(count), 0);
    result.reserve(length);
    result[2] = static_cast<std::uint8_t>(kIconType);
    result[4] = static_cast<std::uint8_t>(count & 0xFF);
    result[5] = static_cast<std::uint8_t>(count >> 8);
    for (std::size_t i = 0; i < count; ++i) {
        const std::size_t field = kHeaderLength + i * kDirectoryEntryLength;
        const IcoEntryData& entry = entries[i];
        result[field] = static_cast<std::uint8_t>(entry.Side & 0xFF);  // 256 is written 0
        result[field + 1] = static_cast<std::uint8_t>(entry.Side & 0xFF);
        result[field + 4] = 1;   // planes
        result[field + 6] = 32;  // bits a pixel
        WriteLittleEndian32(result, field + kEntryLengthField, static_cast<std::uint32_t>(entry.Bytes.size()));
        // The current size is where this entry's data will start, so the offset has to be written
        // before the insert.
        WriteLittleEndian32(result, field + kEntryOffsetField, static_cast<std::uint32_t>(result.size()));
        result.insert(result.end(), entry.Bytes.begin(), entry.Bytes.end());
    }
    return result;
}

std::vector<std::uint8_t> StorePngEntriesEarly(std::span<const std::uint8_t> ico)
{
    const std::vector<IcoEntrySpan> spans = ReadIcoEntrySpans(ico);
    const std::size_t directoryEnd = DirectoryEnd(spans.size());

    // PNG entries first, then the bitmaps, each group in directory order.
    std::vector<std::size_t> order;
    // Two passes over the directory instead of a sort: with a bitmap, a PNG and a bitmap at 0, 1
    // and 2, the order becomes 1, 0, 2.
    for (const bool png : {true, false}) {
        for (std::size_t i = 0; i < spans.size(); ++i) {
            if (spans[i].IsPng == png) {
                order.push_back(i);
            }
        }
    }

    // The copied directory still holds the old offsets; each index occurs once in the order, so
    // the loop replaces them all.
    std::vector<std::uint8_t> result(ico.begin(), ico.begin() + static_cast<std::ptrdiff_t>(directoryEnd));
    for (const std::size_t i : order) {
        if (i == 0) {
            // A few zero bytes, at most six, put the first entry where the detectors look.
            while (!IsDetectableFirstEntryOffset(result.size())) {
                // Needed only when other data precedes entry 0. With two entries and a 1002-byte
                // PNG stored first, the size is 38 + 1002 = 1040, whose bits 1 and 2 are clear;
                // six zeros bring it to 1046, where both are set. The offset is taken after the
                // padding, so readers skip it.
                result.push_back(0);
            }
        }
        // Entries are far below 4 GiB: the reading side took both fields from 32 bits.
        WriteLittleEndian32(result, kHeaderLength + i * kDirectoryEntryLength + kEntryOffsetField,
                            static_cast<std::uint32_t>(result.size()));
        const auto data = ico.subspan(spans[i].Offset, spans[i].Length);
        result.insert(result.end(), data.begin(), data.end());
    }
    return result;
}

}  // namespace facetry
