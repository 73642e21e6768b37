/*
 * Exercises ParallelFor by letting loop bodies count in atomic slots how often an index is run,
 * then checking the slots once the call has returned. The thread limit is shared by the whole
 * process, so tests hold a ThreadLimitGuard while they use their own. The cases go from flat loops
 * to nested ones, then to loops that run while another thread starts workers, and end with a body
 * that throws.
 */
#include "engine/parallel.h"

#include <atomic>
#include <stdexcept>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

namespace facetry {
namespace {

class ThreadLimitGuard {
public:
    // The old limit is read in the initializer list, before the body replaces it; the other way
    // round, the destructor would put back the test's own value.
    explicit ThreadLimitGuard(std::size_t threads) : saved_(ParallelThreadLimit()) { SetParallelThreadLimit(threads); }
    ~ThreadLimitGuard() { SetParallelThreadLimit(saved_); }

private:
    std::size_t saved_;
};

TEST(ParallelFor, RunsEveryIndexOnceForAnyThreadLimit)
{
    for (std::size_t threads : {1u, 2u, 3u, 8u, 16u}) {
        ThreadLimitGuard guard(threads);
        // With 0 items the body must not run at all, as hits is then empty; 7 items under a limit
        // of 16 are fewer than the threads allowed.
        for (std::size_t count : {0u, 1u, 2u, 7u, 1000u}) {
            std::vector<std::atomic<int>> hits(count);
            ParallelFor(count, [&](std::size_t i) { hits[i].fetch_add(1); });
            for (std::size_t i = 0; i < count; ++i) {
                EXPECT_EQ(hits[i].load(), 1) << "threads " << threads << " count " << count << " index " << i;
            }
        }
    }
}

TEST(ParallelFor, NestedCallsComplete)
{
    ThreadLimitGuard guard(8);
    constexpr std::size_t kOuter = 11;
    constexpr std::size_t kInner = 64;
    std::vector<std::atomic<int>> hits(kOuter * kInner);
    ParallelFor(kOuter, [&](std::size_t i) {
        ParallelFor(kInner, [&](std::size_t j) {
            ParallelFor(3, [&](std::size_t k) {
                // Three inner items leave a single hit for a pair of i and j: i = 2, j = 5 lands
                // in slot 2 * 64 + 5 = 133.
                if (k == 0) {
                    hits[i * kInner + j].fetch_add(1);
                }
            });
        });
    });
    for (auto& h : hits) {
        EXPECT_EQ(h.load(), 1);
    }
}

// Workers made ahead of the loops, by another thread while loops run, are the same workers: every
// index still runs once, and later loops use them.
TEST(ParallelFor, WorkersStartedAheadJoinTheLoops)
{
    ThreadLimitGuard guard(24);  // more workers than earlier tests made, so that some are new
    std::thread starter([] { StartParallelWorkers(); });
    for (int round = 0; round < 50; ++round) {
        std::vector<std::atomic<int>> hits(300);
        ParallelFor(hits.size(), [&](std::size_t i) { hits[i].fetch_add(1); });
        for (std::size_t i = 0; i < hits.size(); ++i) {
            ASSERT_EQ(hits[i].load(), 1) << "round " << round << " index " << i;
        }
    }
    starter.join();
    StartParallelWorkers();  // all there already: nothing to do
    std::vector<std::atomic<int>> hits(1000);
    ParallelFor(hits.size(), [&](std::size_t i) { hits[i].fetch_add(1); });
    for (auto& h : hits) {
        EXPECT_EQ(h.load(), 1);
    }
}

TEST(ParallelFor, RethrowsTheBodysErrorAfterAllStartedItemsEnd)
{
    ThreadLimitGuard guard(4);
    // Items add on entry and subtract on leaving, item 5 just before it throws. A count other than
    // 0 after the call would mean that ParallelFor returned while a body was still running.
    std::atomic<int> running{0};
    EXPECT_THROW(ParallelFor(200,
                             [&](std::size_t i) {
                                 running.fetch_add(1);
                                 if (i == 5) {
                                     running.fetch_sub(1);
                                     throw std::runtime_error("item failed");
                                 }
                                 running.fetch_sub(1);
                             }),
                 std::runtime_error);
    EXPECT_EQ(running.load(), 0);
}

}  // namespace
}  // namespace facetry
