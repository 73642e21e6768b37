#include "platform/text_case.h"

#include "platform/win32_text.h"

namespace facetry {

std::string ToLowerInvariant(std::string_view text)
{
    std::wstring wide = win32::Utf8ToWide(text);
    if (wide.empty()) {
        return std::string(text);
    }
    const int length = ::LCMapStringEx(LOCALE_NAME_INVARIANT, LCMAP_LOWERCASE, wide.data(),
                                       static_cast<int>(wide.size()), nullptr, 0, nullptr, nullptr, 0);
    if (length <= 0) {
        return std::string(text);
    }
    std::wstring lowered(static_cast<std::size_t>(length), L'\0');
    ::LCMapStringEx(LOCALE_NAME_INVARIANT, LCMAP_LOWERCASE, wide.data(), static_cast<int>(wide.size()),
                    lowered.data(), length, nullptr, nullptr, 0);
    return win32::WideToUtf8(lowered);
}

}  // namespace facetry
