// Display language on POSIX systems: the locale environment for the user's language,
// the system locale file for the language the system was installed with.
#include "platform/ui_language.h"
#include "platform/text_trim.h"

#include <cstdlib>
#include <fstream>
#include <iterator>

namespace facetry {

namespace {

// Wraps std::getenv because taking the address of a standard library function directly is not
// portable.
const char* LookupEnvironment(const char* name)
{
    return std::getenv(name);
}

// Gives none both when the file cannot be opened and when it assigns no language, so the caller
// can go on to the next file.
std::optional<std::string> ReadLocaleFile(const char* path)
{
    std::ifstream file(path, std::ios::binary);
    if (!file) {
        return std::nullopt;
    }
    const std::string contents((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    return ParseLocaleFileLanguage(contents);
}

}  // namespace

std::optional<std::string> UserUiLanguageFrom(const char* (*lookup)(const char* name))
{
    for (const char* name : {"LANGUAGE", "LC_ALL", "LC_MESSAGES", "LANG"}) {
        const char* value = lookup(name);
        if (value == nullptr || *value == '\0') {
            continue;
        }
        std::string_view text(value);
        if (std::string_view(name) == "LANGUAGE") {
            text = text.substr(0, text.find(':'));  // a priority list: the first entry leads
            // A value such as ":en" has an empty first entry; the search then moves on to LC_ALL.
            if (text.empty()) {
                continue;
            }
        }
        return std::string(text);
    }
    return std::nullopt;
}

std::optional<std::string> ParseLocaleFileLanguage(std::string_view contents)
{
    std::optional<std::string> language;
    while (!contents.empty()) {
        // On a last line without a line break, end is npos: substr takes the rest and contents
        // becomes empty, which ends the loop.
        const auto end = contents.find('\n');
        std::string_view line = TrimWhiteSpace(contents.substr(0, end));
        contents = end == std::string_view::npos ? std::string_view() : contents.substr(end + 1);
        // A line such as export LANG="ja_JP.UTF-8" loses "export " (7 characters), then "LANG="
        // (5), then the quotes, leaving ja_JP.UTF-8.
        if (line.starts_with("export ")) {
            line = TrimWhiteSpace(line.substr(7));
        }
        if (!line.starts_with("LANG=")) {
            continue;
        }
        std::string_view value = TrimWhiteSpace(line.substr(5));
        // The size test keeps a lone quote from being taken as both the opening and the closing
        // one.
        if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') && value.back() == value.front()) {
            value = value.substr(1, value.size() - 2);
        }
        // An empty assignment leaves an earlier value in place.
        if (!value.empty()) {
            language = std::string(value);  // the last assignment wins, as in a shell
        }
    }
    return language;
}

std::optional<std::string> UserUiLanguage()
{
    return UserUiLanguageFrom(&LookupEnvironment);
}

std::optional<std::string> InstalledUiLanguage()
{
    // The second file is read only when the first yields no language.
    if (auto language = ReadLocaleFile("/etc/default/locale")) {
        return language;
    }
    return ReadLocaleFile("/etc/locale.conf");
}

}  // namespace facetry
