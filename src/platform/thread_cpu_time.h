#pragma once

#include <chrono>

namespace facetry {

// The processor time the calling thread has used so far: its own running time only, not the
// time it spent waiting for a processor, a lock or the disk. Zero where the system cannot say.
std::chrono::nanoseconds CurrentThreadCpuTime();

}  // namespace facetry
