/*
 * Checks how versions turn into four-part text and back, with the parsing cases compared through
 * the formatter.
 */
#include <gtest/gtest.h>

#include "resources/app_version.h"

namespace facetry {
namespace {

TEST(AppVersion, FourPartsWithAbsentPartsAsZero)
{
    struct Case {
        AppVersion version;
        const char* expected;
    };
    // A part of -1 stands for an absent one and prints as 0, so {2, 5, -1, -1} and {2, 5, 0, 0}
    // would give the same text.
    const Case cases[] = {
        {{3, 7, 1, 0}, "v3.7.1.0"},
        {{2, 5, -1, -1}, "v2.5.0.0"},
        {{2, 3, 0, -1}, "v2.3.0.0"},
        {{-1, -1, -1, -1}, "v0.0.0.0"},
        {{10, 20, 30, 40}, "v10.20.30.40"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(FormatFourPartVersion(c.version), c.expected);
    }
}

TEST(AppVersion, VersionTextsThatParse)
{
    struct Case {
        const char* text;
        std::optional<std::string> formatted;
    };
    // Two to four parts are taken; one part, five parts, an empty part, a sign, a letter or a
    // space gives nullopt.
    const Case cases[] = {
        {"1.0.0.0", "v1.0.0.0"}, {"2.5", "v2.5.0.0"},   {"3.7.1", "v3.7.1.0"}, {"1", std::nullopt},
        {"1.2.3.4.5", std::nullopt}, {"1..2", std::nullopt}, {"1.-2", std::nullopt}, {"1.2a", std::nullopt},
        {"", std::nullopt},      {"1.2 ", std::nullopt}, {"v1.2", std::nullopt},
    };
    for (const auto& c : cases) {
        const auto parsed = ParseVersionText(c.text);
        EXPECT_EQ(parsed ? std::optional<std::string>(FormatFourPartVersion(*parsed)) : std::nullopt, c.formatted)
            << c.text;
    }
}

TEST(AppVersion, TheProgramsOwnVersion)
{
    // The literal has to change together with the program's version.
    EXPECT_EQ(GetAppVersionString(), "v1.0.0.0");
}

}  // namespace
}  // namespace facetry
