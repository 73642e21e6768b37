/*
 * Limits one decode by its thread's processor time and by a callback that may refuse to go on. The
 * checks latch what ended the decode and return false, so a caller can leave its loop first and
 * let ThrowIfEnded raise the error. The default limit sits in an atomic count, which one thread
 * may change while others read it.
 */
#include "engine/decode_deadline.h"

#include <atomic>
#include <string>

#include "engine/image_limits.h"

#include "platform/thread_cpu_time.h"

namespace facetry {

namespace {

std::atomic<std::chrono::nanoseconds::rep> conversionDecodeTimeLimit{
    std::chrono::nanoseconds(kDecodeTimeLimit).count()};

}  // namespace

std::chrono::nanoseconds ConversionDecodeTimeLimit()
{
    return std::chrono::nanoseconds(conversionDecodeTimeLimit.load());
}

void SetConversionDecodeTimeLimit(std::chrono::nanoseconds limit)
{
    conversionDecodeTimeLimit = limit.count();
}

// The limit runs from here on the constructing thread's clock, so the checks belong on that
// thread. Only the address of `rowsDecoded` is kept, so it must outlive this object.
DecodeDeadline::DecodeDeadline(std::chrono::nanoseconds processorTimeLimit, const RowsDecoded& rowsDecoded)
    : limit_(processorTimeLimit), until_(CurrentThreadCpuTime() + processorTimeLimit), rows_(&rowsDecoded)
{
}

bool DecodeDeadline::TimeLeft()
{
    // At the limit the time is used up: a clock that moves in coarse ticks (Windows counts a
    // thread's time in scheduler ticks) may not have moved at all since the start.
    if (!passed_ && CurrentThreadCpuTime() >= until_) {
        passed_ = true;
    }
    return !passed_;
}

bool DecodeDeadline::TimeLeftAfter(std::size_t bytes, bool last)
{
    sinceClockLook_ += bytes;
    // Small pieces add up until a clock look is due; the last piece forces one.
    if (sinceClockLook_ < kBytesBetweenClockLooks && !last) {
        return !passed_;
    }
    sinceClockLook_ = 0;
    return TimeLeft();
}

bool DecodeDeadline::Report(std::size_t done, std::size_t total)
{
    if (!stopped_ && *rows_ && !(*rows_)(done, total)) {
        stopped_ = true;
    }
    return !stopped_;
}

void DecodeDeadline::ThrowIfEnded() const
{
    // A stop wins when both flags are set.
    if (stopped_) {
        throw ConversionCancelled();
    }
    if (passed_) {
        throw TookTooLong(limit_);
    }
}

ConversionError TookTooLong(std::chrono::nanoseconds limit)
{
    return ConversionError(FailureKind::TooLarge,
                           "Decoding the image took longer than " +
                               std::to_string(std::chrono::duration_cast<std::chrono::seconds>(limit).count()) +
                               " seconds, the limit for one picture.");
}

}  // namespace facetry
