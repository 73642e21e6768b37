// Writing a finished icon: never a half-written file under the icon's name, never a file
// replaced that the writer was not told to replace, nothing left behind.
#include "engine/icon_file.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stop_token>
#include <string>
#include <vector>

#include "engine/conversion_error.h"
#ifndef _WIN32
#include "support/file_size_limit.h"
#endif
#include "support/temp_folder.h"

namespace facetry {
namespace {

namespace fs = std::filesystem;

const std::vector<std::uint8_t> kIcon{0, 0, 1, 0, 1, 0, 'n', 'e', 'w'};

std::string Contents(const fs::path& path)
{
    std::ifstream file(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(file), {});
}

std::vector<std::string> Names(const fs::path& folder)
{
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) {
        names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
}

class IconFileTest : public ::testing::Test {
protected:
    fs::path Path(const std::string& name) const { return folder_ / name; }
    void Write(const std::string& name, const std::string& text) const
    {
        std::ofstream(Path(name), std::ios::binary) << text;
    }

    test::TempFolder folder_;
};

TEST_F(IconFileTest, ANewFileTakesTheNextFreeNameAndLeavesTakenOnesAlone)
{
    Write("photo.ico", "someone else's");
    Write("photo (1).ico", "also taken");
    int asked = 0;
    auto destination = IconDestination::NewFile(Path("photo.ico"), [&] {
        ++asked;
        return Path("photo (" + std::to_string(asked) + ").ico");
    });

    std::vector<fs::path> told;
    destination.Named = [&](const fs::path& name) { told.push_back(name); };

    EXPECT_EQ(WriteIconFile(kIcon, destination), Path("photo (2).ico"));
    EXPECT_EQ(told, std::vector<fs::path>{Path("photo (2).ico")});
    EXPECT_EQ(asked, 2);
    EXPECT_EQ(Contents(Path("photo.ico")), "someone else's");
    EXPECT_EQ(Contents(Path("photo (1).ico")), "also taken");
    EXPECT_EQ(Contents(Path("photo (2).ico")), std::string(kIcon.begin(), kIcon.end()));
    EXPECT_EQ(Names(folder_.Path()), (std::vector<std::string>{"photo (1).ico", "photo (2).ico", "photo.ico"}));
}

TEST_F(IconFileTest, ANameTakenByALinkOrFolderIsNotWrittenThrough)
{
    Write("target.txt", "keep me");
    std::error_code linkError;
    fs::create_symlink(Path("target.txt"), Path("photo.ico"), linkError);
    if (linkError) {
        // Windows makes symbolic links only with a privilege ordinary users lack (and Wine not at all).
#ifdef _WIN32
        GTEST_SKIP() << "no symbolic links here: " << linkError.message();
#else
        FAIL() << linkError.message();
#endif
    }
    fs::create_directory(Path("photo (1).ico"));
    int asked = 0;
    const auto destination = IconDestination::NewFile(Path("photo.ico"), [&] {
        ++asked;
        return Path("photo (" + std::to_string(asked) + ").ico");
    });
    EXPECT_EQ(WriteIconFile(kIcon, destination), Path("photo (2).ico"));
    EXPECT_EQ(Contents(Path("target.txt")), "keep me");
    EXPECT_TRUE(fs::is_symlink(Path("photo.ico")));
}

TEST_F(IconFileTest, AnExactTargetIsReplacedWholeKeepingItsPermissions)
{
    Write("photo.ico", std::string(5000, 'x'));
    fs::permissions(Path("photo.ico"), fs::perms::owner_read | fs::perms::owner_write);
    EXPECT_EQ(WriteIconFile(kIcon, IconDestination::Replacing(Path("photo.ico"))), Path("photo.ico"));
    EXPECT_EQ(Contents(Path("photo.ico")), std::string(kIcon.begin(), kIcon.end()));
#ifndef _WIN32  // Windows files have no permission bits to keep
    EXPECT_EQ(fs::status(Path("photo.ico")).permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write);
#endif
    EXPECT_EQ(Names(folder_.Path()), std::vector<std::string>{"photo.ico"});

    // And where nothing was there yet, the file is simply made.
    EXPECT_EQ(WriteIconFile(kIcon, IconDestination::Replacing(Path("fresh.ico"))), Path("fresh.ico"));
    EXPECT_EQ(Names(folder_.Path()), (std::vector<std::string>{"fresh.ico", "photo.ico"}));
}

TEST_F(IconFileTest, AFailureLeavesNothingBehind)
{
    // A folder that is not there, and a new file with no other name to go to.
    EXPECT_THROW(WriteIconFile(kIcon, IconDestination::NewFile(Path("missing/photo.ico"), {})), ConversionError);
    Write("photo.ico", "taken");
    EXPECT_THROW(WriteIconFile(kIcon, IconDestination::NewFile(Path("photo.ico"), {})), ConversionError);
    EXPECT_EQ(Contents(Path("photo.ico")), "taken");
    EXPECT_EQ(Names(folder_.Path()), std::vector<std::string>{"photo.ico"});

#ifndef _WIN32
    // A disk that takes only part of the icon, whether it was to replace a file or be a new one.
    const test::FileSizeLimit limit(4);
    for (const IconDestination& destination :
         {IconDestination::Replacing(Path("photo.ico")), IconDestination::NewFile(Path("new.ico"), {})}) {
        try {
            WriteIconFile(kIcon, destination);
            ADD_FAILURE() << "written";
        } catch (const ConversionError& error) {
            EXPECT_EQ(error.Kind(), FailureKind::TooLarge) << error.what();
        }
    }
    EXPECT_EQ(Contents(Path("photo.ico")), "taken");
    EXPECT_EQ(Names(folder_.Path()), std::vector<std::string>{"photo.ico"});
#endif
}

// A conversion whose caller asked it to stop gives its icon no name, whatever the destination,
// also when the request comes while the next free name is being looked for; what was in the
// folder stays as it was.
TEST_F(IconFileTest, AStopRequestedBeforeTheNameIsGivenLeavesNothing)
{
    struct Case {
        const char* what;
        std::vector<std::string> before;  // files in the folder first, each holding "old"
        bool replace;
        bool stopWhileLookingForAName;
    };
    const Case cases[] = {
        {"a new file", {}, false, false},
        {"a new file whose name is taken", {"photo.ico"}, false, false},
        {"a request while the next name is looked for", {"photo.ico"}, false, true},
        {"an exact file replacing another", {"photo.ico"}, true, false},
        {"an exact file", {}, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove_all(folder_.Path());
        fs::create_directories(folder_.Path());
        for (const std::string& name : c.before) {
            Write(name, "old");
        }
        std::stop_source stop;
        IconDestination destination = c.replace ? IconDestination::Replacing(Path("photo.ico"))
                                                : IconDestination::NewFile(Path("photo.ico"), [&] {
                                                      if (c.stopWhileLookingForAName) {
                                                          stop.request_stop();
                                                      }
                                                      return Path("photo (1).ico");
                                                  });
        destination.Stop = stop.get_token();
        if (!c.stopWhileLookingForAName) {
            stop.request_stop();
        }
        EXPECT_THROW(WriteIconFile(kIcon, destination), ConversionCancelled);
        EXPECT_EQ(Names(folder_.Path()), c.before);
        for (const std::string& name : c.before) {
            EXPECT_EQ(Contents(Path(name)), "old");
        }
    }

    // Unasked, the same token changes nothing.
    Write("photo.ico", "old");
    std::stop_source unasked;
    IconDestination destination = IconDestination::NewFile(Path("photo.ico"), [&] { return Path("photo (1).ico"); });
    destination.Stop = unasked.get_token();
    EXPECT_EQ(WriteIconFile(kIcon, destination), Path("photo (1).ico"));
    EXPECT_EQ(Contents(Path("photo (1).ico")), std::string(kIcon.begin(), kIcon.end()));
}

// Once a process is told to stop, no icon gets a name any more and no temporary file is made.
TEST_F(IconFileTest, NothingIsNamedAfterTheProcessWasToldToStop)
{
    const fs::path folder = folder_.Path();
    EXPECT_EXIT(
        {
            RemoveUnfinishedIconFiles();
            bool refused = false;
            try {
                WriteIconFile(kIcon, IconDestination::NewFile(folder / "photo.ico", {}));
            } catch (const ConversionError&) {
                refused = true;
            }
            try {
                WriteIconFile(kIcon, IconDestination::Replacing(folder / "exact.ico"));
            } catch (const ConversionError&) {
            }
            ::_exit(refused && fs::is_empty(folder) ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

}  // namespace
}  // namespace facetry
