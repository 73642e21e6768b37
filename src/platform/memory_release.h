#pragma once

namespace facetry {

// Hands the memory the allocator keeps for reuse back to the system. The command line keeps
// it between pictures (the next one reuses it); the window, idle between conversions, calls
// this after each one.
void ReleaseRetainedMemory();

}  // namespace facetry
