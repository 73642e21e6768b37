#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace facetry {

// A version of up to four parts; a part that is absent is -1.
struct AppVersion {
    int Major = -1;
    int Minor = -1;
    int Build = -1;
    int Revision = -1;
};

// Two to four dot-separated non-negative integers ("2.5", "1.0.0.0"); none for anything else.
std::optional<AppVersion> ParseVersionText(std::string_view text);

// "v" + major.minor.build.revision; a part that is absent or below 0 is written 0
// (2.5 gives "v2.5.0.0").
std::string FormatFourPartVersion(const AppVersion& version);

// The application's version text, "v1.0.0.0" style, from the version compiled into the
// program; "v1.0.0.0" when there is none.
std::string GetAppVersionString();

}  // namespace facetry
