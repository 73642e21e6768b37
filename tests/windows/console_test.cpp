// The probe started from a console (ctest runs these on a pseudo-terminal, which Wine makes the
// console of the test process): what is not redirected reaches the console through
// WriteConsoleW as UTF-16; the screen buffer is read back to see it.
#include <gtest/gtest.h>

#include "resources/strings.h"
#include "windows_test_support.h"

namespace facetry::wintest {
namespace {

class ConsoleScreen {
public:
    ConsoleScreen()
        : handle_(::CreateFileW(L"CONOUT$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                OPEN_EXISTING, 0, nullptr))
    {
    }
    ~ConsoleScreen()
    {
        if (handle_ != INVALID_HANDLE_VALUE) {
            ::CloseHandle(handle_);
        }
    }
    bool IsConsole() const
    {
        DWORD mode = 0;
        return handle_ != INVALID_HANDLE_VALUE && ::GetConsoleMode(handle_, &mode) != 0;
    }
    // Everything on the buffer, row after row; a line that wraps reads on across rows.
    std::string Text() const
    {
        CONSOLE_SCREEN_BUFFER_INFO info{};
        ::GetConsoleScreenBufferInfo(handle_, &info);
        std::wstring cells(static_cast<std::size_t>(info.dwSize.X) * info.dwSize.Y, L' ');
        DWORD read = 0;
        ::ReadConsoleOutputCharacterW(handle_, cells.data(), static_cast<DWORD>(cells.size()), COORD{0, 0}, &read);
        cells.resize(read);
        return Utf8(cells);
    }

private:
    HANDLE handle_;
};

std::string JapaneseNotFound(const std::string& name)
{
    Strings::SetLanguage("ja", false);
    std::string text = Strings::FormatText(Strings::CliWarningNotFoundFormat(), {name});
    Strings::SetLanguage("en", false);
    return text;
}

TEST(WindowsConsole, LinesThatAreNotRedirectedReachTheConsole)
{
    ConsoleScreen screen;
    ASSERT_TRUE(screen.IsConsole()) << "the test runs without a console (ctest runs it on a pseudo-terminal)";

    struct Case {
        const char* name;
        Stream output;
        Stream error;
        bool okOnConsole;
        bool warningOnConsole;
        bool okInFile;
    };
    const Case cases[] = {
        {"both on the console", Stream::Console, Stream::Console, true, true, false},
        {"output to a file", Stream::File, Stream::Console, false, true, true},
        {"output to NUL", Stream::Nul, Stream::Console, false, true, false},
        {"errors to a file", Stream::Console, Stream::File, true, false, false},
    };
    // Every case names its own picture, so the lines of one case are told from the others' on
    // the screen without clearing it.
    int number = 0;
    for (const Case& c : cases) {
        const std::string picture = "写真" + std::to_string(++number);
        const std::string ok = "[OK] " + picture + ".png -> " + picture + ".ico";
        const std::string missing = "ない" + std::to_string(number) + ".png";
        const std::string warning = JapaneseNotFound(missing);
        TempFolder folder;
        WriteBytes(folder / (picture + ".png"), "x");
        ProbeRun run;
        run.Arguments = {picture + ".png", missing};
        run.WorkingFolder = folder.Path();
        run.Output = c.output;
        run.Error = c.error;
        run.OutputFile = folder / "out.txt";
        run.ErrorFile = folder / "err.txt";
        run.Language = "ja";
        RunProbe(run);
        const std::string shown = screen.Text();
        EXPECT_EQ(run.ExitCode, 0) << c.name;
        EXPECT_EQ(shown.find(ok) != std::string::npos, c.okOnConsole) << c.name << "\n" << shown;
        EXPECT_EQ(shown.find(warning) != std::string::npos, c.warningOnConsole) << c.name << "\n" << shown;
        if (c.output == Stream::File) {
            EXPECT_EQ(ReadBytes(run.OutputFile).find(ok + "\r\n") != std::string::npos, c.okInFile) << c.name;
        }
        if (c.error == Stream::File) {
            EXPECT_EQ(ReadBytes(run.ErrorFile), warning + "\r\n") << c.name;
        }
    }
}

}  // namespace
}  // namespace facetry::wintest
