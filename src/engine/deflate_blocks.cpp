// The blocks of a deflate stream (deflate_blocks.h): zlib's trees.c step for step, with zlib's
// names in the comments where a step is theirs.
#include "engine/deflate_blocks.h"

#include <array>

namespace facetry {

namespace {

constexpr int kMinMatch = kDeflateMinMatch;
constexpr int kMaxMatch = kDeflateMaxMatch;
constexpr std::size_t kSymbolsPerBlock = DeflateBlockWriter::kSymbolsPerBlock;

constexpr int kLengthCodes = 29;
constexpr int kLiterals = 256;
constexpr int kLCodes = kLiterals + 1 + kLengthCodes;
constexpr int kDCodes = 30;
constexpr int kBlCodes = 19;
// A tree of 286 leaves has 571 nodes; the heap counts from 1, so slot 0 stays unused.
constexpr int kHeapSize = 2 * kLCodes + 1;
constexpr int kMaxBits = 15;
// The lengths of this tree's own codes are sent in 3 bits each, so none may be longer than 7.
constexpr int kMaxBlBits = 7;
constexpr int kEndBlock = 256;
constexpr int kRep3To6 = 16;
constexpr int kRepZero3To10 = 17;
constexpr int kRepZero11To138 = 18;

// The last code stands for the longest match alone and so needs no extra bits, though the code
// before it takes five.
constexpr std::array<int, kLengthCodes> kExtraLengthBits = {0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2,
                                                            2, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5, 0};
constexpr std::array<int, kDCodes> kExtraDistanceBits = {0, 0, 0, 0, 1, 1, 2, 2,  3,  3,  4,  4,  5,  5,  6,
                                                         6, 7, 7, 8, 8, 9, 9, 10, 10, 11, 11, 12, 12, 13, 13};
constexpr std::array<int, kBlCodes> kExtraBlBits = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 2, 3, 7};
// The order in which the bit-length tree's code lengths are sent. BuildBitLengthTree drops the
// unused ones at the tail, so the lengths seldom needed come last.
constexpr std::array<std::uint8_t, kBlCodes> kBlOrder = {16, 17, 18, 0, 8,  7, 9,  6, 10, 5,
                                                         11, 4,  12, 3, 13, 2, 14, 1, 15};

// ct_data: frequency and code share one field, parent and length the other.
struct TreeNode {
    // Counts while a block is gathered, codes once GenerateCodes has run; InitBlock must clear it
    // before the next symbol is counted.
    std::uint16_t FreqOrCode = 0;
    // The parent's index while the tree is built; GenerateBitLengths replaces it with the code
    // length, from the root down.
    std::uint16_t DadOrLen = 0;
};

// Huffman codes are read from their highest bit, but BitWriter sends the lowest bit first, so each
// code is turned round once here: 110 of length 3 becomes 011. `length` must be at least 1.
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

// Gives codes by length, and within a length in symbol order, so that a reader can rebuild them
// from the lengths alone. Lengths 2, 1, 3, 3 give 10, 0, 110, 111 before reversal. `blCount` must
// match the lengths in the tree, with `blCount[0]` zero.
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
    // Two entries more than the symbols in use: they are never sent, but the fixed code's
    // numbering counts them.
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
        // The loop above gave the last entry, 255, to code 27; the longest match takes it over
        // with code 28. Its base stays 0, which is never read because the code has no extra bits.
        LengthCode[length - 1] = static_cast<std::uint8_t>(code);
        int distance = 0;
        for (code = 0; code < 16; ++code) {
            BaseDistance[code] = distance;
            for (int n = 0; n < (1 << kExtraDistanceBits[code]); ++n) {
                DistanceCode[distance++] = static_cast<std::uint8_t>(code);
            }
        }
        // Codes 0 to 15 cover the first 256 distances. From here one entry stands for 128
        // distances, which works because every later code has at least 7 extra bits; `distance`
        // goes from 256 to 2.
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

    // Takes the distance less one. Distance 1000 gives 999, which is over 255, so entry 256 + 7 is
    // read: code 19, whose base is 768, leaving 231 for its 8 extra bits.
    unsigned DistanceCodeOf(unsigned distanceLessOne) const  // d_code
    {
        return distanceLessOne < 256 ? DistanceCode[distanceLessOne] : DistanceCode[256 + (distanceLessOne >> 7)];
    }
};

const StaticTables& Tables()
{
    // Built on the first call, which the language makes safe between threads, and only read
    // afterwards.
    static const StaticTables tables;
    return tables;
}

// What sets the three trees apart. `ExtraBase` is the first symbol that `ExtraBits` speaks of, and
// `StaticTree` is null for the bit-length tree, which has no fixed form to compare with.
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

    // `value` must have no bits set above `length`, or they would spoil what follows. Fewer than 8
    // bits wait between calls, so the 64-bit buffer has ample room for the longest code of 15
    // bits. Sending 5 in 3 bits and then 1 in 5 bits gives the byte 13.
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
    // Fills the last byte up with zero bits; does nothing when the output already ends on a whole
    // byte.
    void WindUp()
    {
        if (valid_ > 0) {
            out_.push_back(static_cast<std::uint8_t>(buffer_));
        }
        buffer_ = 0;
        valid_ = 0;
    }
    // Goes past the bit buffer, so WindUp must come first or the byte would overtake waiting bits.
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

// Gathers the symbols of one block and counts them, then writes the block in its cheapest form.
// Literal and Match only store and count; nothing reaches the output until Flush, which needs the
// complete counts to build the trees. After it the counts start afresh, while unfinished bits
// carry over to the next block.
class BlockWriter {
public:
    explicit BlockWriter(std::vector<std::uint8_t>& out) : bits_(out)
    {
        const StaticTables& t = Tables();
        // The descriptors point into this object's own arrays, so a copy or a move would leave
        // them pointing at the old object.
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
        // `distance` must be at least 1, because 0 marks a literal; 32768 still fits the field.
        symbols_.push_back({static_cast<std::uint16_t>(distance), static_cast<std::uint8_t>(lengthLessMin)});
        // Symbol 256 ends the block, so length codes begin at 257: the shortest match, with code
        // 0, counts there.
        literalTree_[t.LengthCode[lengthLessMin] + kLiterals + 1].FreqOrCode++;
        distanceTree_[t.DistanceCodeOf(distance - 1)].FreqOrCode++;
        return symbols_.size() == kSymbolsPerBlock;
    }

    // _tr_flush_block; `stored` is the block's input, or empty when it has left the window.
    void Flush(const std::uint8_t* stored, std::size_t storedLength, bool last)
    {
        // The order matters: the bit-length tree codes the lengths of the other two, so both must
        // be built before it. The builds also add up the block's size in bits, for its own trees
        // and for the fixed ones.
        BuildTree(literal_);
        BuildTree(distance_);
        const int maxBlIndex = BuildBitLengthTree();
        // Adds the 3 header bits and rounds up to whole bytes: 100 bits become 110 >> 3, or 13
        // bytes.
        std::uint64_t optimal = (optimalLength_ + 3 + 7) >> 3;
        const std::uint64_t fixed = (staticLength_ + 3 + 7) >> 3;
        if (fixed <= optimal) {
            optimal = fixed;
        }
        // The 4 bytes are the stored length and its complement. Storing wins a tie with either
        // coded form, and the fixed trees win a tie with the block's own. A null `stored` rules
        // storing out.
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
        // The bit buffer is left alone, since the next block begins at the very next bit; only the
        // last block is filled up to a byte.
        InitBlock();
        if (last) {
            bits_.WindUp();
        }
    }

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
        // The end mark is sent once in each block, so it is counted beforehand and always has a
        // code.
        literalTree_[kEndBlock].FreqOrCode = 1;
        optimalLength_ = 0;
        staticLength_ = 0;
        symbols_.clear();
    }

    // Of two nodes with equal counts the shallower goes first, which keeps the tree low. The
    // choice on ties decides the code lengths, and so the bytes written.
    bool Smaller(const TreeNode* tree, int n, int m) const
    {
        return tree[n].FreqOrCode < tree[m].FreqOrCode ||
               (tree[n].FreqOrCode == tree[m].FreqOrCode && depth_[n] <= depth_[m]);
    }

    // Lets the node at `k` sink until neither child is smaller, keeping the least frequent at
    // `heap_[1]`. The children of k are 2k and 2k + 1.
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

    // Turns parent links into code lengths and adds the tree's cost to the block's size. BuildTree
    // has left the nodes from `heapMax_` upward with parents before children, so one pass finds
    // each parent's length ready. It must run before GenerateCodes, which overwrites the counts
    // used here.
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
            // A node too deep is cut to the limit and counted; the code is then oversubscribed
            // until the loop below makes room.
            if (bits > maxLength) {
                bits = maxLength, overflow++;
            }
            tree[n].DadOrLen = static_cast<std::uint16_t>(bits);
            // Inner nodes are numbered above the symbols; they pass on their length but are never
            // sent.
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
        // Each round moves a leaf from the deepest level above the limit one level down and sets
        // an overlong leaf beside it. With a limit of 7 and a leaf at 6, level 6 loses one and
        // level 7 gains one in all. That settles two of the overflow.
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
        // Deals the corrected lengths out again. `h` starts past the end of the array, where the
        // least frequent symbols stand, so these get the longest codes.
        for (int bits = maxLength; bits != 0; --bits) {
            int n = blCount_[bits];
            while (n != 0) {
                const int m = heap_[--h];
                if (m > maxCode) {
                    continue;
                }
                if (static_cast<unsigned>(tree[m].DadOrLen) != static_cast<unsigned>(bits)) {
                    // The difference may be negative; unsigned arithmetic wraps and the sum still
                    // comes out right.
                    optimalLength_ += (static_cast<std::uint64_t>(bits) - tree[m].DadOrLen) * tree[m].FreqOrCode;
                    tree[m].DadOrLen = static_cast<std::uint16_t>(bits);
                }
                n--;
            }
        }
    }

    // Joins the two least frequent nodes until one is left, then derives lengths and codes. On
    // return the tree's counts have become codes and `MaxCode` is its highest symbol in use.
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
        // A tree needs two leaves, so unused symbols are given a count of 1: a block without
        // matches gets distance codes 0 and 1. They are never sent, so their cost is taken off in
        // advance, and GenerateBitLengths adds it back.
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
            // Nodes are set down from the end of the array as they leave the heap, which puts the
            // rarest last and the root first.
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
            // Reads one entry past `maxCode`. Ten lengths of 5 make a run of 7, sent as a 5 and a
            // repeat of 6, then a run of 3, sent as a repeat alone because the length before it is
            // the same.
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
        // Matches no real length, so the last run ends at `maxCode`. It stays in place for
        // SendTree, whose walk must find the same runs.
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

    // Must choose as ScanTree does, case for case: a symbol sent here but not counted there would
    // have no code.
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
                    // The length itself stands for one of the run, leaving 3 to 6 for the repeat,
                    // which 2 bits hold.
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
        // Adds what SendAllTrees writes before the lengths proper: 3 bits for each entry and 14
        // for the three counts. With all 19 entries that is 57 + 14 = 71 bits.
        optimalLength_ += 3 * (static_cast<std::uint64_t>(maxBlIndex) + 1) + 5 + 5 + 4;
        return maxBlIndex;
    }

    void SendAllTrees(int literalCodes, int distanceCodes, int blCodes)
    {
        // Each count is sent less its smallest value. The end mark is always in use, so there are
        // at least 257 literal codes.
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
        // The length and the bytes after it must begin on a whole byte; the complement lets a
        // reader check the length. `length` has to fit in 16 bits.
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

    // Sends the gathered symbols with the given trees, which must be the pair the block header
    // announced. Each match goes out as length code, extra length bits, distance code, extra
    // distance bits.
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
                // Only the offset within the code's range is sent: a match of 20 is held as 17,
                // which is code 12 with base 16, so 1 goes out in 2 bits.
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
    // Used from both ends: the heap lies in 1 to `heapLength_`, the nodes already taken from it
    // lie from `heapMax_` to the end.
    std::array<int, 2 * kLCodes + 1> heap_{};
    int heapLength_ = 0;
    int heapMax_ = 0;
    std::array<std::uint8_t, 2 * kLCodes + 1> depth_{};
    // How many codes of each length the tree built last has; GenerateCodes reads it straight
    // after.
    std::array<std::uint16_t, kMaxBits + 1> blCount_{};
    // The block's size in bits with its own trees, and below it with the fixed ones; the header
    // bits are added in Flush.
    std::uint64_t optimalLength_ = 0;
    std::uint64_t staticLength_ = 0;
    std::vector<Symbol> symbols_;
};

}  // namespace

// Gives the nested type its body while the code itself stays private to this file.
struct DeflateBlockWriter::Trees : BlockWriter {
    using BlockWriter::BlockWriter;
};

// `out` is held by reference and appended to, so it must outlive the writer.
DeflateBlockWriter::DeflateBlockWriter(std::vector<std::uint8_t>& out) : trees_(std::make_unique<Trees>(out)) {}

// Defined here because destroying what `trees_` holds needs the complete type.
DeflateBlockWriter::~DeflateBlockWriter() = default;

bool DeflateBlockWriter::Literal(std::uint8_t c)
{
    return trees_->Literal(c);
}

bool DeflateBlockWriter::Match(unsigned distance, unsigned lengthLessMin)
{
    return trees_->Match(distance, lengthLessMin);
}

// Has to be called with `last` set once at the end, or bits of the final byte stay in the buffer.
void DeflateBlockWriter::Flush(const std::uint8_t* stored, std::size_t storedLength, bool last)
{
    trees_->Flush(stored, storedLength, last);
}

}  // namespace facetry
