#pragma once

#include <cstddef>

namespace facetry {

// The number of processors this process may run on: its affinity (taskset, cgroup cpusets,
// a job object's mask), not the machine's count. At least 1.
std::size_t AllowedProcessorCount();

}  // namespace facetry
