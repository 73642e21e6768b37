/*
 * Compares AllowedProcessorCount with the affinity mask the kernel reports, first as the thread
 * finds it and then pinned to a single processor.
 */
#include <gtest/gtest.h>

#include <sched.h>

#include <algorithm>
#include <thread>

#include "platform/processor_count.h"

namespace facetry {
namespace {

// Run on the calling thread's affinity, as a process started under taskset is.
class PinnedThread {
public:
    explicit PinnedThread(const cpu_set_t& set)
    {
        CPU_ZERO(&saved_);
        // The old mask has to be read before the new one is set, or there would be nothing to
        // restore. A pid of 0 means the calling thread.
        saved_ok_ = ::sched_getaffinity(0, sizeof(saved_), &saved_) == 0;
        pinned_ = ::sched_setaffinity(0, sizeof(set), &set) == 0;
    }
    ~PinnedThread()
    {
        if (saved_ok_) {
            ::sched_setaffinity(0, sizeof(saved_), &saved_);
        }
    }
    bool Pinned() const { return pinned_; }

private:
    cpu_set_t saved_;
    bool saved_ok_ = false;
    bool pinned_ = false;
};

TEST(ProcessorCount, CountsTheProcessorsTheProcessMayRunOn)
{
    cpu_set_t allowed;
    CPU_ZERO(&allowed);
    ASSERT_EQ(::sched_getaffinity(0, sizeof(allowed), &allowed), 0);
    EXPECT_EQ(AllowedProcessorCount(), static_cast<std::size_t>(CPU_COUNT(&allowed)));
    // hardware_concurrency may return 0 when the count is unknown, hence the floor of 1.
    EXPECT_LE(AllowedProcessorCount(), std::max(1u, std::thread::hardware_concurrency()));
}

TEST(ProcessorCount, PinnedToOneProcessorCountsOne)
{
    cpu_set_t allowed;
    CPU_ZERO(&allowed);
    ASSERT_EQ(::sched_getaffinity(0, sizeof(allowed), &allowed), 0);
    int first = 0;
    // Processor 0 may be outside the allowed set, so the first permitted one is searched for.
    while (first < CPU_SETSIZE && !CPU_ISSET(first, &allowed)) {
        ++first;
    }
    ASSERT_LT(first, CPU_SETSIZE);
    cpu_set_t one;
    CPU_ZERO(&one);
    CPU_SET(first, &one);
    PinnedThread pin(one);
    ASSERT_TRUE(pin.Pinned());
    EXPECT_EQ(AllowedProcessorCount(), 1u);
}

}  // namespace
}  // namespace facetry
