/*
 * Checks that console lines stay whole when several threads write, and that each line reaches the
 * sink meant for it. The first test wraps a deliberately slow sink in a serialized one, writes
 * from eight threads and cuts the collected text back into lines. The second writes through the
 * global functions, first with no sinks installed and then with capturing ones.
 */
#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "platform/console_output.h"
#include "support/capture_sink.h"

namespace facetry {
namespace {

// Appends a line one character at a time, yielding in between, so that unserialized callers
// would interleave inside a line.
class SlowSink final : public TextSink {
public:
    void WriteLine(std::string_view text) override
    {
        for (const char c : text) {
            // Nothing here guards text_; the serializing wrapper has to keep the threads apart.
            text_.push_back(c);
            std::this_thread::yield();
        }
        text_.push_back('\n');
    }
    void Flush() override {}
    const std::string& Text() const { return text_; }

private:
    std::string text_;
};

TEST(ConsoleSinks, SerializedSinkKeepsLinesWholeAcrossThreads)
{
    auto slow = std::make_shared<SlowSink>();
    const auto sink = MakeSerializedSink(slow);
    constexpr int kThreads = 8;
    constexpr int kLines = 200;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&sink, t] {
            const std::string line(40, static_cast<char>('a' + t));
            for (int i = 0; i < kLines; ++i) {
                sink->WriteLine(line);
            }
        });
    }
    // The text may be read only after every writer has finished.
    for (auto& thread : threads) {
        thread.join();
    }
    std::size_t lines = 0;
    const std::string& text = slow->Text();
    // Each line is 40 equal letters and a newline, hence the step of 41. A torn line would mix
    // letters or move a newline.
    for (std::size_t start = 0; start < text.size(); start += 41) {
        const std::string line = text.substr(start, 40);
        EXPECT_EQ(line, std::string(40, line[0]));
        EXPECT_EQ(text[start + 40], '\n');
        ++lines;
    }
    EXPECT_EQ(lines, static_cast<std::size_t>(kThreads * kLines));
}

TEST(ConsoleSinks, NothingInstalledMeansNullSinksAndInstalledSinksReceiveLines)
{
    EXPECT_NO_THROW(WriteOutputLine("nowhere"));
    {
        test::CapturedConsole console;
        WriteOutputLine("out");
        WriteErrorLine("err");
        // An empty line still counts as a line.
        WriteOutputLine("");
        EXPECT_EQ(console.Output().Lines(), (std::vector<std::string>{"out", ""}));
        EXPECT_EQ(console.Error().Lines(), (std::vector<std::string>{"err"}));
        FlushConsoleSinks();
    }
}

}  // namespace
}  // namespace facetry
