// Where the command line's lines go: files, pipes, /dev/null, a terminal, and both streams
// into one file. Runs the real program with its standard streams set up by the test.
#include <string>

#include "cli_process_fixture.h"

namespace facetry {
namespace {

using test::CliProcessTest;
using test::StreamTarget;

constexpr const char* kMixedOutput =
    "Facetry ICO CLI\n"
    "Converting 3 image(s) using sizes: [16px]...\n"
    "\n"
    "[OK] a.png -> a.ico\n";
constexpr const char* kMixedTail =
    "[OK] c.png -> c.ico\n"
    "\n"
    "Conversion finished: 2 succeeded, 1 failed.\n";

class ConsoleOutputTest : public CliProcessTest {
protected:
    void SetUp() override
    {
        Image("a.png");
        Garbage("b.png");
        Image("c.png");
    }

    // A run whose lines alternate between output and error: OK, FAILED, OK, summary.
    test::ChildOptions MixedRun(test::StreamSpec output, test::StreamSpec error)
    {
        test::ChildOptions options;
        options.args = {"a.png", "b.png", "c.png", "-s", "16"};
        options.output = std::move(output);
        options.error = std::move(error);
        return options;
    }

    // The combined text of a mixed run has the lines in the order they were printed.
    static void ExpectMixedInOrder(const std::string& text)
    {
        const std::string head = kMixedOutput;
        ASSERT_EQ(text.substr(0, head.size()), head) << text;
        const std::string rest = text.substr(head.size());
        ASSERT_EQ(rest.rfind("[FAILED] b.png: ", 0), 0u) << text;
        const auto failedEnd = rest.find('\n');
        ASSERT_NE(failedEnd, std::string::npos);
        EXPECT_EQ(rest.substr(failedEnd + 1), kMixedTail) << text;
    }
};

TEST_F(ConsoleOutputTest, OutputToAFileIsAppendedAfterWhatItHolds)
{
    test::WriteTextFile(Path("log.txt"), "earlier line\n");
    test::ChildOptions options;
    options.args = {"--version"};
    options.output = {StreamTarget::FileKeep, Path("log.txt")};  // opened at offset 0, not emptied
    const auto result = RunWith(options);
    EXPECT_EQ(result.exitCode, 0);
    EXPECT_EQ(test::ReadTextFile(Path("log.txt")), "earlier line\nFacetry ICO v1.0.0.0\n");
}

TEST_F(ConsoleOutputTest, EachRedirectedStreamGetsItsOwnWriter)
{
    const auto result = RunWith(MixedRun({StreamTarget::FileTruncate, Path("out.txt")}, {StreamTarget::Pipe, {}}));
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_EQ(test::ReadTextFile(Path("out.txt")), std::string(kMixedOutput) + kMixedTail);
    EXPECT_EQ(result.error.rfind("[FAILED] b.png: ", 0), 0u) << result.error;
    EXPECT_EQ(result.output, "");
}

TEST_F(ConsoleOutputTest, OutputToDevNullIsDiscardedAndErrorsStillArrive)
{
    const auto result = RunWith(MixedRun({StreamTarget::DevNull, {}}, {StreamTarget::Pipe, {}}));
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_EQ(result.output, "");
    EXPECT_EQ(result.error.rfind("[FAILED] b.png: ", 0), 0u) << result.error;
    EXPECT_TRUE(Exists("a.ico"));
    EXPECT_TRUE(Exists("c.ico"));
}

TEST_F(ConsoleOutputTest, BothStreamsInOnePipeKeepTheirOrder)
{
    const auto result = RunWith(MixedRun({StreamTarget::Pipe, {}}, {StreamTarget::SameAsOutput, {}}));
    EXPECT_EQ(result.exitCode, 1);
    ExpectMixedInOrder(result.output);
}

TEST_F(ConsoleOutputTest, BothStreamsInOneFileShareOneWriter)
{
    // Like `> log 2>&1`: one open file behind both descriptors.
    RunWith(MixedRun({StreamTarget::FileTruncate, Path("log1.txt")}, {StreamTarget::SameAsOutput, {}}));
    ExpectMixedInOrder(test::ReadTextFile(Path("log1.txt")));
    std::filesystem::remove(Path("a.ico"));
    std::filesystem::remove(Path("c.ico"));

    // Like `> log 2> log`: the same file opened twice; separate writers would overwrite each other.
    RunWith(MixedRun({StreamTarget::FileTruncate, Path("log2.txt")}, {StreamTarget::FileTruncate, Path("log2.txt")}));
    ExpectMixedInOrder(test::ReadTextFile(Path("log2.txt")));
}

TEST_F(ConsoleOutputTest, TerminalReceivesUtf8Japanese)
{
    test::ChildOptions options = MixedRun({StreamTarget::Terminal, {}}, {StreamTarget::Terminal, {}});
    options.args = {"a.png", "missing.png", "-s", "16"};
    options.environment = {{"FACETRY_LANG", "ja"}};
    const auto result = RunWith(options);
    EXPECT_EQ(result.exitCode, 0);
    EXPECT_EQ(result.output,
              "警告: 入力パスが見つかりません: missing.png\n"
              "Facetry ICO CLI\n"
              "1 個の画像をサイズ [16px] で変換中...\n"
              "\n"
              "[OK] a.png -> a.ico\n"
              "\n"
              "変換完了: 成功 1 件, 失敗 0 件。\n");
}

TEST_F(ConsoleOutputTest, OnlyOutputOnTheTerminal)
{
    test::ChildOptions options = MixedRun({StreamTarget::Terminal, {}}, {StreamTarget::FileTruncate, Path("err.txt")});
    const auto result = RunWith(options);
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_EQ(result.output, std::string(kMixedOutput) + kMixedTail);
    EXPECT_EQ(test::ReadTextFile(Path("err.txt")).rfind("[FAILED] b.png: ", 0), 0u);
}

TEST_F(ConsoleOutputTest, ALongLineArrivesWhole)
{
    const std::string name(20000, 'x');
    test::ChildOptions options;
    options.args = {name};
    const auto result = RunWith(options);
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_EQ(result.error,
              "Warning: Input path not found: " + name + "\nError: No valid image files found to convert.\n");
}

TEST_F(ConsoleOutputTest, AReaderThatGoesAwayDoesNotChangeTheExitCode)
{
    // Output to a pipe nobody reads from any more: the lines are lost, the run is not.
    const auto result = RunWith(MixedRun({StreamTarget::BrokenPipe, {}}, {StreamTarget::Pipe, {}}));
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_EQ(result.error.rfind("[FAILED] b.png: ", 0), 0u) << result.error;
    EXPECT_TRUE(Exists("c.ico"));
}

}  // namespace
}  // namespace facetry
