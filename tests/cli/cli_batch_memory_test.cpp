// A batch runs as many pictures at once as its slots and its memory budget allow: pictures are
// let in in their order, side by side while their footprints fit, and one over the budget
// runs alone.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "cli/cli_runner.h"
#include "platform/console_output.h"
#include "platform/processor_count.h"
#include "support/capture_sink.h"
#include "support/temp_folder.h"

namespace facetry {
namespace {

namespace fs = std::filesystem;
using test::CaptureSink;

constexpr ConversionFootprint kBudget{900, 90};

// What each picture of the fake batch holds: "big" ones more than the whole budget, "third"
// ones a third of it, others nothing.
ConversionFootprint FakeFootprint(const fs::path& picture)
{
    const std::string name = picture.filename().string();
    if (name.starts_with("big")) {
        return {kBudget.MemoryBytes + 1, 1};
    }
    if (name.starts_with("third")) {
        return {kBudget.MemoryBytes / 3, kBudget.PixelCacheBytes / 3};
    }
    return {};
}

// Records which pictures convert at the same time. A picture given a partner waits until the
// partner has started too (a wrong serial run would fail on the generous bound, not on a busy
// machine); every other picture holds on for a moment, so that a picture let in too early would
// be seen beside it.
using Partners = std::vector<std::pair<std::string, std::string>>;

class OverlapRecorder {
public:
    explicit OverlapRecorder(Partners partners = {})
        : partners_(std::move(partners))
    {
    }

    IconConverter Converter()
    {
        return [this](const fs::path& input, const IconDestination& destination, std::span<const std::uint32_t>,
                      IconShape) {
            const std::string name = input.filename().string();
            std::unique_lock hold(lock_);
            running_.push_back(name);
            order_.push_back(name);
            mostAtOnce_ = std::max(mostAtOnce_, running_.size());
            for (const std::string& other : running_) {
                if (other != name) {
                    overlaps_.push_back({name, other});
                }
            }
            changed_.notify_all();
            const std::string partner = PartnerOf(name);
            if (partner.empty()) {
                changed_.wait_for(hold, std::chrono::milliseconds(50), [] { return false; });
            } else {
                changed_.wait_for(hold, std::chrono::seconds(60), [&] {
                    return std::find(order_.begin(), order_.end(), partner) != order_.end();
                });
            }
            running_.erase(std::find(running_.begin(), running_.end(), name));
            std::ofstream(destination.Path) << name;
            return destination.Path;
        };
    }

    bool Overlapped(const std::string& a, const std::string& b) const
    {
        return std::any_of(overlaps_.begin(), overlaps_.end(), [&](const auto& pair) {
            return (pair.first == a && pair.second == b) || (pair.first == b && pair.second == a);
        });
    }
    bool OverlappedAny(const std::string& a) const
    {
        return std::any_of(overlaps_.begin(), overlaps_.end(),
                           [&](const auto& pair) { return pair.first == a || pair.second == a; });
    }
    const std::vector<std::string>& StartOrder() const { return order_; }
    std::size_t MostAtOnce() const { return mostAtOnce_; }

private:
    std::string PartnerOf(const std::string& name) const
    {
        for (const auto& [a, b] : partners_) {
            if (a == name) {
                return b;
            }
            if (b == name) {
                return a;
            }
        }
        return {};
    }

    const Partners partners_;
    std::mutex lock_;
    std::condition_variable changed_;
    std::vector<std::string> running_;
    std::vector<std::string> order_;
    std::size_t mostAtOnce_ = 0;
    std::vector<std::pair<std::string, std::string>> overlaps_;
};

class CliBatchMemory : public ::testing::Test {
protected:
    void SetUp() override { InstallConsoleSinks(output_, error_); }
    void TearDown() override { InstallConsoleSinks(MakeNullSink(), MakeNullSink()); }

    std::string Touch(const std::string& name)
    {
        const fs::path path = folder_ / name;
        std::ofstream(path) << "x";
        return path.string();
    }
    std::vector<std::string> OkLines() const
    {
        std::vector<std::string> lines;
        for (const auto& line : output_->Lines()) {
            if (line.starts_with("[OK]")) {
                lines.push_back(line.substr(5, line.find(" ->") - 5));
            }
        }
        return lines;
    }

    test::TempFolder folder_;
    std::shared_ptr<CaptureSink> output_ = std::make_shared<CaptureSink>();
    std::shared_ptr<CaptureSink> error_ = std::make_shared<CaptureSink>();
};

TEST_F(CliBatchMemory, PicturesShareTheBudgetAndOneOverItRunsAlone)
{
    const std::vector<std::string> names = {"third1.png", "third2.png", "third3.png", "third4.png",
                                            "big1.png",   "third5.png", "third6.png", "big2.png"};
    std::vector<std::string> args;
    for (const std::string& name : names) {
        args.push_back(Touch(name));
    }
    args.insert(args.end(), {"-j", "8"});
    OverlapRecorder recorder(Partners{{"third1.png", "third2.png"}, {"third5.png", "third6.png"}});
    EXPECT_EQ(CliRunner::Run(args, recorder.Converter(), {&FakeFootprint, kBudget}), 0);

    EXPECT_EQ(OkLines(), names);  // the lines keep the order of the pictures
    // Nothing overtakes a picture that waits for room: a big one, and the pictures behind it,
    // start after every picture before them. (Pictures let in side by side may reach the
    // converter in either order.)
    const auto& started = recorder.StartOrder();
    const auto startOf = [&](const std::string& name) { return std::find(started.begin(), started.end(), name); };
    for (const char* waiting : {"big1.png", "third5.png", "third6.png", "big2.png"}) {
        for (auto earlier = names.begin(); *earlier != waiting; ++earlier) {
            if (!(std::string(waiting) == "third6.png" && *earlier == "third5.png")) {
                EXPECT_LT(startOf(*earlier), startOf(waiting)) << *earlier << " before " << waiting;
            }
        }
    }
    EXPECT_FALSE(recorder.OverlappedAny("big1.png"));
    EXPECT_FALSE(recorder.OverlappedAny("big2.png"));
    EXPECT_LE(recorder.MostAtOnce(), 3u);  // three thirds fill the budget
    EXPECT_TRUE(recorder.Overlapped("third1.png", "third2.png"));
    EXPECT_TRUE(recorder.Overlapped("third5.png", "third6.png"));
}

TEST_F(CliBatchMemory, WithoutTheOptionPicturesRunSideBySideAndOneJobRunsThemInTurn)
{
    if (AllowedProcessorCount() < 2) {
        GTEST_SKIP() << "one processor: one picture at a time";
    }
    const std::vector<std::string> files = {Touch("a.png"), Touch("b.png"), Touch("c.png")};
    {
        OverlapRecorder recorder(Partners{{"a.png", "b.png"}});
        EXPECT_EQ(CliRunner::Run(files, recorder.Converter(), {&FakeFootprint, kBudget}), 0);
        EXPECT_TRUE(recorder.Overlapped("a.png", "b.png"));
    }
    for (const char* name : {"a.ico", "b.ico", "c.ico"}) {
        fs::remove(folder_ / name);
    }
    std::vector<std::string> oneJob = files;
    oneJob.insert(oneJob.end(), {"-j", "1"});
    OverlapRecorder recorder;
    EXPECT_EQ(CliRunner::Run(oneJob, recorder.Converter(), {&FakeFootprint, kBudget}), 0);
    EXPECT_FALSE(recorder.OverlappedAny("a.png"));
    EXPECT_FALSE(recorder.OverlappedAny("b.png"));
}

}  // namespace
}  // namespace facetry
