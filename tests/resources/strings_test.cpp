/*
 * Checks the program's texts in English and Japanese: the help output, the lookup of keys by name,
 * the choice of language by code and the sentences built from counts and file names. The current
 * language is state shared through Strings, so a test sets the language first and reads the texts
 * while it is in force. Placeholder filling is tested apart, as it does not depend on the
 * language.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>

#include "resources/strings.h"
#include "support/capture_sink.h"
#include "support/temp_folder.h"

namespace facetry {
namespace {

// The folder comes from the source path the compiler recorded, so the source tree must still be
// there when the tests run.
std::string Fixture(const char* name)
{
    return test::ReadTextFile(std::filesystem::path(__FILE__).parent_path() / "fixtures" / name);
}

// Restores English after each test so that tests do not depend on one another's language.
class StringsTest : public ::testing::Test {
protected:
    void TearDown() override { Strings::SetLanguage("en", false); }
};

TEST_F(StringsTest, PrintCliHelpWritesTheTextAndOneMoreLineBreak)
{
    test::CapturedConsole console;
    Strings::SetLanguage("en", false);
    Strings::PrintCliHelp();
    // The fixture holds the help text alone; the extra "\n" is the line break that printing adds
    // after it.
    EXPECT_EQ(console.Output().Text(), Fixture("help_en.txt") + "\n");
    EXPECT_TRUE(console.Error().Lines().empty());
}

TEST_F(StringsTest, EveryKeyHasTextInBothLanguagesAndIsReachableByName)
{
    const auto names = Strings::KeyNames();
    // Adding or removing a key means changing this count.
    EXPECT_EQ(names.size(), 95u);
    // A set drops repeats, so the sizes agree only if no name occurs twice.
    EXPECT_EQ(std::set<std::string_view>(names.begin(), names.end()).size(), names.size());
    for (const char* code : {"en", "ja"}) {
        Strings::SetLanguage(code, false);
        for (const auto name : names) {
            const auto text = Strings::TextByName(name);
            // ASSERT leaves the test here for an unknown name, before the next line would
            // dereference an empty optional.
            ASSERT_TRUE(text.has_value()) << name;
            EXPECT_FALSE(text->empty()) << name;
        }
    }
    // The loop has left Japanese in force; both sides of these comparisons are read in that same
    // language, so they hold whichever it is.
    EXPECT_EQ(Strings::TextByName("ReadyTitle"), Strings::ReadyTitle());
    EXPECT_EQ(Strings::TextByName("NoSuchKey"), std::nullopt);
    EXPECT_EQ(Strings::Text(StringKey::ShapeCircle), Strings::ShapeCircle());
}

TEST_F(StringsTest, OnlyTheCodeJaSelectsJapanese)
{
    struct Case {
        const char* code;
        bool japanese;
    };
    // The whole code must be "ja", in upper or lower case. Nothing is trimmed and no region is cut
    // off, so " ja" and "ja-JP" both count as not Japanese.
    const Case cases[] = {{"ja", true},     {"JA", true},  {"Ja", true},     {"ja-JP", false}, {"jp", false},
                          {" ja", false},   {"en", false}, {"fr", false},    {"", false},      {"english", false}};
    for (const auto& c : cases) {
        Strings::SetLanguage(c.code, false);
        EXPECT_EQ(Strings::IsJapanese(), c.japanese) << '"' << c.code << '"';
    }
}

TEST_F(StringsTest, FormattingHelpers)
{
    struct Case {
        const char* language;
        std::string actual;
        const char* expected;
    };
    // The texts are built here, before the table, because each helper answers in the language in
    // force at the call. Building them inside the table's loop would give Japanese for the English
    // rows too.
    Strings::SetLanguage("en", false);
    const std::string summaryEn = Strings::CliFinishedSummary(3, 0);
    // The list is passed without units and the text adds "px" once, after the last size: "16, 32,
    // 256" becomes "[16, 32, 256px]".
    const std::string headerEn = Strings::CliConvertingHeader(2, "16, 32, 256");
    // A second count of 0 selects the plain success sentence; with 2 the text names both numbers.
    const std::string batchSuccess = Strings::BatchCompleteDetail(5, 0);
    const std::string batchMixed = Strings::BatchCompleteDetail(5, 2);
    const std::string processing = Strings::BatchProcessingTitle(1, 4);
    const std::string failed = Strings::BatchFailedDetail(3);
    const std::string synthesizing = Strings::SynthesizingDetail(11, "photo.png");
    const std::string reading = Strings::ReadingProgress(42, "big.png");
    const std::string preparing = Strings::PreparingProgress(7, "big.png");
    const std::string rendering = Strings::RenderingProgress(3, 11, "big.png");
    Strings::SetLanguage("ja", false);
    const std::string readingJa = Strings::ReadingProgress(42, "big.png");
    const std::string preparingJa = Strings::PreparingProgress(100, "big.png");
    const std::string renderingJa = Strings::RenderingProgress(3, 11, "big.png");
    const std::string summaryJa = Strings::CliFinishedSummary(3, 1);
    const std::string headerJa = Strings::CliConvertingHeader(2, "16, 32");
    const std::string synthesizingJa = Strings::SynthesizingDetail(11, "photo.png");
    const std::string mixedJa = Strings::BatchCompleteDetail(5, 2);

    const Case cases[] = {
        {"en", summaryEn, "\nConversion finished: 3 succeeded, 0 failed."},
        {"en", headerEn, "Converting 2 image(s) using sizes: [16, 32, 256px]...\n"},
        {"en", batchSuccess, "Successfully generated 5 ICO files."},
        {"en", batchMixed, "5 succeeded, 2 skipped."},
        {"en", processing, "Processing batch (1/4)..."},
        {"en", failed, "None of the 3 files could be converted."},
        {"en", synthesizing, "Rendering 11 perceptual tiers from photo.png"},
        {"en", reading, "Reading big.png… 42%"},
        {"en", preparing, "Preparing big.png… 7%"},
        {"en", rendering, "Rendering 3 of 11 sizes from big.png…"},
        {"ja", summaryJa, "\n変換完了: 成功 3 件, 失敗 1 件。"},
        {"ja", headerJa, "2 個の画像をサイズ [16, 32px] で変換中...\n"},
        {"ja", synthesizingJa, "photo.png から 11 段階の解像度を生成中"},
        {"ja", mixedJa, "5 件成功、2 件スキップ"},
        {"ja", readingJa, "big.png を読み込み中… 42%"},
        {"ja", preparingJa, "big.png を準備中… 100%"},
        {"ja", renderingJa, "big.png から 11 サイズ中 3 個を生成中…"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.actual, c.expected) << c.language;
    }
}

TEST(StringsFormat, PlaceholdersAreFilledByPosition)
{
    EXPECT_EQ(Strings::FormatText("{1}-{0}-{1}", {"a", "b"}), "b-a-b");
    EXPECT_EQ(Strings::FormatText("Invalid shape '{0}'.", {"hex"}), "Invalid shape 'hex'.");
    // With one argument only {0} could be filled. {2} is out of range and {x}, {} and the lone
    // brace are not numbered placeholders, so all stay as they are.
    EXPECT_EQ(Strings::FormatText("{2} {x} {} {", {"a"}), "{2} {x} {} {");
    EXPECT_EQ(Strings::FormatText("{0}", {"{1}"}), "{1}");  // arguments are not read again
}

}  // namespace
}  // namespace facetry
