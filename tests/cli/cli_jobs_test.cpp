// -j/--jobs: several pictures at once, with the names and the result lines of a run that
// converts one picture after another.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "cli/cli_runner.h"
#include "platform/console_output.h"
#include "support/capture_sink.h"
#include "support/temp_folder.h"

namespace facetry {
namespace {

namespace fs = std::filesystem;
using test::CaptureSink;

// Each test runs CliRunner::Run inside the test process with a fake converter and then reads the
// lines kept by the two capture sinks. A sink must be installed before the run whose lines it
// should hold, so a test that swaps output_ has to call InstallConsoleSinks again.
class CliJobs : public ::testing::Test {
protected:
    void SetUp() override
    {
        fs::create_directories(folder_ / "in");
        InstallConsoleSinks(output_, error_);
    }
    // Null sinks take the place of the captures, so console text written after a test no longer
    // reaches that test's sinks.
    void TearDown() override { InstallConsoleSinks(MakeNullSink(), MakeNullSink()); }
    fs::path Touch(const std::string& name)
    {
        const fs::path path = folder_ / "in" / name;
        // One byte is enough, because the fake converter works from the file name and does not
        // open the picture.
        std::ofstream(path) << "x";
        return path;
    }

    // A converter that writes a small file, fails for names holding "bad", and makes the
    // earlier pictures finish last so that a run in input order only comes from the runner.
    IconConverter FakeConverter(std::atomic<int>& running, std::atomic<int>& mostAtOnce)
    {
        // The lambda keeps references to both counters, so they must outlive the run. The tests
        // declare them as locals ahead of the call.
        return [&running, &mostAtOnce](const fs::path& input, const IconDestination& destination,
                                       std::span<const std::uint32_t>, IconShape) {
            const int now = ++running;
            int seen = mostAtOnce.load();
            // Raises the shared maximum without a lock. A failed exchange reloads seen, so with
            // now at 3 and another thread storing 2 the loop tries again, while a stored 3 ends
            // it.
            while (now > seen && !mostAtOnce.compare_exchange_weak(seen, now)) {
            }
            const std::string name = input.filename().string();
            std::this_thread::sleep_for(std::chrono::milliseconds(name.front() == 'a' ? 60 : 5));
            // The count drops before the possible throw; otherwise a failed picture would stay
            // counted as running and push later readings too high.
            --running;
            if (name.find("bad") != std::string::npos) {
                throw std::runtime_error("cannot read " + name);
            }
            // The icon holds its input's name, which lets a test tell which picture produced a
            // given file.
            std::ofstream(destination.Path) << name;
            return destination.Path;
        };
    }

    test::TempFolder folder_;
    std::shared_ptr<CaptureSink> output_ = std::make_shared<CaptureSink>();
    std::shared_ptr<CaptureSink> error_ = std::make_shared<CaptureSink>();
};

// Lists the lines of the output sink first and then those of the error sink, so the order between
// the two streams is not kept. Headings, warnings and the summary are dropped.
std::vector<std::string> ResultLines(const CaptureSink& output, const CaptureSink& error)
{
    std::vector<std::string> lines;
    for (const auto* sink : {&output, &error}) {
        for (const auto& line : sink->Lines()) {
            if (line.starts_with("[OK]") || line.starts_with("[FAILED]")) {
                lines.push_back(line);
            }
        }
    }
    return lines;
}

TEST_F(CliJobs, NamesAndLinesFollowTheInputOrder)
{
    // The first two pictures share the stem "a photo" and are also the slow ones at 60 ms, so
    // names or lines handed out by finishing time would come out differently.
    const fs::path a = Touch("a photo.png");
    const fs::path b = Touch("a photo.jpg");
    const fs::path c = Touch("bad.png");
    const fs::path d = Touch("d.png");
    const fs::path out = folder_ / "out";
    std::atomic<int> running{0}, mostAtOnce{0};
    const int code = CliRunner::Run({a.string(), b.string(), c.string(), d.string(), "-o", out.string(), "--jobs", "3"},
                                    FakeConverter(running, mostAtOnce));
    EXPECT_EQ(code, 1);
    const std::vector<std::string> expectedOk = {
        "[OK] a photo.png -> " + (out / "a photo.ico").string(),
        "[OK] a photo.jpg -> " + (out / "a photo (1).ico").string(),
        "[OK] d.png -> " + (out / "d.ico").string(),
    };
    // Six lines in all: the three results and three others. The failed picture adds none here
    // because its line goes to the error sink.
    EXPECT_EQ(output_->Lines().size(), 2u + expectedOk.size() + 1u);
    std::vector<std::string> ok;
    for (const auto& line : output_->Lines()) {
        if (line.starts_with("[OK]")) {
            ok.push_back(line);
        }
    }
    EXPECT_EQ(ok, expectedOk);
    EXPECT_EQ(error_->Lines(), std::vector<std::string>{"[FAILED] bad.png: cannot read bad.png"});
    // The numbered icon must come from the second input, the .jpg, whichever conversion ended
    // first.
    std::ifstream second(out / "a photo (1).ico");
    std::string content;
    std::getline(second, content);
    EXPECT_EQ(content, "a photo.jpg");
    // Only the upper limit is checked, since how many threads overlap depends on the machine.
    EXPECT_LE(mostAtOnce.load(), 3);
}

TEST_F(CliJobs, OneJobConvertsOneAtATimeAsWithoutTheOption)
{
    const fs::path a = Touch("a.png");
    const fs::path b = Touch("b.png");
    const fs::path c = Touch("c.png");
    std::atomic<int> running{0}, mostAtOnce{0};
    EXPECT_EQ(CliRunner::Run({a.string(), b.string(), c.string(), "-j", "1"}, FakeConverter(running, mostAtOnce)), 0);
    EXPECT_EQ(mostAtOnce.load(), 1);
    const auto withOption = ResultLines(*output_, *error_);
    // The icons lie beside their pictures. They are removed so that the second run finds the same
    // names free; numbered names would change its result lines.
    for (const fs::path& p : {a, b, c}) {
        fs::remove(fs::path(p).replace_extension(".ico"));
    }
    // A new output sink keeps the first run's lines out of the comparison.
    output_ = std::make_shared<CaptureSink>();
    InstallConsoleSinks(output_, error_);
    EXPECT_EQ(CliRunner::Run({a.string(), b.string(), c.string()}, FakeConverter(running, mostAtOnce)), 0);
    EXPECT_EQ(ResultLines(*output_, *error_), withOption);
}

TEST_F(CliJobs, ZeroMeansOnePerProcessorAndBadValuesAreRefused)
{
    const fs::path a = Touch("a.png");
    const fs::path b = Touch("b.png");
    std::atomic<int> running{0}, mostAtOnce{0};
    EXPECT_EQ(CliRunner::Run({a.string(), b.string(), "-j", "0"}, FakeConverter(running, mostAtOnce)), 0);
    // Only the results are checked, as the number of processors differs between machines.
    EXPECT_EQ(ResultLines(*output_, *error_).size(), 2u);
    for (const char* value : {"x", "-1", "1.5", ""}) {
        EXPECT_EQ(CliRunner::Run({a.string(), "-j", value}, FakeConverter(running, mostAtOnce)), 1) << value;
    }
    // Here the option comes last and has no value at all, which is refused like a bad value.
    EXPECT_EQ(CliRunner::Run({a.string(), "--jobs"}, FakeConverter(running, mostAtOnce)), 1);
    EXPECT_FALSE(error_->Lines().empty());
}

}  // namespace
TEST_F(CliJobs, AJobCountAboveTheBoundMeansTheBound)
{
    std::vector<std::string> args;
    for (int i = 0; i < 100; ++i) {
        args.push_back(Touch(std::to_string(i) + ".png").string());
    }
    // A count that is too large is accepted and lowered, unlike the malformed values above that
    // end with exit code 1.
    args.insert(args.end(), {"-j", "3000"});
    std::atomic<int> running{0}, mostAtOnce{0};
    EXPECT_EQ(CliRunner::Run(args, FakeConverter(running, mostAtOnce)), 0);
    EXPECT_EQ(ResultLines(*output_, *error_).size(), 100u);
    // The picture count must stay above kMaxJobs for this to tell anything: 100 pictures cannot
    // give more than 100 at once.
    EXPECT_LE(mostAtOnce.load(), static_cast<int>(CliRunner::kMaxJobs));
}

}  // namespace facetry
