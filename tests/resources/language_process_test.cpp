// The language choice as a whole process makes it: a copy of a small probe program runs in a
// temporary folder, with a settings.json of the test's making beside it, and reports the
// language it chose.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "platform/ui_language.h"
#include "resources/strings.h"
#include "settings/settings_json.h"
#include "support/child_process.h"
#include "support/temp_folder.h"

namespace facetry {
namespace {

namespace fs = std::filesystem;

class LanguageInProcess : public ::testing::Test {
protected:
    void SetUp() override
    {
        program_ = temp_ / "language_probe";
        fs::copy_file(FACETRY_TEST_LANGUAGE_PROBE, program_);
    }

    // Runs the copy and returns the language it reports ("ja" or "en").
    std::string Run(std::optional<std::string> facetryLang, const std::string& lang, const char* role = "report")
    {
        test::ChildOptions options;
        options.args = {role};
        options.environment = {{"FACETRY_LANG", facetryLang},
                               {"LANGUAGE", std::nullopt}, {"LC_ALL", std::nullopt},
                               {"LC_MESSAGES", std::nullopt}, {"LANG", lang}};
        const auto result = test::RunChild(program_, options);
        EXPECT_EQ(result.exitCode, 0) << result.output;
        const auto marker = result.output.find("LANGUAGE=");
        return marker == std::string::npos ? "?" : result.output.substr(marker + 9, 2);
    }

    fs::path Settings() const { return temp_ / "settings.json"; }

    test::TempFolder temp_;
    fs::path program_;
};

TEST_F(LanguageInProcess, EnvironmentVariableDecidesFirst)
{
    AppSettings saved;
    saved.Language = "ja";
    const std::string savedText = SerializeSettingsJson(saved);
    test::WriteTextFile(Settings(), savedText);
    struct Case {
        std::optional<std::string> facetryLang;
        const char* expected;
    };
    const Case cases[] = {
        {" JA ", "ja"}, {"ja-JP", "en"}, {"fr", "en"}, {"english", "en"}, {"en", "en"},
        {"", "ja"},     {"   ", "ja"},   {std::nullopt, "ja"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Run(c.facetryLang, "en_US.UTF-8"), c.expected) << (c.facetryLang ? *c.facetryLang : "(unset)");
    }
    EXPECT_EQ(test::ReadTextFile(Settings()), savedText);  // the choice at start never writes
}

TEST_F(LanguageInProcess, SystemLanguageDecidesLast)
{
    EXPECT_EQ(Run(std::nullopt, "ja_JP.UTF-8"), "ja");
    const auto installed = InstalledUiLanguage();
    if (!installed || !IsJapaneseLanguageName(*installed)) {
        EXPECT_EQ(Run(std::nullopt, "en_US.UTF-8"), "en");
    }
    EXPECT_FALSE(fs::exists(Settings()));
}

TEST_F(LanguageInProcess, SwitchingIsRememberedForTheNextStart)
{
    EXPECT_EQ(Run("en", "en_US.UTF-8", "switch"), "ja");
    AppSettings expected;
    expected.Language = "ja";
    EXPECT_EQ(test::ReadTextFile(Settings()), SerializeSettingsJson(expected));
    EXPECT_EQ(Run(std::nullopt, "en_US.UTF-8"), "ja");

    EXPECT_EQ(Run(std::nullopt, "en_US.UTF-8", "switch"), "en");
    expected.Language = "en";
    EXPECT_EQ(test::ReadTextFile(Settings()), SerializeSettingsJson(expected));
}

}  // namespace
}  // namespace facetry
