#pragma once

// Runs a call that must never wait on a FIFO, so that a program which does wait fails the test
// instead of hanging it.
#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <future>
#include <utility>

namespace facetry::test {

// Runs `call` on its own thread and tells whether it came back by itself within a generous
// time. If it did not, it is taken to be stuck opening the FIFO at `fifo` (for writing with no
// reader, or for reading with no writer): the FIFO is opened here from both sides, which frees
// it, and the call is waited for before the answer false.
template <typename Call>
bool ReturnsWithoutAPeer(const std::filesystem::path& fifo, Call call)
{
    std::future<void> done = std::async(std::launch::async, std::move(call));
    if (done.wait_for(std::chrono::seconds(30)) == std::future_status::ready) {
        done.get();
        return true;
    }
    // The reader first: with it open, a stuck writer goes on and the writer's open cannot fail.
    const int reader = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    const int writer = ::open(fifo.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
    if (writer >= 0) {
        ::close(writer);  // a stuck reader then sees the end of the data
    }
    done.wait();
    if (reader >= 0) {
        ::close(reader);  // only now: a writer that finds no reader would get SIGPIPE
    }
    return false;
}

}  // namespace facetry::test
