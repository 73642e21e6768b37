// Starts the explorer at the Windows folder's explorer.exe (never one found through the
// search path) with the file selected. The file's path is one quoted argument of the command
// line, handed to CreateProcess: no shell reads it.
#include "platform/file_manager.h"

#include <string>
#include <system_error>

#include "platform/win32_text.h"

namespace facetry {

std::wstring ExplorerSelectCommandLine(const std::wstring& explorer, const std::filesystem::path& file)
{
    const std::wstring& path = file.native();
    if (path.empty() || explorer.empty()) {
        return {};
    }
    for (const std::wstring* text : {&explorer, &path}) {
        for (const wchar_t c : *text) {
            // A quoted argument cannot carry a quote; no Windows name holds one, nor a control
            // character.
            if (c == L'"' || c < L' ') {
                return {};
            }
        }
    }
    // A backslash before the closing quote would be read as escaping it; a file's path never
    // ends in one, and the explorer's own path is the Windows folder's.
    if (path.back() == L'\\' || explorer.back() == L'\\') {
        return {};
    }
    return L"\"" + explorer + L"\" /select,\"" + path + L"\"";
}

bool ShowInFileManager(const std::filesystem::path& file)
{
    std::error_code ec;
    const std::filesystem::path absolute = std::filesystem::absolute(file, ec).make_preferred();
    if (ec) {
        return false;
    }
    wchar_t folder[MAX_PATH];
    const UINT length = ::GetWindowsDirectoryW(folder, MAX_PATH);
    if (length == 0 || length >= MAX_PATH) {
        return false;
    }
    const std::wstring explorer = std::wstring(folder, length) + L"\\explorer.exe";
    std::wstring commandLine = ExplorerSelectCommandLine(explorer, absolute);
    if (commandLine.empty()) {
        return false;
    }
    STARTUPINFOW startup{};
    startup.cb = sizeof(startup);
    PROCESS_INFORMATION process{};
    if (!::CreateProcessW(explorer.c_str(), commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                          &process)) {
        return false;
    }
    ::CloseHandle(process.hThread);
    ::CloseHandle(process.hProcess);
    return true;
}

}  // namespace facetry
