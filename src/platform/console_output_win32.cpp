// Windows console sinks. The executable is built for the GUI subsystem and has no console
// of its own: output goes to the parent's console when there is one (UTF-16 through
// WriteConsoleW), or to the redirected file or pipe it was started with (UTF-8, no BOM).
#include "platform/console_output.h"

#include <algorithm>
#include <string>

#include "platform/win32_text.h"

namespace facetry {

namespace {

// Largest piece handed to one WriteConsoleW call, in UTF-16 code units.
constexpr std::size_t kConsoleWritePiece = 16384;

bool IsValidHandle(HANDLE handle)
{
    return handle != nullptr && handle != INVALID_HANDLE_VALUE;
}

bool IsConsoleHandle(HANDLE handle)
{
    DWORD mode = 0;
    return IsValidHandle(handle) && ::GetConsoleMode(handle, &mode) != 0;
}

// A sink bound to one console output handle, which it never closes.
class Win32ConsoleWriter final : public TextSink {
public:
    explicit Win32ConsoleWriter(HANDLE handle) : handle_(handle) {}

    void WriteLine(std::string_view text) override
    {
        if (!text.empty()) {
            WriteString(win32::Utf8ToWide(text));
        }
        WriteString(L"\r\n");
    }

    void Flush() override {}

    // Returns whether the last console call succeeded; a failed call, or one that writes
    // nothing, drops the rest of the text.
    bool WriteString(std::wstring_view text)
    {
        std::size_t position = 0;
        bool succeeded = true;
        while (position < text.size()) {
            const std::size_t piece = std::min(kConsoleWritePiece, text.size() - position);
            DWORD written = 0;
            succeeded = ::WriteConsoleW(handle_, text.data() + position, static_cast<DWORD>(piece), &written, nullptr) != 0;
            if (!succeeded || written == 0) {
                break;
            }
            position += written;
        }
        return succeeded;
    }

private:
    HANDLE handle_;
};

// A UTF-8 writer over an inherited standard handle, which it does not own. Every line is
// written through at once, so nothing waits in a buffer when the process ends.
class RedirectedWriter final : public TextSink {
public:
    explicit RedirectedWriter(HANDLE handle) : handle_(handle) {}

    void WriteLine(std::string_view text) override
    {
        std::string line;
        line.reserve(text.size() + 2);
        line.append(text);
        line.append("\r\n");
        const char* data = line.data();
        std::size_t remaining = line.size();
        while (remaining > 0) {
            DWORD written = 0;
            const DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(remaining, 1u << 30));
            if (!::WriteFile(handle_, data, chunk, &written, nullptr) || written == 0) {
                return;
            }
            data += written;
            remaining -= written;
        }
    }

    void Flush() override { ::FlushFileBuffers(handle_); }

private:
    HANDLE handle_;
};

std::shared_ptr<TextSink> CreateRedirectedWriter(HANDLE handle, DWORD fileType)
{
    if (fileType == FILE_TYPE_CHAR) {
        return MakeNullSink();  // nothing is written to a device such as NUL
    }
    if (fileType == FILE_TYPE_DISK) {
        // Text goes after whatever the file already holds.
        LARGE_INTEGER zero{};
        ::SetFilePointerEx(handle, zero, nullptr, FILE_END);
    }
    return MakeSerializedSink(std::make_shared<RedirectedWriter>(handle));
}

}  // namespace

void InitializeConsoleOutput()
{
    HANDLE out = ::GetStdHandle(STD_OUTPUT_HANDLE);
    HANDLE err = ::GetStdHandle(STD_ERROR_HANDLE);

    const DWORD outType = IsValidHandle(out) ? ::GetFileType(out) : FILE_TYPE_UNKNOWN;
    const DWORD errType = IsValidHandle(err) ? ::GetFileType(err) : FILE_TYPE_UNKNOWN;

    const bool outToFile = outType == FILE_TYPE_DISK || outType == FILE_TYPE_PIPE;
    const bool errToFile = errType == FILE_TYPE_DISK || errType == FILE_TYPE_PIPE;

    bool attached = false;
    if (!(outToFile && errToFile)) {
        // ERROR_ACCESS_DENIED: the process is attached to a console already (a console build of
        // the program, or a system that hands the parent's console to every child, as Wine
        // does); that console is the one to use.
        attached = ::AttachConsole(ATTACH_PARENT_PROCESS) != 0 || ::GetLastError() == ERROR_ACCESS_DENIED;
    }

    const bool outRedirected = outToFile || (outType == FILE_TYPE_CHAR && !IsConsoleHandle(out));
    const bool errRedirected = errToFile || (errType == FILE_TYPE_CHAR && !IsConsoleHandle(err));

    std::shared_ptr<TextSink> consoleSink;
    if (attached && (!outRedirected || !errRedirected)) {
        HANDLE console = ::CreateFileW(L"CONOUT$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                       nullptr, OPEN_EXISTING, 0, nullptr);
        if (!IsValidHandle(console)) {
            HANDLE fallback = ::GetStdHandle(STD_OUTPUT_HANDLE);
            if (IsConsoleHandle(fallback)) {
                console = fallback;
            }
        }
        if (IsValidHandle(console)) {
            consoleSink = MakeSerializedSink(std::make_shared<Win32ConsoleWriter>(console));
        }
    }

    std::shared_ptr<TextSink> outputSink;
    bool outputIsWriter = false;
    if (outRedirected) {
        ::SetStdHandle(STD_OUTPUT_HANDLE, out);
        outputSink = CreateRedirectedWriter(out, outType);
        outputIsWriter = outType != FILE_TYPE_CHAR;
    } else {
        outputSink = consoleSink;
    }

    std::shared_ptr<TextSink> errorSink;
    if (errRedirected) {
        ::SetStdHandle(STD_ERROR_HANDLE, err);
        if (outRedirected && err == out && outputIsWriter) {
            errorSink = outputSink;  // one writer for both keeps their lines in order
        } else {
            errorSink = CreateRedirectedWriter(err, errType);
        }
    } else {
        errorSink = consoleSink;
    }

    InstallConsoleSinks(outputSink ? outputSink : MakeNullSink(), errorSink ? errorSink : MakeNullSink());
}

}  // namespace facetry
