#pragma once

// The zlib stream of the icon's PNG entry, made by the program itself with exactly the bytes
// that zlib 1.2 makes on libpng's call for it: compression level 7, memory level 9, a 32 KiB
// window and the "filtered" strategy (libpng's choice when rows are filtered), the data given
// a row at a time and then finished.
//
// zlib spends nearly all of its time for such a stream looking back along its hash chains for
// the longest match at each position, one position after the other. What it finds there
// depends only on the data and on two things of its state: the match length found one position
// before, and where its window has slid to. So the looking back is done first, for every
// position and on every thread of the pool, keeping for each position the candidates that
// would ever be taken; zlib's own sequence of decisions (lazy matching, blocks, Huffman trees)
// then runs on one thread, reading those instead of searching.
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace facetry {

// How the stream is made; the bytes are the same either way.
enum class DeflateWay {
    Quickest,     // zlib alone for data it is quick on (flat artwork), else SearchAhead
    Zlib,         // zlib itself, on one thread
    SearchAhead,  // the search done ahead on the pool, the parse after it
};

// The zlib stream (header, deflate blocks, Adler-32) of `data`, given to the compressor in
// pieces of `piece` bytes (the last one shorter) without flushing, then finished, with the header
// libpng writes for it (a data of 16 KiB or less states a smaller window). `piece` is more than 0.
std::vector<std::uint8_t> DeflateLikeLibpng(std::span<const std::uint8_t> data, std::size_t piece,
                                            DeflateWay way = DeflateWay::Quickest);

}  // namespace facetry
