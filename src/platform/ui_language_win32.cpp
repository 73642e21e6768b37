// Display language on Windows: the user's UI language and the system's installed one.
#include "platform/ui_language.h"

#include "platform/win32_text.h"

namespace facetry {

namespace {

std::optional<std::string> LanguageName(LANGID language)
{
    if (language == 0) {
        return std::nullopt;
    }
    wchar_t name[LOCALE_NAME_MAX_LENGTH] = {};
    const int length = ::LCIDToLocaleName(MAKELCID(language, SORT_DEFAULT), name, LOCALE_NAME_MAX_LENGTH, 0);
    if (length <= 1) {
        return std::nullopt;
    }
    return win32::WideToUtf8(std::wstring_view(name, static_cast<std::size_t>(length - 1)));
}

}  // namespace

std::optional<std::string> UserUiLanguage()
{
    return LanguageName(::GetUserDefaultUILanguage());
}

std::optional<std::string> InstalledUiLanguage()
{
    return LanguageName(::GetSystemDefaultUILanguage());
}

}  // namespace facetry
