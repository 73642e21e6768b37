#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace facetry {

// The user's current display language as a culture or locale name ("ja-JP", "ja_JP.UTF-8",
// "en_US.UTF-8"); none when the system does not say.
std::optional<std::string> UserUiLanguage();

// The language the operating system was installed with; none when the system does not say.
std::optional<std::string> InstalledUiLanguage();

// True when a culture or locale name is Japanese: it begins with "ja", letters compared
// without regard to case.
bool IsJapaneseLanguageName(std::string_view name);

#ifndef _WIN32
// The POSIX sources of the two answers, open for tests.
// First of LANGUAGE (its first ':'-separated entry), LC_ALL, LC_MESSAGES, LANG that is set
// and not empty, read through the given lookup.
std::optional<std::string> UserUiLanguageFrom(const char* (*lookup)(const char* name));
// The value of LANG in a /etc/default/locale or /etc/locale.conf text, quotes removed.
std::optional<std::string> ParseLocaleFileLanguage(std::string_view contents);
#endif

}  // namespace facetry
