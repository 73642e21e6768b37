/*
 * Checks the recursive file listing against real folders built afresh for each test: which entries
 * it returns, in what order and in what form. Results are mostly compared as sets of relative
 * paths, so order matters only in the test made for it. The last test runs the walk in a forked
 * child, because root could read the folder that is meant to be closed, and the child sends its
 * findings back through a pipe.
 */
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <set>
#include <string>

#include "platform/file_system.h"
#include "support/child_process.h"
#include "support/temp_folder.h"

namespace facetry {
namespace {

namespace fs = std::filesystem;
using test::TempFolder;
using test::WriteTextFile;

// The set drops the order and merges duplicates, so tests that care about either check the vector
// itself.
std::set<std::string> Relative(const std::vector<fs::path>& files, const fs::path& base)
{
    std::set<std::string> names;
    for (const auto& file : files) {
        names.insert(file.lexically_relative(base).generic_string());
    }
    return names;
}

TEST(FileSystem, WalksEveryDepthAndLeavesHiddenEntriesOut)
{
    TempFolder temp;
    for (const char* name : {"a.png", "b.txt", "sub/c.png", "sub/deeper/d.jpg", ".hidden.png", ".secret/e.png",
                             "sub/.cache/f.png"}) {
        WriteTextFile(temp / name, "x");
    }
    // Only files are listed, so an empty folder must leave no trace in the result.
    fs::create_directories(temp / "empty");
    const auto files = EnumerateFilesRecursive(temp.Path());
    EXPECT_EQ(Relative(files, temp.Path()),
              (std::set<std::string>{"a.png", "b.txt", "sub/c.png", "sub/deeper/d.jpg"}));
}

TEST(FileSystem, FilesOfAFolderComeBeforeThoseOfItsSubfolders)
{
    TempFolder temp;
    for (const char* name : {"z/deep/1.png", "z/2.png", "3.png", "a/4.png", "5.png"}) {
        WriteTextFile(temp / name, "x");
    }
    const auto files = EnumerateFilesRecursive(temp.Path());
    ASSERT_EQ(files.size(), 5u);
    // Depth is the number of path components: "3.png" gives 1 and "z/deep/1.png" gives 3.
    auto depth = [&](const fs::path& p) {
        const auto rel = p.lexically_relative(temp.Path());
        return std::distance(rel.begin(), rel.end());
    };
    // Files of equal depth may come in any order, since the comparison looks at depth alone.
    EXPECT_TRUE(std::is_sorted(files.begin(), files.end(),
                               [&](const fs::path& x, const fs::path& y) { return depth(x) < depth(y); }));
}

TEST(FileSystem, PathsKeepTheFolderAsGiven)
{
    TempFolder temp;
    WriteTextFile(temp / "pics/a.png", "x");
    // Makes the relative name "pics" resolve inside the temporary folder.
    test::WorkingFolder inside(temp.Path());
    const auto files = EnumerateFilesRecursive("pics");
    ASSERT_EQ(files.size(), 1u);
    EXPECT_EQ(files[0], fs::path("pics") / "a.png");
}

TEST(FileSystem, MissingFolderGivesNothing)
{
    TempFolder temp;
    EXPECT_TRUE(EnumerateFilesRecursive(temp / "nope").empty());
    WriteTextFile(temp / "file.png", "x");
    // A path that names a file is no folder to walk, so it gives nothing either.
    EXPECT_TRUE(EnumerateFilesRecursive(temp / "file.png").empty());
}

TEST(FileSystem, LinksToFoldersAreNotFollowed)
{
    TempFolder temp;
    WriteTextFile(temp / "real/a.png", "x");
    // The link points back to the top folder, so following it would list the same files again
    // under ever longer paths.
    fs::create_directory_symlink(temp.Path(), temp / "real/loop");
    fs::create_symlink(temp / "real/a.png", temp / "link.png");
    const auto files = EnumerateFilesRecursive(temp.Path());
    EXPECT_EQ(Relative(files, temp.Path()), (std::set<std::string>{"real/a.png", "link.png"}));
}

TEST(FileSystem, UnreadableFolderIsSkippedSilently)
{
    TempFolder temp;
    WriteTextFile(temp / "a.png", "x");
    WriteTextFile(temp / "locked/b.png", "x");
    WriteTextFile(temp / "open/c.png", "x");
    // The child may run as another user, who needs these rights to enter and list the folders that
    // should be found.
    fs::permissions(temp.Path(), fs::perms::all);
    fs::permissions(temp / "open", fs::perms::all);
    fs::permissions(temp / "locked", fs::perms::none);

    // Root reads every folder; the walk then runs in a child without root's rights.
    const bool root = ::geteuid() == 0;
    int channel[2];
    ASSERT_EQ(::pipe(channel), 0);
    const pid_t child = ::fork();
    // The child leaves through _exit, so it neither runs the remaining tests nor destroys its copy
    // of the temporary folder object.
    if (child == 0) {
        ::close(channel[0]);
        // The group goes first: once the user is no longer root, the process may not change its
        // group. Exit code 2 tells this failure from a short write, which gives 3.
        if (root && (::setgid(test::NobodyGid()) != 0 || ::setuid(test::NobodyUid()) != 0)) {
            ::_exit(2);
        }
        std::string names;
        for (const auto& file : EnumerateFilesRecursive(temp.Path())) {
            names += file.lexically_relative(temp.Path()).generic_string() + "\n";
        }
        const ssize_t written = ::write(channel[1], names.data(), names.size());
        ::_exit(written == static_cast<ssize_t>(names.size()) ? 0 : 3);
    }
    ::close(channel[1]);
    std::string names;
    char buffer[256];
    // Reading ends when every write end is closed, which is why the parent closed its own copy
    // first; otherwise this loop would wait forever.
    for (ssize_t got; (got = ::read(channel[0], buffer, sizeof buffer)) > 0;) {
        names.append(buffer, static_cast<std::size_t>(got));
    }
    ::close(channel[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    ASSERT_TRUE(WIFEXITED(status));
    ASSERT_EQ(WEXITSTATUS(status), 0);
    std::set<std::string> found;
    // Every name ends in a newline. In "a.png\nopen/c.png\n" the first ends at 5, the next starts
    // at 6 and ends at 16, and the search then finds no more.
    for (std::size_t start = 0, end; (end = names.find('\n', start)) != std::string::npos; start = end + 1) {
        found.insert(names.substr(start, end - start));
    }
    EXPECT_EQ(found, (std::set<std::string>{"a.png", "open/c.png"}));
}

}  // namespace
}  // namespace facetry
