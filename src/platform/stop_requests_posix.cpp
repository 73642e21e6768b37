/*
 * Turns the three stop signals into one orderly callback: a detached thread collects the first
 * signal with sigwait, runs the callback, and then ends the process by that same signal.
 */
#include "platform/stop_requests.h"

#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <thread>
#include <utility>

namespace facetry {

namespace {

sigset_t StopSignals()
{
    sigset_t signals;
    sigemptyset(&signals);
    sigaddset(&signals, SIGINT);
    sigaddset(&signals, SIGTERM);
    sigaddset(&signals, SIGHUP);
    return signals;
}

}  // namespace

void HandleStopRequests(std::function<void(int request)> onStop)
{
    const sigset_t signals = StopSignals();
    // The new thread inherits this mask, and sigwait needs the signals blocked, so blocking comes
    // first.
    pthread_sigmask(SIG_BLOCK, &signals, nullptr);
    std::thread([signals, onStop = std::move(onStop)] {
        int signal = 0;
        while (sigwait(&signals, &signal) != 0) {
        }
        onStop(signal);
        EndProcessAfterStop(signal);
    }).detach();
}

void EndProcessAfterStop(int request)
{
    struct sigaction defaultAction {};
    defaultAction.sa_handler = SIG_DFL;
    sigemptyset(&defaultAction.sa_mask);
    sigaction(request, &defaultAction, nullptr);
    sigset_t only;
    sigemptyset(&only);
    sigaddset(&only, request);
    // The signal is still blocked in this thread; raised now, it would stay pending.
    pthread_sigmask(SIG_UNBLOCK, &only, nullptr);
    raise(request);
    _exit(128 + request);  // only if the signal did not end the process
}

}  // namespace facetry
