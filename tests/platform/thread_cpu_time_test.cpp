/*
 * Checks that CurrentThreadCpuTime rises with the calling thread's own work and not while it waits
 * in join.
 */
#include "platform/thread_cpu_time.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

namespace facetry {
namespace {

using namespace std::chrono_literals;

// Works until the calling thread has used `amount` of processor time.
void Work(std::chrono::nanoseconds amount)
{
    const auto start = CurrentThreadCpuTime();
    // volatile keeps the compiler from removing the loop, whose result is otherwise unused.
    volatile unsigned sink = 0;
    while (CurrentThreadCpuTime() - start < amount) {
        for (unsigned i = 0; i < 10000; ++i) {
            sink = sink + i;
        }
    }
}

TEST(ThreadCpuTime, RisesWithTheThreadsOwnWork)
{
    const auto before = CurrentThreadCpuTime();
    Work(50ms);
    EXPECT_GE(CurrentThreadCpuTime() - before, 50ms);
}

TEST(ThreadCpuTime, WaitingForAnotherThreadDoesNotCount)
{
    const auto before = CurrentThreadCpuTime();
    // The other thread uses 300 ms, well above the 100 ms allowed here.
    std::thread([] { Work(300ms); }).join();
    EXPECT_LT(CurrentThreadCpuTime() - before, 100ms);
}

}  // namespace
}  // namespace facetry
