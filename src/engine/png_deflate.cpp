// The icon PNG entry's zlib stream (png_deflate.h). The decisions, the block boundaries and the
// Huffman trees follow zlib's deflate.c and trees.c step for step, with zlib's names in the
// comments where a step is theirs, so that each byte comes out as zlib writes it.
#include "engine/png_deflate.h"

#include <zlib.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <memory>
#include <new>
#include <stdexcept>

#include "engine/parallel.h"

namespace facetry {

namespace {

// zlib's settings for level 7 and memory level 9 with a 32 KiB window.
constexpr std::size_t kWindow = 32768;  // w_size
constexpr int kMinMatch = 3;
constexpr int kMaxMatch = 258;
constexpr std::size_t kMinLookahead = kMaxMatch + kMinMatch + 1;
constexpr std::size_t kMaxDistance = kWindow - kMinLookahead;  // MAX_DIST
constexpr int kGoodLength = 8;
constexpr int kMaxLazy = 32;
constexpr int kNiceLength = 128;
constexpr int kMaxChain = 256;
constexpr std::size_t kHashSize = std::size_t{1} << 16;     // hash_bits = memory level + 7
constexpr std::size_t kSymbolsPerBlock = (32768 - 1);      // lit_bufsize - 1, lit_bufsize = 1 << (9 + 6)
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
            if (matchLength <= prevLength) {
                matchLength = kMinMatch - 1;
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
    const std::size_t start = task * kPositionsPerTask;
    const std::size_t end = std::min(table.Hashed, start + kPositionsPerTask);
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
    ParallelFor(tasks, [&](std::size_t task) { LinkLongChains(table, task); });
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
// trees.c

constexpr int kLengthCodes = 29;
constexpr int kLiterals = 256;
constexpr int kLCodes = kLiterals + 1 + kLengthCodes;
constexpr int kDCodes = 30;
constexpr int kBlCodes = 19;
constexpr int kHeapSize = 2 * kLCodes + 1;
constexpr int kMaxBits = 15;
constexpr int kMaxBlBits = 7;
constexpr int kEndBlock = 256;
constexpr int kRep3To6 = 16;
constexpr int kRepZero3To10 = 17;
constexpr int kRepZero11To138 = 18;

constexpr std::array<int, kLengthCodes> kExtraLengthBits = {0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2,
                                                            2, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5, 0};
constexpr std::array<int, kDCodes> kExtraDistanceBits = {0, 0, 0, 0, 1, 1, 2, 2,  3,  3,  4,  4,  5,  5,  6,
                                                         6, 7, 7, 8, 8, 9, 9, 10, 10, 11, 11, 12, 12, 13, 13};
constexpr std::array<int, kBlCodes> kExtraBlBits = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 2, 3, 7};
constexpr std::array<std::uint8_t, kBlCodes> kBlOrder = {16, 17, 18, 0, 8,  7, 9,  6, 10, 5,
                                                         11, 4,  12, 3, 13, 2, 14, 1, 15};

// ct_data: frequency and code share one field, parent and length the other.
struct TreeNode {
    std::uint16_t FreqOrCode = 0;
    std::uint16_t DadOrLen = 0;
};

unsigned ReverseBits(unsigned code, int length)
{
    unsigned result = 0;
    do {
        result |= code & 1;
        code >>= 1;
        result <<= 1;
    } while (--length > 0);
    return result >> 1;
}

void GenerateCodes(TreeNode* tree, int maxCode, const std::uint16_t* blCount)
{
    std::array<std::uint16_t, kMaxBits + 1> nextCode{};
    unsigned code = 0;
    for (int bits = 1; bits <= kMaxBits; ++bits) {
        code = (code + blCount[bits - 1]) << 1;
        nextCode[bits] = static_cast<std::uint16_t>(code);
    }
    for (int n = 0; n <= maxCode; ++n) {
        const int length = tree[n].DadOrLen;
        if (length != 0) {
            tree[n].FreqOrCode = static_cast<std::uint16_t>(ReverseBits(nextCode[length]++, length));
        }
    }
}

struct StaticTables {
    std::array<TreeNode, kLCodes + 2> LiteralTree{};
    std::array<TreeNode, kDCodes> DistanceTree{};
    std::array<std::uint8_t, 512> DistanceCode{};
    std::array<std::uint8_t, kMaxMatch - kMinMatch + 1> LengthCode{};
    std::array<int, kLengthCodes> BaseLength{};
    std::array<int, kDCodes> BaseDistance{};

    StaticTables()  // tr_static_init
    {
        int length = 0;
        int code = 0;
        for (code = 0; code < kLengthCodes - 1; ++code) {
            BaseLength[code] = length;
            for (int n = 0; n < (1 << kExtraLengthBits[code]); ++n) {
                LengthCode[length++] = static_cast<std::uint8_t>(code);
            }
        }
        LengthCode[length - 1] = static_cast<std::uint8_t>(code);
        int distance = 0;
        for (code = 0; code < 16; ++code) {
            BaseDistance[code] = distance;
            for (int n = 0; n < (1 << kExtraDistanceBits[code]); ++n) {
                DistanceCode[distance++] = static_cast<std::uint8_t>(code);
            }
        }
        distance >>= 7;
        for (; code < kDCodes; ++code) {
            BaseDistance[code] = distance << 7;
            for (int n = 0; n < (1 << (kExtraDistanceBits[code] - 7)); ++n) {
                DistanceCode[256 + distance++] = static_cast<std::uint8_t>(code);
            }
        }
        std::array<std::uint16_t, kMaxBits + 1> blCount{};
        int n = 0;
        while (n <= 143) {
            LiteralTree[n++].DadOrLen = 8, blCount[8]++;
        }
        while (n <= 255) {
            LiteralTree[n++].DadOrLen = 9, blCount[9]++;
        }
        while (n <= 279) {
            LiteralTree[n++].DadOrLen = 7, blCount[7]++;
        }
        while (n <= 287) {
            LiteralTree[n++].DadOrLen = 8, blCount[8]++;
        }
        GenerateCodes(LiteralTree.data(), kLCodes + 1, blCount.data());
        for (n = 0; n < kDCodes; ++n) {
            DistanceTree[n].DadOrLen = 5;
            DistanceTree[n].FreqOrCode = static_cast<std::uint16_t>(ReverseBits(static_cast<unsigned>(n), 5));
        }
    }

    unsigned DistanceCodeOf(unsigned distanceLessOne) const  // d_code
    {
        return distanceLessOne < 256 ? DistanceCode[distanceLessOne] : DistanceCode[256 + (distanceLessOne >> 7)];
    }
};

const StaticTables& Tables()
{
    static const StaticTables tables;
    return tables;
}

struct TreeKind {
    const TreeNode* StaticTree;
    const int* ExtraBits;
    int ExtraBase;
    int Elements;
    int MaxLength;
};

struct TreeDesc {
    TreeNode* Tree;
    TreeKind Kind;
    int MaxCode = 0;
};

// Bits out, least significant first, as send_bits, bi_windup and put_byte leave them.
class BitWriter {
public:
    explicit BitWriter(std::vector<std::uint8_t>& out) : out_(out) {}

    void Send(unsigned value, int length)
    {
        buffer_ |= static_cast<std::uint64_t>(value) << valid_;
        valid_ += length;
        while (valid_ >= 8) {
            out_.push_back(static_cast<std::uint8_t>(buffer_));
            buffer_ >>= 8;
            valid_ -= 8;
        }
    }
    void Code(int c, const TreeNode* tree) { Send(tree[c].FreqOrCode, tree[c].DadOrLen); }
    void WindUp()
    {
        if (valid_ > 0) {
            out_.push_back(static_cast<std::uint8_t>(buffer_));
        }
        buffer_ = 0;
        valid_ = 0;
    }
    void Byte(std::uint8_t b) { out_.push_back(b); }

private:
    std::vector<std::uint8_t>& out_;
    std::uint64_t buffer_ = 0;
    int valid_ = 0;
};

struct Symbol {
    std::uint16_t Distance;  // 0 for a literal
    std::uint8_t LengthOrLiteral;
};

class BlockWriter {
public:
    explicit BlockWriter(std::vector<std::uint8_t>& out) : bits_(out)
    {
        const StaticTables& t = Tables();
        literal_ = {literalTree_.data(), {t.LiteralTree.data(), kExtraLengthBits.data(), kLiterals + 1, kLCodes, kMaxBits}};
        distance_ = {distanceTree_.data(), {t.DistanceTree.data(), kExtraDistanceBits.data(), 0, kDCodes, kMaxBits}};
        bitLength_ = {blTree_.data(), {nullptr, kExtraBlBits.data(), 0, kBlCodes, kMaxBlBits}};
        symbols_.reserve(kSymbolsPerBlock);
        InitBlock();
    }

    // _tr_tally: true when the block is full.
    bool Literal(std::uint8_t c)
    {
        symbols_.push_back({0, c});
        literalTree_[c].FreqOrCode++;
        return symbols_.size() == kSymbolsPerBlock;
    }
    bool Match(unsigned distance, unsigned lengthLessMin)
    {
        const StaticTables& t = Tables();
        symbols_.push_back({static_cast<std::uint16_t>(distance), static_cast<std::uint8_t>(lengthLessMin)});
        literalTree_[t.LengthCode[lengthLessMin] + kLiterals + 1].FreqOrCode++;
        distanceTree_[t.DistanceCodeOf(distance - 1)].FreqOrCode++;
        return symbols_.size() == kSymbolsPerBlock;
    }

    // _tr_flush_block; `stored` is the block's input, or empty when it has left the window.
    void Flush(const std::uint8_t* stored, std::size_t storedLength, bool last)
    {
        BuildTree(literal_);
        BuildTree(distance_);
        const int maxBlIndex = BuildBitLengthTree();
        std::uint64_t optimal = (optimalLength_ + 3 + 7) >> 3;
        const std::uint64_t fixed = (staticLength_ + 3 + 7) >> 3;
        if (fixed <= optimal) {
            optimal = fixed;
        }
        if (storedLength + 4 <= optimal && stored != nullptr) {
            StoredBlock(stored, storedLength, last);
        } else if (fixed == optimal) {
            bits_.Send((1u << 1) + (last ? 1u : 0u), 3);
            CompressBlock(Tables().LiteralTree.data(), Tables().DistanceTree.data());
        } else {
            bits_.Send((2u << 1) + (last ? 1u : 0u), 3);
            SendAllTrees(literal_.MaxCode + 1, distance_.MaxCode + 1, maxBlIndex + 1);
            CompressBlock(literalTree_.data(), distanceTree_.data());
        }
        InitBlock();
        if (last) {
            bits_.WindUp();
        }
    }

    void Byte(std::uint8_t b) { bits_.Byte(b); }

private:
    void InitBlock()
    {
        for (int n = 0; n < kLCodes; ++n) {
            literalTree_[n].FreqOrCode = 0;
        }
        for (int n = 0; n < kDCodes; ++n) {
            distanceTree_[n].FreqOrCode = 0;
        }
        for (int n = 0; n < kBlCodes; ++n) {
            blTree_[n].FreqOrCode = 0;
        }
        literalTree_[kEndBlock].FreqOrCode = 1;
        optimalLength_ = 0;
        staticLength_ = 0;
        symbols_.clear();
    }

    bool Smaller(const TreeNode* tree, int n, int m) const
    {
        return tree[n].FreqOrCode < tree[m].FreqOrCode ||
               (tree[n].FreqOrCode == tree[m].FreqOrCode && depth_[n] <= depth_[m]);
    }

    void DownHeap(const TreeNode* tree, int k)
    {
        const int v = heap_[k];
        int j = k << 1;
        while (j <= heapLength_) {
            if (j < heapLength_ && Smaller(tree, heap_[j + 1], heap_[j])) {
                ++j;
            }
            if (Smaller(tree, v, heap_[j])) {
                break;
            }
            heap_[k] = heap_[j];
            k = j;
            j <<= 1;
        }
        heap_[k] = v;
    }

    void GenerateBitLengths(TreeDesc& desc)  // gen_bitlen
    {
        TreeNode* tree = desc.Tree;
        const int maxCode = desc.MaxCode;
        const TreeNode* staticTree = desc.Kind.StaticTree;
        const int* extra = desc.Kind.ExtraBits;
        const int base = desc.Kind.ExtraBase;
        const int maxLength = desc.Kind.MaxLength;
        int overflow = 0;
        blCount_.fill(0);
        tree[heap_[heapMax_]].DadOrLen = 0;
        int h = heapMax_ + 1;
        for (; h < kHeapSize; ++h) {
            const int n = heap_[h];
            int bits = tree[tree[n].DadOrLen].DadOrLen + 1;
            if (bits > maxLength) {
                bits = maxLength, overflow++;
            }
            tree[n].DadOrLen = static_cast<std::uint16_t>(bits);
            if (n > maxCode) {
                continue;
            }
            blCount_[bits]++;
            int xbits = 0;
            if (n >= base) {
                xbits = extra[n - base];
            }
            const std::uint16_t f = tree[n].FreqOrCode;
            optimalLength_ += std::uint64_t{f} * static_cast<unsigned>(bits + xbits);
            if (staticTree != nullptr) {
                staticLength_ += std::uint64_t{f} * static_cast<unsigned>(staticTree[n].DadOrLen + xbits);
            }
        }
        if (overflow == 0) {
            return;
        }
        do {
            int bits = maxLength - 1;
            while (blCount_[bits] == 0) {
                bits--;
            }
            blCount_[bits]--;
            blCount_[bits + 1] += 2;
            blCount_[maxLength]--;
            overflow -= 2;
        } while (overflow > 0);
        for (int bits = maxLength; bits != 0; --bits) {
            int n = blCount_[bits];
            while (n != 0) {
                const int m = heap_[--h];
                if (m > maxCode) {
                    continue;
                }
                if (static_cast<unsigned>(tree[m].DadOrLen) != static_cast<unsigned>(bits)) {
                    optimalLength_ += (static_cast<std::uint64_t>(bits) - tree[m].DadOrLen) * tree[m].FreqOrCode;
                    tree[m].DadOrLen = static_cast<std::uint16_t>(bits);
                }
                n--;
            }
        }
    }

    void BuildTree(TreeDesc& desc)  // build_tree
    {
        TreeNode* tree = desc.Tree;
        const TreeNode* staticTree = desc.Kind.StaticTree;
        const int elements = desc.Kind.Elements;
        int maxCode = -1;
        heapLength_ = 0;
        heapMax_ = kHeapSize;
        for (int n = 0; n < elements; ++n) {
            if (tree[n].FreqOrCode != 0) {
                heap_[++heapLength_] = maxCode = n;
                depth_[n] = 0;
            } else {
                tree[n].DadOrLen = 0;
            }
        }
        while (heapLength_ < 2) {
            const int node = heap_[++heapLength_] = (maxCode < 2 ? ++maxCode : 0);
            tree[node].FreqOrCode = 1;
            depth_[node] = 0;
            optimalLength_--;
            if (staticTree != nullptr) {
                staticLength_ -= staticTree[node].DadOrLen;
            }
        }
        desc.MaxCode = maxCode;
        for (int n = heapLength_ / 2; n >= 1; --n) {
            DownHeap(tree, n);
        }
        int node = elements;
        do {
            const int n = heap_[1];  // pqremove
            heap_[1] = heap_[heapLength_--];
            DownHeap(tree, 1);
            const int m = heap_[1];
            heap_[--heapMax_] = n;
            heap_[--heapMax_] = m;
            tree[node].FreqOrCode = static_cast<std::uint16_t>(tree[n].FreqOrCode + tree[m].FreqOrCode);
            depth_[node] = static_cast<std::uint8_t>((depth_[n] >= depth_[m] ? depth_[n] : depth_[m]) + 1);
            tree[n].DadOrLen = tree[m].DadOrLen = static_cast<std::uint16_t>(node);
            heap_[1] = node++;
            DownHeap(tree, 1);
        } while (heapLength_ >= 2);
        heap_[--heapMax_] = heap_[1];
        GenerateBitLengths(desc);
        GenerateCodes(tree, maxCode, blCount_.data());
    }

    // The code lengths of `tree` up to `maxCode` as the bit-length tree codes them, in runs of
    // one length: `run(length, count, previousLength, minCount)` for each (the walk that
    // scan_tree and send_tree share).
    template <typename Run>
    static void ForEachLengthRun(const TreeNode* tree, int maxCode, Run&& run)
    {
        int prevLength = -1;
        int nextLength = tree[0].DadOrLen;
        int count = 0;
        int maxCount = 7;
        int minCount = 4;
        if (nextLength == 0) {
            maxCount = 138, minCount = 3;
        }
        for (int n = 0; n <= maxCode; ++n) {
            const int curLength = nextLength;
            nextLength = tree[n + 1].DadOrLen;
            if (++count < maxCount && curLength == nextLength) {
                continue;
            }
            run(curLength, count, prevLength, minCount);
            count = 0;
            prevLength = curLength;
            if (nextLength == 0) {
                maxCount = 138, minCount = 3;
            } else if (curLength == nextLength) {
                maxCount = 6, minCount = 3;
            } else {
                maxCount = 7, minCount = 4;
            }
        }
    }

    void ScanTree(TreeNode* tree, int maxCode)
    {
        tree[maxCode + 1].DadOrLen = 0xffff;  // guard
        ForEachLengthRun(tree, maxCode, [this](int length, int count, int prevLength, int minCount) {
            if (count < minCount) {
                blTree_[length].FreqOrCode = static_cast<std::uint16_t>(blTree_[length].FreqOrCode + count);
            } else if (length != 0) {
                if (length != prevLength) {
                    blTree_[length].FreqOrCode++;
                }
                blTree_[kRep3To6].FreqOrCode++;
            } else if (count <= 10) {
                blTree_[kRepZero3To10].FreqOrCode++;
            } else {
                blTree_[kRepZero11To138].FreqOrCode++;
            }
        });
    }

    void SendTree(const TreeNode* tree, int maxCode)
    {
        ForEachLengthRun(tree, maxCode, [this](int length, int count, int prevLength, int minCount) {
            if (count < minCount) {
                do {
                    bits_.Code(length, blTree_.data());
                } while (--count != 0);
            } else if (length != 0) {
                if (length != prevLength) {
                    bits_.Code(length, blTree_.data());
                    count--;
                }
                bits_.Code(kRep3To6, blTree_.data());
                bits_.Send(static_cast<unsigned>(count - 3), 2);
            } else if (count <= 10) {
                bits_.Code(kRepZero3To10, blTree_.data());
                bits_.Send(static_cast<unsigned>(count - 3), 3);
            } else {
                bits_.Code(kRepZero11To138, blTree_.data());
                bits_.Send(static_cast<unsigned>(count - 11), 7);
            }
        });
    }

    int BuildBitLengthTree()
    {
        ScanTree(literalTree_.data(), literal_.MaxCode);
        ScanTree(distanceTree_.data(), distance_.MaxCode);
        BuildTree(bitLength_);
        int maxBlIndex = kBlCodes - 1;
        for (; maxBlIndex >= 3; --maxBlIndex) {
            if (blTree_[kBlOrder[maxBlIndex]].DadOrLen != 0) {
                break;
            }
        }
        optimalLength_ += 3 * (static_cast<std::uint64_t>(maxBlIndex) + 1) + 5 + 5 + 4;
        return maxBlIndex;
    }

    void SendAllTrees(int literalCodes, int distanceCodes, int blCodes)
    {
        bits_.Send(static_cast<unsigned>(literalCodes - 257), 5);
        bits_.Send(static_cast<unsigned>(distanceCodes - 1), 5);
        bits_.Send(static_cast<unsigned>(blCodes - 4), 4);
        for (int rank = 0; rank < blCodes; ++rank) {
            bits_.Send(blTree_[kBlOrder[rank]].DadOrLen, 3);
        }
        SendTree(literalTree_.data(), literalCodes - 1);
        SendTree(distanceTree_.data(), distanceCodes - 1);
    }

    void StoredBlock(const std::uint8_t* stored, std::size_t length, bool last)
    {
        bits_.Send((0u << 1) + (last ? 1u : 0u), 3);
        bits_.WindUp();
        const auto length16 = static_cast<std::uint16_t>(length);
        const auto complement = static_cast<std::uint16_t>(~length16);
        bits_.Byte(static_cast<std::uint8_t>(length16));
        bits_.Byte(static_cast<std::uint8_t>(length16 >> 8));
        bits_.Byte(static_cast<std::uint8_t>(complement));
        bits_.Byte(static_cast<std::uint8_t>(complement >> 8));
        for (std::size_t i = 0; i < length; ++i) {
            bits_.Byte(stored[i]);
        }
    }

    void CompressBlock(const TreeNode* literalTree, const TreeNode* distanceTree)
    {
        const StaticTables& t = Tables();
        for (const Symbol& symbol : symbols_) {
            if (symbol.Distance == 0) {
                bits_.Code(symbol.LengthOrLiteral, literalTree);
                continue;
            }
            unsigned lc = symbol.LengthOrLiteral;
            unsigned code = t.LengthCode[lc];
            bits_.Code(static_cast<int>(code) + kLiterals + 1, literalTree);
            int extra = kExtraLengthBits[code];
            if (extra != 0) {
                lc -= static_cast<unsigned>(t.BaseLength[code]);
                bits_.Send(lc, extra);
            }
            unsigned distance = symbol.Distance - 1u;
            code = t.DistanceCodeOf(distance);
            bits_.Code(static_cast<int>(code), distanceTree);
            extra = kExtraDistanceBits[code];
            if (extra != 0) {
                distance -= static_cast<unsigned>(t.BaseDistance[code]);
                bits_.Send(distance, extra);
            }
        }
        bits_.Code(kEndBlock, literalTree);
    }

    BitWriter bits_;
    std::array<TreeNode, kHeapSize> literalTree_{};
    std::array<TreeNode, 2 * kDCodes + 1> distanceTree_{};
    std::array<TreeNode, 2 * kBlCodes + 1> blTree_{};
    TreeDesc literal_{};
    TreeDesc distance_{};
    TreeDesc bitLength_{};
    std::array<int, 2 * kLCodes + 1> heap_{};
    int heapLength_ = 0;
    int heapMax_ = 0;
    std::array<std::uint8_t, 2 * kLCodes + 1> depth_{};
    std::array<std::uint16_t, kMaxBits + 1> blCount_{};
    std::uint64_t optimalLength_ = 0;
    std::uint64_t staticLength_ = 0;
    std::vector<Symbol> symbols_;
};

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
    BlockWriter blocks_;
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
    std::vector<std::uint8_t> out(deflateBound(&stream, static_cast<uLong>(data.size())));
    stream.next_out = out.data();
    stream.avail_out = static_cast<uInt>(out.size());
    int result = Z_OK;
    for (std::size_t given = 0; given < data.size() && result == Z_OK; given += piece) {
        stream.next_in = const_cast<Bytef*>(data.data() + given);
        stream.avail_in = static_cast<uInt>(std::min(piece, data.size() - given));
        result = deflate(&stream, Z_NO_FLUSH);
    }
    if (result == Z_OK) {
        result = deflate(&stream, Z_FINISH);
    }
    out.resize(stream.total_out);
    deflateEnd(&stream);
    if (result != Z_STREAM_END) {
        throw std::runtime_error("The 256 px frame could not be compressed.");
    }
    const std::array<std::uint8_t, 2> header = StreamHeader(data.size());
    out[0] = header[0];
    out[1] = header[1];
    return out;
}

// Whether zlib alone is quick on the data: nearly all of it zeros, as the rows of flat artwork
// become once filtered. zlib then takes long matches and hardly ever searches (a 256 px logo in
// a millisecond or two), while grainy rows keep it searching for tens of milliseconds.
bool QuickForZlib(std::span<const std::uint8_t> data)
{
    constexpr std::size_t kZeroShareTenths = 9;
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
