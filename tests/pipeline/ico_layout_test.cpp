// Where an icon stores its entries' data: PNG entries early, the first entry where type
// detectors look for it, everything else untouched.
#include "engine/ico_layout.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <ostream>
#include <stdexcept>
#include <string>
#include <vector>

namespace facetry {
namespace {

struct EntryPlan {
    bool Png = false;
    std::size_t Length = 0;
};

std::vector<std::uint8_t> EntryBytes(const EntryPlan& plan, std::size_t index)
{
    std::vector<std::uint8_t> bytes;
    if (plan.Png) {
        bytes = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    } else {
        bytes = {40, 0, 0, 0};  // a bitmap header's own length
    }
    while (bytes.size() < plan.Length) {
        bytes.push_back(static_cast<std::uint8_t>(index * 31 + bytes.size()));
    }
    return bytes;
}

void Put32(std::vector<std::uint8_t>& bytes, std::size_t at, std::size_t value)
{
    for (std::size_t i = 0; i < 4; ++i) {
        bytes[at + i] = static_cast<std::uint8_t>(value >> (8 * i));
    }
}

// An icon whose directory lists `entries` in order and whose data is stored in `storeOrder`
// (indices into `entries`). The other directory fields carry recognisable values.
std::vector<std::uint8_t> MakeIcon(const std::vector<EntryPlan>& entries, const std::vector<std::size_t>& storeOrder)
{
    std::vector<std::uint8_t> icon = {0, 0, 1, 0, static_cast<std::uint8_t>(entries.size()), 0};
    for (std::size_t i = 0; i < entries.size(); ++i) {
        const auto side = static_cast<std::uint8_t>(16 + i);
        icon.insert(icon.end(), {side, side, 0, 0, 1, 0, 32, 0, 0, 0, 0, 0, 0, 0, 0, 0});
        Put32(icon, 6 + 16 * i + 8, entries[i].Length);
    }
    for (const std::size_t i : storeOrder) {
        Put32(icon, 6 + 16 * i + 12, icon.size());
        const std::vector<std::uint8_t> data = EntryBytes(entries[i], i);
        icon.insert(icon.end(), data.begin(), data.end());
    }
    return icon;
}

std::vector<std::uint8_t> DataOf(const std::vector<std::uint8_t>& icon, const IcoEntrySpan& span)
{
    return {icon.begin() + static_cast<std::ptrdiff_t>(span.Offset),
            icon.begin() + static_cast<std::ptrdiff_t>(span.Offset + span.Length)};
}

// The directory with its offset fields blanked.
std::vector<std::uint8_t> DirectoryWithoutOffsets(std::vector<std::uint8_t> icon, std::size_t count)
{
    icon.resize(6 + 16 * count);
    for (std::size_t i = 0; i < count; ++i) {
        Put32(icon, 6 + 16 * i + 12, 0);
    }
    return icon;
}

struct LayoutCase {
    const char* Name;
    std::vector<EntryPlan> Entries;
    std::vector<std::size_t> StoreOrder;
    std::vector<std::size_t> ExpectedOrder;  // the order the data is stored in afterwards
    std::size_t PaddingBeforeFirstEntry = 0; // zero bytes in front of the first entry's data
};

void PrintTo(const LayoutCase& c, std::ostream* os)
{
    *os << c.Name;
}

class IcoLayoutTest : public ::testing::TestWithParam<LayoutCase> {};

TEST_P(IcoLayoutTest, PngDataComesEarlyAndEverythingElseStays)
{
    const LayoutCase& c = GetParam();
    const std::vector<std::uint8_t> before = MakeIcon(c.Entries, c.StoreOrder);

    const std::vector<std::uint8_t> after = StorePngEntriesEarly(before);

    const std::size_t count = c.Entries.size();
    EXPECT_EQ(DirectoryWithoutOffsets(after, count), DirectoryWithoutOffsets(before, count));
    const std::vector<IcoEntrySpan> spansBefore = ReadIcoEntrySpans(before);
    const std::vector<IcoEntrySpan> spansAfter = ReadIcoEntrySpans(after);
    ASSERT_EQ(spansAfter.size(), count);
    std::size_t expectedOffset = 6 + 16 * count;
    for (const std::size_t i : c.ExpectedOrder) {
        if (i == 0) {
            expectedOffset += c.PaddingBeforeFirstEntry;
        }
        EXPECT_EQ(spansAfter[i].Offset, expectedOffset) << "entry " << i;
        EXPECT_EQ(spansAfter[i].IsPng, c.Entries[i].Png) << "entry " << i;
        EXPECT_EQ(DataOf(after, spansAfter[i]), DataOf(before, spansBefore[i])) << "entry " << i;
        expectedOffset += c.Entries[i].Length;
    }
    EXPECT_EQ(after.size(), expectedOffset);
    // gdk-pixbuf's streaming reader finds every bitmap behind every PNG entry.
    for (std::size_t i = 0; i < count; ++i) {
        for (std::size_t j = 0; j < count; ++j) {
            if (spansAfter[i].IsPng && !spansAfter[j].IsPng) {
                EXPECT_LT(spansAfter[i].Offset, spansAfter[j].Offset) << "PNG " << i << ", bitmap " << j;
            }
        }
    }
    // `file` (libmagic) calls the bytes an icon only when the first entry's offset has bits 1 and 2 set.
    EXPECT_EQ(spansAfter[0].Offset & 6, 6U) << "first entry at " << spansAfter[0].Offset;
}

// The directory ends at 6 + 16 * count, 6 more than a multiple of 8; a PNG's length is
// whatever its compression gives.
const EntryPlan kBitmap{false, 60};
const EntryPlan kLargeBitmap{false, 300};
const EntryPlan kPng{true, 120};  // leaves the next entry at an offset of 6 or 7 modulo 8
const EntryPlan kPngOneMore{true, 121};
const EntryPlan kPngTwoMore{true, 122};  // leaves the next entry at 0 modulo 8
const EntryPlan kPngSevenMore{true, 127};

INSTANTIATE_TEST_SUITE_P(
    Layouts, IcoLayoutTest,
    ::testing::Values(
        // The image library's own order: data in directory order, the PNG entry last.
        LayoutCase{"WriterOrder", {kBitmap, kBitmap, kLargeBitmap, kPng}, {0, 1, 2, 3}, {3, 0, 1, 2}},
        LayoutCase{"PngEndingOneByteLater", {kBitmap, kBitmap, kLargeBitmap, kPngOneMore}, {0, 1, 2, 3}, {3, 0, 1, 2}},
        LayoutCase{"PngEndingTwoBytesLater", {kBitmap, kBitmap, kLargeBitmap, kPngTwoMore}, {0, 1, 2, 3}, {3, 0, 1, 2}, 6},
        LayoutCase{"PngEndingSevenBytesLater", {kBitmap, kBitmap, kLargeBitmap, kPngSevenMore}, {0, 1, 2, 3}, {3, 0, 1, 2}, 1},
        LayoutCase{"OneBitmapBesideThePng", {kBitmap, kPng}, {0, 1}, {1, 0}},
        LayoutCase{"OneBitmapBesideAMisalignedPng", {kBitmap, kPngTwoMore}, {0, 1}, {1, 0}, 6},
        LayoutCase{"PngOnly", {kPngTwoMore}, {0}, {0}},
        LayoutCase{"PngListedFirst", {kPngTwoMore, kBitmap, kLargeBitmap}, {0, 1, 2}, {0, 1, 2}},
        LayoutCase{"BitmapsOnlyStayAsTheyAre", {kBitmap, kLargeBitmap}, {0, 1}, {0, 1}},
        LayoutCase{"TwoPngsKeepTheirOrder", {kBitmap, kPng, kBitmap, kPngOneMore}, {0, 1, 2, 3}, {1, 3, 0, 2}},
        LayoutCase{"TwoPngsMisaligned", {kBitmap, kPng, kBitmap, kPngTwoMore}, {0, 1, 2, 3}, {1, 3, 0, 2}, 6},
        LayoutCase{"DataInAnyOrderIsSortedByDirectory", {kBitmap, kLargeBitmap, kPng}, {2, 1, 0}, {2, 0, 1}},
        LayoutCase{"MisalignedDataInAnyOrder", {kBitmap, kLargeBitmap, kPngSevenMore}, {2, 1, 0}, {2, 0, 1}, 1}),
    [](const ::testing::TestParamInfo<LayoutCase>& info) { return std::string(info.param.Name); });

TEST(IcoLayoutTest, AnIconWithoutPngEntriesIsReturnedByteForByte)
{
    const std::vector<std::uint8_t> icon = MakeIcon({kBitmap, kLargeBitmap, kBitmap}, {0, 1, 2});
    EXPECT_EQ(StorePngEntriesEarly(icon), icon);
}

struct MalformedCase {
    const char* Name;
    std::size_t At;  // byte to change; beyond the end means: cut the file there
    std::uint8_t Value;
};

void PrintTo(const MalformedCase& c, std::ostream* os)
{
    *os << c.Name;
}

class IcoLayoutMalformedTest : public ::testing::TestWithParam<MalformedCase> {};

TEST_P(IcoLayoutMalformedTest, IsRefused)
{
    std::vector<std::uint8_t> icon = MakeIcon({kBitmap, kPng}, {0, 1});  // directory ends at 38
    const MalformedCase& c = GetParam();
    if (c.At >= 1000) {
        icon.resize(c.At - 1000);
    } else {
        icon[c.At] = c.Value;
    }
    EXPECT_THROW(StorePngEntriesEarly(icon), std::runtime_error);
}

INSTANTIATE_TEST_SUITE_P(
    Icons, IcoLayoutMalformedTest,
    ::testing::Values(MalformedCase{"Empty", 1000, 0},
                      MalformedCase{"ReservedWordSet", 0, 1},
                      MalformedCase{"CursorType", 2, 2},
                      MalformedCase{"NoEntries", 4, 0},
                      MalformedCase{"DirectoryCutShort", 1000 + 30, 0},
                      MalformedCase{"DataCutShort", 1000 + 38 + 60 + 119, 0},
                      MalformedCase{"ZeroLength", 6 + 8, 0},
                      MalformedCase{"OffsetInsideTheDirectory", 6 + 12, 20},
                      MalformedCase{"OffsetBeyondTheEnd", 6 + 16 + 13, 0x7F},
                      // The bitmap's data grows into the PNG's.
                      MalformedCase{"Overlapping", 6 + 8, 61}),
    [](const ::testing::TestParamInfo<MalformedCase>& info) { return std::string(info.param.Name); });

}  // namespace
}  // namespace facetry
