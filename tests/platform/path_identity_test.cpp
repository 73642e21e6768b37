/*
 * Checks how spellings of a path are reduced to one identity, and which names count as hidden. The
 * tables give FullPath and IsHiddenEntry an input and its expected result, and the remaining tests
 * compare spellings through PathIdentityKey and IsSamePath. The tests create no files, so the
 * expected results come from the text of the paths and the current folder alone.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "platform/hidden_entry.h"
#include "platform/path_identity.h"

namespace facetry {
namespace {

namespace fs = std::filesystem;

TEST(PathIdentity, FullPathIsAbsoluteAndLexicallyNormal)
{
    const fs::path cwd = fs::current_path();
    struct Case {
        fs::path input;
        fs::path expected;
    };
    // In "x/./y/../a.png" the "." drops out and ".." cancels "y", which leaves x/a.png under the
    // current folder. A trailing slash is kept.
    const Case cases[] = {
        {"a.png", cwd / "a.png"},
        {"./a.png", cwd / "a.png"},
        {"x/./y/../a.png", cwd / "x" / "a.png"},
        {"/tmp//pics/../a.png", "/tmp/a.png"},
        {"/tmp/pics/", "/tmp/pics/"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(FullPath(c.input), c.expected) << c.input;
    }
}

TEST(PathIdentity, FullPathAgainstAGivenFolder)
{
    const fs::path folder = "/srv/pictures";
    struct Case {
        fs::path input;
        fs::path expected;
    };
    // An empty input stays empty instead of becoming the folder itself.
    const Case cases[] = {
        {"a.png", "/srv/pictures/a.png"},
        {"../a.png", "/srv/a.png"},
        {"x/./a.png", "/srv/pictures/x/a.png"},
        {"/tmp//a.png", "/tmp/a.png"},  // absolute: the folder is not used
        {"", ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(FullPath(c.input, folder), c.expected) << c.input;
    }
    EXPECT_EQ(PathIdentityKey("a.png", fs::current_path()), PathIdentityKey("a.png"));
    // The ".." climbs from /srv/pictures to /srv, and "pictures" goes back down.
    EXPECT_EQ(PathIdentityKey("../pictures/a.png", folder), PathIdentityKey("/srv/pictures/a.png"));
}

TEST(PathIdentity, SameEntryThroughDifferentSpellings)
{
    const fs::path cwd = fs::current_path();
    EXPECT_TRUE(IsSamePath("a.png", cwd / "a.png"));
    EXPECT_TRUE(IsSamePath("dir/../a.png", "./a.png"));
    EXPECT_EQ(PathIdentityKey("x/./b.png"), PathIdentityKey(cwd / "x" / "b.png"));
}

TEST(PathIdentity, LetterCaseTellsFilesApartOnThisSystem)
{
    // The file system here is case-sensitive: a.png and A.PNG are two files.
    EXPECT_FALSE(IsSamePath("a.png", "A.PNG"));
}

TEST(HiddenEntry, NamesStartingWithADotAreHidden)
{
    struct Case {
        fs::path path;
        bool hidden;
    };
    // The last component decides, so y.png inside .x is not hidden; "." and ".." are exceptions to
    // the leading dot.
    const Case cases[] = {
        {".hidden.png", true},   {"dir/.git", true},      {"/x/.cache/", false},  // trailing slash: empty name
        {"visible.png", false},  {"dir/a.b.png", false},  {".", false},
        {"..", false},           {"dir/.x/y.png", false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(IsHiddenEntry(c.path), c.hidden) << c.path;
    }
}

}  // namespace
}  // namespace facetry
