#include "platform/memory_release.h"

#include <malloc.h>

namespace facetry {

void ReleaseRetainedMemory()
{
    _heapmin();  // the C runtime's heap gives its free pages back
}

}  // namespace facetry
