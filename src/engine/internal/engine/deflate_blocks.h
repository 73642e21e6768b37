#pragma once

// The blocks of a deflate stream as zlib's trees.c writes them. The literals and matches a
// compressor has chosen are tallied into a block; each block goes out stored, with the fixed
// codes, or with Huffman codes of its own, as zlib's rules pick, the trees built exactly as zlib
// builds them (ties and overlong codes alike), so that the bits are zlib's (png_deflate.h).
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace facetry {

inline constexpr int kDeflateMinMatch = 3;
inline constexpr int kDeflateMaxMatch = 258;

class DeflateBlockWriter {
public:
    // The symbols a block holds at most, zlib's for memory level 9: lit_bufsize - 1, with
    // lit_bufsize = 1 << (9 + 6).
    static constexpr std::size_t kSymbolsPerBlock = 32768 - 1;

    // Appends the blocks' bytes to `out`.
    explicit DeflateBlockWriter(std::vector<std::uint8_t>& out);
    ~DeflateBlockWriter();
    DeflateBlockWriter(const DeflateBlockWriter&) = delete;
    DeflateBlockWriter& operator=(const DeflateBlockWriter&) = delete;

    // _tr_tally: adds a literal, or a match `distance` back of `lengthLessMin` + 3 bytes; true
    // once the block is full.
    bool Literal(std::uint8_t c);
    bool Match(unsigned distance, unsigned lengthLessMin);

    // _tr_flush_block: writes the block. `stored` is the block's `storedLength` input bytes,
    // or null once they have left the compressor's window (no stored block then). The last
    // block ends on a whole byte.
    void Flush(const std::uint8_t* stored, std::size_t storedLength, bool last);

private:
    struct Trees;
    std::unique_ptr<Trees> trees_;
};

}  // namespace facetry
