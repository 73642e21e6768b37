// SVG drawings through the real program: a logo converts to every default size, and drawings
// a hostile sender could make fail at once with a clear message, leave no output and no
// temporary file, and never make the program open another file (a canary, watched for any open).
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "cli/cli_process_fixture.h"
#include "engine/icon_sizes.h"
#include "support/open_watch.h"

namespace facetry::test {
namespace {

constexpr const char* kOpen = "<svg xmlns=\"http://www.w3.org/2000/svg\" xmlns:xlink=\"http://www.w3.org/1999/xlink\" "
                              "xmlns:xi=\"http://www.w3.org/2001/XInclude\" width=\"64\" height=\"64\">";

std::string Svg(const std::string& body)
{
    return std::string(kOpen) + body + "</svg>";
}

class DrawingInputTest : public CliProcessTest {
protected:
    void SetUp() override
    {
        Image("private/canary.png");
        WriteTextFile(Path("private/canary.css"), "rect { fill: red }");
        WriteTextFile(Path("private/canary.txt"), "canary");
        std::filesystem::create_directories(Path("tmp"));
    }

    // Runs the program with its own, otherwise empty, temporary folder.
    ChildResult Convert(std::vector<std::string> args)
    {
        ChildOptions options;
        options.args = std::move(args);
        options.environment = {{"TMPDIR", Path("tmp").string()}, {"MAGICK_TEMPORARY_PATH", Path("tmp").string()}};
        return RunWith(options);
    }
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

TEST_F(DrawingInputTest, HostileDrawingsFailAtOnceWithoutOpeningAnythingElse)
{
    const std::string canary = Path("private/canary").string();
    std::string laughs = "<!DOCTYPE svg [<!ENTITY l0 \"ha\">";
    for (int i = 1; i < 10; ++i) {
        laughs += "<!ENTITY l" + std::to_string(i) + " \"";
        for (int j = 0; j < 10; ++j) {
            laughs += "&l" + std::to_string(i - 1) + ";";
        }
        laughs += "\">";
    }
    laughs += "]>" + Svg("<text>&l9;</text>");
    std::string millionElements = kOpen;
    for (int i = 0; i < 1'000'000; ++i) {
        millionElements += "<g/>";
    }
    millionElements += "</svg>";

    const std::string outside = "The drawing refers to something outside itself";
    const std::string entities = "The drawing's document type declares";
    struct Case {
        std::string name;
        std::string contents;
        std::string message;
    };
    const std::vector<Case> cases = {
        {"image-absolute.svg", Svg("<image href=\"file://" + canary + ".png\" width=\"64\" height=\"64\"/>"),
         "The drawing embeds a picture (<image>)"},
        {"image-relative.svg", Svg("<image xlink:href=\"private/canary.png\" width=\"64\" height=\"64\"/>"),
         "The drawing embeds a picture (<image>)"},
        {"use-absolute.svg", Svg("<use href=\"file://" + canary + ".svg#a\"/>"), outside},
        {"use-relative.svg", Svg("<use xlink:href=\"private/canary.svg#a\"/>"), outside},
        {"fill.svg", Svg("<rect fill=\"url(private/canary.svg#g)\" width=\"9\" height=\"9\"/>"), outside},
        {"xinclude.svg", Svg("<text><xi:include href=\"" + canary + ".txt\" parse=\"text\"/></text>"),
         "The drawing includes another document (<xi:include>)"},
        {"entity.svg", "<!DOCTYPE svg [<!ENTITY c SYSTEM \"file://" + canary + ".txt\">]>" + Svg("<text>&c;</text>"),
         entities + " external entities"},
        {"import.svg", Svg("<style>@import url(\"file://" + canary + ".css\");</style>"),
         "The drawing links or imports a style sheet"},
        {"stylesheet.svg", "<?xml-stylesheet href=\"private/canary.css\"?>" + Svg(""),
         "The drawing links or imports a style sheet"},
        {"laughs.svg", laughs, entities + " entities that refer to other entities"},
        {"elements.svg", millionElements, "The drawing is too large: it has more than 100000 elements."},
        {"bomb.svgz", Gzipped(std::string(kOpen) + "<!--", std::uint64_t{1} << 30),
         "The drawing is too large: it inflates to more than 16 MiB"},
        {"words.svg", "just some words\n",
         "The file is not an SVG drawing or a PNG, JPEG, BMP, WebP, GIF or TIFF image."},
        {"gzip.svg", Gzipped(Svg("")), "The file is not an SVG drawing or a PNG, JPEG, BMP, WebP, GIF or TIFF image."},
        {"broken.svg", Svg("<g>"), "The drawing is damaged or incomplete: the closing tag </svg>"},
    };
    std::vector<std::string> args;
    for (const Case& c : cases) {
        WriteTextFile(Path(c.name), c.contents);
        args.push_back(c.name);
    }
    args.insert(args.end(), {"-o", "out"});
    const OpenWatch canaryWatch(Path("private"));

    const ChildResult result = Convert(args);

    EXPECT_EQ(result.exitCode, 1);
    for (const Case& c : cases) {
        const auto at = result.error.find("[FAILED] " + c.name + ": ");
        ASSERT_NE(at, std::string::npos) << c.name << "\n" << result.error;
        const std::string line = result.error.substr(at, result.error.find('\n', at) - at);
        EXPECT_NE(line.find(c.message), std::string::npos) << line;
    }
    EXPECT_NE(result.output.find("0 succeeded, " + std::to_string(cases.size()) + " failed."), std::string::npos);
    EXPECT_FALSE(canaryWatch.SawAnyOpen());
    EXPECT_TRUE(!Exists("out") || std::filesystem::is_empty(Path("out")));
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
