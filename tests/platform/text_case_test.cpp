/*
 * Checks that ToLowerInvariant lowers Latin and Greek letters and leaves text without case
 * unchanged, and that EqualsIgnoreAsciiCase ignores nothing but case.
 */
#include <gtest/gtest.h>

#include "platform/text_case.h"

namespace facetry {
namespace {

TEST(TextCase, LowerInvariantCoversLettersBeyondAscii)
{
    struct Case {
        const char* input;
        const char* expected;
    };
    const Case cases[] = {
        {"WIN11", "win11"},
        {"Hex", "hex"},
        {"ÄÖÜ", "äöü"},
        {"ΣΑ", "σα"},
        {"円形", "円形"},
        {"\xff\xfeX", "\xff\xfex"},  // bytes that are not UTF-8 pass through
        {"", ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ToLowerInvariant(c.input), c.expected) << c.input;
    }
}

TEST(TextCase, AsciiCaseInsensitiveEquality)
{
    EXPECT_TRUE(EqualsIgnoreAsciiCase("--HELP", "--help"));
    EXPECT_TRUE(EqualsIgnoreAsciiCase(".PnG", ".png"));
    // The trailing blank counts, so nothing is trimmed before comparing.
    EXPECT_FALSE(EqualsIgnoreAsciiCase(".png ", ".png"));
    EXPECT_FALSE(EqualsIgnoreAsciiCase("-h", "-v"));
}

}  // namespace
}  // namespace facetry
