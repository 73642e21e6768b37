/*
 * Reads the calling thread's CPU clock and adds its seconds and nanoseconds; a failed read gives
 * zero.
 */
#include "platform/thread_cpu_time.h"

#include <time.h>

namespace facetry {

std::chrono::nanoseconds CurrentThreadCpuTime()
{
    timespec now{};
    if (::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now) != 0) {
        return std::chrono::nanoseconds{0};
    }
    return std::chrono::seconds{now.tv_sec} + std::chrono::nanoseconds{now.tv_nsec};
}

}  // namespace facetry
