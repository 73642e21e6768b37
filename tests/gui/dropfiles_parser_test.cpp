/*
 * Checks ParseDropFiles, which turns a raw drop-files block into a list of wide or ANSI names, and
 * the two readers for a buffer that holds one name. Blocks are assembled byte by byte: Header
 * writes the offset and the flag, WideBlock and AnsiBlock append terminated names behind it, and
 * PutUInt32 then alters single header fields. The tests keep two outcomes apart: a block whose
 * header or offset cannot be right yields no result, while an empty or cut list still yields one,
 * with the names that were complete.
 */
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "gui/dropfiles_parser.h"

namespace facetry {
namespace {

using Bytes = std::vector<std::uint8_t>;

// Writes the lowest byte first whatever the host's byte order, so 0x00010000 becomes 00 00 01 00.
// It overwrites four bytes that must already exist: nothing here grows the vector or checks its
// bounds.
void PutUInt32(Bytes& bytes, std::size_t at, std::uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        bytes[at + i] = static_cast<std::uint8_t>(value >> (8 * i));
}

// The offset is stored as given, unchecked, so a test can ask for a list that starts elsewhere
// than right after the header. Bytes 12 to 15 stay zero from the fill.
Bytes Header(std::uint32_t filesOffset, std::uint32_t wideFlag)
{
    Bytes bytes(kDropFilesHeaderSize, 0);
    PutUInt32(bytes, 0, filesOffset);
    PutUInt32(bytes, 4, 120);  // drop point, ignored
    PutUInt32(bytes, 8, 45);
    PutUInt32(bytes, 16, wideFlag);
    return bytes;
}

// Each UTF-16 unit becomes two bytes, low one first: U+1F600 is the pair D83D DE00 and is stored
// as 3D D8 00 DE. The loop runs over the string's length, so embedded NULs are written too. No
// terminator is added; callers that need one put it in the text.
void AppendWide(Bytes& bytes, const std::u16string& text)
{
    for (const char16_t unit : text) {
        bytes.push_back(static_cast<std::uint8_t>(unit & 0xFF));
        bytes.push_back(static_cast<std::uint8_t>(unit >> 8));
    }
}

// A block as the shell builds it: header, each name with its NUL, one more NUL.
Bytes WideBlock(const std::vector<std::u16string>& names)
{
    Bytes bytes = Header(kDropFilesHeaderSize, 1);
    for (const auto& name : names)
        AppendWide(bytes, name + u'\0');
    AppendWide(bytes, std::u16string(1, u'\0'));
    return bytes;
}

Bytes AnsiBlock(const std::vector<std::string>& names)
{
    Bytes bytes = Header(kDropFilesHeaderSize, 0);
    for (const auto& name : names) {
        bytes.insert(bytes.end(), name.begin(), name.end());
        bytes.push_back(0);
    }
    bytes.push_back(0);
    return bytes;
}

TEST(DropFilesParser, ReadsWideNamesInOrder)
{
    const std::vector<std::u16string> names{u"C:\\Images\\photo.png", u"D:\\\u65E5\u672C\\\U0001F600.webp",
                                            u"\\\\server\\share\\a b.jpg"};
    const auto parsed = ParseDropFiles(WideBlock(names));
    ASSERT_TRUE(parsed.has_value());
    EXPECT_TRUE(parsed->IsWide);
    EXPECT_EQ(parsed->WideNames, names);
    EXPECT_TRUE(parsed->AnsiNames.empty());
}

TEST(DropFilesParser, ReadsAnsiNamesInOrder)
{
    const std::vector<std::string> names{"C:\\Images\\photo.png", "C:\\caf\xE9.bmp"};
    const auto parsed = ParseDropFiles(AnsiBlock(names));
    ASSERT_TRUE(parsed.has_value());
    EXPECT_FALSE(parsed->IsWide);
    EXPECT_EQ(parsed->AnsiNames, names);
    EXPECT_TRUE(parsed->WideNames.empty());
}

TEST(DropFilesParser, AnyNonZeroFlagMeansWide)
{
    Bytes bytes = WideBlock({u"a.png"});
    // The set bit lies in the third byte of the field, so a reader that looked at just the low 16
    // bits would see zero and take the list for ANSI.
    PutUInt32(bytes, 16, 0x00010000);
    const auto parsed = ParseDropFiles(bytes);
    ASSERT_TRUE(parsed.has_value());
    EXPECT_EQ(parsed->WideNames, std::vector<std::u16string>{u"a.png"});
}

TEST(DropFilesParser, ListStartsAtItsOffsetNotRightAfterTheHeader)
{
    Bytes bytes = Header(27, 1);  // seven bytes of padding, and an odd start for a wide list
    bytes.insert(bytes.end(), {'x', 'x', 'x', 'x', 'x', 'x', 'x'});
    // The length 7 counts five characters and two NULs; without it the constructor would stop at
    // the first NUL and the list would have no terminators.
    AppendWide(bytes, std::u16string(u"b.png\0\0", 7));
    const auto parsed = ParseDropFiles(bytes);
    ASSERT_TRUE(parsed.has_value());
    EXPECT_EQ(parsed->WideNames, std::vector<std::u16string>{u"b.png"});
}

TEST(DropFilesParser, EmptyListsAreValidAndEmpty)
{
    // The last two blocks end right at their offset, with no terminator at all: an offset equal to
    // the size is accepted as an empty list.
    for (const Bytes& bytes : {WideBlock({}), AnsiBlock({}), Header(kDropFilesHeaderSize, 1),
                               Header(kDropFilesHeaderSize, 0)}) {
        const auto parsed = ParseDropFiles(bytes);
        ASSERT_TRUE(parsed.has_value());
        EXPECT_TRUE(parsed->WideNames.empty());
        EXPECT_TRUE(parsed->AnsiNames.empty());
    }
}

TEST(DropFilesParser, RejectsBlocksThatCannotBeDropFiles)
{
    struct Case {
        const char* name;
        Bytes bytes;
    };
    Bytes shortHeader = WideBlock({u"a.png"});
    shortHeader.resize(kDropFilesHeaderSize - 1);
    const std::vector<Case> cases{
        {"empty buffer", {}},
        {"one byte", {0x14}},
        {"header cut short", shortHeader},
        {"offset inside the header", [] {
             Bytes b = WideBlock({u"a.png"});
             PutUInt32(b, 0, 8);
             return b;
         }()},
        {"offset zero", [] {
             Bytes b = AnsiBlock({"a.png"});
             PutUInt32(b, 0, 0);
             return b;
         }()},
        {"offset past the end", [] {
             Bytes b = WideBlock({u"a.png"});
             // One past the size is the first offset to be rejected: 35 for this block of 20 + 12
             // + 2 = 34 bytes.
             PutUInt32(b, 0, static_cast<std::uint32_t>(b.size() + 1));
             return b;
         }()},
        {"offset at the largest value", [] {
             Bytes b = WideBlock({u"a.png"});
             // Adding even 1 to this offset in 32 bits wraps round to 0, so a bounds check written
             // as such a sum would let it through.
             PutUInt32(b, 0, 0xFFFFFFFFu);
             return b;
         }()},
    };
    for (const auto& c : cases)
        EXPECT_FALSE(ParseDropFiles(c.bytes).has_value()) << c.name;
}

TEST(DropFilesParser, NameWithoutItsNulIsDroppedAndEarlierNamesKept)
{
    Bytes wide = Header(kDropFilesHeaderSize, 1);
    AppendWide(wide, std::u16string(u"first.png\0second.pn", 19));
    auto parsed = ParseDropFiles(wide);
    ASSERT_TRUE(parsed.has_value());
    EXPECT_EQ(parsed->WideNames, std::vector<std::u16string>{u"first.png"});

    Bytes ansi = Header(kDropFilesHeaderSize, 0);
    for (const char c : std::string("first.png\0second.pn", 19))
        ansi.push_back(static_cast<std::uint8_t>(c));
    parsed = ParseDropFiles(ansi);
    ASSERT_TRUE(parsed.has_value());
    EXPECT_EQ(parsed->AnsiNames, std::vector<std::string>{"first.png"});
}

TEST(DropFilesParser, MissingFinalEmptyNameIsTolerated)
{
    Bytes bytes = WideBlock({u"a.png", u"b.png"});
    bytes.resize(bytes.size() - 2);  // drop the list terminator, keep b.png's own NUL
    const auto parsed = ParseDropFiles(bytes);
    ASSERT_TRUE(parsed.has_value());
    EXPECT_EQ(parsed->WideNames, (std::vector<std::u16string>{u"a.png", u"b.png"}));
}

TEST(DropFilesParser, BytesAfterTheListAreIgnored)
{
    Bytes bytes = WideBlock({u"a.png"});
    AppendWide(bytes, u"junk.png");  // allocations are often larger than the block
    bytes.push_back(0x41);
    const auto parsed = ParseDropFiles(bytes);
    ASSERT_TRUE(parsed.has_value());
    EXPECT_EQ(parsed->WideNames, std::vector<std::u16string>{u"a.png"});
}

// Every prefix of a valid block parses to a prefix of its names (or to nothing while the header
// is incomplete); run under AddressSanitizer, this also shows that no read leaves the buffer,
// since each prefix lives in an allocation of exactly its size.
TEST(DropFilesParser, EveryTruncationGivesAPrefixOfTheNames)
{
    const std::vector<std::u16string> wideNames{u"C:\\a.png", u"C:\\bb.png", u"C:\\ccc.png"};
    const Bytes wide = WideBlock(wideNames);
    const std::vector<std::string> ansiNames{"C:\\a.png", "C:\\bb.png", "C:\\ccc.png"};
    const Bytes ansi = AnsiBlock(ansiNames);
    for (const Bytes* full : {&wide, &ansi}) {
        for (std::size_t length = 0; length <= full->size(); ++length) {
            const Bytes prefix(full->begin(), full->begin() + static_cast<std::ptrdiff_t>(length));
            const auto parsed = ParseDropFiles(prefix);
            if (length < kDropFilesHeaderSize) {
                EXPECT_FALSE(parsed.has_value()) << length;
                continue;
            }
            ASSERT_TRUE(parsed.has_value()) << length;
            if (parsed->IsWide) {
                ASSERT_LE(parsed->WideNames.size(), wideNames.size());
                for (std::size_t i = 0; i < parsed->WideNames.size(); ++i)
                    EXPECT_EQ(parsed->WideNames[i], wideNames[i]) << length;
            } else {
                ASSERT_LE(parsed->AnsiNames.size(), ansiNames.size());
                for (std::size_t i = 0; i < parsed->AnsiNames.size(); ++i)
                    EXPECT_EQ(parsed->AnsiNames[i], ansiNames[i]) << length;
            }
        }
        // The loop alone would also accept a parser that returned an empty list for every complete
        // header; this demands all three names from the uncut block.
        const auto whole = ParseDropFiles(*full);
        ASSERT_TRUE(whole.has_value());
        EXPECT_EQ(whole->IsWide ? whole->WideNames.size() : whole->AnsiNames.size(), 3u);
    }
}

TEST(DropFilesParser, GarbledBuffersDoNotCrash)
{
    std::mt19937 random(20240611u);  // fixed seed: the same buffers on every run
    std::uniform_int_distribution<int> byteValue(0, 255);
    std::uniform_int_distribution<std::size_t> length(0, 96);
    for (int round = 0; round < 4000; ++round) {
        Bytes bytes(length(random));
        for (auto& b : bytes)
            b = static_cast<std::uint8_t>(byteValue(random));
        // Four random bytes almost always form an offset far beyond these buffers of at most 96
        // bytes, and the block would be rejected before its list is read. Even rounds therefore
        // get an offset from 20 to 58, for instance 26 in round 46, which can still lie past the
        // end of a short buffer.
        if (bytes.size() >= kDropFilesHeaderSize && round % 2 == 0)
            PutUInt32(bytes, 0, static_cast<std::uint32_t>(kDropFilesHeaderSize + round % 40));
        const auto parsed = ParseDropFiles(bytes);
        if (parsed) {
            // An empty name marks the end of the list, so it must never be returned as an entry.
            for (const auto& name : parsed->WideNames)
                EXPECT_FALSE(name.empty());
            for (const auto& name : parsed->AnsiNames)
                EXPECT_FALSE(name.empty());
        }
    }
}

TEST(DropFilesParser, SingleFileNameFormats)
{
    Bytes wide;
    AppendWide(wide, std::u16string(u"C:\\a b.png\0junk", 15));
    EXPECT_EQ(ReadUtf16FileName(wide), u"C:\\a b.png");

    Bytes unterminated;
    // A single name may end with the buffer instead of a NUL, unlike a name in a drop list, which
    // is dropped without its NUL.
    AppendWide(unterminated, u"C:\\x.png");
    unterminated.push_back(0x41);  // odd trailing byte
    EXPECT_EQ(ReadUtf16FileName(unterminated), u"C:\\x.png");
    EXPECT_EQ(ReadUtf16FileName({}), u"");

    const std::string ansi("C:\\y.png\0junk", 13);
    const Bytes ansiBytes(ansi.begin(), ansi.end());
    EXPECT_EQ(ReadAnsiFileName(ansiBytes), "C:\\y.png");
    const Bytes noNul{'a', '.', 'p', 'n', 'g'};
    EXPECT_EQ(ReadAnsiFileName(noNul), "a.png");
    EXPECT_EQ(ReadAnsiFileName({}), "");
}

}  // namespace
}  // namespace facetry
