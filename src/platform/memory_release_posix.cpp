#include "platform/memory_release.h"

#include <sys/mman.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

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

void PrefaultAllocatorMemory(std::size_t bytes)
{
#ifdef MADV_POPULATE_WRITE
    if (mallctl == nullptr || bytes == 0) {
        return;
    }
    void* block = std::malloc(bytes);
    if (block == nullptr) {
        return;
    }
    constexpr std::uintptr_t kPage = 4096;
    const auto start = (reinterpret_cast<std::uintptr_t>(block) + kPage - 1) & ~(kPage - 1);
    const auto end = (reinterpret_cast<std::uintptr_t>(block) + bytes) & ~(kPage - 1);
    if (end > start) {
        // A kernel without the call refuses it; the pages then come as they are touched.
        madvise(reinterpret_cast<void*>(start), end - start, MADV_POPULATE_WRITE);
    }
    std::free(block);
#else
    (void)bytes;
#endif
}

}  // namespace facetry
