#include "engine/parallel.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <exception>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/processor_count.h"

namespace facetry {
namespace {

// The processors the process may run on: pinned to two (taskset, a container's cpuset), eight
// threads would only take turns on them.
std::atomic<std::size_t> gThreadLimit{AllowedProcessorCount()};

// One ParallelFor call. Items are claimed one at a time through `next`; the owner waits until
// every claimed item has ended.
struct Job {
    const std::function<void(std::size_t)>* body = nullptr;
    std::size_t count = 0;
    std::size_t maxHelpers = 0;           // pool workers allowed on this job
    std::atomic<std::size_t> next{0};     // next unclaimed index
    std::size_t helpers = 0;              // pool workers that joined (guarded by the pool's mutex)
    std::atomic<bool> failed{false};

    std::mutex mutex;                     // guards ended, inside, error
    std::condition_variable allEnded;
    std::size_t ended = 0;                // items that have ended
    std::size_t inside = 0;               // pool workers still inside Work()
    std::exception_ptr error;

    bool Finished() const { return ended == count && inside == 0; }

    // Claims and runs items until none are left. A pool worker passes asHelper: the job must
    // outlive its last touch of the job, so the owner also waits for it to leave.
    void Work(bool asHelper)
    {
        std::size_t done = 0;
        for (;;) {
            const std::size_t i = next.fetch_add(1, std::memory_order_relaxed);
            if (i >= count) {
                break;
            }
            if (!failed.load(std::memory_order_relaxed)) {
                try {
                    (*body)(i);
                } catch (...) {
                    std::lock_guard lock(mutex);
                    if (!error) {
                        error = std::current_exception();
                    }
                    failed.store(true, std::memory_order_relaxed);
                }
            }
            ++done;
        }
        if (done != 0 || asHelper) {
            std::lock_guard lock(mutex);
            ended += done;
            if (asHelper) {
                --inside;
            }
            if (Finished()) {
                allEnded.notify_all();
            }
        }
    }

    bool HasUnclaimed() const { return next.load(std::memory_order_relaxed) < count; }
};

class Pool {
public:
    static Pool& Instance()
    {
        static Pool pool;
        return pool;
    }

    Pool(const Pool&) = delete;
    Pool& operator=(const Pool&) = delete;

    ~Pool()
    {
        {
            std::unique_lock lock(mutex_);
            started_.wait(lock, [&] { return starting_ == 0; });
            stopping_ = true;
        }
        wake_.notify_all();
        for (auto& t : workers_) {
            t.join();
        }
    }

    // Makes workers until there are `wanted`. The pool's lock is not held while a thread is
    // made, so the workers already there go on taking jobs, and two callers share the making.
    void EnsureWorkers(std::size_t wanted)
    {
        for (;;) {
            {
                std::lock_guard lock(mutex_);
                if (workers_.size() + starting_ >= wanted) {
                    return;
                }
                ++starting_;
            }
            std::thread worker;
            try {
                worker = std::thread([this] { WorkerLoop(); });
            } catch (...) {
                std::lock_guard lock(mutex_);
                --starting_;
                started_.notify_all();
                throw;
            }
            std::lock_guard lock(mutex_);
            workers_.push_back(std::move(worker));
            --starting_;
            started_.notify_all();
        }
    }

    void Run(Job& job)
    {
        EnsureWorkers(job.maxHelpers);
        {
            std::lock_guard lock(mutex_);
            jobs_.push_back(&job);
        }
        wake_.notify_all();

        job.Work(false);

        {
            // From here on no worker can join the job.
            std::lock_guard lock(mutex_);
            jobs_.erase(std::remove(jobs_.begin(), jobs_.end(), &job), jobs_.end());
        }
        std::unique_lock lock(job.mutex);
        job.allEnded.wait(lock, [&] { return job.Finished(); });
    }

private:
    Pool() = default;

    // The newest job first: inner loops of a running item finish before new outer items start.
    Job* TakeJob()
    {
        for (auto it = jobs_.rbegin(); it != jobs_.rend(); ++it) {
            Job* job = *it;
            if (!job->HasUnclaimed()) {
                continue;
            }
            if (job->helpers >= job->maxHelpers) {
                continue;
            }
            ++job->helpers;
            {
                std::lock_guard jobLock(job->mutex);
                ++job->inside;
            }
            return job;
        }
        return nullptr;
    }

    void WorkerLoop()
    {
        std::unique_lock lock(mutex_);
        for (;;) {
            Job* job = nullptr;
            wake_.wait(lock, [&] { return stopping_ || (job = TakeJob()) != nullptr; });
            if (job == nullptr) {
                return;
            }
            lock.unlock();
            job->Work(true);
            lock.lock();
        }
    }

    std::mutex mutex_;  // guards jobs_, workers_, starting_, stopping_
    std::condition_variable wake_;
    std::condition_variable started_;  // a worker that was being made is in workers_
    std::vector<Job*> jobs_;
    std::vector<std::thread> workers_;
    std::size_t starting_ = 0;  // workers being made, not yet in workers_
    bool stopping_ = false;
};

}  // namespace

std::size_t ParallelThreadLimit()
{
    return gThreadLimit.load(std::memory_order_relaxed);
}

void SetParallelThreadLimit(std::size_t threads)
{
    gThreadLimit.store(std::max<std::size_t>(threads, 1), std::memory_order_relaxed);
}

void StartParallelWorkers()
{
    const std::size_t threads = ParallelThreadLimit();
    if (threads > 1) {
        Pool::Instance().EnsureWorkers(threads - 1);
    }
}

void ParallelFor(std::size_t count, const std::function<void(std::size_t)>& body)
{
    const std::size_t threads = ParallelThreadLimit();
    if (count == 0) {
        return;
    }
    if (count == 1 || threads <= 1) {
        for (std::size_t i = 0; i < count; ++i) {
            body(i);
        }
        return;
    }
    Job job;
    job.body = &body;
    job.count = count;
    job.maxHelpers = std::min(threads, count) - 1;
    Pool::Instance().Run(job);
    if (job.error) {
        std::rethrow_exception(job.error);
    }
}

}  // namespace facetry
