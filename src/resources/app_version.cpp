/*
 * Turns the version given at build time into a four-part text. GetAppVersionString tries the
 * version text first, then the numeric parts joined with dots, and last a fixed text. Both sources
 * go through ParseVersionText, so a malformed one counts as absent and the next is tried.
 */
#include "resources/app_version.h"

#include <charconv>
#include <vector>

namespace facetry {

namespace {

// Two steps are needed because # does not expand its operand: the outer macro first turns
// FACETRY_VERSION_MAJOR into, say, 2, and this one then makes "2".
#define FACETRY_STRINGIZE_VALUE(x) #x
#define FACETRY_STRINGIZE(x) FACETRY_STRINGIZE_VALUE(x)

// The version text the build gives the program; empty when the build gives none.
constexpr std::string_view kVersionText =
#ifdef FACETRY_VERSION_TEXT
    FACETRY_VERSION_TEXT;
#else
    "";
#endif

// The numeric parts the build gives; an empty definition (a part the project version lacks)
// reads as absent.
std::optional<AppVersion> CompiledNumericVersion()
{
#if defined(FACETRY_VERSION_MAJOR) && defined(FACETRY_VERSION_MINOR)
    std::string text = FACETRY_STRINGIZE(FACETRY_VERSION_MAJOR) "." FACETRY_STRINGIZE(FACETRY_VERSION_MINOR);
#if defined(FACETRY_VERSION_PATCH)
    text += "." FACETRY_STRINGIZE(FACETRY_VERSION_PATCH);
#if defined(FACETRY_VERSION_TWEAK)
    text += "." FACETRY_STRINGIZE(FACETRY_VERSION_TWEAK);
#endif
#endif
    // Empty parts leave bare dots behind: 2, 5 and an empty patch give "2.5.", trimmed to "2.5".
    while (!text.empty() && text.back() == '.') {
        text.pop_back();
    }
    return ParseVersionText(text);
#else
    return std::nullopt;
#endif
}

}  // namespace

std::optional<AppVersion> ParseVersionText(std::string_view text)
{
    std::vector<int> parts;
    while (true) {
        const auto dot = text.find('.');
        const std::string_view piece = text.substr(0, dot);
        int value = 0;
        const auto [end, error] = std::from_chars(piece.data(), piece.data() + piece.size(), value);
        // "1..2" fails on the empty piece, "1.2b" on the unread letter, and a number too large for
        // int on the error code.
        if (piece.empty() || error != std::errc() || end != piece.data() + piece.size() || value < 0) {
            return std::nullopt;
        }
        parts.push_back(value);
        if (dot == std::string_view::npos) {
            break;
        }
        text.remove_prefix(dot + 1);
    }
    if (parts.size() < 2 || parts.size() > 4) {
        return std::nullopt;
    }
    AppVersion version;
    version.Major = parts[0];
    version.Minor = parts[1];
    version.Build = parts.size() > 2 ? parts[2] : -1;
    version.Revision = parts.size() > 3 ? parts[3] : -1;
    return version;
}

std::string FormatFourPartVersion(const AppVersion& version)
{
    std::string text = "v";
    for (const int value : {version.Major, version.Minor, version.Build, version.Revision}) {
        // After the first number the text is longer than "v", so a dot goes in between.
        if (text.size() > 1) {
            text.push_back('.');
        }
        text.append(std::to_string(value < 0 ? 0 : value));
    }
    return text;
}

std::string GetAppVersionString()
{
    if (const auto fromText = ParseVersionText(kVersionText)) {
        return FormatFourPartVersion(*fromText);
    }
    if (const auto numeric = CompiledNumericVersion()) {
        return FormatFourPartVersion(*numeric);
    }
    return "v1.0.0.0";
}

}  // namespace facetry
