/*
 * Checks how settings pass between a JSON file on disk and the copy a SettingsService keeps in
 * memory. The usual course is to write a file, construct the service, which loads it, then compare
 * Current() with a default AppSettings or re-read the file after a save. Trouble is not reported
 * to the caller: an unusable file ends as the defaults, and a failed write leaves the change in
 * memory. Most expected file texts come from SerializeSettingsJson, so one test spells out the
 * exact bytes to pin the format itself. The choice of the file's place is tested apart, from paths
 * and a flag.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <iterator>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "settings/settings_json.h"
#include "settings/settings_service.h"
#include "support/file_size_limit.h"
#include "support/temp_folder.h"

namespace facetry {
namespace {

using test::ReadTextFile;
using test::TempFolder;
using test::WriteTextFile;

TEST(SettingsService, MissingFileGivesDefaultsAndCreatesNothing)
{
    TempFolder temp;
    SettingsService service(temp / "settings.json");
    EXPECT_EQ(service.Current(), AppSettings());
    EXPECT_FALSE(std::filesystem::exists(temp / "settings.json"));
}

TEST(SettingsService, DamagedFileGivesDefaultsAndStaysUntilTheNextSave)
{
    TempFolder temp;
    // Well-formed JSON whose Language is fine by itself. The one bad size, -16, condemns the whole
    // file, so "ja" must not be picked out of it either.
    const std::string damaged = "{\"Language\": \"ja\", \"SelectedSizes\": [-16]}";
    WriteTextFile(temp / "settings.json", damaged);
    SettingsService service(temp / "settings.json");
    EXPECT_EQ(service.Current(), AppSettings());
    EXPECT_EQ(ReadTextFile(temp / "settings.json"), damaged);

    service.UpdateLanguage("en");
    // Starts from the defaults, not from the damaged text, so the comparison also shows that the
    // save carried nothing over from the old file.
    AppSettings expected;
    expected.Language = "en";
    EXPECT_EQ(ReadTextFile(temp / "settings.json"), SerializeSettingsJson(expected));
}

TEST(SettingsService, LoadsTheFileOnCreation)
{
    TempFolder temp;
    // Everything a hand edit may bring at once: a byte order mark, a comment, a trailing comma, an
    // enum name in lower case and an enum given as its number (1 is IconsSubfolder).
    WriteTextFile(temp / "settings.json",
                  "\xEF\xBB\xBF{ // hand-edited\n \"Language\": \"ja\", \"SelectedShape\": \"circle\",\n"
                  " \"OutputMode\": 1, \"CustomOutputDirectory\": \"/x\", }");
    SettingsService service(temp / "settings.json");
    const AppSettings& current = service.Current();
    EXPECT_EQ(current.Language, std::optional<std::string>("ja"));
    EXPECT_EQ(current.SelectedShape, IconShape::Circle);
    EXPECT_EQ(current.OutputMode, OutputFolderMode::IconsSubfolder);
    EXPECT_EQ(current.CustomOutputDirectory, std::optional<std::string>("/x"));
}

TEST(SettingsService, UpdatesRewriteTheWholeFileWithoutCommentsOrTrailingCommas)
{
    TempFolder temp;
    WriteTextFile(temp / "settings.json", "{ /* old */ \"SelectedShape\": \"circle\", }");
    SettingsService service(temp / "settings.json");

    ViewModelChoices choices;
    choices.SelectedSizes = {16, 32, 48, 256};
    choices.SelectedShape = IconShape::Rounded;
    choices.OutputMode = OutputFolderMode::CustomFolder;
    choices.CustomOutputDirectory = "/out";
    service.SaveFromViewModel(choices);

    // Language was not set, so it is written as an empty string. The file has a byte order mark,
    // CRLF line ends, one size per line and no line end after the last brace; enums are written by
    // name, though loading also takes numbers.
    const std::string expected =
        "\xEF\xBB\xBF{\r\n  \"Language\": \"\",\r\n  \"SelectedSizes\": [\r\n    16,\r\n    32,\r\n    48,\r\n"
        "    256\r\n  ],\r\n  \"SelectedShape\": \"Rounded\",\r\n  \"OutputMode\": \"CustomFolder\",\r\n"
        "  \"CustomOutputDirectory\": \"/out\"\r\n}";
    EXPECT_EQ(ReadTextFile(temp / "settings.json"), expected);

    // A second service has to read the disk; asking the first one would only show its memory.
    SettingsService reloaded(temp / "settings.json");
    EXPECT_EQ(reloaded.Current().SelectedSizes, choices.SelectedSizes);
    EXPECT_EQ(reloaded.Current().SelectedShape, IconShape::Rounded);
}

TEST(SettingsService, AnEmptySizeSelectionIsSavedAndReloadsAsAllSizes)
{
    TempFolder temp;
    SettingsService service(temp / "settings.json");
    service.SaveFromViewModel(ViewModelChoices{});
    EXPECT_NE(ReadTextFile(temp / "settings.json").find("\"SelectedSizes\": [],"), std::string::npos);
    EXPECT_TRUE(service.Current().SelectedSizes.empty());

    // The empty list means different things on the two sides: the service that saved it still
    // holds an empty list, while a service that loads the same file gets the default sizes.
    SettingsService reloaded(temp / "settings.json");
    EXPECT_EQ(reloaded.Current().SelectedSizes, AppSettings().SelectedSizes);
}

TEST(SettingsService, AFailedWriteIsIgnoredAndMemoryKeepsTheChange)
{
    TempFolder temp;
    // A folder where the file should be: nothing can be written there.
    std::filesystem::create_directories(temp / "settings.json");
    SettingsService service(temp / "settings.json");
    EXPECT_NO_THROW(service.UpdateLanguage("ja"));
    EXPECT_EQ(service.Current().Language, std::optional<std::string>("ja"));
    EXPECT_TRUE(std::filesystem::is_directory(temp / "settings.json"));

    // Without the constructor's second argument a save does not make missing parent folders; it
    // fails quietly and leaves no trace.
    SettingsService nowhere(temp / "missing-folder" / "settings.json");
    EXPECT_NO_THROW(nowhere.SaveSettings());
    EXPECT_FALSE(std::filesystem::exists(temp / "missing-folder"));
}

// A save cut short by the disk leaves the saved file whole and nothing beside it; the change
// stays in memory, and a reader handed the record before keeps what it was given.
TEST(SettingsService, ASaveCutShortLeavesTheOldFileWholeAndNoTemporary)
{
    TempFolder temp;
    AppSettings saved;
    saved.Language = "en";
    WriteTextFile(temp / "settings.json", SerializeSettingsJson(saved));
    SettingsService service(temp / "settings.json");
    const AppSettings handedOut = service.Current();
    {
        // The limit holds for the whole process, so it is confined to this block and lifted before
        // the checks. Up to 16 bytes can still be written before the failure, so a save straight
        // into settings.json would leave a stump of the new text there.
        const test::FileSizeLimit limit(16);  // less than any settings file
        service.UpdateLanguage("ja");
    }
    EXPECT_EQ(ReadTextFile(temp / "settings.json"), SerializeSettingsJson(saved));
    // Counts the folder's entries up to the default-constructed end iterator. One is settings.json
    // itself; a leftover temporary would make it two.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(temp.Path()), {}), 1);
    EXPECT_EQ(service.Current().Language, std::optional<std::string>("ja"));
    EXPECT_EQ(handedOut.Language, std::optional<std::string>("en"));
}

TEST(SettingsService, SaveReplacesALongerFileCompletely)
{
    TempFolder temp;
    // Valid JSON of 5002 bytes, far longer than the new text. Writing over it without truncating
    // would leave spaces and the old "{}" behind the new closing brace.
    WriteTextFile(temp / "settings.json", std::string(5000, ' ') + "{}");
    SettingsService service(temp / "settings.json");
    service.SaveSettings();
    EXPECT_EQ(ReadTextFile(temp / "settings.json"), SerializeSettingsJson(AppSettings()));
}

// Files that once crashed or exhausted a reader: deep nesting (anywhere, also inside the size
// list), a file larger than the bound, and arbitrary bytes all give the defaults.
TEST(SettingsService, HostileFilesGiveDefaults)
{
    // A reader that calls itself once for each bracket would need 200000 nested calls here and
    // could run out of stack.
    const std::string deep(200000, '[');
    std::string random;
    // A fixed formula gives the same bytes in every run, starting 13, 252. As 7919 is odd, each
    // byte value turns up once in every 256 steps.
    for (int i = 0; i < 4096; ++i) {
        random.push_back(static_cast<char>((i * 7919 + 13) % 256));
    }
    // Where a row says "ja", that value would show up in Current() if part of the file were used.
    // The row over the size bound is valid JSON, 17 bytes before the padding and one after, so it
    // is 18 bytes too long and its length alone must rule it out.
    const std::vector<std::pair<const char*, std::string>> files = {
        {"deep brackets", deep},
        {"deep objects", std::string(100000, '{')},
        {"deep size list", "{\"Language\": \"ja\", \"SelectedSizes\": " + deep + "}"},
        {"deep and closed", "{\"SelectedSizes\": [" + deep + std::string(200000, ']') + "]}"},
        {"over the size bound", "{\"Language\": \"ja\"" + std::string(kMaxSettingsFileBytes, ' ') + "}"},
        {"arbitrary bytes", random},
    };
    for (const auto& [name, contents] : files) {
        SCOPED_TRACE(name);
        TempFolder temp;
        WriteTextFile(temp / "settings.json", contents);
        SettingsService service(temp / "settings.json");
        EXPECT_EQ(service.Current(), AppSettings());
    }
}

// One row of the table for ChooseSettingsPath. Name becomes part of the googletest name, so it
// must be unique and made of letters, digits or underscores. An empty UserConfigFolder means that
// there is none.
struct SettingsPlaceCase {
    const char* Name;
    bool ExecutableFolderWritable;
    const char* UserConfigFolder;
    const char* Expected;
};

class SettingsPlaceTest : public ::testing::TestWithParam<SettingsPlaceCase> {};

TEST_P(SettingsPlaceTest, BesideTheExecutableWhereWritableElseTheUserConfigFolder)
{
    // Writability comes in as a flag, so the rows need neither a real /opt/facetry/bin nor a
    // change of access rights.
    const SettingsPlaceCase& c = GetParam();
    EXPECT_EQ(SettingsService::ChooseSettingsPath("/opt/facetry/bin", c.ExecutableFolderWritable, c.UserConfigFolder),
              std::filesystem::path(c.Expected));
}

// A writable program folder wins even when a user folder is known. With neither available the path
// beside the executable is still returned, so the caller gets a path in every row.
INSTANTIATE_TEST_SUITE_P(
    Places, SettingsPlaceTest,
    ::testing::Values(
        SettingsPlaceCase{"Writable", true, "/home/a/.config/FacetryICO", "/opt/facetry/bin/settings.json"},
        SettingsPlaceCase{"ReadOnly", false, "/home/a/.config/FacetryICO", "/home/a/.config/FacetryICO/settings.json"},
        SettingsPlaceCase{"ReadOnlyAndNoUserFolder", false, "", "/opt/facetry/bin/settings.json"}),
    [](const ::testing::TestParamInfo<SettingsPlaceCase>& info) { return std::string(info.param.Name); });

TEST(SettingsService, AConfigurationFolderIsMadeOnTheFirstSaveOnly)
{
    TempFolder temp;
    const std::filesystem::path path = temp / "config" / "FacetryICO" / "settings.json";
    // The second argument lets a save make the missing parents, here two levels of them.
    // Construction alone must not, or merely starting the program would leave an empty folder.
    SettingsService service(path, true);
    EXPECT_FALSE(std::filesystem::exists(temp / "config"));
    service.UpdateLanguage("ja");
    // Read back through a new service to prove that the file exists; loading needs no permission
    // to make folders, so the flag is left out.
    EXPECT_EQ(SettingsService(path).Current().Language, std::optional<std::string>("ja"));
}

}  // namespace
}  // namespace facetry
