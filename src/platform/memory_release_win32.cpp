#include "platform/memory_release.h"

#include <malloc.h>

namespace facetry {

void ReleaseRetainedMemory()
{
    _heapmin();  // the C runtime's heap gives its free pages back
}

void PrefaultAllocatorMemory(std::size_t)
{
    // The C runtime's heap keeps no freed pages worth taking ahead.
}

}  // namespace facetry
