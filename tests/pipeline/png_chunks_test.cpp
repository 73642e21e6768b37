// The walk over a PNG's chunks that leaves out compressed metadata inflating past its bound.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "engine/png_chunks.h"
#include "support/test_images.h"

namespace facetry::test {
namespace {

// Works on a copy of the file and returns only the first `length` bytes, the part
// DropUnboundedPngMetadata reports as kept.
std::string Filtered(std::string file)
{
    std::vector<std::uint8_t> bytes(file.begin(), file.end());
    const std::size_t length = DropUnboundedPngMetadata(bytes);
    return {bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(length)};
}

std::string Zlib(std::uint64_t length) { return DeflatedRun(length, 'a'); }

// The literals hold NULs, so each length is given by hand: 7 letters, the NUL ending the keyword
// and the method byte make 9.
std::string ZText(std::uint64_t length) { return PngChunk("zTXt", std::string("Comment\0\0", 9) + Zlib(length)); }
std::string ITextCompressed(std::uint64_t length)
{
    // 7 + NUL + flag 1 (compressed) + method 0 + 2 + NUL + 9 + NUL = 23 bytes before the stream.
    return PngChunk("iTXt", std::string("Comment\0\1\0en\0Kommentar\0", 23) + Zlib(length));
}
std::string Profile(std::uint64_t length) { return PngChunk("iCCP", std::string("icc\0\0", 5) + Zlib(length)); }

TEST(PngChunks, AnOrdinaryPictureKeepsEveryByte)
{
    const std::string metadata = PngChunk("gAMA", std::string("\0\0\xB1\x8F", 4)) + Profile(3000) +
                                 PngChunk("tEXt", std::string("Title\0A picture", 15)) + ZText(5000) +
                                 ITextCompressed(700) +
                                 PngChunk("iTXt", std::string("Title\0\0\0en\0Titel\0Ein Bild", 25)) +
                                 PngChunk("eXIf", std::string("MM\0*\0\0\0\x08\0\0", 10));
    const std::string file = MakePngFile(16, 16, metadata) + "trailing bytes";

    EXPECT_EQ(Filtered(file), file);
}

TEST(PngChunks, CompressedMetadataPastTheBoundIsLeftOut)
{
    const std::string kept = PngChunk("tEXt", std::string("Title\0A picture", 15)) + ZText(1000);
    // The bombs stand before the kept chunks, so this also shows that a dropped chunk neither ends
    // the walk nor uses up the bound.
    const std::string bombs = ZText(64 << 20) + ITextCompressed(64 << 20) + Profile(64 << 20);

    EXPECT_EQ(Filtered(MakePngFile(16, 16, bombs + kept)), MakePngFile(16, 16, kept));
}

TEST(PngChunks, TheBoundIsSharedByAllChunks)
{
    // Two halves fill the bound exactly, so one more inflated byte is too many. This needs an even
    // bound: a remainder would let ZText(1) fit.
    const std::string half = ZText(kPngInflatedMetadataBytes / 2);

    EXPECT_EQ(Filtered(MakePngFile(8, 8, half + half + ZText(1) + Profile(10))), MakePngFile(8, 8, half + half));
}

TEST(PngChunks, DamagedCompressedMetadataIsLeftOut)
{
    // A valid start whose stream never ends; below come a profile that is no zlib stream and a
    // zTXt with no NUL to end its keyword.
    std::string cut = Zlib(100000);
    cut.resize(cut.size() / 2);
    const std::string damaged = PngChunk("zTXt", std::string("Comment\0\0", 9) + cut) +
                                PngChunk("iCCP", std::string("icc\0\0not a zlib stream", 22)) +
                                PngChunk("zTXt", std::string(100, 'k'));

    EXPECT_EQ(Filtered(MakePngFile(8, 8, damaged)), MakePngFile(8, 8));
}

TEST(PngChunks, BytesTheWalkCannotFollowAreLeftAsTheyAre)
{
    // The 8-byte signature and the 25-byte IHDR chunk: length 4, type 4, data 13, CRC 4.
    const std::string header = MakePngFile(8, 8).substr(0, 33);
    const std::string cutShort = header + PngChunk("zTXt", std::string("Comment\0\0", 9) + Zlib(64 << 20)).substr(0, 40);
    // The length field says 0x7FFFFFFF, but only 64 bytes follow.
    const std::string lengthPastEnd = header + std::string("\x7F\xFF\xFF\xFFzTXt", 8) + std::string(64, 'x');

    EXPECT_EQ(Filtered(cutShort), cutShort);
    EXPECT_EQ(Filtered(lengthPastEnd), lengthPastEnd);
    EXPECT_EQ(Filtered("\x89PNG"), "\x89PNG");
}

}  // namespace
}  // namespace facetry::test
