#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>

#include "resources/strings.h"
#include "support/capture_sink.h"
#include "support/temp_folder.h"

namespace facetry {
namespace {

std::string Fixture(const char* name)
{
    return test::ReadTextFile(std::filesystem::path(__FILE__).parent_path() / "fixtures" / name);
}

// Restores English after each test so that tests do not depend on one another's language.
class StringsTest : public ::testing::Test {
protected:
    void TearDown() override { Strings::SetLanguage("en", false); }
};

TEST_F(StringsTest, HelpTextIsExactInBothLanguages)
{
    Strings::SetLanguage("en", false);
    EXPECT_EQ(Strings::CliHelpText(), Fixture("help_en.txt"));
    Strings::SetLanguage("ja", false);
    EXPECT_EQ(Strings::CliHelpText(), Fixture("help_ja.txt"));
}

TEST_F(StringsTest, PrintCliHelpWritesTheTextAndOneMoreLineBreak)
{
    test::CapturedConsole console;
    Strings::SetLanguage("en", false);
    Strings::PrintCliHelp();
    EXPECT_EQ(console.Output().Text(), Fixture("help_en.txt") + "\n");
    EXPECT_TRUE(console.Error().Lines().empty());
}

TEST_F(StringsTest, KeysAndTexts)
{
    struct Case {
        std::string (*accessor)();
        const char* english;
        const char* japanese;
    };
    const Case cases[] = {
        {&Strings::CliErrorNoInputs, "Error: No input files or directories specified.",
         "エラー: 入力ファイルまたはフォルダーが指定されていません。"},
        {&Strings::CliErrorMissingShape,
         "Error: Missing argument for --shape option. Use 'square', 'rounded', or 'circle'.",
         "エラー: --shape オプションの引数が指定されていません。'square'、'rounded'、または 'circle' を指定してください。"},
        {&Strings::CliFinishedSummaryFormat, "\nConversion finished: {0} succeeded, {1} failed.",
         "\n変換完了: 成功 {0} 件, 失敗 {1} 件。"},
        {&Strings::CliShapeRounded, " [Shape: Rounded]", " [形状: 角丸]"},
        {&Strings::DropZoneHint, "PNG, JPEG, BMP, WebP  ·  Batch & Folders enabled",
         "PNG, JPEG, BMP, WebP  ·  一括＆フォルダー対応"},
        {&Strings::NoSupportedImagesDetail,
         "No supported images (.png, .jpg, .jpeg, .bmp, .webp) were found in the dropped folder.",
         "ドロップされたフォルダー内に対象の画像ファイル\n(.png, .jpg, .jpeg, .bmp, .webp) が見つかりませんでした。"},
        {&Strings::ReadyTitle, "Drop Images or Folders Here", "画像またはフォルダーをドロップ"},
        {&Strings::WindowTitleText, "Facetry ICO", "Facetry ICO"},
        {&Strings::ShowInFolder, "Show in Folder", "フォルダーで表示"},
        {&Strings::LanguageToggleTooltip, "言語切り替え / Switch Language [F2]", "言語切り替え / Switch Language [F2]"},
        {&Strings::OutputIconsSubfolder, "icons/", "icons/"},
        {&Strings::Paste, "Paste", "貼り付け"},
        {&Strings::SavePastedIconTitle, "Save Pasted Picture as Icon", "貼り付けた画像をアイコンとして保存"},
        {&Strings::FileTypeIco, "ICO Icons (*.ico)", "ICO アイコン (*.ico)"},
        {&Strings::FileTypeFolder, "Folder", "フォルダー"},
        {&Strings::FailureDamagedFormat, "{0} is damaged or incomplete, so it could not be read.",
         "{0} は破損しているか不完全なため、読み込めませんでした。"},
        {&Strings::RenderingProgressFormat, "Rendering {0} of {1} sizes from {2}…",
         "{2} から {1} サイズ中 {0} 個を生成中…"},
    };
    for (const auto& c : cases) {
        Strings::SetLanguage("en", false);
        EXPECT_EQ(c.accessor(), c.english);
        Strings::SetLanguage("ja", false);
        EXPECT_EQ(c.accessor(), c.japanese);
    }
}

TEST_F(StringsTest, EveryKeyHasTextInBothLanguagesAndIsReachableByName)
{
    const auto names = Strings::KeyNames();
    EXPECT_EQ(names.size(), 92u);
    EXPECT_EQ(std::set<std::string_view>(names.begin(), names.end()).size(), names.size());
    for (const char* code : {"en", "ja"}) {
        Strings::SetLanguage(code, false);
        for (const auto name : names) {
            const auto text = Strings::TextByName(name);
            ASSERT_TRUE(text.has_value()) << name;
            EXPECT_FALSE(text->empty()) << name;
        }
    }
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
    Strings::SetLanguage("en", false);
    const std::string summaryEn = Strings::CliFinishedSummary(3, 0);
    const std::string headerEn = Strings::CliConvertingHeader(2, "16, 32, 256");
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
    EXPECT_EQ(Strings::FormatText("{2} {x} {} {", {"a"}), "{2} {x} {} {");
    EXPECT_EQ(Strings::FormatText("{0}", {"{1}"}), "{1}");  // arguments are not read again
}

}  // namespace
}  // namespace facetry
