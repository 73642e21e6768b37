#include "platform/stop_requests.h"

#include <windows.h>

#include <atomic>
#include <utility>

namespace facetry {

namespace {

// The exit code Windows gives a console program ended by Ctrl+C.
constexpr UINT kEndedByControlC = 0xC000013A;

std::function<void(int)>& StopHandler()
{
    static auto* handler = new std::function<void(int)>();  // never destroyed: used at exit
    return *handler;
}

// Runs on a thread the system starts for the event. Closing the console gives the process a
// few seconds, enough to remove its temporary files, before the system ends it.
BOOL WINAPI OnConsoleControl(DWORD event)
{
    switch (event) {
    case CTRL_C_EVENT:
    case CTRL_BREAK_EVENT:
    case CTRL_CLOSE_EVENT: {
        static std::atomic<bool> stopping{false};
        if (stopping.exchange(true)) {
            return TRUE;  // the first request is already ending the process
        }
        StopHandler()(static_cast<int>(event));
        EndProcessAfterStop(static_cast<int>(event));
    }
    default:
        return FALSE;
    }
}

}  // namespace

void HandleStopRequests(std::function<void(int request)> onStop)
{
    StopHandler() = std::move(onStop);
    ::SetConsoleCtrlHandler(OnConsoleControl, TRUE);
}

void EndProcessAfterStop(int)
{
    ::ExitProcess(kEndedByControlC);
}

}  // namespace facetry
