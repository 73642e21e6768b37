/*
 * Checks the parsing helpers behind the command line by calling them directly, without starting
 * the program or touching any picture. Each test walks a table of spellings with the result
 * expected for each, where std::nullopt stands for a refused value. The tests share no state, and
 * the failing value is added to the message so that its row can be found.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cli/cli_runner.h"
#include "shared/image_files.h"

namespace facetry {
namespace {

TEST(CliOptions, HelpAndVersionSwitches)
{
    struct Case {
        const char* arg;
        bool help;
        bool version;
    };
    const Case cases[] = {
        {"-h", true, false},         {"--help", true, false},   {"-help", true, false},   {"/?", true, false},
        {"/h", true, false},         {"/help", true, false},    {"-H", true, false},      {"/HELP", true, false},
        {"--Help", true, false},     {"-v", false, true},       {"--version", false, true}, {"-version", false, true},
        {"/v", false, true},         {"/version", false, true}, {"-V", false, true},      {"/VERSION", false, true},
        {"help", false, false},      {"version", false, false}, {"--h", false, false},    {"-?", false, false},
        {"--help ", false, false},   {"", false, false},        {"-", false, false},      {"--ver", false, false},
    };
    // Both predicates are asked about every row, so a help spelling must also be denied as a
    // version request. The bare words are no options here, and a trailing space is not trimmed.
    for (const auto& c : cases) {
        EXPECT_EQ(CliRunner::IsHelpOption(c.arg), c.help) << c.arg;
        EXPECT_EQ(CliRunner::IsVersionOption(c.arg), c.version) << c.arg;
    }
}

TEST(CliOptions, SizeLists)
{
    using Sizes = std::vector<std::uint32_t>;
    struct Case {
        const char* value;
        std::optional<Sizes> expected;
    };
    // Accepted lists come back ascending and without repeats, each size from 1 to 256. An empty
    // piece is skipped, but a blank one as in "16, ,32" refuses the whole list, and so does a list
    // without numbers. 4294967296 is 2 to the 32nd and would wrap to 0 in 32 bits; the
    // twenty-digit value does not fit 64 bits either.
    const Case cases[] = {
        {"256,16,16,48", Sizes{16, 48, 256}},
        {"16,,32", Sizes{16, 32}},
        {" 16 , 32 ", Sizes{16, 32}},
        {"+16", Sizes{16}},
        {"016,1,256", Sizes{1, 16, 256}},
        {",16,", Sizes{16}},
        {"16, ,32", std::nullopt},
        {"0,16", std::nullopt},
        {"257", std::nullopt},
        {"16px", std::nullopt},
        {",", std::nullopt},
        {"", std::nullopt},
        {"-16", std::nullopt},
        {"-0", std::nullopt},
        {"+ 16", std::nullopt},
        {"1.5", std::nullopt},
        {"4294967296", std::nullopt},
        {"99999999999999999999", std::nullopt},
        {"16;32", std::nullopt},
        {"１６", std::nullopt},  // full-width digits are not decimal digits here
    };
    for (const auto& c : cases) {
        EXPECT_EQ(CliRunner::ParseSizes(c.value), c.expected) << '"' << c.value << '"';
    }
}

TEST(CliOptions, ShapeNames)
{
    struct Case {
        const char* value;
        std::optional<IconShape> expected;
    };
    // The match is exact and in lower case. The program itself accepts "WIN11", so letter case is
    // folded outside this parser.
    const Case cases[] = {
        {"square", IconShape::Square},   {"rect", IconShape::Square},     {"none", IconShape::Square},
        {"rounded", IconShape::Rounded}, {"round", IconShape::Rounded},   {"corner", IconShape::Rounded},
        {"win11", IconShape::Rounded},   {"circle", IconShape::Circle},   {"circ", IconShape::Circle},
        {"hex", std::nullopt},           {"Circle", std::nullopt},        {"", std::nullopt},
        {" circle", std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(CliRunner::ParseShape(c.value), c.expected) << c.value;
    }
}

TEST(ImageFiles, SupportedExtensionsIgnoreLetterCase)
{
    struct Case {
        const char* path;
        bool supported;
    };
    // Only the last extension of the file name counts, so a dot in a folder name does not. A bare
    // ".png" is supported, although std::filesystem would report no extension for it.
    const Case cases[] = {
        {"a.png", true},          {"a.PNG", true},        {"dir/b.JpG", true},   {"c.jpeg", true},
        {"d.bmp", true},          {"e.webp", true},       {"icon.small.png", true}, {".png", true},
        {"a.gif", false},         {"a.png.txt", false},   {"png", false},        {"a.", false},
        {"dir.png/a", false},     {"a.ico", false},       {"a.jpe", false},      {"", false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(IsSupportedImageExtension(c.path), c.supported) << c.path;
    }
    // The extension keeps its dot and its letter case, so a caller comparing it must fold the case
    // itself.
    EXPECT_EQ(ImageExtension("x/icon.small.PNG"), ".PNG");
    EXPECT_EQ(ImageExtension("x/noext"), "");
}

}  // namespace
}  // namespace facetry
