#include "platform/executable_path.h"

#include <cstdlib>
#include <string>
#include <system_error>

#include "platform/win32_text.h"

namespace facetry {

std::filesystem::path ExecutableDirectory()
{
    std::wstring buffer(MAX_PATH, L'\0');
    for (;;) {
        const DWORD length = ::GetModuleFileNameW(nullptr, buffer.data(), static_cast<DWORD>(buffer.size()));
        if (length == 0) {
            break;
        }
        if (length < buffer.size()) {
            buffer.resize(length);
            return std::filesystem::path(buffer).parent_path();
        }
        buffer.resize(buffer.size() * 2);  // the name was cut: try again with more room
    }
    std::error_code ec;
    const auto current = std::filesystem::current_path(ec);
    return ec ? std::filesystem::path() : current;
}

bool CanCreateFilesIn(const std::filesystem::path& folder)
{
    // Access rights on Windows live in ACLs that the attribute bits do not show: try it. The
    // probe file is gone when its handle closes.
    const std::filesystem::path probe = folder / (L".facetry-write-probe-" + std::to_wstring(::GetCurrentProcessId()));
    const HANDLE handle = ::CreateFileW(probe.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                        FILE_ATTRIBUTE_TEMPORARY | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        return false;
    }
    ::CloseHandle(handle);
    return true;
}

std::filesystem::path UserConfigDirectory()
{
    const wchar_t* appData = ::_wgetenv(L"APPDATA");
    if (appData == nullptr || *appData == L'\0') {
        return {};
    }
    return std::filesystem::path(appData) / L"FacetryICO";
}

}  // namespace facetry
