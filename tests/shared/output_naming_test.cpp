/*
 * Checks which path an icon is written to. GenerateUniqueIcoPath swaps the image's extension for
 * .ico and counts up until the name is free in the given folder. CliRunner::ResolveOutputPath
 * covers the step before: from the image, an optional target and two flags it settles the folder,
 * or takes an .ico target as the exact path. The answers depend on what already exists, so the
 * tests set up real files in a temporary folder.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "cli/cli_runner.h"
#include "shared/output_naming.h"
#include "platform/path_identity.h"
#include "support/temp_folder.h"

namespace facetry {
namespace {

namespace fs = std::filesystem;
using test::TempFolder;
using test::WriteTextFile;

TEST(OutputNaming, FirstFreeNameInTheFolder)
{
    TempFolder temp;
    const fs::path folder = temp.Path();
    EXPECT_EQ(GenerateUniqueIcoPath("pics/photo.png", folder), folder / "photo.ico");
    // Just the last extension is replaced; an earlier dot belongs to the name.
    EXPECT_EQ(GenerateUniqueIcoPath("icon.small.png", folder), folder / "icon.small.ico");
    EXPECT_EQ(GenerateUniqueIcoPath("noext", folder), folder / "noext.ico");

    WriteTextFile(folder / "photo.ico", "x");
    WriteTextFile(folder / "photo (1).ico", "x");
    EXPECT_EQ(GenerateUniqueIcoPath("photo.png", folder), folder / "photo (2).ico");
    // The source's extension plays no part, so photo.png and photo.jpg compete for the same names.
    EXPECT_EQ(GenerateUniqueIcoPath("photo.jpg", folder), folder / "photo (2).ico");
}

TEST(OutputNaming, OnlyFilesTakeAName)
{
    TempFolder temp;
    fs::create_directories(temp / "photo.ico");
    EXPECT_EQ(GenerateUniqueIcoPath("photo.png", temp.Path()), temp / "photo.ico");
    WriteTextFile(temp / "b.ico", "x");
    // A check that follows links would report this name as free. With b.ico and b (1).ico both
    // held, the next is b (2).ico.
    fs::create_symlink(temp / "gone", temp / "b (1).ico");  // a dangling link still holds its name
    EXPECT_EQ(GenerateUniqueIcoPath("b.png", temp.Path()), temp / "b (2).ico");
}

TEST(OutputNaming, EmptyFolderGivesABareName)
{
    TempFolder temp;
    test::WorkingFolder inside(temp.Path());
    WriteTextFile("a.ico", "x");
    // An empty folder means the working folder: a.ico is found there, yet the result stays
    // relative.
    EXPECT_EQ(GenerateUniqueIcoPath("a.png", ""), fs::path("a (1).ico"));
}

// The order of the members matters: inside_ needs temp_ to be built first, and is destroyed first,
// while the folder still exists.
class ResolveOutputPathTest : public ::testing::Test {
protected:
    TempFolder temp_;
    test::WorkingFolder inside_{temp_.Path()};
};

TEST_F(ResolveOutputPathTest, Rules)
{
    fs::create_directories("icons.ico");
    WriteTextFile("out.ico", "old");
    WriteTextFile("pics/a.ico", "x");
    // Paths are compared as text, so the absolute rows use the working folder as the system
    // reports it, which may differ from temp_.Path() where a link is involved.
    const fs::path cwd = fs::current_path();
    struct Case {
        const char* name;
        fs::path image;
        std::optional<std::string> target;
        bool subfolder;
        bool single;
        fs::path expected;
    };
    // With one image out.ico is returned as it stands, although it exists; with several it only
    // names the folder, giving a.ico beside it as an absolute path. An existing folder called
    // icons.ico is used as a folder despite its ending. The subfolder flag counts only without a
    // target.
    const Case cases[] = {
        {"no target", "pics/b.png", std::nullopt, false, true, "pics/b.ico"},
        {"no target, name taken", "pics/a.png", std::nullopt, false, true, "pics/a (1).ico"},
        {"bare image name", "b.png", std::nullopt, false, true, "b.ico"},
        {"empty target is no target", "pics/b.png", "", false, false, "pics/b.ico"},
        {"subfolder", "pics/b.png", std::nullopt, true, true, "pics/icons/b.ico"},
        {"subfolder beside a bare name", "b.png", std::nullopt, true, true, "icons/b.ico"},
        {"exact ico for one image", "pics/a.png", "out.ico", false, true, "out.ico"},
        {"exact ico in any letter case", "pics/a.png", "new/OUT.ICO", true, true, "new/OUT.ICO"},
        {"ico target with several images", "pics/a.png", "out.ico", false, false, cwd / "a.ico"},
        {"ico target in another folder", "pics/a.png", "sub/x.ico", false, false, cwd / "sub" / "a.ico"},
        {"folder named like an ico", "pics/a.png", "icons.ico", false, true, "icons.ico/a.ico"},
        {"folder target wins over subfolder", "pics/a.png", "out", true, true, "out/a.ico"},
        {"folder target taken name", "a.png", "pics", false, true, "pics/a (1).ico"},
        {"too short to be an ico", "pics/b.png", "ico", false, true, "ico/b.ico"},
        {"just the extension", "pics/b.png", ".ico", false, true, ".ico"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(CliRunner::ResolveOutputPath(c.image, c.target, c.subfolder, c.single), c.expected) << c.name;
    }
}

}  // namespace
}  // namespace facetry
