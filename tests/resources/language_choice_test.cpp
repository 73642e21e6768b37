/*
 * Checks the order in which the start-up language is chosen: the environment, then the saved
 * setting, then the system's user and installed languages, with "en" when none decides. Small
 * callables stand in for the last three sources, so a case can make one give a value, give nothing
 * or throw.
 */
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

#include "resources/strings.h"

namespace facetry {
namespace {

using Source = std::function<std::optional<std::string>()>;

Source Gives(std::optional<std::string> value)
{
    return [value] { return value; };
}

Source Throws()
{
    // The return type is spelled out because a body that only throws would be deduced as void,
    // which does not convert to Source.
    return []() -> std::optional<std::string> { throw std::runtime_error("unavailable"); };
}

TEST(LanguageChoice, FirstSourceThatDecidesWins)
{
    struct Case {
        const char* name;
        std::optional<std::string> environment;
        Source saved;
        Source user;
        Source installed;
        std::string expected;
    };
    // The environment value is trimmed but the saved one is not: " JA " gives "JA", while " ja"
    // stays " ja". A throw from the saved source moves on to the system, but a throw from the user
    // source ends in "en" even though the installed language is ja_JP.
    const Case cases[] = {
        {"trimmed environment", " JA ", Gives("en"), Gives("en_US"), Gives("en_US"), "JA"},
        {"environment ja-JP passed on as it is", "ja-JP", Gives("ja"), Gives("ja_JP"), Gives("ja_JP"), "ja-JP"},
        {"environment fr", "fr", Gives("ja"), Gives("ja_JP"), Gives("ja_JP"), "fr"},
        {"environment en over a saved ja", "en", Gives("ja"), Gives("ja_JP"), Gives("ja_JP"), "en"},
        {"empty environment ignored", "", Gives("ja"), Gives("en_US"), Gives("en_US"), "ja"},
        {"blank environment ignored", " \t ", Gives("ja"), Gives("en_US"), Gives("en_US"), "ja"},
        {"saved language as stored", std::nullopt, Gives(" ja"), Gives("ja_JP"), Gives("ja_JP"), " ja"},
        {"empty saved language", std::nullopt, Gives(""), Gives("ja_JP.UTF-8"), Gives("en_US"), "ja"},
        {"null saved language", std::nullopt, Gives(std::nullopt), Gives("en_US"), Gives("en_US"), "en"},
        {"unreadable settings", std::nullopt, Throws(), Gives("ja_JP"), Gives("en_US"), "ja"},
        {"installed Japanese", std::nullopt, Gives(""), Gives("en_US.UTF-8"), Gives("ja_JP.UTF-8"), "ja"},
        {"neither Japanese", std::nullopt, Gives(""), Gives("C"), Gives(std::nullopt), "en"},
        {"nothing known", std::nullopt, Gives(""), Gives(std::nullopt), Gives(std::nullopt), "en"},
        {"system cannot tell", std::nullopt, Gives(""), Throws(), Gives("ja_JP"), "en"},
    };
    for (const auto& c : cases) {
        LanguageChoiceInputs inputs{c.environment, c.saved, c.user, c.installed};
        EXPECT_EQ(Strings::ChooseStartupLanguage(inputs), c.expected) << c.name;
    }
}

}  // namespace
}  // namespace facetry
