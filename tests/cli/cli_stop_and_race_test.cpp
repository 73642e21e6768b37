// The command line when things happen around it: other runs writing the same folder, a stop
// request in the middle of a conversion, names that could drive a terminal.
#include <signal.h>
#include <sys/types.h>

#include <algorithm>
#include <filesystem>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "cli_process_fixture.h"

namespace facetry {
namespace {

namespace fs = std::filesystem;
using test::ChildOptions;
using test::ChildResult;
using test::CliProcessTest;
using test::IcoFrameSizes;

// The paths named by the "[OK] name -> path" lines, in order.
std::vector<fs::path> OkPaths(const std::string& output)
{
    // Works on finished output and on the partial text that the stop tests pass in while the child
    // still runs.
    std::vector<fs::path> paths;
    std::size_t start = 0;
    while (start < output.size()) {
        const std::size_t end = output.find('\n', start);
        if (end == std::string::npos) {
            break;  // a line still being written is not counted yet
        }
        const std::string line = output.substr(start, end - start);
        // In "[OK] p0.png -> out/p0.ico" the arrow is at index 11, so the path starts at 15 and
        // reads out/p0.ico.
        const std::size_t arrow = line.find(" -> ");
        if (line.rfind("[OK] ", 0) == 0 && arrow != std::string::npos) {
            paths.emplace_back(line.substr(arrow + 4));
        }
        start = end + 1;
    }
    return paths;
}

// Sorted because a directory is listed in no fixed order. Each path begins with the folder as
// given; a folder that does not exist throws.
std::vector<fs::path> Entries(const fs::path& folder)
{
    std::vector<fs::path> entries;
    for (const auto& entry : fs::directory_iterator(folder)) {
        entries.push_back(entry.path());
    }
    std::sort(entries.begin(), entries.end());
    return entries;
}

// Polled while the child runs. With the error code, a folder that cannot be opened gives an empty
// loop and false, not an exception.
bool HoldsImageLibraryTemporaryFile(const fs::path& folder)
{
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(folder, ec)) {
        if (entry.path().filename().string().rfind("magick-", 0) == 0) {
            return true;
        }
    }
    return false;
}

TEST_F(CliProcessTest, TwoRunsIntoOneFolderEachKeepTheirOwnIcons)
{
    // Both runs read the same p0.png to p23.png, so they want the same icon names in the same
    // folder.
    constexpr int kPictures = 24;
    for (int i = 0; i < kPictures; ++i) {
        Image("in/p" + std::to_string(i) + ".png");
    }
    fs::create_directories(Path("out"));
    // The runs differ in their sizes, so every icon tells which run wrote it.
    ChildResult sixteen;
    std::thread other([&] { sixteen = Run({"in", "-o", "out", "-j", "0", "-s", "16"}); });
    const ChildResult thirtyTwo = Run({"in", "-o", "out", "-j", "0", "-s", "32"});
    // The join comes before the first ASSERT: a failing ASSERT returns from the test, and
    // destroying a joinable thread ends the process. It also makes sixteen safe to read here.
    other.join();

    ASSERT_EQ(sixteen.exitCode, 0) << sixteen.error;
    ASSERT_EQ(thirtyTwo.exitCode, 0) << thirtyTwo.error;
    std::set<fs::path> claimed;
    const std::pair<const ChildResult*, std::uint32_t> runs[] = {{&sixteen, 16u}, {&thirtyTwo, 32u}};
    for (const auto& [run, size] : runs) {
        const std::vector<fs::path> paths = OkPaths(run->output);
        EXPECT_EQ(paths.size(), static_cast<std::size_t>(kPictures));
        for (const fs::path& path : paths) {
            EXPECT_EQ(IcoFrameSizes(Path(path)), std::vector<std::uint32_t>(1, size)) << path << " holds another run's icon";
            // The set is shared by both runs, so the insert fails for a path reported twice,
            // whether by one run or by each.
            EXPECT_TRUE(claimed.insert(path).second) << path << " reported by both runs";
        }
    }
    // 24 icons from each run make 48 entries; an overwritten icon or a leftover temporary file
    // would change the count.
    EXPECT_EQ(Entries(Path("out")).size(), static_cast<std::size_t>(2 * kPictures));
}

// Each stop request, while the image library holds a temporary file on disk: the process ends
// by that signal (so a shell or script around it stops too), prints the summary so far, and
// leaves neither the library's file nor an icon behind.
TEST_F(CliProcessTest, AStopRequestLeavesNothingBehind)
{
    test::WriteTestImage(Path("big.png"), 4096, 4096);
    for (const int signal : {SIGINT, SIGTERM, SIGHUP}) {
        SCOPED_TRACE(signal);
        const fs::path temporary = Path("tmp-" + std::to_string(signal));
        fs::create_directories(temporary);
        bool sent = false;
        ChildOptions options;
        options.args = {"big.png", "--shape", "circle", "-o", "out"};
        // Both variables name the folder that the callback watches, so the spilled file is seen
        // there and its removal can be checked afterwards.
        options.environment = {{"TMPDIR", temporary.string()}, {"MAGICK_TEMPORARY_PATH", temporary.string()}};
        options.whileRunning = [&](pid_t child, const std::string&, const std::string&) {
            // The flag keeps the signal to one delivery. If kill fails it stays false, and the
            // next call tries again.
            if (!sent && HoldsImageLibraryTemporaryFile(temporary)) {
                sent = ::kill(child, signal) == 0;
            }
        };
        const ChildResult result = RunWith(options);
        // Without this check, a run that finished before any signal would be judged by the
        // expectations for a stopped one.
        ASSERT_TRUE(sent) << "the conversion never spilled to disk: " << result.output << result.error;
        EXPECT_TRUE(result.endedBySignal);
        // The shell convention: SIGINT is 2 and gives 130, SIGTERM 143, SIGHUP 129. The check
        // above tells a real death by signal from a plain exit with that number.
        EXPECT_EQ(result.exitCode, 128 + signal);
        // The interrupted picture counts neither as converted nor as failed.
        EXPECT_NE(result.output.find("Conversion finished: 0 succeeded, 0 failed."), std::string::npos)
            << result.output;
        EXPECT_TRUE(fs::is_empty(temporary));
        // The folder may never have been made. The existence test must come first, as is_empty
        // throws on a missing path.
        EXPECT_TRUE(!fs::exists(Path("out")) || fs::is_empty(Path("out")));
    }
}

// Ctrl+C at several moments of a batch: every icon in the folder is whole and has its line,
// and no temporary file is left.
TEST_F(CliProcessTest, CtrlCInABatchLeavesOnlyWholeReportedIcons)
{
    // The latest stop waits for 20 reported icons, so 60 pictures leave work to interrupt.
    for (int i = 0; i < 60; ++i) {
        test::WriteTestImage(Path("in/p" + std::to_string(i) + ".png"), 200, 200);
    }
    for (const std::size_t after : {1u, 7u, 20u}) {
        SCOPED_TRACE(after);
        const fs::path out = Path("out-" + std::to_string(after));
        bool sent = false;
        ChildOptions options;
        options.args = {"in", "-o", out.string(), "-j", "0"};
        options.whileRunning = [&](pid_t child, const std::string& output, const std::string&) {
            // At least, not exactly: several lines can arrive between two calls, so the count may
            // jump from 5 to 9 and never equal 7.
            if (!sent && OkPaths(output).size() >= after) {
                sent = ::kill(child, SIGINT) == 0;
            }
        };
        const ChildResult result = RunWith(options);
        ASSERT_TRUE(sent);
        EXPECT_EQ(result.exitCode, 128 + SIGINT);
        const std::vector<fs::path> reported = OkPaths(result.output);
        EXPECT_NE(result.output.find("Conversion finished: " + std::to_string(reported.size()) + " succeeded, 0 failed."),
                  std::string::npos)
            << result.output;
        std::set<fs::path> reportedSet(reported.begin(), reported.end());
        // The run was given this same folder path with -o, so the listed paths and the printed
        // ones can be compared as they are.
        for (const fs::path& entry : Entries(out)) {
            EXPECT_EQ(reportedSet.count(entry), 1u) << entry << " is in the folder without its [OK] line";
            // No -s is given, so a whole icon holds all 11 default sizes.
            EXPECT_EQ(IcoFrameSizes(entry).size(), 11u) << entry;
        }
    }
}

TEST_F(CliProcessTest, NamesAreShownWithTheirControlCharactersEscaped)
{
    // ESC ] 0 ; text BEL sets the window title in many terminals, and a newline in a name could
    // start a line that looks like a real report.
    Image("in/a\x1b]0;owned\x07.png");
    Image("in/b\n[OK] forged.png");
    const ChildResult result = Run({"in", "-s", "16"});
    EXPECT_EQ(result.exitCode, 0) << result.error;
    EXPECT_EQ(result.output.find('\x1b'), std::string::npos);
    EXPECT_EQ(result.output.find("\n[OK] forged"), std::string::npos) << result.output;
    // The doubled backslashes stand for one printed backslash. Both the picture's name and the
    // icon's path must be escaped.
    EXPECT_NE(result.output.find("[OK] a\\x1b]0;owned\\x07.png -> in/a\\x1b]0;owned\\x07.ico"), std::string::npos)
        << result.output;
    EXPECT_NE(result.output.find("[OK] b\\n[OK] forged.png -> in/b\\n[OK] forged.ico"), std::string::npos)
        << result.output;

    // The warning about a missing path goes to the error stream and needs the same escaping; a raw
    // carriage return would let later text overwrite the line.
    const ChildResult missing = Run({"gone\r.png"});
    EXPECT_NE(missing.error.find("Warning: Input path not found: gone\\r.png\n"), std::string::npos) << missing.error;
}

TEST_F(CliProcessTest, DoubleDashEndsTheOptions)
{
    Image("-x.png");
    // After the double dash, -h is taken as a path too. No such file exists, so it brings a
    // warning, while the exit code stays 0 because the other input converts.
    const ChildResult result = Run({"-s", "16", "--", "-x.png", "-h"});
    EXPECT_EQ(result.exitCode, 0) << result.error;
    EXPECT_NE(result.output.find("[OK] -x.png -> -x.ico"), std::string::npos) << result.output;
    EXPECT_NE(result.error.find("Warning: Input path not found: -h"), std::string::npos) << result.error;
    EXPECT_EQ(IcoFrameSizes(Path("-x.ico")), std::vector<std::uint32_t>{16});
}

}  // namespace
}  // namespace facetry
