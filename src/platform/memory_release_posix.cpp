#include "platform/memory_release.h"

#include <cstddef>

// jemalloc's control call, when the program runs on jemalloc; absent otherwise.
extern "C" int mallctl(const char* name, void* oldp, std::size_t* oldlenp, void* newp, std::size_t newlen)
    __attribute__((weak));

namespace facetry {

void ReleaseRetainedMemory()
{
    if (mallctl != nullptr) {
        // Every arena (MALLCTL_ARENAS_ALL is 4096): dirty and retained-but-unused pages go back.
        mallctl("arena.4096.purge", nullptr, nullptr, nullptr, 0);
    }
}

}  // namespace facetry
