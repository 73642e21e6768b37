// A file written whole before it has its name: whatever fails on the way, the target is as it
// was and no temporary file is left beside it.
#include "platform/atomic_file.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "support/file_size_limit.h"
#include "support/temp_folder.h"

namespace facetry {
namespace {

namespace fs = std::filesystem;
using test::ReadTextFile;
using test::TempFolder;
using test::WriteTextFile;

const std::vector<std::uint8_t> kBytes(100, 'n');

std::set<std::string> Names(const fs::path& folder)
{
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) {
        names.insert(entry.path().filename().string());
    }
    return names;
}

// Every way a file can end without a name: its write fails, a name it is offered is taken or
// cannot be given, or it is dropped before it is named. The folder is as it was each time.
TEST(AtomicFile, AFileThatGetsNoNameLeavesTheFolderAsItWas)
{
    struct Case {
        const char* what;
        std::optional<std::string> before;  // what the target held first, if it was there
        int expected;                       // what the failing step answers
        int (*run)(AtomicFile& file, const fs::path& target);
    };
    const auto writeTooMuch = [](AtomicFile& file, const fs::path&) {
        const test::FileSizeLimit limit(16);
        return file.Write(kBytes);
    };
    const auto nameTaken = [](AtomicFile& file, const fs::path& target) {
        EXPECT_EQ(file.Write(kBytes), 0);
        return file.NameWithoutReplacing(target);
    };
    const auto replaceAFolder = [](AtomicFile& file, const fs::path& target) {
        fs::remove(target);
        fs::create_directories(target / "inside");
        EXPECT_EQ(file.Write(kBytes), 0);
        const int error = file.NameReplacing();
        fs::remove_all(target);
        WriteTextFile(target, "old");
        return error;
    };
    const auto dropped = [](AtomicFile& file, const fs::path&) { return file.Write(kBytes) == 0 ? -1 : 0; };
    const Case cases[] = {
        {"a write over the size limit, nothing there yet", std::nullopt, EFBIG, writeTooMuch},
        {"a write over the size limit, a file to replace", "old", EFBIG, writeTooMuch},
        {"a name that is taken", "old", EEXIST, nameTaken},
        {"a folder where the file would go", "old", EISDIR, replaceAFolder},
        {"written and never named", "old", -1, dropped},
        {"written and never named, nothing there yet", std::nullopt, -1, dropped},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempFolder temp;
        const fs::path target = temp / "photo.ico";
        if (c.before) {
            WriteTextFile(target, *c.before);
        }
        const std::set<std::string> before = Names(temp.Path());
        {
            AtomicFile file(target);
            ASSERT_EQ(file.OpenError(), 0);
            EXPECT_EQ(c.run(file, target), c.expected);
        }
        EXPECT_EQ(Names(temp.Path()), before);
        if (c.before) {
            EXPECT_EQ(ReadTextFile(target), *c.before);
        }
    }
}

// A name that is taken is refused; the same file then takes another, and tells of it.
TEST(AtomicFile, ATakenNameIsRefusedAndAnotherOneTaken)
{
    TempFolder temp;
    WriteTextFile(temp / "photo.ico", "someone else's");
    AtomicFile file(temp / "photo.ico");
    ASSERT_EQ(file.Write(kBytes), 0);
    std::vector<std::string> told;
    EXPECT_EQ(file.NameWithoutReplacing(temp / "photo.ico", [&] { told.push_back("photo.ico"); }), EEXIST);
    EXPECT_EQ(file.NameWithoutReplacing(temp / "photo (1).ico", [&] { told.push_back("photo (1).ico"); }), 0);
    EXPECT_EQ(told, std::vector<std::string>{"photo (1).ico"});
    EXPECT_EQ(ReadTextFile(temp / "photo.ico"), "someone else's");
    EXPECT_EQ(ReadTextFile(temp / "photo (1).ico"), std::string(kBytes.begin(), kBytes.end()));
    EXPECT_EQ(Names(temp.Path()), (std::set<std::string>{"photo (1).ico", "photo.ico"}));
}

// A folder that is not there: nothing is made, and the reason is told.
TEST(AtomicFile, AMissingFolderIsToldAtOnce)
{
    TempFolder temp;
    AtomicFile file(temp / "missing" / "photo.ico");
    EXPECT_EQ(file.OpenError(), ENOENT);
    EXPECT_EQ(file.Write(kBytes), ENOENT);
    EXPECT_EQ(file.NameReplacing(), ENOENT);
    EXPECT_TRUE(fs::is_empty(temp.Path()));
}

// Once the process abandons its files, a file being written gets no name, none is made any
// more, and the temporary a replacement had is gone.
TEST(AtomicFile, AbandonedFilesAreNeverNamed)
{
    const TempFolder temp;
    const fs::path folder = temp.Path();
    EXPECT_EXIT(
        {
            WriteTextFile(folder / "settings.json", "old");
            AtomicFile before(folder / "settings.json");
            const bool written = before.Write(kBytes) == 0;
            AbandonAtomicFiles();
            const bool refused = before.NameReplacing() == ECANCELED &&
                                 before.NameWithoutReplacing(folder / "other.json") == ECANCELED;
            const AtomicFile after(folder / "photo.ico");
            const bool noneMade = after.OpenError() == ECANCELED;
            const bool untouched = Names(folder) == std::set<std::string>{"settings.json"} &&
                                   ReadTextFile(folder / "settings.json") == "old";
            ::_exit(written && refused && noneMade && untouched ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

}  // namespace
}  // namespace facetry
