/*
 * Tests just the first two letters, so "JA-jp" and "ja" match and "j" does not.
 */
#include "platform/ui_language.h"

namespace facetry {

bool IsJapaneseLanguageName(std::string_view name)
{
    auto lower = [](char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; };
    return name.size() >= 2 && lower(name[0]) == 'j' && lower(name[1]) == 'a';
}

}  // namespace facetry
