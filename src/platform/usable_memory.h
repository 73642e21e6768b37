#pragma once

#include <cstdint>

namespace facetry {

// The memory this process may fill: the machine's physical memory, or less where the system
// caps the process (a Linux control group's memory.max). Never 0: when nothing can be read,
// a modest 2 GiB.
std::uint64_t UsableMemoryBytes();

}  // namespace facetry
