#pragma once

#include <cstddef>

namespace facetry {

// Hands the memory the allocator keeps for reuse back to the system. The command line keeps
// it between pictures (the next one reuses it); the window, idle between conversions, calls
// this after each one.
void ReleaseRetainedMemory();

// Has the allocator take `bytes` from the system with every page in place, then keep them for
// reuse: the buffers that follow are carved from memory already there. Each page a buffer
// touches first costs a fault of its own; taking the pages in one call costs a fraction of that
// (a tenth on the machines measured). Only where the allocator keeps freed memory (jemalloc);
// elsewhere nothing.
void PrefaultAllocatorMemory(std::size_t bytes);

}  // namespace facetry
