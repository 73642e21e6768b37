// The command-line face as users meet it: the real program, run in a temporary folder.
#include <filesystem>
#include <set>
#include <string>

#include "cli_process_fixture.h"
#include "settings/settings_json.h"

namespace facetry {
namespace {

namespace fs = std::filesystem;
using test::CliProcessTest;
using test::IcoFrameSizes;

// Finds the fixture from this source file's own path, two levels up and then down into resources,
// so the source tree must be present when the tests run. The program prints one more line break
// than the file holds, which the callers add.
std::string HelpText(bool japanese = false)
{
    return test::ReadTextFile(fs::path(__FILE__).parent_path().parent_path() / "resources" / "fixtures" /
                              (japanese ? "help_ja.txt" : "help_en.txt"));
}

constexpr const char* kInvalidSizes =
    "Error: Invalid sizes specification. Use comma-separated numbers (e.g., 16,32,48,256).\n";

TEST_F(CliProcessTest, HelpAndVersionRequests)
{
    Image("a.png");
    struct Case {
        std::vector<std::string> args;
        bool help;
    };
    // A request counts anywhere on the line, even in the place of a value: "-s /HELP" prints the
    // help instead of a sizes error. When both are asked for, help wins over version whatever the
    // order.
    const std::vector<Case> cases = {
        {{"-h"}, true},         {{"help"}, true},        {{"HELP"}, true},       {{"/?"}, true},
        {{"a.png", "-h"}, true}, {{"-v", "-h"}, true},   {{"a.png", "-o", "-h"}, true},
        {{"-s", "/HELP"}, true}, {{"--version"}, false}, {{"version"}, false},  {{"a.png", "/V"}, false},
        {{"-s", "-v"}, false},
    };
    for (const auto& c : cases) {
        const auto result = Run(c.args);
        const std::string label = ::testing::PrintToString(c.args);
        EXPECT_EQ(result.exitCode, 0) << label;
        EXPECT_EQ(result.output, c.help ? HelpText() + "\n" : "Facetry ICO v1.0.0.0\n") << label;
        EXPECT_EQ(result.error, "") << label;
    }
    // Some rows also name a.png, yet a help or version request ends the run before any conversion.
    EXPECT_FALSE(Exists("a.ico"));
}

TEST_F(CliProcessTest, HelpWordIsAnInputWhenSuchAnEntryExists)
{
    // With a file called help in the working folder, the word is taken as a path. It then fails as
    // an unsupported file instead of printing the help.
    test::WriteTextFile(Path("help"), "not an image");
    auto result = Run({"help"});
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_EQ(result.error,
              "Warning: Skipping unsupported file: help\nError: No valid image files found to convert.\n");
    EXPECT_EQ(result.output, "");

    // The file has to go first, because the next step needs a folder of the same name.
    fs::remove(Path("help"));
    Image("help/a.png");
    result = Run({"help"});
    EXPECT_EQ(result.exitCode, 0) << result.error;
    EXPECT_TRUE(Exists("help/a.ico"));

    // The same rule holds for the word version, here with an option after it.
    Image("version/b.png");
    result = Run({"version", "-s", "16"});
    EXPECT_EQ(result.exitCode, 0) << result.error;
    EXPECT_TRUE(Exists("version/b.ico"));
}

// One run per message and parsing rule; the size and shape spellings are covered in process
// by the option tests.
TEST_F(CliProcessTest, UsageErrors)
{
    Image("a.png");
    // Rows that leave out helpFollows expect nothing at all on the standard output.
    struct Case {
        std::vector<std::string> args;
        std::string error;
        bool helpFollows = false;
    };
    // Unknown options such as "-x" and a lone "-" are not inputs, so those rows count as having
    // none, and only then does the help follow the error. An empty argument is an input, one that
    // is not found. A path that does not exist is reported as such before its type matters, as
    // notes.txt shows.
    const std::vector<Case> cases = {
        {{"a.png", "-o"}, "Error: Missing argument for -o/--output option.\n"},
        {{"a.png", "-s"}, "Error: Missing argument for -s/--sizes option.\n"},
        {{"a.png", "--clip"},
         "Error: Missing argument for --shape option. Use 'square', 'rounded', or 'circle'.\n"},
        {{"a.png", "--shape", "Hex"}, "Error: Invalid shape 'hex'. Supported shapes: square, rounded, circle.\n"},
        {{"-s", "0,16", "a.png"}, kInvalidSizes},
        {{"-s", "16", "-s", "0"}, kInvalidSizes},  // the first error ends the parse, inputs or not
        {{"-c", "hex", "-o"}, "Error: Invalid shape 'hex'. Supported shapes: square, rounded, circle.\n"},
        {{"--subfolder"}, "Error: No input files or directories specified.\n", true},
        {{"-o", "out", "-x", "-"}, "Error: No input files or directories specified.\n", true},
        {{""}, "Warning: Input path not found: \nError: No valid image files found to convert.\n"},
        {{"missing.png", "notes.txt"},
         "Warning: Input path not found: missing.png\nWarning: Input path not found: notes.txt\n"
         "Error: No valid image files found to convert.\n"},
    };
    for (const auto& c : cases) {
        const auto result = Run(c.args);
        const std::string label = ::testing::PrintToString(c.args);
        EXPECT_EQ(result.exitCode, 1) << label;
        EXPECT_EQ(result.error, c.error) << label;
        EXPECT_EQ(result.output, c.helpFollows ? HelpText() + "\n" : "") << label;
    }
    // An error in the options stops the run even for rows that name a good picture.
    EXPECT_FALSE(Exists("a.ico"));
}

TEST_F(CliProcessTest, ConvertsAndReportsEveryImage)
{
    Image("a.png");
    Image("b.jpg");
    // The sizes are given as 32,16 but are reported and stored in ascending order.
    const auto result = Run({"a.png", "b.jpg", "-s", "32,16"});
    EXPECT_EQ(result.exitCode, 0) << result.error;
    EXPECT_EQ(result.output,
              "Facetry ICO CLI\n"
              "Converting 2 image(s) using sizes: [16, 32px]...\n"
              "\n"
              "[OK] a.png -> a.ico\n"
              "[OK] b.jpg -> b.ico\n"
              "\n"
              "Conversion finished: 2 succeeded, 0 failed.\n");
    EXPECT_EQ(result.error, "");
    EXPECT_EQ(IcoFrameSizes(Path("a.ico")), (std::vector<std::uint32_t>{16, 32}));
    EXPECT_EQ(IcoFrameSizes(Path("b.ico")), (std::vector<std::uint32_t>{16, 32}));
}

TEST_F(CliProcessTest, SizeListsAndShapes)
{
    Image("a.png");
    struct Case {
        std::vector<std::string> options;
        std::string header;
        std::vector<std::uint32_t> frames;
    };
    // The heading names a shape only when it is not square. The last of several shape options
    // wins, so circle followed by none prints no shape. The row without options shows the eleven
    // default sizes.
    const std::vector<Case> cases = {
        {{"-s", "256,16,16,48"}, "Facetry ICO CLI\nConverting 1 image(s) using sizes: [16, 48, 256px]...\n",
         {16, 48, 256}},
        {{"-s", "16,,32", "--shape", "WIN11"},
         "Facetry ICO CLI [Shape: Rounded]\nConverting 1 image(s) using sizes: [16, 32px]...\n", {16, 32}},
        {{"--clip", "Circ", "-s", "20"}, "Facetry ICO CLI [Shape: Circle]\nConverting 1 image(s) using sizes: [20px]...\n",
         {20}},
        {{"-c", "circle", "-c", "none", "-s", "16"},
         "Facetry ICO CLI\nConverting 1 image(s) using sizes: [16px]...\n", {16}},
        {{},
         "Facetry ICO CLI\nConverting 1 image(s) using sizes: [16, 20, 24, 32, 40, 48, 64, 72, 96, 128, 256px]...\n",
         {16, 20, 24, 32, 40, 48, 64, 72, 96, 128, 256}},
    };
    for (const auto& c : cases) {
        // Every row writes to the same named icon, which each run replaces, so the frame check
        // reads the result of its own row. A folder as target would look for a free name instead.
        std::vector<std::string> args{"a.png", "-o", "a.ico"};
        args.insert(args.end(), c.options.begin(), c.options.end());
        const auto result = Run(args);
        const std::string label = ::testing::PrintToString(args);
        EXPECT_EQ(result.exitCode, 0) << label << result.error;
        EXPECT_EQ(result.output.substr(0, c.header.size()), c.header) << label;
        EXPECT_EQ(IcoFrameSizes(Path("a.ico")), c.frames) << label;
    }
}

TEST_F(CliProcessTest, OptionsAreCaseSensitiveAndUnknownOnesIgnored)
{
    Image("a.png");
    // "-O" is not "-o": it is dropped as unknown, which leaves "out" to be read as an input path.
    // The unknown "--frobnicate" takes no value with it and draws no message. A warning alone
    // leaves the exit code at 0.
    const auto result = Run({"-O", "out", "a.png", "--frobnicate", "-s", "16"});
    EXPECT_EQ(result.exitCode, 0);
    EXPECT_EQ(result.error, "Warning: Input path not found: out\n");
    EXPECT_NE(result.output.find("[OK] a.png -> a.ico\n"), std::string::npos);
}

TEST_F(CliProcessTest, OutputTargets)
{
    Image("pics/a.png");
    Image("pics/b.png");
    test::WriteTextFile(Path("out.ico"), "old contents");

    // One image and an .ico target: exactly that file, replaced.
    auto result = Run({"pics/a.png", "-o", "out.ico", "-s", "16"});
    EXPECT_EQ(result.exitCode, 0) << result.error;
    EXPECT_NE(result.output.find("[OK] a.png -> out.ico\n"), std::string::npos);
    EXPECT_EQ(IcoFrameSizes(Path("out.ico")), std::vector<std::uint32_t>{16});

    // Two images and an .ico target: free names in that file's folder.
    result = Run({"pics/a.png", "pics/b.png", "-o", "dest/set.ico", "-s", "16"});
    EXPECT_EQ(result.exitCode, 0) << result.error;
    // In this case the program prints full paths with links resolved. The expected text is
    // therefore built from the canonical folder, as the temporary folder may itself be reached
    // through a link.
    const std::string dest = fs::canonical(temp_.Path()).string() + "/dest/";
    EXPECT_NE(result.output.find("[OK] a.png -> " + dest + "a.ico\n"), std::string::npos) << result.output;
    EXPECT_NE(result.output.find("[OK] b.png -> " + dest + "b.ico\n"), std::string::npos) << result.output;
    // Only the folder part of the target is used; the name set.ico is given to neither picture.
    EXPECT_FALSE(Exists("dest/set.ico"));

    // A folder named like an icon file is a folder.
    fs::create_directories(Path("icons.ico"));
    result = Run({"pics/a.png", "-o", "icons.ico", "-s", "16"});
    EXPECT_EQ(result.exitCode, 0) << result.error;
    EXPECT_TRUE(Exists("icons.ico/a.ico"));

    // An empty target is no target; a folder target need not exist yet.
    result = Run({"pics/a.png", "-o", "", "-s", "16"});
    EXPECT_NE(result.output.find("[OK] a.png -> pics/a.ico\n"), std::string::npos) << result.output;
    // "--subfolder" changes nothing once a target is given: the icon lands in new/deeper itself,
    // not in an icons folder below it.
    result = Run({"pics/a.png", "-o", "new/deeper", "--subfolder", "-s", "16"});
    EXPECT_NE(result.output.find("[OK] a.png -> new/deeper/a.ico\n"), std::string::npos) << result.output;
    EXPECT_TRUE(Exists("new/deeper/a.ico"));
}

TEST_F(CliProcessTest, FreeNamesAreNumbered)
{
    Image("photo.png");
    Image("photo.jpg");
    // Two names are taken before the run, so the count has to go past 1: photo.ico and photo
    // (1).ico exist, and photo (2).ico is the first free one.
    test::WriteTextFile(Path("out/photo.ico"), "x");
    test::WriteTextFile(Path("out/photo (1).ico"), "x");
    auto result = Run({"photo.png", "-o", "out", "-s", "16"});
    EXPECT_NE(result.output.find("[OK] photo.png -> out/photo (2).ico\n"), std::string::npos) << result.output;

    // Neither icon exists beside the pictures yet, so the number on the second one comes from the
    // name taken by the first within the same run.
    result = Run({"photo.png", "photo.jpg", "-s", "16"});
    EXPECT_EQ(result.exitCode, 0);
    EXPECT_NE(result.output.find("[OK] photo.png -> photo.ico\n[OK] photo.jpg -> photo (1).ico\n"),
              std::string::npos)
        << result.output;
}

TEST_F(CliProcessTest, AnImageReachedTwiceIsConvertedOnce)
{
    Image("pics/a.png");
    Image("pics/b.png");
    const std::string full = (temp_.Path() / "pics" / "a.png").string();
    // Five arguments lead to two pictures: a.png is spelled three ways, the folder holds both, and
    // b.png comes again through "..". The first spelling decides how the result is shown, so a.png
    // gives a relative path although its full path was passed too.
    const auto result = Run({"pics/a.png", "./pics/a.png", full, "pics", "pics/../pics/b.png", "-s", "16"});
    EXPECT_EQ(result.exitCode, 0) << result.error;
    EXPECT_NE(result.output.find("Converting 2 image(s)"), std::string::npos) << result.output;
    EXPECT_NE(result.output.find("[OK] a.png -> pics/a.ico\n[OK] b.png -> pics/b.ico\n"), std::string::npos)
        << result.output;
    // A second conversion of the same picture would have shown up under a numbered name.
    EXPECT_FALSE(Exists("pics/a (1).ico"));
}

TEST_F(CliProcessTest, FoldersAreSearchedAtEveryDepthButHiddenEntriesAreLeftOut)
{
    // Of these seven pictures four count. One is left out because its own name starts with a dot,
    // and two because a folder above them does.
    for (const char* name : {"art/a.png", "art/B.JPEG", "art/old/c.bmp", "art/old/older/d.webp", "art/.e.png",
                             "art/.cache/f.png", "art/old/.git/g.png"}) {
        Image(name);
    }
    // Inside a searched folder an unsupported file is passed over silently; the same kind of file
    // named directly draws a warning.
    test::WriteTextFile(Path("art/readme.txt"), "not an image");
    const auto result = Run({"art", "--subfolder", "-s", "16"});
    EXPECT_EQ(result.exitCode, 0) << result.error;
    EXPECT_EQ(result.error, "");
    EXPECT_NE(result.output.find("Converting 4 image(s)"), std::string::npos) << result.output;
    // With "--subfolder" each icon goes into an icons folder beside its own picture, so
    // art/old/c.bmp becomes art/old/icons/c.ico instead of being gathered at the top.
    for (const char* name : {"art/icons/a.ico", "art/icons/B.ico", "art/old/icons/c.ico", "art/old/older/icons/d.ico"}) {
        EXPECT_TRUE(Exists(name)) << name;
    }
    EXPECT_FALSE(Exists("art/icons/.e.ico"));
    EXPECT_FALSE(Exists("art/.cache/icons"));
}

TEST_F(CliProcessTest, UnreadableSubfolderIsSkippedWithoutAMessage)
{
    Image("art/a.png");
    Image("art/locked/b.png");
    Image("art/open/c.png");
    // The unprivileged user must be able to enter the temporary folder and write icons into art
    // and art/open. The empty name stands for the temporary folder itself.
    for (const char* folder : {"", "art", "art/open"}) {
        fs::permissions(Path(folder), fs::perms::all);
    }
    // Locked only after its picture is written, since a test run without root rights could not
    // create a file there any more.
    fs::permissions(Path("art/locked"), fs::perms::none);
    // Root would read the locked folder anyway, so the run drops its rights; it uses a copy of
    // the program that the unprivileged user can reach wherever the build folder lies.
    const fs::path program = Path("bin/FacetryICO");
    CopyProgram(program);
    fs::permissions(program.parent_path(), fs::perms::all);
    test::ChildOptions options;
    options.args = {"art", "-s", "16"};
    options.workingDirectory = temp_.Path();
    options.environment = {{"FACETRY_LANG", "en"}};
    options.runAsNobody = true;
    const auto result = test::RunChild(program, options);
    EXPECT_EQ(result.exitCode, 0) << result.error;
    EXPECT_EQ(result.error, "");
    // Three pictures exist, but the one in the locked folder is not counted, neither as found nor
    // as failed.
    EXPECT_NE(result.output.find("Converting 2 image(s)"), std::string::npos) << result.output;
    EXPECT_TRUE(Exists("art/a.ico"));
    EXPECT_TRUE(Exists("art/open/c.ico"));
}

TEST_F(CliProcessTest, AFailedImageIsReportedAndTheRunGoesOn)
{
    Image("a.png");
    Garbage("b.png");
    Image("c.png");
    // notes.gif does not exist, so it gives a warning and is left out of both the three images and
    // the failures. The exit code of 1 comes from b.png alone.
    const auto result = Run({"a.png", "b.png", "c.png", "notes.gif", "-s", "16,32"});
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_EQ(result.output,
              "Facetry ICO CLI\n"
              "Converting 3 image(s) using sizes: [16, 32px]...\n"
              "\n"
              "[OK] a.png -> a.ico\n"
              "[OK] c.png -> c.ico\n"
              "\n"
              "Conversion finished: 2 succeeded, 1 failed.\n");
    // Only the start is compared, because the reason after the name is not fixed by this test.
    EXPECT_EQ(result.error.rfind("Warning: Input path not found: notes.gif\n[FAILED] b.png: ", 0), 0u) << result.error;
    // The compared text already includes the line break, so being longer means that at least one
    // character of reason follows the picture's name.
    EXPECT_GT(result.error.size(), std::string("Warning: Input path not found: notes.gif\n[FAILED] b.png: \n").size());
    EXPECT_EQ(result.error.back(), '\n');
    EXPECT_FALSE(Exists("b.ico"));
}

TEST_F(CliProcessTest, AFolderThatCannotBeCreatedFailsThatImageOnly)
{
    Image("a.png");
    // A plain file takes the place of the parent folder, so blocker/sub cannot be created. The
    // message gives the full path although the option was relative.
    test::WriteTextFile(Path("blocker"), "a file where a folder should go");
    const auto result = Run({"a.png", "-o", "blocker/sub", "-s", "16"});
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_EQ(result.error, "[FAILED] a.png: Could not create the folder '" + Path("blocker/sub").string() +
                                "': a file of that name is in the way.\n");
    EXPECT_NE(result.output.find("Conversion finished: 0 succeeded, 1 failed."), std::string::npos);
}

TEST_F(CliProcessTest, JapaneseMessages)
{
    Image("a.png");
    // The last input stands after the options and does not exist; it is still read as an input and
    // only warned about. The [OK] line is the same in both languages.
    auto result = Run({"a.png", "-s", "16", "-c", "round", "missing.png"}, "ja");
    EXPECT_EQ(result.exitCode, 0) << result.error;
    EXPECT_EQ(result.output,
              "Facetry ICO CLI [形状: 角丸]\n"
              "1 個の画像をサイズ [16px] で変換中...\n"
              "\n"
              "[OK] a.png -> a.ico\n"
              "\n"
              "変換完了: 成功 1 件, 失敗 0 件。\n");
    EXPECT_EQ(result.error, "警告: 入力パスが見つかりません: missing.png\n");

    // Without inputs the error and the help that follows it are both in the chosen language.
    result = Run({"--subfolder"}, "ja");
    EXPECT_EQ(result.error, "エラー: 入力ファイルまたはフォルダーが指定されていません。\n");
    EXPECT_EQ(result.output, HelpText(true) + "\n");
}

// ImageMagick is loaded only for a picture that needs it: without the module that brings it, a
// plain PNG and a plain JPEG still convert, and a BMP fails on its own, saying what is missing and
// where it was looked for, with nothing written.
TEST_F(CliProcessTest, APictureThatNeedsTheImageLibraryFailsClearlyWithoutItsModule)
{
    bool hasModule = false;
    // The module is recognised by the start of its file name. A build without such a file beside
    // the program has nothing to take away, so the test is skipped.
    for (const auto& entry : fs::directory_iterator(Program().parent_path())) {
        hasModule = hasModule || entry.path().filename().string().rfind("libfacetry_image_library", 0) == 0;
    }
    if (!hasModule) {
        GTEST_SKIP() << "this build links the image library in";
    }
    const fs::path program = Path("bin/FacetryICO");
    fs::create_directories(program.parent_path());
    // Copied by hand because CopyProgram would bring the module along.
    fs::copy_file(Program(), program);
    Image("a.png");
    Image("b.bmp");
    Image("c.jpg");
    test::ChildOptions options;
    options.args = {"a.png", "b.bmp", "c.jpg", "-s", "16,256"};
    options.workingDirectory = temp_.Path();
    options.environment = {{"FACETRY_LANG", "en"}};
    const auto result = test::RunChild(program, options);
    EXPECT_EQ(result.exitCode, 1);
    // The message names two places that were searched. The first is the program's own folder and
    // is compared in full; of the second only the ending is checked, further down.
    const std::string told = "[FAILED] b.bmp: The image library's module libfacetry_image_library.so was not found in " +
                             program.parent_path().string() + " or ";
    EXPECT_EQ(result.error.substr(0, told.size()), told);
    EXPECT_TRUE(result.error.ends_with("/facetry-ico.\n")) << result.error;
    EXPECT_EQ(IcoFrameSizes(Path("a.ico")), (std::vector<std::uint32_t>{16, 256}));
    // The picture between the other two fails without leaving a file, and c.jpg after it is still
    // converted.
    EXPECT_FALSE(Exists("b.ico"));
    EXPECT_EQ(IcoFrameSizes(Path("c.ico")), (std::vector<std::uint32_t>{16, 256}));
}

TEST_F(CliProcessTest, SavedLanguageIsReadButTheCommandLineNeverWritesSettings)
{
    // A copy of the program with its own settings.json beside it.
    const fs::path program = Path("bin/FacetryICO");
    CopyProgram(program);
    AppSettings saved;
    saved.Language = "ja";
    saved.SelectedShape = IconShape::Circle;  // the command line ignores everything but the language
    // The exact text is kept so that it can be compared with the file after the runs.
    const std::string savedText = SerializeSettingsJson(saved);
    test::WriteTextFile(Path("bin/settings.json"), savedText);
    Image("a.png");

    struct Case {
        std::optional<std::string> facetryLang;
        std::string firstLine;
    };
    // Without a value, or with blanks only, the saved Japanese applies; "en" wins over it. The
    // expected text reaches into the second line because the first is the same in both languages,
    // and it would differ if the saved circle were used.
    const Case cases[] = {
        {std::nullopt, "Facetry ICO CLI\n1 個の画像"},
        {"  ", "Facetry ICO CLI\n1 個の画像"},
        {"en", "Facetry ICO CLI\nConverting 1 image(s)"},
    };
    for (const auto& c : cases) {
        test::ChildOptions options;
        options.args = {"a.png", "-o", "a.ico", "-s", "16"};
        options.workingDirectory = temp_.Path();
        options.environment = {{"FACETRY_LANG", c.facetryLang}};
        const auto result = test::RunChild(program, options);
        EXPECT_EQ(result.exitCode, 0) << result.error;
        EXPECT_EQ(result.output.substr(0, c.firstLine.size()), c.firstLine);
        EXPECT_EQ(IcoFrameSizes(Path("a.ico")), std::vector<std::uint32_t>{16});
    }
    // Checked after all three runs, so none of them may have rewritten the file, not even with
    // equal settings in another layout.
    EXPECT_EQ(test::ReadTextFile(Path("bin/settings.json")), savedText);

    // With the file gone, a run must not create one either. The version line reads the same in
    // Japanese.
    fs::remove(Path("bin/settings.json"));
    test::ChildOptions options;
    options.args = {"--version"};
    options.environment = {{"FACETRY_LANG", "ja"}};
    EXPECT_EQ(test::RunChild(program, options).output, "Facetry ICO v1.0.0.0\n");
    EXPECT_FALSE(Exists("bin/settings.json"));
}

}  // namespace
}  // namespace facetry
