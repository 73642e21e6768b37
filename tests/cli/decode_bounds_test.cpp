// What one picture may cost, whatever is inside it: the real program converts small files that
// claim gigabytes of metadata or thousands of frames in little memory, and a temporary folder
// with little room ends in a clear message, with nothing left in it.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "cli/cli_process_fixture.h"

namespace facetry::test {
namespace {

constexpr long kGenerousPeakKib = 400L * 1024;  // the program's own needs, under the sanitizers too

class DecodeBoundsTest : public CliProcessTest {
protected:
    void SetUp() override { std::filesystem::create_directories(Path("tmp")); }

    ChildResult Convert(std::vector<std::string> args, std::optional<std::uint64_t> fileSizeLimit = {})
    {
        ChildOptions options;
        options.args = std::move(args);
        options.environment = {{"TMPDIR", Path("tmp").string()}, {"MAGICK_TEMPORARY_PATH", Path("tmp").string()}};
        options.fileSizeLimit = fileSizeLimit;
        return RunWith(options);
    }

    bool TemporaryFolderIsEmpty() const { return std::filesystem::is_empty(Path("tmp")); }
};

TEST_F(DecodeBoundsTest, MetadataThatInflatesToGigabytesCostsLittleMemory)
{
    const std::string stream = DeflatedRun(512ULL << 20, 'a');
    const std::string metadata = PngChunk("zTXt", std::string("Comment\0\0", 9) + stream) +
                                 PngChunk("iTXt", std::string("Comment\0\1\0en\0Kommentar\0", 23) + stream) +
                                 PngChunk("zTXt", std::string("Remark\0\0", 8) + stream) +
                                 PngChunk("iCCP", std::string("icc\0\0", 5) + stream);
    WriteTextFile(Path("metadata.png"), MakePngFile(64, 64, metadata));

    const ChildResult result = Convert({"metadata.png", "-s", "16,32", "-o", "out"});

    EXPECT_EQ(result.exitCode, 0) << result.error;
    EXPECT_EQ(IcoFrameSizes(Path("out/metadata.ico")), (std::vector<std::uint32_t>{16, 32}));
    EXPECT_LT(result.peakMemoryKib, kGenerousPeakKib);
    EXPECT_TRUE(TemporaryFolderIsEmpty());
}

TEST_F(DecodeBoundsTest, OnlyTheFirstFrameOfAnAnimationIsDecoded)
{
    WriteTextFile(Path("animation.webp"), MakeAnimatedWebP(3000, 256));

    const ChildResult result = Convert({"animation.webp", "-s", "16,256", "-o", "out"});

    EXPECT_EQ(result.exitCode, 0) << result.error;
    EXPECT_EQ(IcoFrameSizes(Path("out/animation.ico")), (std::vector<std::uint32_t>{16, 256}));
    EXPECT_LT(result.peakMemoryKib, kGenerousPeakKib);
    EXPECT_TRUE(TemporaryFolderIsEmpty());
}

// A 4096-pixel picture in a circle needs its shape mask's pixel cache on disk; a limit on the
// size of any file the program writes makes the temporary folder as good as full.
TEST_F(DecodeBoundsTest, LittleTemporarySpaceEndsInAClearMessageAndLeavesNothing)
{
    WriteTextFile(Path("large.png"), MakePngFile(4096, 4096, {}, 1));

    const ChildResult result = Convert({"large.png", "--shape", "circle", "-o", "out"}, 32ULL << 20);

    EXPECT_EQ(result.exitCode, 1) << result.error;
    EXPECT_NE(result.error.find("[FAILED] large.png: The image is too large to convert within the program's "
                                "memory and disk limits."),
              std::string::npos)
        << result.error;
    EXPECT_FALSE(Exists("out/large.ico"));
    EXPECT_TRUE(TemporaryFolderIsEmpty());
}

}  // namespace
}  // namespace facetry::test
