#include "platform/file_manager.h"

#include <string>

#include "platform/win32_text.h"

#include <shellapi.h>

namespace facetry {

bool ShowInFileManager(const std::filesystem::path& file)
{
    const std::wstring arguments = L"/select,\"" + file.native() + L"\"";
    const HINSTANCE result = ::ShellExecuteW(nullptr, L"open", L"explorer.exe", arguments.c_str(), nullptr, SW_SHOWNORMAL);
    return reinterpret_cast<INT_PTR>(result) > 32;
}

}  // namespace facetry
