/*
 * Runs the probe as a child process and collects its exit code and piped text, with the files and
 * names a test needs around it. A test makes a TempFolder, fills it with WriteBytes, describes the
 * run in a ProbeRun and passes that to RunProbe, which opens the streams, builds the command line
 * and environment, starts the child and stores the results in the same object. Text is UTF-8 on
 * the test's side and turns into UTF-16 just before a Windows call. Setup failures are thrown as
 * exceptions, so they don't pass for results of the probe.
 */
#pragma once

// What the Windows tests share: a private temporary folder, file bytes, UTF-8 <-> UTF-16, and
// starting the probe program (the real command-line face with a stand-in converter) with its
// standard streams sent where a test wants them.
#include <atomic>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <stdexcept>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include "platform/win32_text.h"

namespace facetry::wintest {

inline std::wstring Wide(std::string_view utf8)
{
    return win32::Utf8ToWide(utf8);
}

inline std::string Utf8(std::wstring_view wide)
{
    return win32::WideToUtf8(wide);
}

// Needed beside the other overloads: a std::wstring converts equally well to a view and to a path,
// so without an exact match the call would be ambiguous.
inline std::string Utf8(const std::wstring& wide)
{
    return win32::WideToUtf8(wide);
}

// Goes through UTF-16 because a path built from a narrow string on Windows is read in the active
// code page, which would garble names such as 写真.png.
inline std::filesystem::path U8Path(std::string_view utf8)
{
    return std::filesystem::path(Wide(utf8));
}

inline std::string Utf8(const std::filesystem::path& path)
{
    return win32::WideToUtf8(path.native());
}

// A fresh folder under the user's temporary folder, removed with everything in it at the end.
class TempFolder {
public:
    // The name joins process id, counter and tick count, such as facetry-test-4120-0-98765, so
    // parallel test processes and several folders in one test stay apart. CreateDirectoryW fails
    // on an existing name, so success means the folder is new and empty; otherwise the next
    // attempt takes a new counter value.
    TempFolder()
    {
        static std::atomic<unsigned> counter{0};
        const auto base = std::filesystem::temp_directory_path();
        for (int attempt = 0; attempt < 100; ++attempt) {
            const auto candidate = base / (L"facetry-test-" + std::to_wstring(::GetCurrentProcessId()) + L"-" +
                                           std::to_wstring(counter++) + L"-" + std::to_wstring(::GetTickCount64()));
            if (::CreateDirectoryW(candidate.c_str(), nullptr)) {
                path_ = candidate;
                return;
            }
        }
        throw std::runtime_error("no temporary folder");
    }
    // Attributes are reset first because one such as read-only can make a delete fail. Errors go
    // into ec and are ignored, since a destructor must not throw.
    ~TempFolder()
    {
        std::error_code ec;
        for (auto it = std::filesystem::recursive_directory_iterator(path_, ec);
             !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec)) {
            ::SetFileAttributesW(it->path().c_str(), FILE_ATTRIBUTE_NORMAL);
        }
        std::filesystem::remove_all(path_, ec);
    }
    // A copy would delete the same folder a second time, possibly while the other object still
    // uses it.
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    const std::filesystem::path& Path() const { return path_; }
    // A path below the folder, named in UTF-8.
    std::filesystem::path operator/(std::string_view relativeUtf8) const { return path_ / U8Path(relativeUtf8); }

private:
    std::filesystem::path path_;
};

// Makes the parent folders as needed and replaces an existing file. Binary mode keeps "\r\n" as it
// is; text mode would write "\r\r\n".
inline void WriteBytes(const std::filesystem::path& path, std::string_view bytes)
{
    std::filesystem::create_directories(path.parent_path());
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    // A failed open also leaves the stream in a failed state, so this one check covers that too.
    if (!file) {
        throw std::runtime_error("could not write " + Utf8(path));
    }
}

// A file that can't be opened gives an empty string, so a missing icon shows up as a failed
// comparison in the test, not as an exception.
inline std::string ReadBytes(const std::filesystem::path& path)
{
    std::ifstream file(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

inline std::filesystem::path ThisExecutableFolder()
{
    // Room for the longest path Windows allows; the returned length leaves out the terminator, so
    // the resize trims the buffer to the path itself.
    std::wstring buffer(32768, L'\0');
    const DWORD length = ::GetModuleFileNameW(nullptr, buffer.data(), static_cast<DWORD>(buffer.size()));
    buffer.resize(length);
    return std::filesystem::path(buffer).parent_path();
}

inline std::filesystem::path ProbePath()
{
    return ThisExecutableFolder() / FACETRY_WINDOWS_PROBE;
}

// One argument quoted the way CommandLineToArgvW (and the C runtime) split a command line.
inline std::wstring QuoteArgument(const std::wstring& argument)
{
    // An empty argument needs quotes or it would vanish from the command line. Backslashes alone
    // need none, because they are special only before a quote.
    if (!argument.empty() && argument.find_first_of(L" \t\"") == std::wstring::npos) {
        return argument;
    }
    std::wstring quoted = L"\"";
    std::size_t backslashes = 0;
    for (const wchar_t c : argument) {
        if (c == L'\\') {
            ++backslashes;
            continue;
        }
        // Backslashes count as escapes only in front of a quote, so there they are doubled and one
        // more is added for the quote itself: a\"b becomes "a\\\"b". Before any other character
        // they are written back unchanged.
        quoted.append(c == L'"' ? backslashes * 2 + 1 : backslashes, L'\\');
        backslashes = 0;
        quoted.push_back(c);
    }
    quoted.append(backslashes * 2, L'\\');
    quoted.push_back(L'"');
    return quoted;
}

// Where one standard stream of the probe goes.
enum class Stream {
    None,        // no handle at all (a program started from a shortcut)
    File,        // a disk file (ProbeRun::OutputFile / ErrorFile)
    Pipe,        // a pipe read by the test
    Nul,         // the NUL device
    Console,     // not redirected: the console the test runs in
    // Meant for the error stream only. Sharing one handle means sharing one file position, so the
    // two streams follow each other instead of overwriting each other.
    SameAsOutput // the error stream shares the output's handle
};

// The caller sets the upper fields and RunProbe fills the last three. Use a new object for each
// run, because pipe text is appended to what the strings already hold.
struct ProbeRun {
    std::vector<std::string> Arguments;  // UTF-8
    std::filesystem::path Executable = ProbePath();
    // When empty, the child starts in the test's own current folder.
    std::filesystem::path WorkingFolder;
    Stream Output = Stream::Pipe;
    Stream Error = Stream::SameAsOutput;
    std::filesystem::path OutputFile;
    std::filesystem::path ErrorFile;
    std::optional<std::string> Language;  // FACETRY_LANG for the probe; unset when none

    // Filled by Run.
    int ExitCode = -1;
    // Filled only for a stream sent to a Pipe. With SameAsOutput the error text arrives here too,
    // and ErrorPipeBytes stays empty.
    std::string OutputPipeBytes;
    std::string ErrorPipeBytes;
};

namespace detail {

// Closes its handle once, at the latest on destruction, also when RunProbe throws halfway. Both
// null and INVALID_HANDLE_VALUE count as no handle, since Windows calls use either for failure.
struct OwnedHandle {
    HANDLE Handle = nullptr;
    OwnedHandle() = default;
    explicit OwnedHandle(HANDLE handle) : Handle(handle) {}
    OwnedHandle(const OwnedHandle&) = delete;
    OwnedHandle& operator=(const OwnedHandle&) = delete;
    ~OwnedHandle() { Close(); }
    void Close()
    {
        if (Handle != nullptr && Handle != INVALID_HANDLE_VALUE) {
            ::CloseHandle(Handle);
        }
        Handle = nullptr;
    }
};

// The caller owns the returned handle. It is inheritable so that the child can use it, and the
// disposition decides whether the file may be created.
inline HANDLE InheritableFile(const std::filesystem::path& path, DWORD disposition)
{
    SECURITY_ATTRIBUTES inherit{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
    HANDLE file = ::CreateFileW(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherit,
                                disposition, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        throw std::runtime_error("could not open " + Utf8(path));
    }
    return file;
}

// Builds the child's environment from this process's own, without any FACETRY_LANG it inherited,
// so a developer's setting can't change the results. Entries end in a null and one more null ends
// the block: for "ja" it closes with FACETRY_LANG=ja, null, null.
inline std::wstring EnvironmentBlock(const std::optional<std::string>& language)
{
    std::wstring block;
    LPWCH current = ::GetEnvironmentStringsW();
    for (const wchar_t* entry = current; *entry != L'\0'; entry += std::wcslen(entry) + 1) {
        const std::wstring_view text(entry);
        // 13 is the length of the name with its equals sign, so a longer name that merely starts
        // the same way is kept. Case is ignored, as Windows does for variable names.
        if (text.size() >= 13 && ::CompareStringOrdinal(text.data(), 13, L"FACETRY_LANG=", 13, TRUE) == CSTR_EQUAL) {
            continue;
        }
        block.append(text);
        block.push_back(L'\0');
    }
    ::FreeEnvironmentStringsW(current);
    if (language) {
        block += L"FACETRY_LANG=" + Wide(*language);
        block.push_back(L'\0');
    }
    block.push_back(L'\0');
    return block;
}

}  // namespace detail

// Starts the probe, waits for it (reading its pipes meanwhile) and fills the results.
inline void RunProbe(ProbeRun& run)
{
    using detail::OwnedHandle;
    OwnedHandle outRead, outWrite, errRead, errWrite;
    SECURITY_ATTRIBUTES inherit{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};

    auto open = [&](Stream stream, const std::filesystem::path& file, OwnedHandle& read, OwnedHandle& write) {
        switch (stream) {
        case Stream::File:
            // OPEN_ALWAYS keeps what the file holds, which the tests on appending rely on.
            write.Handle = detail::InheritableFile(file, OPEN_ALWAYS);
            break;
        case Stream::Nul:
            write.Handle = detail::InheritableFile(L"NUL", OPEN_EXISTING);
            break;
        case Stream::Pipe:
            // Both ends start out inheritable. The read end is then taken back, because only the
            // write end belongs in the child.
            if (!::CreatePipe(&read.Handle, &write.Handle, &inherit, 0)) {
                throw std::runtime_error("CreatePipe failed");
            }
            ::SetHandleInformation(read.Handle, HANDLE_FLAG_INHERIT, 0);
            break;
        // None and Console open nothing. The null handle stands for None, while Console is
        // replaced by the test's own handle further down.
        default:
            break;
        }
    };
    open(run.Output, run.OutputFile, outRead, outWrite);
    if (run.Error != Stream::SameAsOutput) {
        open(run.Error, run.ErrorFile, errRead, errWrite);
    }

    // Only when both streams are Console does the child start without explicit handles and without
    // inheriting any.
    const bool redirect = run.Output != Stream::Console || run.Error != Stream::Console;
    STARTUPINFOW startup{};
    startup.cb = sizeof(startup);
    if (redirect) {
        startup.dwFlags = STARTF_USESTDHANDLES;
        startup.hStdInput = nullptr;
        const HANDLE console = ::GetStdHandle(STD_OUTPUT_HANDLE);
        startup.hStdOutput = run.Output == Stream::Console ? console : outWrite.Handle;
        startup.hStdError = run.Error == Stream::SameAsOutput ? startup.hStdOutput
                            : run.Error == Stream::Console   ? console
                                                             : errWrite.Handle;
    }

    std::wstring commandLine = QuoteArgument(run.Executable.native());
    for (const std::string& argument : run.Arguments) {
        commandLine += L" " + QuoteArgument(Wide(argument));
    }
    std::wstring environment = detail::EnvironmentBlock(run.Language);
    const std::wstring folder = run.WorkingFolder.native();

    PROCESS_INFORMATION process{};
    // The command line is passed as a writable buffer because CreateProcessW may change it, and
    // the flag is needed because the environment block is UTF-16.
    if (!::CreateProcessW(run.Executable.c_str(), commandLine.data(), nullptr, nullptr, redirect ? TRUE : FALSE,
                          CREATE_UNICODE_ENVIRONMENT, environment.data(), folder.empty() ? nullptr : folder.c_str(),
                          &startup, &process)) {
        throw std::runtime_error("CreateProcessW failed: " + std::to_string(::GetLastError()));
    }
    OwnedHandle processHandle(process.hProcess);
    OwnedHandle threadHandle(process.hThread);
    // The child has its own copies now. While this process held a write end open, the pipe would
    // never report its end and the reading below would wait forever.
    outWrite.Close();
    errWrite.Close();

    auto drain = [](HANDLE pipe, std::string& into) {
        char buffer[4096];
        DWORD got = 0;
        // Stops at once for a stream without a pipe; otherwise ReadFile fails when the last write
        // end closes, which ends the loop.
        while (pipe != nullptr && ::ReadFile(pipe, buffer, sizeof(buffer), &got, nullptr) && got > 0) {
            into.append(buffer, got);
        }
    };
    // Both pipes are read at the same time. Read one after the other, a full error pipe would
    // block the child while the test still waited for the end of its output.
    std::thread errorReader([&] { drain(errRead.Handle, run.ErrorPipeBytes); });
    drain(outRead.Handle, run.OutputPipeBytes);
    errorReader.join();

    ::WaitForSingleObject(processHandle.Handle, 60000);
    DWORD code = 0;
    ::GetExitCodeProcess(processHandle.Handle, &code);
    // Codes above the int range turn negative: an access violation, 0xC0000005, reads as
    // -1073741819.
    run.ExitCode = static_cast<int>(code);
}

}  // namespace facetry::wintest
