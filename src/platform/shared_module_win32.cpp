/*
 * Loads a DLL and finds one exported function in it, turning system error codes into UTF-8 text
 * for the caller. The DLL is freed again when the function is missing.
 */
#include "platform/shared_module.h"

#include "platform/win32_text.h"

namespace facetry {

namespace {

std::string SystemMessage(DWORD code)
{
    wchar_t* text = nullptr;
    // With ALLOCATE_BUFFER the system allocates the text and stores its address through the cast
    // pointer, so it must go back through LocalFree. IGNORE_INSERTS leaves placeholders such as %1
    // alone, as no arguments are passed.
    const DWORD length = ::FormatMessageW(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, code, 0,
        reinterpret_cast<wchar_t*>(&text), 0, nullptr);
    std::wstring message(text != nullptr ? text : L"", length);
    if (text != nullptr) {
        ::LocalFree(text);
    }
    // System messages usually end in a line break, which would split the caller's error text.
    while (!message.empty() && (message.back() == L'\n' || message.back() == L'\r' || message.back() == L' ')) {
        message.pop_back();
    }
    // A code without a message still gives a reason, such as "error 126".
    return message.empty() ? "error " + std::to_string(code) : win32::WideToUtf8(message);
}

}  // namespace

std::string SharedModuleFileName(std::string_view name)
{
    return std::string(name) + ".dll";
}

void* LoadSharedModuleFunction(const std::filesystem::path& path, const char* symbol, std::string& error)
{
    // The module's own dependencies are looked for beside it first.
    HMODULE module = ::LoadLibraryExW(path.c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
    if (module == nullptr) {
        error = SystemMessage(::GetLastError());
        return nullptr;
    }
    FARPROC function = ::GetProcAddress(module, symbol);
    if (function == nullptr) {
        // Read before FreeLibrary, which may change the last error.
        error = SystemMessage(::GetLastError());
        ::FreeLibrary(module);
        return nullptr;
    }
    return reinterpret_cast<void*>(function);
}

}  // namespace facetry
