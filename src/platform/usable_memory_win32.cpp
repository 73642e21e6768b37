/*
 * Asks Windows for the total physical memory; a failed query or a total of 0 gives 2 GiB.
 */
#include "platform/usable_memory.h"

#include "platform/win32_text.h"

namespace facetry {

std::uint64_t UsableMemoryBytes()
{
    MEMORYSTATUSEX status{};
    // The call fails unless dwLength is set first.
    status.dwLength = sizeof(status);
    if (::GlobalMemoryStatusEx(&status) && status.ullTotalPhys != 0) {
        return status.ullTotalPhys;
    }
    return 2ULL << 30;
}

}  // namespace facetry
