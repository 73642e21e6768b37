#pragma once

// How far the decoding of one picture is, and when it must stop: the decoders ask after every
// row or so whether the decoding thread has used up its processor time, and tell the caller
// how many rows are done, which lets it stop the decoding.
#include <chrono>
#include <cstddef>
#include <functional>

#include "engine/conversion_error.h"

namespace facetry {

// Told that `done` of the picture's `total` rows (or passes, for an interlaced one) are
// decoded; answers whether to go on. Must not throw: it is called from inside the decoders.
using RowsDecoded = std::function<bool(std::size_t done, std::size_t total)>;

// The processor-time limit and the row reports of one decoding. Waiting (for a processor while
// many pictures convert at once, or for a decoder's lock held by another thread) uses no
// processor time, so only the picture's own work counts.
// Decoded bytes between two looks at the clock: hundreds of microseconds of decoding.
inline constexpr std::size_t kBytesBetweenClockLooks = 256U << 10;

class DecodeDeadline {
public:
    // The limit counts from now. `rowsDecoded` (may be empty) must outlive the deadline.
    DecodeDeadline(std::chrono::nanoseconds processorTimeLimit, const RowsDecoded& rowsDecoded);

    // False once the thread has used up its processor time; Passed() says so from then on.
    bool TimeLeft();
    // TimeLeft() for a decoder that has just decoded `bytes` more, asking the clock (a system
    // call, about a microsecond and a half) only after every kBytesBetweenClockLooks decoded
    // bytes and when `last` (the end of a picture or a pass); true in between.
    bool TimeLeftAfter(std::size_t bytes, bool last);
    // Tells the caller the rows done (a row's number arrives when it is done); false when it
    // asks to stop, which Stopped() says from then on.
    bool Report(std::size_t done, std::size_t total);

    bool Passed() const { return passed_; }
    bool Stopped() const { return stopped_; }
    // Throws ConversionCancelled after a stop, TookTooLong after the limit passed.
    void ThrowIfEnded() const;

private:
    std::chrono::nanoseconds limit_;
    std::chrono::nanoseconds until_;
    const RowsDecoded* rows_;
    std::size_t sinceClockLook_ = 0;
    bool passed_ = false;
    bool stopped_ = false;
};

// The processor time the decoding of one picture may take in a conversion: kDecodeTimeLimit
// unless SetConversionDecodeTimeLimit gave another. Tests shorten it to see the bound hold in
// a whole conversion; the program never changes it.
std::chrono::nanoseconds ConversionDecodeTimeLimit();
void SetConversionDecodeTimeLimit(std::chrono::nanoseconds limit);

// The failure of a picture whose decoding used up `limit` of processor time.
ConversionError TookTooLong(std::chrono::nanoseconds limit);

}  // namespace facetry
