#pragma once

#include <functional>

namespace facetry {

// Requests to stop the command line: Ctrl+C, a terminal hang-up and a request to terminate
// (SIGINT, SIGHUP, SIGTERM; on Windows Ctrl+C, Ctrl+Break and closing the console). From the
// moment this is called, such a request runs `onStop` once, with the request's number, on a
// thread of its own, instead of ending the process mid-write; when `onStop` returns, the
// process ends as the request would have ended it (EndProcessAfterStop). Call it before any
// other thread starts: on POSIX the signals are blocked in every thread and waited for by one.
void HandleStopRequests(std::function<void(int request)> onStop);

// Ends the process as the stop request would have ended it: on POSIX by the signal itself, so
// that a shell sees a run ended by Ctrl+C (status 130) and a script around it stops too; on
// Windows with the exit code of a console program ended by Ctrl+C.
[[noreturn]] void EndProcessAfterStop(int request);

}  // namespace facetry
