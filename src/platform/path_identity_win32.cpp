#include "platform/path_identity.h"

#include "platform/win32_text.h"

namespace facetry {

std::string FullPathIdentityKey(const std::filesystem::path& fullPath)
{
    std::wstring key = fullPath.native();
    if (!key.empty()) {
        // Ordinal, case-insensitive: the system's own upper-case mapping, culture-independent.
        ::CharUpperBuffW(key.data(), static_cast<DWORD>(key.size()));
    }
    return win32::WideToUtf8(key);
}

bool FileNamePatternsMatchCase()
{
    return false;
}

}  // namespace facetry
