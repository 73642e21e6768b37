#include "platform/executable_path.h"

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

}  // namespace facetry
