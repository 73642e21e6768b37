// The icon PNG entry's zlib stream (png_deflate.h). The decisions and the block boundaries follow
// zlib's deflate.c step for step, with zlib's names in the comments where a step is theirs, and
// the blocks are written as its trees.c writes them (deflate_blocks.h), so that each byte comes
// out as zlib writes it.
#include "engine/png_deflate.h"

#include <zlib.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <memory>
#include <new>
#include <stdexcept>

#include "engine/deflate_blocks.h"
#include "engine/parallel.h"
#include "engine/source_oklab_image.h"

namespace facetry {

namespace {

// zlib's settings for level 7 and memory level 9 with a 32 KiB window.
constexpr std::size_t kWindow = 32768;  // w_size
constexpr int kMinMatch = kDeflateMinMatch;
constexpr int kMaxMatch = kDeflateMaxMatch;
constexpr std::size_t kMinLookahead = kMaxMatch + kMinMatch + 1;
constexpr std::size_t kMaxDistance = kWindow - kMinLookahead;  // MAX_DIST
constexpr int kGoodLength = 8;
constexpr int kMaxLazy = 32;
constexpr int kNiceLength = 128;
constexpr int kMaxChain = 256;
constexpr std::size_t kHashSize = std::size_t{1} << 16;     // hash_bits = memory level + 7
constexpr int kFilteredDropsUpTo = 5;                       // Z_FILTERED: shorter matches are literals

// The hash of the three bytes at `d`: zlib's rolling UPDATE_HASH with a shift of 6 keeps no
// more than these three.
inline std::uint32_t HashAt(const std::uint8_t* d)
{
    return ((std::uint32_t{d[0]} << 12) ^ (std::uint32_t{d[1]} << 6) ^ d[2]) & (kHashSize - 1);
}

// ---------------------------------------------------------------------------------------------
// The looking back, done ahead.
//
// With the filtered strategy a match of 5 bytes or fewer is dropped, and the match length one
// position before is either none or 6 and more. So of the candidates on a position's hash
// chain only those sharing at least its first 6 bytes can ever be taken. They are found on
// chains of their own, of positions with the same 6 bytes (nearly all; a rare other one is
// passed over); where one of them stands on zlib's chain is told by how many positions with
// zlib's hash lie between the two.
//
// zlib looks back only from the positions its parse stops at, not from those inside a match it
// has taken. Each part of the data is parsed ahead the same way, from a guessed start (no match
// pending), and looked back from where that parse stops; the parse soon falls in step with the
// real one, and the real one looks back itself from the few positions left.

// An earlier position whose match with the current one is longer than that of every candidate
// before it on zlib's hash chain, and 6 bytes or more: the only candidates longest_match() can
// ever settle on.
struct Candidate {
    std::uint32_t Position;
    std::uint16_t ChainIndex;  // its place on zlib's chain, 0 for the chain's head
    std::uint16_t Length;      // capped at the data's end and at kMaxMatch
};

constexpr int kShortestKept = kFilteredDropsUpTo + 1;
constexpr std::size_t kPositionsPerTask = 16384;
// The long chains' parts are larger: each hashes the window before it again.
constexpr std::size_t kPositionsPerLinkTask = 65536;
constexpr unsigned kLongHashBits = 15;
constexpr std::uint8_t kNotLooked = 0xff;  // more than a position's candidates can be (6 to 258 bytes)

// Per position, as small as it goes: a conversion's first touch of a page costs more than
// what is in it. Distances back are 0 where there is no such position within kMaxDistance
// (or it is position 0, zlib's NIL).
struct MatchTable {
    std::span<const std::uint8_t> Data;
    std::size_t Hashed = 0;                     // positions with 3 bytes: zlib's hash chains
    std::size_t LongHashed = 0;                 // positions with 6 bytes: the long chains
    std::unique_ptr<std::uint16_t[]> HeadDistance;  // to the nearest earlier position with zlib's same hash
    std::unique_ptr<std::uint16_t[]> Ordinal;       // how many earlier positions have zlib's same hash,
                                                    // modulo 2^16 (more than a window holds)
    std::unique_ptr<std::uint16_t[]> LongPrevDistance;  // to the nearest earlier one with the same long hash
    std::unique_ptr<std::uint8_t[]> Count;          // kNotLooked where the parse ahead did not stop
    std::vector<std::vector<Candidate>> Lists;  // one a task, its positions' candidates in order
};

// Back `distance` from p, or -1 for none.
inline std::int64_t Back(std::size_t p, std::uint16_t distance)
{
    return distance == 0 ? -1 : static_cast<std::int64_t>(p) - distance;
}

// A distance back from p to an earlier position for the table, 0 for none.
inline std::uint16_t DistanceBack(std::size_t p, std::int64_t earlier)
{
    if (earlier <= 0 || static_cast<std::int64_t>(p) - earlier > static_cast<std::int64_t>(kMaxDistance)) {
        return 0;
    }
    return static_cast<std::uint16_t>(static_cast<std::int64_t>(p) - earlier);
}

// The number of leading bytes `a` and `b` share, up to `cap`; `b` is the later one and has at
// least `cap` bytes.
inline int CommonLength(const std::uint8_t* a, const std::uint8_t* b, int cap)
{
    int length = 0;
    while (length + 8 <= cap) {
        std::uint64_t x = 0;
        std::uint64_t y = 0;
        std::memcpy(&x, a + length, 8);
        std::memcpy(&y, b + length, 8);
        if (x != y) {
            return length + (__builtin_ctzll(x ^ y) >> 3);
        }
        length += 8;
    }
    while (length < cap && a[length] == b[length]) {
        ++length;
    }
    return length;
}

inline std::uint32_t LongHashAt(const std::uint8_t* d)
{
    std::uint64_t v = 0;
    std::memcpy(&v, d, kShortestKept);
    return static_cast<std::uint32_t>((v * 0x9E3779B97F4A7C15ull) >> (64 - kLongHashBits));
}

// Appends position p's candidates to `list`.
void LookBack(const MatchTable& table, std::size_t p, std::vector<Candidate>& list)
{
    if (p >= table.LongHashed) {
        return;
    }
    const std::uint8_t* d = table.Data.data();
    const int cap = static_cast<int>(std::min<std::size_t>(kMaxMatch, table.Data.size() - p));
    int best = kShortestKept - 1;
    // Position 0 is zlib's empty chain end (NIL): it is never matched.
    for (std::int64_t candidate = Back(p, table.LongPrevDistance[p]); candidate > 0 && p - candidate <= kMaxDistance;
         candidate = Back(static_cast<std::size_t>(candidate), table.LongPrevDistance[static_cast<std::size_t>(candidate)])) {
        const std::uint8_t* earlier = d + candidate;
        if (std::memcmp(earlier, d + p, kShortestKept) != 0) {
            continue;  // other 6 bytes of the same long hash
        }
        const auto index =
            static_cast<std::uint16_t>(table.Ordinal[p] - table.Ordinal[static_cast<std::size_t>(candidate)] - 1);
        if (index >= kMaxChain) {
            break;
        }
        if (earlier[best] == d[p + best]) {
            const int length = CommonLength(earlier, d + p, cap);
            if (length > best) {
                list.push_back({static_cast<std::uint32_t>(candidate), index, static_cast<std::uint16_t>(length)});
                best = length;
                if (length >= kNiceLength || length == cap) {
                    break;
                }
            }
        }
    }
}

// The parse ahead over one task's positions, looking back from each position it stops at.
void ParseAhead(MatchTable& table, std::size_t task)
{
    std::vector<Candidate>& list = table.Lists[task];
    const std::size_t start = task * kPositionsPerTask;
    const std::size_t end = std::min(table.Hashed, start + kPositionsPerTask);
    int matchLength = kMinMatch - 1;
    for (std::size_t p = start; p < end;) {
        const int prevLength = matchLength;
        matchLength = kMinMatch - 1;
        if (prevLength < kMaxLazy) {
            const std::size_t first = list.size();
            LookBack(table, p, list);
            table.Count[p] = static_cast<std::uint8_t>(list.size() - first);
            const int chain = prevLength >= kGoodLength ? kMaxChain / 4 : kMaxChain;
            for (std::size_t i = first; i < list.size() && list[i].ChainIndex < chain; ++i) {
                if (list[i].Length > std::max(matchLength, prevLength)) {
                    matchLength = list[i].Length;
                }
            }
        }
        if (prevLength >= kMinMatch && matchLength <= prevLength) {
            p += static_cast<std::size_t>(prevLength - 1);
            matchLength = kMinMatch - 1;
        } else {
            ++p;
        }
    }
}

// One task's part of the tables that need no order: the long chains (the window before the
// task hashed again to link its positions to it), and where the parse ahead has not looked yet.
// The tables' pages are first touched here, on every thread at once.
void LinkLongChains(MatchTable& table, std::size_t task)
{
    thread_local std::vector<std::int32_t> longLast;
    longLast.assign(std::size_t{1} << kLongHashBits, -1);
    const std::uint8_t* d = table.Data.data();
    const std::size_t start = task * kPositionsPerLinkTask;
    const std::size_t end = std::min(table.Hashed, start + kPositionsPerLinkTask);
    std::fill(table.Count.get() + start, table.Count.get() + end, kNotLooked);
    std::fill(table.HeadDistance.get() + start, table.HeadDistance.get() + end, std::uint16_t{0});
    std::fill(table.Ordinal.get() + start, table.Ordinal.get() + end, std::uint16_t{0});
    const std::size_t longEnd = std::min(table.LongHashed, end);
    for (std::size_t q = start > kWindow ? start - kWindow : 0; q < std::min(start, table.LongHashed); ++q) {
        longLast[LongHashAt(d + q)] = static_cast<std::int32_t>(q);
    }
    for (std::size_t p = start; p < longEnd; ++p) {
        const std::uint32_t longHash = LongHashAt(d + p);
        table.LongPrevDistance[p] = DistanceBack(p, longLast[longHash]);
        longLast[longHash] = static_cast<std::int32_t>(p);
    }
}

MatchTable FindCandidates(std::span<const std::uint8_t> data)
{
    MatchTable table;
    table.Data = data;
    table.Hashed = data.size() >= kMinMatch ? data.size() - (kMinMatch - 1) : 0;
    table.LongHashed = data.size() >= kShortestKept ? data.size() - (kShortestKept - 1) : 0;
    // Left unwritten here: the tasks write them first.
    table.HeadDistance.reset(new std::uint16_t[table.Hashed]);
    table.Ordinal.reset(new std::uint16_t[table.Hashed]);
    table.LongPrevDistance.reset(new std::uint16_t[table.LongHashed]);
    table.Count.reset(new std::uint8_t[table.Hashed]);
    const std::size_t tasks = (table.Hashed + kPositionsPerTask - 1) / kPositionsPerTask;
    table.Lists.resize(tasks);
    ParallelFor((table.Hashed + kPositionsPerLinkTask - 1) / kPositionsPerLinkTask,
                [&](std::size_t task) { LinkLongChains(table, task); });
    // zlib's chains, which must be counted along in order.
    thread_local std::vector<std::int32_t> last;
    thread_local std::vector<std::uint16_t> seen;
    last.assign(kHashSize, -1);
    seen.assign(kHashSize, 0);
    const std::uint8_t* d = data.data();
    for (std::size_t p = 0; p < table.Hashed; ++p) {
        const std::uint32_t hash = HashAt(d + p);
        table.HeadDistance[p] = DistanceBack(p, last[hash]);
        last[hash] = static_cast<std::int32_t>(p);
        table.Ordinal[p] = seen[hash]++;
    }
    ParallelFor(tasks, [&](std::size_t task) { ParseAhead(table, task); });
    return table;
}

// ---------------------------------------------------------------------------------------------
// deflate.c: deflate_slow() and fill_window(), in positions of the whole data. The window's
// own positions are these less `base_`, the distance it has slid.

class SlowDeflate {
public:
    SlowDeflate(std::span<const std::uint8_t> data, const MatchTable& table, std::vector<std::uint8_t>& out)
        : data_(data), table_(table), blocks_(out)
    {
    }

    void Give(std::size_t bytes) { available_ += bytes; }

    // Runs until more input is needed (or, finishing, to the end of the data).
    void Run(bool finish)
    {
        for (;;) {
            if (lookahead_ < kMinLookahead) {
                FillWindow();
                if (lookahead_ < kMinLookahead && !finish) {
                    return;
                }
                if (lookahead_ == 0) {
                    break;
                }
            }
            std::int64_t hashHead = 0;  // NIL
            if (lookahead_ >= static_cast<std::size_t>(kMinMatch)) {
                hashHead = WindowPosition(Back(strstart_, table_.HeadDistance[strstart_]));
            }
            prevLength_ = matchLength_;
            prevMatch_ = matchStart_;
            matchLength_ = kMinMatch - 1;
            if (hashHead > 0 && prevLength_ < kMaxLazy &&
                static_cast<std::int64_t>(strstart_ - base_) - hashHead <= static_cast<std::int64_t>(kMaxDistance)) {
                matchLength_ = LongestMatch();
                if (matchLength_ <= kFilteredDropsUpTo) {
                    matchLength_ = kMinMatch - 1;
                }
            }
            if (prevLength_ >= kMinMatch && matchLength_ <= prevLength_) {
                const bool full = blocks_.Match(static_cast<unsigned>(strstart_ - 1 - prevMatch_),
                                                static_cast<unsigned>(prevLength_ - kMinMatch));
                lookahead_ -= static_cast<std::size_t>(prevLength_ - 1);
                strstart_ += static_cast<std::size_t>(prevLength_ - 1);
                matchAvailable_ = false;
                matchLength_ = kMinMatch - 1;
                if (full) {
                    FlushBlock(false);
                }
            } else if (matchAvailable_) {
                if (blocks_.Literal(data_[strstart_ - 1])) {
                    FlushBlock(false);
                }
                ++strstart_;
                --lookahead_;
            } else {
                matchAvailable_ = true;
                ++strstart_;
                --lookahead_;
            }
        }
        if (matchAvailable_) {
            blocks_.Literal(data_[strstart_ - 1]);
            matchAvailable_ = false;
        }
        FlushBlock(true);
    }

private:
    // A data position as the window holds it now; 0 (NIL) or less once it has slid out.
    std::int64_t WindowPosition(std::int64_t position) const
    {
        return position < 0 ? 0 : position - static_cast<std::int64_t>(base_);
    }

    void FillWindow()
    {
        do {
            std::size_t more = 2 * kWindow - lookahead_ - (strstart_ - base_);
            if (strstart_ - base_ >= kWindow + kMaxDistance) {
                base_ += kWindow;
                more += kWindow;
            }
            if (available_ == 0) {
                break;
            }
            const std::size_t read = std::min(available_, more);
            available_ -= read;
            lookahead_ += read;
        } while (lookahead_ < kMinLookahead && available_ != 0);
    }

    // longest_match(), on the candidates found ahead.
    int LongestMatch()
    {
        unsigned chainLength = kMaxChain;
        if (prevLength_ >= kGoodLength) {
            chainLength >>= 2;
        }
        int nice = kNiceLength;
        if (static_cast<std::size_t>(nice) > lookahead_) {
            nice = static_cast<int>(lookahead_);
        }
        const std::int64_t strstart = static_cast<std::int64_t>(strstart_ - base_);
        const std::int64_t limit =
            strstart > static_cast<std::int64_t>(kMaxDistance) ? strstart - static_cast<std::int64_t>(kMaxDistance) : 0;
        int best = prevLength_;
        std::span<const Candidate> candidates;
        if (table_.Count[strstart_] != kNotLooked) {
            candidates = std::span(table_.Lists[strstart_ / kPositionsPerTask])
                             .subspan(FirstCandidate(strstart_), table_.Count[strstart_]);
        } else {
            looked_.clear();
            LookBack(table_, strstart_, looked_);
            candidates = looked_;
        }
        for (const Candidate& c : candidates) {
            if (c.ChainIndex >= chainLength ||
                (c.ChainIndex > 0 && WindowPosition(c.Position) <= limit)) {
                break;
            }
            if (c.Length > best) {
                matchStart_ = c.Position;
                best = c.Length;
                if (best >= nice) {
                    break;
                }
            }
        }
        return static_cast<std::size_t>(best) <= lookahead_ ? best : static_cast<int>(lookahead_);
    }

    // Where position p's candidates begin in its task's list: past those of every position
    // before it in the task that the parse ahead looked back from. Asked in rising order.
    std::size_t FirstCandidate(std::size_t p)
    {
        const std::size_t task = p / kPositionsPerTask;
        if (task != cursorTask_) {
            cursorTask_ = task;
            cursorPosition_ = task * kPositionsPerTask;
            cursorIndex_ = 0;
        }
        for (; cursorPosition_ < p; ++cursorPosition_) {
            if (table_.Count[cursorPosition_] != kNotLooked) {
                cursorIndex_ += table_.Count[cursorPosition_];
            }
        }
        return cursorIndex_;
    }

    void FlushBlock(bool last)  // FLUSH_BLOCK_ONLY
    {
        const bool inWindow = blockStart_ >= base_;
        blocks_.Flush(inWindow ? data_.data() + blockStart_ : nullptr, strstart_ - blockStart_, last);
        blockStart_ = strstart_;
    }

    std::span<const std::uint8_t> data_;
    const MatchTable& table_;
    std::vector<Candidate> looked_;  // where the parse ahead did not stop
    std::size_t cursorTask_ = SIZE_MAX;
    std::size_t cursorPosition_ = 0;
    std::size_t cursorIndex_ = 0;
    DeflateBlockWriter blocks_;
    std::size_t available_ = 0;  // given, not yet in the window
    std::size_t strstart_ = 0;
    std::size_t lookahead_ = 0;
    std::size_t base_ = 0;
    std::size_t blockStart_ = 0;
    bool matchAvailable_ = false;
    int matchLength_ = kMinMatch - 1;
    int prevLength_ = kMinMatch - 1;
    std::size_t matchStart_ = 0;
    std::size_t prevMatch_ = 0;
};

// The stream's first two bytes. libpng asks zlib for a smaller window when the whole data fits
// in one (zlib takes no less than 512 bytes), and then writes the smallest window size the data
// allows into the first byte (optimize_cmf). The rest of the stream is the same either way: with
// all the data in the window, the window never slides and no match is ever too far.
std::array<std::uint8_t, 2> StreamHeader(std::size_t dataSize)
{
    constexpr std::size_t kSmallData = 16384;
    unsigned windowBits = 15;
    if (dataSize <= kSmallData) {
        unsigned half = 1u << (windowBits - 1);
        while (dataSize + kMinLookahead <= half) {
            half >>= 1;
            --windowBits;
        }
    }
    windowBits = std::max(windowBits, 9u);
    unsigned cmf = 8 | ((windowBits - 8) << 4);  // deflate, window size
    unsigned flg = 3u << 6;                      // level 7's flags
    flg += 31 - ((cmf << 8) + flg) % 31;
    if (dataSize <= kSmallData && (cmf & 0xf0) <= 0x70) {
        unsigned info = cmf >> 4;
        unsigned half = 1u << (info + 7);
        if (dataSize <= half) {
            do {
                half >>= 1;
                --info;
            } while (info > 0 && dataSize <= half);
            cmf = (cmf & 0x0f) | (info << 4);
            flg &= 0xe0;
            flg += 0x1f - ((cmf << 8) + flg) % 0x1f;
        }
    }
    return {static_cast<std::uint8_t>(cmf), static_cast<std::uint8_t>(flg)};
}

}  // namespace

namespace {

// The stream by the parse with the search done ahead on the pool.
std::vector<std::uint8_t> DeflateAhead(std::span<const std::uint8_t> data, std::size_t piece)
{
    const MatchTable table = FindCandidates(data);
    std::vector<std::uint8_t> out;
    out.reserve(data.size() / 2 + 64);
    const std::array<std::uint8_t, 2> header = StreamHeader(data.size());
    out.push_back(header[0]);
    out.push_back(header[1]);
    {
        SlowDeflate deflate(data, table, out);
        for (std::size_t given = 0; given < data.size(); given += piece) {
            deflate.Give(std::min(piece, data.size() - given));
            deflate.Run(false);
        }
        deflate.Run(true);
    }
    const uLong adler = adler32(adler32(0L, Z_NULL, 0), data.data(), static_cast<uInt>(data.size()));
    out.push_back(static_cast<std::uint8_t>(adler >> 24));
    out.push_back(static_cast<std::uint8_t>(adler >> 16));
    out.push_back(static_cast<std::uint8_t>(adler >> 8));
    out.push_back(static_cast<std::uint8_t>(adler));
    return out;
}

// The stream by zlib itself, on one thread; the header as libpng leaves it.
std::vector<std::uint8_t> DeflateWithZlib(std::span<const std::uint8_t> data, std::size_t piece)
{
    z_stream stream{};
    if (deflateInit2(&stream, 7, Z_DEFLATED, 15, 9, Z_FILTERED) != Z_OK) {
        throw std::bad_alloc();
    }
    // Room for the whole stream, left unwritten: zlib fills what it uses.
    UninitializedVector<std::uint8_t> room(deflateBound(&stream, static_cast<uLong>(data.size())));
    stream.next_out = room.data();
    stream.avail_out = static_cast<uInt>(room.size());
    int result = Z_OK;
    for (std::size_t given = 0; given < data.size() && result == Z_OK; given += piece) {
        stream.next_in = const_cast<Bytef*>(data.data() + given);
        stream.avail_in = static_cast<uInt>(std::min(piece, data.size() - given));
        result = deflate(&stream, Z_NO_FLUSH);
    }
    if (result == Z_OK) {
        result = deflate(&stream, Z_FINISH);
    }
    std::vector<std::uint8_t> out(room.begin(), room.begin() + static_cast<std::ptrdiff_t>(stream.total_out));
    deflateEnd(&stream);
    if (result != Z_STREAM_END) {
        throw std::runtime_error("The 256 px frame could not be compressed.");
    }
    const std::array<std::uint8_t, 2> header = StreamHeader(data.size());
    out[0] = header[0];
    out[1] = header[1];
    return out;
}

// Whether zlib alone is quick on the data: mostly zeros, as the rows of flat artwork become once
// filtered. zlib then takes long matches and seldom searches: measured, a 256 px logo (97 %
// zeros) in 1.5 ms, smooth artwork with a little grain (90 %) in 3 ms, while grainy frames (35 to
// 55 %) keep it searching for 20 to 45 ms. Below the mark the search done ahead is quicker, and
// above it zlib alone also takes less processor time, which a batch's other pictures use.
bool QuickForZlib(std::span<const std::uint8_t> data)
{
    constexpr std::size_t kZeroShareTenths = 8;
    const auto zeros = static_cast<std::size_t>(std::count(data.begin(), data.end(), std::uint8_t{0}));
    return zeros * 10 >= data.size() * kZeroShareTenths;
}

}  // namespace

std::vector<std::uint8_t> DeflateLikeLibpng(std::span<const std::uint8_t> data, std::size_t piece, DeflateWay way)
{
    if (piece == 0) {
        throw std::invalid_argument("DeflateLikeLibpng: the pieces are empty");
    }
    if (way == DeflateWay::Quickest) {
        way = QuickForZlib(data) ? DeflateWay::Zlib : DeflateWay::SearchAhead;
    }
    return way == DeflateWay::Zlib ? DeflateWithZlib(data, piece) : DeflateAhead(data, piece);
}

}  // namespace facetry
