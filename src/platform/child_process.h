#pragma once

// Running one of the program's own helper programs as a process of its own: its input handed
// over, its output collected, and the process ended when its caller no longer waits for it.
// POSIX only (the Windows build starts no helper).
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <span>
#include <string>
#include <vector>

namespace facetry {

struct ChildRun {
    bool Started = false;   // false: the program could not be started (StartError says why)
    int StartError = 0;     // the errno value of a failed start
    bool Exited = false;    // it ended by itself with ExitCode
    int ExitCode = -1;
    int Signal = 0;         // the signal that ended it, when it did not exit
    bool Abandoned = false; // ended by the caller: asked to stop, out of time, or too much output
    bool OutputOverLimit = false;
    std::vector<std::uint8_t> Output;  // standard output, at most the limit
    std::string Errors;                // standard error, its first 4 KiB
};

// Starts `program` (a path, never looked up in PATH, no shell) with `arguments` after its name,
// writes `input` to its standard input and closes it, and collects its standard output (up to
// `outputLimit` bytes) and standard error until it ends. It inherits no open file but those
// three. `keepGoing` is asked several times a second; once it answers false, `wallLimit` has
// passed, or the output passes its limit, the process is killed. Always waits for the process,
// so none is left behind.
ChildRun RunChildProcess(const std::filesystem::path& program, const std::vector<std::string>& arguments,
                         std::span<const std::uint8_t> input, std::size_t outputLimit,
                         std::chrono::milliseconds wallLimit, const std::function<bool()>& keepGoing);

}  // namespace facetry
