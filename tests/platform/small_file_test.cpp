/*
 * Exercises reading and replacing a small file when its path holds a regular file, a link, a FIFO,
 * a folder, a socket or nothing. A Maker puts one of these at the path inside a fresh temporary
 * folder. The test then calls ReadSmallRegularFile or ReplaceFileContents, and checks the result
 * along with what is left on disk. Calls that could block on a FIFO run inside
 * ReturnsWithoutAPeer. Further tests cover permission bits, failed writes and the names of
 * temporary files.
 */
#include <gtest/gtest.h>

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "platform/small_file.h"
#include "support/fifo_guard.h"
#include "support/file_size_limit.h"
#include "support/temp_folder.h"

namespace facetry {
namespace {

namespace fs = std::filesystem;
using test::ReadTextFile;
using test::ReturnsWithoutAPeer;
using test::TempFolder;
using test::WriteTextFile;

using Maker = std::function<void(const TempFolder&, const fs::path&)>;

Maker File(std::string contents)
{
    return [contents](const TempFolder&, const fs::path& path) { WriteTextFile(path, contents); };
}

// Makes a link at the path. A relative target is placed in the temporary folder and an absolute
// one, such as /dev/zero, is used as it is. Without makeTarget nothing is created at the target,
// so a relative link can dangle.
Maker LinkTo(const char* target, Maker makeTarget = {})
{
    return [target, makeTarget](const TempFolder& temp, const fs::path& path) {
        if (makeTarget) {
            makeTarget(temp, temp / target);
        }
        fs::create_symlink(fs::path(target).is_absolute() ? fs::path(target) : temp / target, path);
    };
}

void MakeFifo(const TempFolder&, const fs::path& path)
{
    ASSERT_EQ(::mkfifo(path.c_str(), 0644), 0);
}

void MakeFolder(const TempFolder&, const fs::path& path)
{
    // The inner folder makes this one non-empty, and lets a test see that its contents survived.
    fs::create_directories(path / "inside");
}

void MakeSocket(const TempFolder&, const fs::path& path)
{
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // sun_path is a fixed array, and the strict comparison leaves room for the terminating zero
    // that strcpy writes.
    ASSERT_LT(path.native().size(), sizeof(address.sun_path));
    std::strcpy(address.sun_path, path.c_str());
    const int sock = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    ASSERT_GE(sock, 0);
    // Binding is what creates the socket's name in the file system.
    ASSERT_EQ(::bind(sock, reinterpret_cast<const sockaddr*>(&address), sizeof(address)), 0);
    ::close(sock);  // the name stays
}

// The names in the folder: nothing is left beside the file.
std::set<std::string> Names(const fs::path& folder)
{
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) {
        names.insert(entry.path().filename().string());
    }
    return names;
}

// An Expected of nullopt means the read is refused, which differs from the empty string an empty
// file gives.
struct ReadCase {
    const char* Name;
    Maker Make;
    std::size_t MaxBytes;
    std::optional<std::string> Expected;
};

TEST(SmallFile, ReadsOnlyRegularFilesAndNeverWaits)
{
    // A file longer than MaxBytes is cut, not refused: ten digits with a limit of 4 give "0123".
    const std::vector<ReadCase> cases = {
        {"regular file", File("{\"Language\": \"ja\"}"), 100, "{\"Language\": \"ja\"}"},
        {"empty file", File(""), 100, ""},
        {"longer than asked", File("0123456789"), 4, "0123"},
        {"link to a regular file", LinkTo("other.json", File("{}")), 100, "{}"},
        {"missing", [](const TempFolder&, const fs::path&) {}, 100, std::nullopt},
        {"folder", MakeFolder, 100, std::nullopt},
        {"FIFO", MakeFifo, 100, std::nullopt},
        {"link to a FIFO", LinkTo("pipe", MakeFifo), 100, std::nullopt},
        {"link to a device", LinkTo("/dev/zero"), 100, std::nullopt},
        {"socket", MakeSocket, 100, std::nullopt},
    };
    for (const ReadCase& c : cases) {
        SCOPED_TRACE(c.Name);
        TempFolder temp;
        const fs::path path = temp / "settings.json";
        c.Make(temp, path);
        std::optional<std::string> read;
        EXPECT_TRUE(ReturnsWithoutAPeer(path, [&] { read = ReadSmallRegularFile(path, c.MaxBytes); }));
        EXPECT_EQ(read, c.Expected);
    }
}

TEST(SmallFile, ReplacesTheWholeFileAndLeavesNothingBeside)
{
    // The longer file holds 5002 bytes, so a replacement that overwrote the start without
    // shortening the file would leave a visible tail.
    const std::vector<std::pair<const char*, Maker>> cases = {
        {"no file yet", [](const TempFolder&, const fs::path&) {}},
        {"a shorter file", File("{}")},
        {"a longer file", File(std::string(5000, ' ') + "{}")},
    };
    for (const auto& [name, make] : cases) {
        SCOPED_TRACE(name);
        TempFolder temp;
        const fs::path path = temp / "settings.json";
        make(temp, path);
        EXPECT_TRUE(ReplaceFileContents(path, "{\r\n  \"Language\": \"ja\"\r\n}"));
        EXPECT_EQ(ReadTextFile(path), "{\r\n  \"Language\": \"ja\"\r\n}");
        EXPECT_EQ(Names(temp.Path()), std::set<std::string>{"settings.json"});
    }
}

TEST(SmallFile, ReplacesALinkAndNeverWritesThroughIt)
{
    const std::vector<std::pair<const char*, Maker>> cases = {
        {"link to a file", LinkTo("other.json", File("precious"))},
        {"link to a missing file", LinkTo("other.json")},
        {"link to a FIFO", LinkTo("other.json", MakeFifo)},
    };
    for (const auto& [name, make] : cases) {
        SCOPED_TRACE(name);
        TempFolder temp;
        const fs::path path = temp / "settings.json";
        make(temp, path);
        // symlink_status does not follow links. For the missing target it gives not_found, so the
        // same comparison after the call also shows that no target was created through the link.
        const fs::file_type otherType = fs::symlink_status(temp / "other.json").type();
        const std::string otherBytes = otherType == fs::file_type::regular ? ReadTextFile(temp / "other.json") : "";

        bool replaced = false;
        EXPECT_TRUE(ReturnsWithoutAPeer(temp / "other.json", [&] { replaced = ReplaceFileContents(path, "{}"); }));
        EXPECT_TRUE(replaced);
        EXPECT_EQ(fs::symlink_status(path).type(), fs::file_type::regular);
        EXPECT_EQ(ReadTextFile(path), "{}");
        EXPECT_EQ(fs::symlink_status(temp / "other.json").type(), otherType);
        if (otherType == fs::file_type::regular) {
            EXPECT_EQ(ReadTextFile(temp / "other.json"), otherBytes);
        }
    }
}

TEST(SmallFile, LeavesAnythingButAFileOrLinkAlone)
{
    const std::vector<std::pair<const char*, Maker>> cases = {
        {"FIFO", MakeFifo},
        {"folder", MakeFolder},
        {"socket", MakeSocket},
    };
    for (const auto& [name, make] : cases) {
        SCOPED_TRACE(name);
        TempFolder temp;
        const fs::path path = temp / "settings.json";
        make(temp, path);
        const fs::file_type type = fs::symlink_status(path).type();

        // Starts as true so that the EXPECT_FALSE below passes only if the call really ran and
        // returned false.
        bool replaced = true;
        EXPECT_TRUE(ReturnsWithoutAPeer(path, [&] { replaced = ReplaceFileContents(path, "{}"); }));
        EXPECT_FALSE(replaced);
        EXPECT_EQ(fs::symlink_status(path).type(), type);
        EXPECT_EQ(Names(temp.Path()), std::set<std::string>{"settings.json"});
        if (type == fs::file_type::directory) {
            EXPECT_TRUE(fs::is_directory(path / "inside"));
        }
    }
}

TEST(SmallFile, TheNewFileKeepsThePermissionBitsOfTheOldOne)
{
    // umask can only be read by setting it, so a temporary value goes in and the old one is put
    // back at once.
    const mode_t mask = ::umask(022);
    ::umask(mask);
    const std::vector<std::pair<std::optional<mode_t>, mode_t>> cases = {
        {0600, 0600},
        {0640, 0640},
        {0604, 0604},
        {std::nullopt, 0666 & ~mask},  // a new file: as any file the program creates
    };
    for (const auto& [before, after] : cases) {
        // The trace shows the mode in decimal: 0600 appears as 384.
        SCOPED_TRACE(before ? std::to_string(*before) : "none");
        TempFolder temp;
        const fs::path path = temp / "settings.json";
        if (before) {
            WriteTextFile(path, "{}");
            // chmod is not subject to the umask, so the old file gets exactly these bits.
            ASSERT_EQ(::chmod(path.c_str(), *before), 0);
        }
        EXPECT_TRUE(ReplaceFileContents(path, "{\"Language\": \"en\"}"));
        struct stat status {};
        ASSERT_EQ(::stat(path.c_str(), &status), 0);
        // The mask drops the file type bits and keeps the permission, set-ID and sticky bits. With
        // a umask of 022 a new file is expected to have 0644.
        EXPECT_EQ(status.st_mode & 07777, after);
    }
}

TEST(SmallFile, AFailureLeavesTheOldFileAndNoTemporaryFile)
{
    TempFolder temp;
    const fs::path path = temp / "settings.json";
    WriteTextFile(path, "old");

    {
        // The limit lives only in this block, so it no longer applies when the file is checked
        // afterwards. The 100 bytes written exceed it.
        const test::FileSizeLimit limit(16);  // the write stops after 16 bytes
        EXPECT_FALSE(ReplaceFileContents(path, std::string(100, 'x')));
    }
    EXPECT_EQ(ReadTextFile(path), "old");
    EXPECT_EQ(Names(temp.Path()), std::set<std::string>{"settings.json"});

    // The parent folder does not exist; the call must fail and, as the names below show, must not
    // create it.
    EXPECT_FALSE(ReplaceFileContents(temp / "missing" / "settings.json", "{}"));
    EXPECT_EQ(Names(temp.Path()), std::set<std::string>{"settings.json"});
}

TEST(SmallFile, TemporaryNamesAreDotNamesBesideTheTarget)
{
    // Two calls for the same target must give different names.
    const fs::path first = TemporaryPathBeside("/a/b/settings.json");
    const fs::path second = TemporaryPathBeside("/a/b/settings.json");
    EXPECT_NE(first, second);
    for (const fs::path& name : {first, second}) {
        EXPECT_EQ(name.parent_path(), fs::path("/a/b"));
        // rfind with position 0 can match only at the start, which makes this a prefix test.
        EXPECT_EQ(name.filename().string().rfind(".settings.json.", 0), 0u) << name;
        EXPECT_EQ(name.extension(), ".tmp");
    }

    // A name as long as a name may be leaves room for the tag, cut where no character is split
    // (each "é" is two bytes, the name 255 bytes with its extension).
    const std::string longest = std::string(1, 'a') + [] {
        std::string accents;
        for (int i = 0; i < 125; ++i) {
            accents += "\xC3\xA9";
        }
        return accents;
    }() + ".ico";
    // One byte for "a", 125 times two for the accents and four for ".ico" make 255.
    ASSERT_EQ(longest.size(), 255u);
    const std::string temporary = TemporaryPathBeside(fs::path("/a") / longest).filename().string();
    EXPECT_LE(temporary.size(), 255u);
    EXPECT_EQ(temporary.substr(0, 2), ".a");
    EXPECT_EQ(fs::path(temporary).extension(), ".tmp");
    // Takes the text between the leading dot and the next one. It is "a" plus whole two-byte
    // characters, so its length is odd; an even length would mean half a character was left at the
    // cut.
    const std::string stem = temporary.substr(1, temporary.find('.', 1) - 1);
    EXPECT_EQ(stem.size() % 2, 1u) << "a character was split";
}

}  // namespace
}  // namespace facetry
