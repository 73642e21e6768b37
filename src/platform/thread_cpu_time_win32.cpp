/*
 * Adds the calling thread's kernel and user times and scales the sum to nanoseconds; a failed
 * query gives zero.
 */
#include "platform/thread_cpu_time.h"

#include "platform/win32_text.h"

namespace facetry {

std::chrono::nanoseconds CurrentThreadCpuTime()
{
    FILETIME creation{};
    FILETIME exit{};
    FILETIME kernel{};
    FILETIME user{};
    if (!::GetThreadTimes(::GetCurrentThread(), &creation, &exit, &kernel, &user)) {
        return std::chrono::nanoseconds{0};
    }
    // Both in units of 100 nanoseconds.
    auto ticks = [](const FILETIME& time) {
        // Joins the two 32-bit halves: high 1 and low 0 make 4294967296 ticks, about 429.5
        // seconds.
        return (static_cast<unsigned long long>(time.dwHighDateTime) << 32) | time.dwLowDateTime;
    };
    return std::chrono::nanoseconds{static_cast<long long>((ticks(kernel) + ticks(user)) * 100)};
}

}  // namespace facetry
