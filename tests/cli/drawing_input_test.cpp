// SVG drawings through the real program: a logo converts to every default size in every shape,
// a drawing's declared size is only its proportions, and folders give their drawings. (Hostile
// drawings are among the hostile inputs, hostile_input_test.cpp.)
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "cli/cli_process_fixture.h"
#include "engine/icon_sizes.h"

namespace facetry::test {
namespace {

constexpr const char* kOpen = "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"64\" height=\"64\">";

std::string Svg(const std::string& body)
{
    return std::string(kOpen) + body + "</svg>";
}

class DrawingInputTest : public CliProcessTest {
protected:
    ChildResult Convert(std::vector<std::string> args) { return RunWithOwnTemporaryFolder(std::move(args)); }
};

TEST_F(DrawingInputTest, ALogoConvertsToEveryDefaultSizeInEveryShape)
{
    WriteTextFile(Path("logo.svg"), Svg("<circle cx=\"32\" cy=\"32\" r=\"28\" fill=\"#0ea5e9\"/>"
                                        "<path d=\"M18 34 L28 44 L46 22\" stroke=\"#fff\" stroke-width=\"6\" "
                                        "fill=\"none\"/>"));
    const std::vector<std::uint32_t> sizes(kStandardIconSizes.begin(), kStandardIconSizes.end());

    for (const char* shape : {"square", "rounded", "circle"}) {
        const ChildResult result = Convert({"logo.svg", "-c", shape, "-o", std::string("out/") + shape + ".ico"});

        EXPECT_EQ(result.exitCode, 0) << result.error;
        EXPECT_EQ(IcoFrameSizes(Path(std::string("out/") + shape + ".ico")), sizes) << shape;
    }
    EXPECT_TRUE(std::filesystem::is_empty(Path("tmp")));
}

// A drawing's own idea of its size is only its proportions: the program chooses the pixels.
TEST_F(DrawingInputTest, ABillionPixelViewBoxIsDrawnAtTheProgramsOwnSize)
{
    WriteTextFile(Path("huge.svg"),
                  "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"1000000000\" height=\"1000000000\" "
                  "viewBox=\"0 0 1000000000 1000000000\"><circle cx=\"500000000\" cy=\"500000000\" r=\"400000000\" "
                  "fill=\"#16a34a\"/></svg>");

    const ChildResult result = Convert({"huge.svg", "-o", "huge.ico"});

    EXPECT_EQ(result.exitCode, 0) << result.error;
    EXPECT_EQ(IcoFrameSizes(Path("huge.ico")), std::vector<std::uint32_t>(kStandardIconSizes.begin(), kStandardIconSizes.end()));
}

TEST_F(DrawingInputTest, FoldersGiveTheirDrawingsToo)
{
    WriteTextFile(Path("art/a.svg"), Svg("<rect width=\"64\" height=\"64\" fill=\"#f97316\"/>"));
    WriteTextFile(Path("art/old/b.SVGZ"), Gzipped(Svg("<rect width=\"32\" height=\"64\"/>")));
    Image("art/c.png");

    const ChildResult result = Convert({"art", "-s", "16,32", "-o", "out"});

    EXPECT_EQ(result.exitCode, 0) << result.error;
    for (const char* icon : {"out/a.ico", "out/b.ico", "out/c.ico"}) {
        EXPECT_EQ(IcoFrameSizes(Path(icon)), (std::vector<std::uint32_t>{16, 32})) << icon;
    }
}

}  // namespace
}  // namespace facetry::test
