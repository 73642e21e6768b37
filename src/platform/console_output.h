#pragma once

#include <memory>
#include <string_view>

namespace facetry {

// One process-wide line sink of the command-line face. Texts are UTF-8; each sink
// decides how a line reaches its target (console, file, pipe, or nowhere).
class TextSink {
public:
    virtual ~TextSink() = default;
    // Writes the text followed by the target's line terminator.
    virtual void WriteLine(std::string_view text) = 0;
    virtual void Flush() = 0;
};

// A sink that accepts and discards everything.
std::shared_ptr<TextSink> MakeNullSink();

// Wraps a sink so that calls from different threads run one after another.
std::shared_ptr<TextSink> MakeSerializedSink(std::shared_ptr<TextSink> inner);

// Decides and installs the output and error sinks for the command-line face: the
// console that started the process, a redirected file or pipe, or the null sink.
// Runs once, before the runner prints anything; the window never calls it.
void InitializeConsoleOutput();

// Installs the two sinks directly (used by InitializeConsoleOutput and by tests).
// Until something is installed both are the null sink.
void InstallConsoleSinks(std::shared_ptr<TextSink> output, std::shared_ptr<TextSink> error);

std::shared_ptr<TextSink> OutputSink();
std::shared_ptr<TextSink> ErrorSink();

// Shorthands for one line on the output or error sink.
void WriteOutputLine(std::string_view text);
void WriteErrorLine(std::string_view text);

// Flushes the output sink, then the error sink; errors are swallowed and a failed
// first flush skips the second, as at the end of a command-line run.
void FlushConsoleSinks() noexcept;

}  // namespace facetry
