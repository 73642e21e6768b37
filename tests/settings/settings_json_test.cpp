/*
 * Checks the text form of the settings in both directions. Reading starts from the defaults and is
 * lenient about byte-order marks, comments, trailing commas and unknown keys, but throws on values
 * of the wrong kind. Writing is compared byte for byte, so any change in spacing, key order or
 * line endings shows up here. Cases are built by changing a default AppSettings, and the expected
 * values follow the defaults wherever a case says nothing.
 */
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "settings/settings_json.h"

namespace facetry {
namespace {

const std::vector<std::uint32_t> kAllSizes{16, 20, 24, 32, 40, 48, 64, 72, 96, 128, 256};

TEST(SettingsJson, DefaultsAreEverySizeSquareBesideTheSourceAndNoLanguage)
{
    const AppSettings defaults;
    // The default is an empty text, not null; the two are different values, and the file can hold
    // either.
    EXPECT_EQ(defaults.Language, std::optional<std::string>(""));
    EXPECT_EQ(defaults.SelectedSizes, kAllSizes);
    EXPECT_EQ(defaults.SelectedShape, IconShape::Square);
    EXPECT_EQ(defaults.OutputMode, OutputFolderMode::SameFolder);
    EXPECT_EQ(defaults.CustomOutputDirectory, std::nullopt);
}

TEST(SettingsJson, ReadsWhatItAccepts)
{
    struct Case {
        const char* name;
        std::string text;
        AppSettings expected;
    };
    // Starts from the defaults and applies one change. The parameter is auto because every lambda
    // passed in has a type of its own.
    auto with = [](auto change) {
        AppSettings s;
        change(s);
        return s;
    };
    // In [256, 30, 16, 16] the unsupported 30 and the second 16 are dropped and the file's order
    // is kept, giving {256, 16}. If nothing is left, the default sizes come back. Enum numbers are
    // not checked against the members: 7 and -1 are kept as they are, while names match in any
    // case.
    const std::vector<Case> cases = {
        {"empty object", "{}", AppSettings()},
        {"null document", "null", AppSettings()},
        {"byte-order mark", "\xEF\xBB\xBF{\"Language\": \"ja\"}", with([](AppSettings& s) { s.Language = "ja"; })},
        {"null language", "{\"Language\": null}", with([](AppSettings& s) { s.Language = std::nullopt; })},
        {"sizes cleaned in file order", "{\"SelectedSizes\": [256, 30, 16, 16]}",
         with([](AppSettings& s) { s.SelectedSizes = {256, 16}; })},
        {"empty sizes", "{\"SelectedSizes\": []}", AppSettings()},
        {"only unsupported sizes", "{\"SelectedSizes\": [30, 500]}", AppSettings()},
        {"null sizes", "{\"SelectedSizes\": null}", AppSettings()},
        {"shape name any case", "{\"SelectedShape\": \"circle\"}",
         with([](AppSettings& s) { s.SelectedShape = IconShape::Circle; })},
        {"shape number", "{\"SelectedShape\": 2}", with([](AppSettings& s) { s.SelectedShape = IconShape::Circle; })},
        {"shape number out of range", "{\"SelectedShape\": 7}",
         with([](AppSettings& s) { s.SelectedShape = static_cast<IconShape>(7); })},
        {"negative mode number", "{\"OutputMode\": -1}",
         with([](AppSettings& s) { s.OutputMode = static_cast<OutputFolderMode>(-1); })},
        {"mode name", "{\"OutputMode\": \"ICONSSUBFOLDER\"}",
         with([](AppSettings& s) { s.OutputMode = OutputFolderMode::IconsSubfolder; })},
        {"custom folder", "{\"CustomOutputDirectory\": \"C:\\\\Icons\\\\\\u5186\"}",
         with([](AppSettings& s) { s.CustomOutputDirectory = "C:\\Icons\\\xE5\x86\x86"; })},
        {"unknown and wrongly cased keys ignored", "{\"language\": \"ja\", \"Extra\": [1, {\"a\": 2}]}",
         AppSettings()},
        {"comments and trailing commas",
         "// saved by hand\n{\n  /* the shape */ \"SelectedShape\": \"Rounded\",\n  \"SelectedSizes\": [16, 32,],\n}",
         with([](AppSettings& s) {
             s.SelectedShape = IconShape::Rounded;
             s.SelectedSizes = {16, 32};
         })},
        {"later key wins", "{\"Language\": \"en\", \"Language\": \"ja\"}",
         with([](AppSettings& s) { s.Language = "ja"; })},
    };
    for (const auto& c : cases) {
        // Whole settings are compared, so a field the text does not mention must still hold its
        // default.
        EXPECT_EQ(ParseSettingsJson(c.text), c.expected) << c.name;
    }
}

TEST(SettingsJson, RejectsWhatItCannotTake)
{
    // A size must be a whole number written without a fraction that fits 32 unsigned bits: 16.0
    // fails, and so does 4294967296, one past the largest. An unsupported 30 would merely be
    // dropped. Null is refused for OutputMode and inside the size list, though Language and the
    // list itself accept it. Empty text throws, unlike the document null.
    const char* cases[] = {
        "{\"SelectedSizes\": [-16, 32]}",
        "{\"SelectedSizes\": [16.5]}",
        "{\"SelectedSizes\": [16.0]}",
        "{\"SelectedSizes\": [4294967296]}",
        "{\"SelectedSizes\": [\"16\"]}",
        "{\"SelectedSizes\": [null]}",
        "{\"SelectedSizes\": 16}",
        "{\"SelectedShape\": \"Hexagon\"}",
        "{\"SelectedShape\": 1.5}",
        "{\"SelectedShape\": true}",
        "{\"OutputMode\": null}",
        "{\"Language\": 5}",
        "{\"CustomOutputDirectory\": {}}",
        "[]",
        "\"text\"",
        "{\"Language\": \"ja\"",
        "{} {}",
        "",
    };
    for (const char* text : cases) {
        EXPECT_THROW(ParseSettingsJson(text), std::runtime_error) << text;
    }
}

TEST(SettingsJson, WritesTheExactFileForm)
{
    AppSettings settings;
    settings.Language = "ja";
    // The form is a UTF-8 byte-order mark, CRLF line ends, two spaces for each level, one size to
    // a line, and no line break after the closing brace.
    const std::string expected =
        "\xEF\xBB\xBF{\r\n"
        "  \"Language\": \"ja\",\r\n"
        "  \"SelectedSizes\": [\r\n"
        "    16,\r\n    20,\r\n    24,\r\n    32,\r\n    40,\r\n    48,\r\n    64,\r\n    72,\r\n    96,\r\n"
        "    128,\r\n    256\r\n"
        "  ],\r\n"
        "  \"SelectedShape\": \"Square\",\r\n"
        "  \"OutputMode\": \"SameFolder\",\r\n"
        "  \"CustomOutputDirectory\": null\r\n"
        "}";
    EXPECT_EQ(SerializeSettingsJson(settings), expected);
}

TEST(SettingsJson, WritesEveryFieldKind)
{
    struct Case {
        const char* name;
        AppSettings settings;
        std::string expected;
    };
    auto with = [](auto change) {
        AppSettings s;
        change(s);
        return s;
    };
    const std::vector<Case> cases = {
        {"empty sizes, null language, names",
         with([](AppSettings& s) {
             s.Language = std::nullopt;
             // An empty list is written as [] on one line. Reading it back gives the default
             // sizes, so this field does not survive the round trip.
             s.SelectedSizes.clear();
             s.SelectedShape = IconShape::Circle;
             s.OutputMode = OutputFolderMode::CustomFolder;
             s.CustomOutputDirectory = "/home/me/icons";
         }),
         "\xEF\xBB\xBF{\r\n  \"Language\": null,\r\n  \"SelectedSizes\": [],\r\n  \"SelectedShape\": \"Circle\",\r\n"
         "  \"OutputMode\": \"CustomFolder\",\r\n  \"CustomOutputDirectory\": \"/home/me/icons\"\r\n}"},
        {"values that name no member stay numbers, texts escaped",
         with([](AppSettings& s) {
             s.Language = "en";
             s.SelectedSizes = {256};
             // No IconShape member has the value 7, so the number itself is written where a name
             // would stand; -1 for the mode goes the same way.
             s.SelectedShape = static_cast<IconShape>(7);
             s.OutputMode = static_cast<OutputFolderMode>(-1);
             s.CustomOutputDirectory = "C:\\A \"b\"\t\x01\xE5\x86\x86";
         }),
         "\xEF\xBB\xBF{\r\n  \"Language\": \"en\",\r\n  \"SelectedSizes\": [\r\n    256\r\n  ],\r\n"
         "  \"SelectedShape\": 7,\r\n  \"OutputMode\": -1,\r\n"
         "  \"CustomOutputDirectory\": \"C:\\\\A \\\"b\\\"\\t\\u0001\xE5\x86\x86\"\r\n}"},
    };
    for (const auto& c : cases) {
        const std::string written = SerializeSettingsJson(c.settings);
        EXPECT_EQ(written, c.expected) << c.name;
        // Only the folder is read back and compared, which shows that the escapes are undone
        // exactly; the emptied size list would not compare equal.
        EXPECT_EQ(ParseSettingsJson(written).CustomOutputDirectory, c.settings.CustomOutputDirectory) << c.name;
    }
}

}  // namespace
}  // namespace facetry
