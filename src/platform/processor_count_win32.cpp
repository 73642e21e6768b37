/*
 * Counts the set bits of the process's affinity mask, so 0x0F gives 4; a failed call or a zero
 * mask falls back to the hardware count.
 */
#include "platform/processor_count.h"

#include <bitset>
#include <thread>

#include "platform/win32_text.h"

namespace facetry {

std::size_t AllowedProcessorCount()
{
    DWORD_PTR process = 0;
    DWORD_PTR system = 0;
    if (::GetProcessAffinityMask(::GetCurrentProcess(), &process, &system) && process != 0) {
        return std::bitset<sizeof(DWORD_PTR) * 8>(process).count();
    }
    const unsigned n = std::thread::hardware_concurrency();
    return n == 0 ? 1 : n;
}

}  // namespace facetry
