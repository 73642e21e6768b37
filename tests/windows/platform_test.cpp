// The Windows side of the platform layer, run for real: files, folder walks, path identity,
// folder names, the executable's folder and the UI language.
#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <iterator>
#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "cli/cli_runner.h"
#include "platform/atomic_file.h"
#include "platform/executable_path.h"
#include "platform/file_manager.h"
#include "platform/file_system.h"
#include "platform/folder_display_name.h"
#include "platform/hidden_entry.h"
#include "platform/input_file.h"
#include "platform/new_file.h"
#include "platform/path_identity.h"
#include "platform/path_text.h"
#include "platform/small_file.h"
#include "platform/ui_language.h"
#include "resources/strings.h"
#include "shared/output_naming.h"
#include "windows_test_support.h"

namespace facetry::wintest {
namespace {

// Opening has to create the file or fail. The second call on the same path returns null with
// EEXIST, and the bytes from the first call are still there at the end.
TEST(WindowsPlatform, NewFilesAreCreatedOnlyWhenTheNameIsFree)
{
    TempFolder folder;
    const auto path = folder / "新しい.ico";
    std::FILE* first = OpenNewFile(path);
    ASSERT_NE(first, nullptr);
    std::fputs("one", first);
    // Closing first writes the buffered "one" to disk and releases the handle, so the refusal that
    // follows comes from the name being taken and not from a file still open.
    std::fclose(first);
    // Cleared so that the EEXIST checked below can only have been set by the second open.
    errno = 0;
    EXPECT_EQ(OpenNewFile(path), nullptr);
    EXPECT_EQ(errno, EEXIST);
    // The backslash is a separator here, so this asks for a file B inside a folder A, not for one
    // oddly named file.
    EXPECT_EQ(OpenNewFile(folder / "A\\B"), nullptr);  // no such folder
    EXPECT_EQ(ReadBytes(path), "one");
}

TEST(WindowsPlatform, InputFilesTellTheirKindAndSize)
{
    TempFolder folder;
    WriteBytes(folder / "写真.png", "12345");
    std::filesystem::create_directories(folder / "フォルダ");
    struct Case {
        std::filesystem::path path;
        int error;
        InputFileKind kind;
        std::uint64_t size;
    };
    // A missing file and the NUL device both give kind Other and size 0; only Error() tells them
    // apart, ENOENT against 0. Callers therefore have to look at the error before they trust the
    // kind.
    const Case cases[] = {
        {folder / "写真.png", 0, InputFileKind::Regular, 5},
        {folder / "ない.png", ENOENT, InputFileKind::Other, 0},
        {L"NUL", 0, InputFileKind::Other, 0},
    };
    for (const Case& c : cases) {
        InputFile file(c.path);
        EXPECT_EQ(file.Error(), c.error) << Utf8(c.path);
        EXPECT_EQ(file.Kind(), c.kind) << Utf8(c.path);
        EXPECT_EQ(file.Size(), c.size) << Utf8(c.path);
    }
    // A folder cannot be opened as a file on Windows: the open itself is refused.
    InputFile folderFile(folder / "フォルダ");
    // Either answer passes: the open refused with EACCES, or an open that succeeds and reports the
    // kind as Folder.
    EXPECT_TRUE(folderFile.Error() == EACCES || folderFile.Kind() == InputFileKind::Folder);
    InputFile picture(folder / "写真.png");
    // Zero-filled and larger than the file: 5 of the 8 bytes are read and the rest stay zero,
    // which ends the string built from the buffer below.
    char bytes[8] = {};
    EXPECT_EQ(picture.Read(bytes, sizeof(bytes)), 5);
    EXPECT_EQ(std::string(bytes), "12345");
}

TEST(WindowsPlatform, SmallFilesAreReplacedWholeAndReadOnlyWhenRegular)
{
    TempFolder folder;
    const auto path = folder / "設定.json";
    // The first text is the longer one on purpose. Writing the second over it in place without
    // truncating would leave "seconder first text", which the exact comparison would catch.
    EXPECT_TRUE(ReplaceFileContents(path, "a longer first text"));
    EXPECT_TRUE(ReplaceFileContents(path, "second"));
    EXPECT_EQ(ReadBytes(path), "second");
    EXPECT_EQ(ReadSmallRegularFile(path, 100), std::optional<std::string>("second"));
    // The limit cuts the text instead of refusing the file: with 3 bytes allowed, "second" comes
    // back as "sec".
    EXPECT_EQ(ReadSmallRegularFile(path, 3), std::optional<std::string>("sec"));

    std::filesystem::create_directories(folder / "フォルダ.json");
    EXPECT_FALSE(ReplaceFileContents(folder / "フォルダ.json", "x"));
    EXPECT_TRUE(std::filesystem::is_directory(folder / "フォルダ.json"));
    EXPECT_FALSE(ReplaceFileContents(folder / "ない\\設定.json", "x"));  // no such folder
    // A folder, a missing name and a device all give nullopt, so a caller cannot tell from the
    // result which of them it met.
    const std::filesystem::path unreadables[] = {folder / "フォルダ.json", folder / "ない.json", L"NUL"};
    for (const auto& unreadable : unreadables) {
        EXPECT_EQ(ReadSmallRegularFile(unreadable, 100), std::nullopt) << Utf8(unreadable);
    }
    // Nothing is left beside them.
    const auto entries = std::distance(std::filesystem::directory_iterator(folder.Path()), {});
    // The two are 設定.json and the folder フォルダ.json. A temporary file left by any of the
    // replacements, failed or not, would raise the count.
    EXPECT_EQ(entries, 2);
}

// Windows has no file without a name: every AtomicFile is written under a temporary name,
// which goes whatever happens to the file.
TEST(WindowsPlatform, AtomicFilesLeaveNoTemporaryWhateverBecomesOfThem)
{
    // Each AtomicFile lives in its own block, so its destructor has run before the next one starts
    // and before the folder is counted at the end.
    TempFolder folder;
    WriteBytes(folder / "写真.ico", "someone else's");
    const std::uint8_t bytes[] = {'n', 'e', 'w'};
    {
        AtomicFile named(folder / "写真.ico");
        ASSERT_EQ(named.OpenError(), 0);
        ASSERT_EQ(named.Write(bytes), 0);
        // A refused name does not use up the object: the same written bytes can still be given
        // another name, as the next line does with "写真 (1).ico".
        EXPECT_EQ(named.NameWithoutReplacing(folder / "写真.ico"), EEXIST);
        EXPECT_EQ(named.NameWithoutReplacing(folder / "写真 (1).ico"), 0);
    }
    {
        // Written but never given its name, so the bytes have to vanish with the object when the
        // block ends.
        AtomicFile dropped(folder / "写真.ico");
        ASSERT_EQ(dropped.Write(bytes), 0);
    }
    // The inner folder makes the target non-empty, so it cannot be swapped out like an empty
    // folder, and its survival is checked below.
    std::filesystem::create_directories(folder / "フォルダ.ico" / "中");
    {
        AtomicFile overAFolder(folder / "フォルダ.ico");
        ASSERT_EQ(overAFolder.Write(bytes), 0);
        EXPECT_NE(overAFolder.NameReplacing(), 0);
    }
    {
        AtomicFile replacing(folder / "写真.ico");
        ASSERT_EQ(replacing.Write(bytes), 0);
        EXPECT_EQ(replacing.NameReplacing(), 0);
    }
    EXPECT_EQ(ReadBytes(folder / "写真.ico"), "new");
    EXPECT_EQ(ReadBytes(folder / "写真 (1).ico"), "new");
    EXPECT_TRUE(std::filesystem::is_directory(folder / "フォルダ.ico" / "中"));
    // The iterator does not descend, so the three are 写真.ico, 写真 (1).ico and フォルダ.ico; the folder
    // inside the last is not counted.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder.Path()), {}), 3);
}

TEST(WindowsPlatform, FolderWalkLeavesOutHiddenAndSystemEntries)
{
    TempFolder folder;
    for (const char* name : {"a.png", "h.png", "s.png", ".dot.png", "Hidden\\in.png", "sub\\b.png"}) {
        WriteBytes(folder / name, "x");
    }
    ::SetFileAttributesW((folder / "h.png").c_str(), FILE_ATTRIBUTE_HIDDEN);
    ::SetFileAttributesW((folder / "s.png").c_str(), FILE_ATTRIBUTE_SYSTEM);
    ::SetFileAttributesW((folder / "Hidden").c_str(), FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_DIRECTORY);
    EXPECT_TRUE(IsHiddenEntry(folder / "h.png"));
    EXPECT_TRUE(IsHiddenEntry(folder / "Hidden"));
    EXPECT_FALSE(IsHiddenEntry(folder / "a.png"));

    std::vector<std::string> found;
    for (const auto& file : EnumerateFilesRecursive(folder.Path())) {
        // Made relative to the temporary folder so that the expected names do not depend on where
        // that folder lies.
        found.push_back(Utf8(file.lexically_relative(folder.Path())));
    }
    // Directory iteration promises no order, so the names are sorted before they are compared with
    // a fixed list.
    std::sort(found.begin(), found.end());
    // Wine reports a name that begins with "." as hidden, as Windows does not; either way it
    // is the attribute that counts, so .dot.png is listed only where it is not marked hidden.
    const bool dotIsHidden = IsHiddenEntry(folder / ".dot.png");
    // Hidden\in.png carries no hidden mark of its own; it is missing here because the walk must
    // not enter a hidden folder. h.png and s.png drop out by their own attributes.
    std::vector<std::string> expected{"a.png", "sub\\b.png"};
    if (!dotIsHidden) {
        // "." sorts before "a", so the front is where the sorted result has this name.
        expected.insert(expected.begin(), ".dot.png");
    }
    EXPECT_EQ(found, expected);
}

TEST(WindowsPlatform, PathIdentityIgnoresCaseAndSeparators)
{
    struct Case {
        const char* a;
        const char* b;
        bool same;
    };
    // The test creates none of these files, so the answer has to come from the path text.
    // "C:/Pics/./sub/../photo.png" loses "." and "sub/.." and becomes the first path, and case is
    // ignored beyond ASCII too, as Ü and ü show.
    const Case cases[] = {
        {"C:\\Pics\\A.PNG", "c:\\pics\\a.png", true},
        {"C:\\Pics\\photo.png", "C:/Pics/./sub/../photo.png", true},
        {"C:\\Pics\\ÜMLAUT.PNG", "c:\\pics\\ümlaut.png", true},
        {"\\\\server\\share\\A.png", "\\\\SERVER\\SHARE\\a.PNG", true},
        {"C:\\Pics\\a.png", "D:\\Pics\\a.png", false},
        {"C:\\Pics\\a.png", "C:\\Pics\\a.jpg", false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(IsSamePath(U8Path(c.a), U8Path(c.b)), c.same) << c.a << " | " << c.b;
    }
    // A relative name is taken against the working folder.
    EXPECT_TRUE(IsSamePath(L"x.PNG", std::filesystem::current_path() / L"X.png"));
}

TEST(WindowsPlatform, FolderNamesFollowWindowsSyntax)
{
    struct Case {
        const char* path;
        const char* name;
    };
    // Trailing separators are dropped, even doubled ones, and "C:art" loses its drive prefix. A
    // bare root such as "C:\" or "\" has no last part, so it is returned whole, while a share
    // gives its share name without the server.
    const Case cases[] = {
        {"C:\\", "C:\\"},          {"D:\\art\\", "art"},         {"D:\\art\\アイコン", "アイコン"},
        {"D:/art/icons//", "icons"}, {"C:art", "art"},           {"\\\\server\\share", "share"},
        {"\\\\server\\share\\", "share"}, {"\\", "\\"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(FolderDisplayName(c.path), c.name) << c.path;
    }
}

TEST(WindowsPlatform, OutputNamesWithDriveLettersAndSharedFolders)
{
    struct Case {
        const char* name;
        const char* image;
        std::optional<std::string> target;
        bool subfolder;
        bool single;
        const char* expected;
    };
    // A target ending in .ico, in any case, is taken as the exact file only when single is true.
    // With many images "D:\out\set.ico" gives just its folder, hence "D:\out\photo.ico". Slashes
    // in the source stay as typed and only the added separator is a backslash, which gives
    // "C:/pics\photo.ico".
    const Case cases[] = {
        {"beside the source", "C:\\pics\\photo.png", std::nullopt, false, true, "C:\\pics\\photo.ico"},
        {"icons subfolder", "C:\\pics\\photo.png", std::nullopt, true, true, "C:\\pics\\icons\\photo.ico"},
        {"forward slashes", "C:/pics/photo.png", std::nullopt, false, true, "C:/pics\\photo.ico"},
        {"folder on another drive", "C:\\pics\\photo.png", "D:\\out", false, false, "D:\\out\\photo.ico"},
        {"exact icon file", "C:\\pics\\photo.png", "D:\\out\\Set.ICO", false, true, "D:\\out\\Set.ICO"},
        {"icon file, many images", "C:\\pics\\photo.png", "D:\\out\\set.ico", false, false, "D:\\out\\photo.ico"},
        {"shared folder", "\\\\server\\share\\art\\photo.png", std::nullopt, true, true,
         "\\\\server\\share\\art\\icons\\photo.ico"},
        {"to a shared folder", "C:\\pics\\photo.png", "\\\\server\\share\\out", false, false,
         "\\\\server\\share\\out\\photo.ico"},
    };
    for (const Case& c : cases) {
        const auto resolved = CliRunner::ResolveOutputPath(U8Path(c.image), c.target, c.subfolder, c.single);
        EXPECT_EQ(Utf8(resolved), c.expected) << c.name;
    }
}

TEST(WindowsPlatform, TakenNamesAreFoundWhateverTheirCase)
{
    TempFolder folder;
    WriteBytes(folder / "photo.ico", "x");
    WriteBytes(folder / "PHOTO (1).ICO", "x");
    // "photo (1).ico" is taken by "PHOTO (1).ICO", as the two differ only in case, so the number
    // moves on to 2. The result keeps the spelling of the source name, and that source need not
    // exist.
    EXPECT_EQ(GenerateUniqueIcoPath(L"D:\\pics\\photo.png", folder.Path()), folder / "photo (2).ico");
}

TEST(WindowsPlatform, PathsTravelAsUtf8)
{
    // The characters take one to four bytes in UTF-8, and the emoji needs a surrogate pair in
    // UTF-16, so a conversion working one unit at a time would fail here.
    const std::string text = "C:\\写真\\Ümlaut\\😀.png";
    EXPECT_EQ(PathFromUtf8(text).native(), Wide(text));
    EXPECT_EQ(PathToUtf8(PathFromUtf8(text)), text);
    EXPECT_EQ(PathFromUtf16(u"C:\\写真\\a.png").native(), L"C:\\写真\\a.png");
}

TEST(WindowsPlatform, TheExplorerIsGivenTheFileAsOneQuotedArgument)
{
    const std::wstring explorer = L"C:\\Windows\\explorer.exe";
    struct Case {
        std::wstring file;
        std::wstring commandLine;  // empty: refused
    };
    // An empty result means refusal. A quote inside the name would end the quoted part early, and
    // a trailing backslash would stand right before the closing quote and escape it under the
    // usual argument rules.
    const Case cases[] = {
        {L"C:\\icons\\app.ico", L"\"C:\\Windows\\explorer.exe\" /select,\"C:\\icons\\app.ico\""},
        // Blanks, commas, shell characters and other scripts stay inside the one argument.
        {L"C:\\My Icons, 2026\\a & b %PATH% ^ (1).ico",
         L"\"C:\\Windows\\explorer.exe\" /select,\"C:\\My Icons, 2026\\a & b %PATH% ^ (1).ico\""},
        {L"\\\\server\\share\\写真.ico", L"\"C:\\Windows\\explorer.exe\" /select,\"\\\\server\\share\\写真.ico\""},
        {L"C:\\a\"b.ico", L""},
        {L"C:\\a\nb.ico", L""},
        {L"C:\\icons\\", L""},
        {L"", L""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ExplorerSelectCommandLine(explorer, std::filesystem::path(c.file)), c.commandLine)
            << Utf8(c.file);
    }
}

TEST(WindowsPlatform, TheExecutableFolderIsTheOneWindowsReports)
{
    EXPECT_EQ(ExecutableDirectory(), ThisExecutableFolder());
}

// Run with the machine's ordinary (English) locale; the Japanese system is tested below.
TEST(WindowsUiLanguage, TheSystemSaysEnglish)
{
    const auto user = UserUiLanguage();
    const auto installed = InstalledUiLanguage();
    // Checked with ASSERT because reading an empty optional below would be undefined; the test
    // stops here instead.
    ASSERT_TRUE(user.has_value());
    ASSERT_TRUE(installed.has_value());
    EXPECT_EQ(*user, "en-US");
    EXPECT_EQ(*installed, "en-US");
}

// Run by ctest on a Wine session in a Japanese locale (FACETRY_WINE_LOCALE=ja_JP.UTF-8).
TEST(WindowsJapaneseSystem, TheSystemSaysJapaneseAndTheProgramSpeaksIt)
{
    const char* locale = std::getenv("FACETRY_WINE_LOCALE");
    // Only the presence of the variable is checked, not its value. Without it the session is taken
    // to be the ordinary one, where the Japanese expectations would fail.
    if (locale == nullptr) {
        GTEST_SKIP() << "runs on a Japanese Wine session (ctest: windows_japanese_system_tests)";
    }
    const auto user = UserUiLanguage();
    ASSERT_TRUE(user.has_value());
    EXPECT_EQ(*user, "ja-JP");
    EXPECT_TRUE(IsJapaneseLanguageName(*InstalledUiLanguage()));

    TempFolder folder;
    ProbeRun run;
    run.Arguments = {"missing.png"};
    run.WorkingFolder = folder.Path();
    run.Error = Stream::Pipe;
    // No language is set on the run, unlike in the console test, so a Japanese warning shows the
    // choice the probe made from the system.
    RunProbe(run);
    // This changes the language of the test process only, to build the expected text; the probe
    // has already been run.
    Strings::SetLanguage("ja", false);
    const std::string expected = Strings::FormatText(Strings::CliWarningNotFoundFormat(), {"missing.png"}) + "\r\n";
    // Searched for and not compared whole, so other error output around the warning does not fail
    // the test.
    EXPECT_NE(run.ErrorPipeBytes.find(expected), std::string::npos) << run.ErrorPipeBytes;
}

}  // namespace
}  // namespace facetry::wintest
