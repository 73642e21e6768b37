#pragma once

#include <cstddef>
#include <functional>

namespace facetry {

// Runs body(i) once for every i in [0, count) on the calling thread and on a shared pool of
// worker threads, and returns when all have finished. Calls may nest: a body may itself call
// ParallelFor; the caller always works on its own items, so nothing waits on an idle queue.
// The first exception thrown by a body is rethrown here once every started item has ended
// (items not yet started are then skipped). Each item must write only its own outputs, so the
// result never depends on how the items were spread over threads.
void ParallelFor(std::size_t count, const std::function<void(std::size_t)>& body);

// Makes the pool's worker threads now, up to the thread limit, so that the first ParallelFor
// finds them there instead of making them first. ParallelFor makes whatever it lacks itself;
// this only moves the work to a thread that has nothing else to do. Safe beside running loops.
void StartParallelWorkers();

// The number of threads (caller included) that one ParallelFor may use. Defaults to the
// number of processors the process may run on (its affinity); 1 runs every loop inline on the
// caller. Meant for benchmarks and tests.
std::size_t ParallelThreadLimit();
void SetParallelThreadLimit(std::size_t threads);

}  // namespace facetry
