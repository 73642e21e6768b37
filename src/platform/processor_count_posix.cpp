/*
 * Counts the processors in the calling thread's affinity set on Linux, and otherwise falls back to
 * the hardware count, with 1 as the minimum.
 */
#include "platform/processor_count.h"

#include <sched.h>

#include <cerrno>

#include <thread>
#include <vector>

namespace facetry {

std::size_t AllowedProcessorCount()
{
#ifdef __linux__
    // The set may be larger than a cpu_set_t on machines with very many processors.
    for (std::size_t cpus = 1024; cpus <= 1u << 20; cpus *= 2) {
        const std::size_t bytes = CPU_ALLOC_SIZE(cpus);
        // Rounded up to whole longs, which also align the set: 1024 processors take 128 bytes.
        std::vector<unsigned long> storage((bytes + sizeof(unsigned long) - 1) / sizeof(unsigned long));
        auto* set = reinterpret_cast<cpu_set_t*>(storage.data());
        if (::sched_getaffinity(0, bytes, set) == 0) {
            const int count = CPU_COUNT_S(bytes, set);
            return count > 0 ? static_cast<std::size_t>(count) : 1;
        }
        // EINVAL means the buffer is smaller than the kernel's mask, so the size is doubled and
        // tried again.
        if (errno != EINVAL) {
            break;
        }
    }
#endif
    const unsigned n = std::thread::hardware_concurrency();
    return n == 0 ? 1 : n;
}

}  // namespace facetry
