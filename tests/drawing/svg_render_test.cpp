// librsvg as the renderer calls it: from memory, with no base file. Documents that reach for a
// canary file in every way SVG, CSS and XML offer are drawn here directly, without the
// program's own check in front, and the canary is never opened: the renderer alone resolves
// nothing outside the document. The drawing's size is always the caller's.
#include <gtest/gtest.h>
#include <librsvg/rsvg.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/conversion_error.h"
#include "engine/svg_render.h"
#include "support/open_watch.h"
#include "support/test_images.h"

namespace facetry::test {
namespace {

// The span borrows the string's storage, so the string has to live until the call that reads the
// bytes returns; the tests pass named strings or references for that.
std::span<const std::uint8_t> AsBytes(const std::string& text)
{
    return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

// Works from left to right and goes on after the text just put in, so a replacement that contains
// the searched word isn't replaced again. The searched word must not be empty: an empty one is
// found at each new position and the loop would never end.
std::string Replaced(std::string text, const std::string& from, const std::string& to)
{
    for (auto at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size())) {
        text.replace(at, from.size(), to);
    }
    return text;
}

// Draws the document; a failure to draw is as good an answer as a drawing without the
// reference, since only the canary matters here.
void DrawIgnoringFailure(const std::string& document)
{
    // Only a ConversionError counts as a failure to draw. Another exception leaves the function
    // and fails the running test.
    try {
        RenderSvgDocument(AsBytes(document), 32, DrawingFit::Whole);
    } catch (const ConversionError&) {
    }
}

class SvgRenderTest : public ::testing::Test {
protected:
    // The canaries are written here, before a test body starts its OpenWatch, so these writes come
    // before the watch.
    void SetUp() override
    {
        std::filesystem::create_directories(folder_ / "private");
        WriteTestImage(folder_ / "private/canary.png");
        WriteTextFile(folder_ / "private/canary.css", "rect { fill: red }");
        WriteTextFile(folder_ / "private/canary.txt", "canary");
        WriteTextFile(folder_ / "private/canary.ent", "canary");
        // Declares the entity c that the DOCTYPE templates use as &c;, so loading this file would
        // give that reference a value.
        WriteTextFile(folder_ / "private/canary.dtd", "<!ENTITY c \"canary\">");
        // The ids r and g are the targets of the templates' CANARY.svg#r and CANARY.svg#g
        // references.
        WriteTextFile(folder_ / "private/canary.svg",
                      "<svg xmlns=\"http://www.w3.org/2000/svg\"><rect id=\"r\" width=\"9\" height=\"9\"/>"
                      "<linearGradient id=\"g\"/></svg>");
        // Relative references would resolve against the working folder, if against anything.
        previous_ = std::filesystem::current_path();
        // The working folder belongs to the whole process, not to this test, which is why the
        // earlier one is kept and put back.
        std::filesystem::current_path(folder_.Path());
    }
    // Runs before the fixture's members are destroyed, so the process has left the temporary
    // folder by the time folder_ goes away.
    void TearDown() override { std::filesystem::current_path(previous_); }

    TempFolder folder_;
    std::filesystem::path previous_;
};

// Each of the 14 templates is drawn with three spellings of the canary's place, 42 documents in
// all, under a single watch. A failure therefore says that some document opened a canary, not
// which one; to find it, draw them one at a time.
TEST_F(SvgRenderTest, NothingOutsideTheDocumentIsEverOpened)
{
    // Declares the xlink and xi prefixes once for the templates; with an undeclared prefix the XML
    // would be malformed in its namespaces and the reference might not be tried.
    const std::string open = "<svg xmlns=\"http://www.w3.org/2000/svg\" xmlns:xlink=\"http://www.w3.org/1999/xlink\" "
                             "xmlns:xi=\"http://www.w3.org/2001/XInclude\" width=\"32\" height=\"32\">";
    // CANARY stands for a canary's path without its extension and PRIVATE for the folder that
    // holds it. Both are in capitals because the search minds case: the lower-case private/canary
    // put in for the first isn't touched by the second replacement.
    const std::vector<std::string> templates = {
        open + "<image href=\"CANARY.png\" width=\"32\" height=\"32\"/></svg>",
        open + "<image xlink:href=\"CANARY.svg\" width=\"32\" height=\"32\"/></svg>",
        open + "<filter id=\"f\"><feImage href=\"CANARY.png\"/></filter><rect filter=\"url(#f)\" width=\"9\" "
               "height=\"9\"/></svg>",
        open + "<use href=\"CANARY.svg#r\"/></svg>",
        open + "<rect fill=\"url(CANARY.svg#g)\" width=\"9\" height=\"9\"/></svg>",
        open + "<style>@import url(CANARY.css);</style><rect width=\"9\" height=\"9\"/></svg>",
        open + "<style>@import \"CANARY.css\";</style></svg>",
        "<?xml-stylesheet href=\"CANARY.css\" type=\"text/css\"?>" + open + "<rect width=\"9\" height=\"9\"/></svg>",
        open + "<text><xi:include href=\"CANARY.txt\" parse=\"text\"/></text></svg>",
        open + "<xi:include href=\"CANARY.svg\"/></svg>",
        "<!DOCTYPE svg [<!ENTITY c SYSTEM \"CANARY.ent\">]>" + open + "<text>&c;</text></svg>",
        "<!DOCTYPE svg SYSTEM \"CANARY.dtd\">" + open + "<text>&c;</text></svg>",
        "<!DOCTYPE svg [<!ENTITY % p SYSTEM \"CANARY.dtd\"> %p;]>" + open + "<text>&c;</text></svg>",
        open + "<g xml:base=\"PRIVATE/\"><image href=\"canary.png\" width=\"9\" height=\"9\"/></g></svg>",
    };
    const std::string absolute = (folder_ / "private").string();
    std::vector<std::string> documents;
    for (const std::string& text : templates) {
        documents.push_back(Replaced(Replaced(text, "CANARY", "file://" + absolute + "/canary"), "PRIVATE",
                                     "file://" + absolute));
        documents.push_back(Replaced(Replaced(text, "CANARY", absolute + "/canary"), "PRIVATE", absolute));
        // The third spelling is relative: it names a real file only because SetUp made folder_ the
        // working folder.
        documents.push_back(Replaced(Replaced(text, "CANARY", "private/canary"), "PRIVATE", "private"));
    }
    const OpenWatch canary(folder_ / "private");

    for (const std::string& document : documents) {
        DrawIgnoringFailure(document);
    }

    EXPECT_FALSE(canary.SawAnyOpen());
}

// The same watch sees the canary read as soon as librsvg is given a base file: the documents
// above would reach it, and only the missing base keeps them out.
TEST_F(SvgRenderTest, WithABaseFileTheCanaryWouldBeRead)
{
    const std::string document = "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"32\" height=\"32\">"
                                 "<image href=\"private/canary.png\" width=\"32\" height=\"32\"/></svg>";
    // Started before the document is loaded, so an open counts whether librsvg does it while
    // reading or while drawing.
    const OpenWatch canary(folder_ / "private");

    // No file drawing.svg is made. The path only gives relative references a folder to start from:
    // private/canary.png then lies below the base file's folder, where librsvg allows references.
    GFile* base = g_file_new_for_path((folder_ / "drawing.svg").c_str());
    // The stream doesn't copy the bytes and, with no destroy function given, doesn't free them
    // either; document has to outlive it.
    GInputStream* stream = g_memory_input_stream_new_from_data(document.data(), static_cast<gssize>(document.size()), nullptr);
    RsvgHandle* handle = rsvg_handle_new_from_stream_sync(stream, base, RSVG_HANDLE_FLAGS_NONE, nullptr, nullptr);
    ASSERT_NE(handle, nullptr);
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 32, 32);
    cairo_t* context = cairo_create(surface);
    const RsvgRectangle viewport{0, 0, 32, 32};
    rsvg_handle_render_document(handle, context, &viewport, nullptr);
    cairo_destroy(context);
    cairo_surface_destroy(surface);
    g_object_unref(handle);
    g_object_unref(stream);
    g_object_unref(base);

    EXPECT_TRUE(canary.SawAnyOpen());
}

// Alpha of pixel (x, y).
std::uint8_t AlphaAt(const RgbaBuffer& pixels, int x, int y)
{
    // Rows lie one after another with four bytes a pixel, alpha last: at width 64, pixel (32, 16)
    // has its alpha at 4 * (16 * 64 + 32) + 3 = 4227. Nothing checks the bounds, so x and y must
    // lie inside the picture.
    return pixels.Pixels[4 * (static_cast<std::size_t>(y) * static_cast<std::size_t>(pixels.Width) + x) + 3];
}

TEST(SvgRender, TheCallerChoosesTheSizeAndTheDrawingKeepsItsProportions)
{
    const std::string filled = "<rect width=\"100%\" height=\"100%\" fill=\"#c02010\"/></svg>";
    struct Case {
        std::string open;  // a drawing twice as wide as high, said in one of the ways SVG has
        const char* what;
    };
    // The last case has no size or viewBox, so its proportions can come only from the 20 by 10
    // rectangle. Its offset of 5 must drop out too, or the edge columns checked below would be
    // empty.
    const std::vector<Case> cases = {
        {"<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"200\" height=\"100\">", "width and height"},
        {"<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"2in\" height=\"1in\">", "absolute units"},
        {"<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"100%\" viewBox=\"0 0 2000000000 1000000000\">",
         "a viewBox of two billion by one"},
        {"<svg xmlns=\"http://www.w3.org/2000/svg\">"
         "<rect x=\"5\" y=\"5\" width=\"20\" height=\"10\" fill=\"#c02010\"/></svg>",
         "neither: what it draws"},
    };
    for (const Case& c : cases) {
        // The last case is already a complete document; the others are only an opening tag and get
        // the filled rectangle and the closing tag here.
        const std::string document = std::string(c.open).find("</svg>") == std::string::npos ? c.open + filled : c.open;
        const RgbaBuffer whole = RenderSvgDocument(AsBytes(document), 64, DrawingFit::Whole);
        const RgbaBuffer fill = RenderSvgDocument(AsBytes(document), 64, DrawingFit::Fill);

        ASSERT_EQ(whole.Width, 64) << c.what;
        // Fatal, because the checks below index into these pixels and a smaller buffer would be
        // read past its end.
        ASSERT_EQ(whole.Pixels.size(), 64U * 64U * 4U) << c.what;
        // Whole: centred, with 16 transparent rows above and below; Fill: every pixel covered.
        for (int y : {0, 15, 48, 63}) {
            EXPECT_EQ(AlphaAt(whole, 32, y), 0) << c.what << " row " << y;
        }
        // Twice as wide as high at a side of 64 means 64 by 32, in rows 16 to 47. The rows tested
        // are the last empty and first covered ones on each side, so a shift by one row fails.
        for (int y : {16, 32, 47}) {
            EXPECT_EQ(AlphaAt(whole, 0, y), 255) << c.what << " row " << y;
            EXPECT_EQ(AlphaAt(whole, 63, y), 255) << c.what << " row " << y;
        }
        for (int y : {0, 32, 63}) {
            EXPECT_EQ(AlphaAt(fill, 0, y), 255) << c.what;
            EXPECT_EQ(AlphaAt(fill, 63, y), 255) << c.what;
        }
        // Straight alpha: an opaque pixel has the drawing's colour.
        EXPECT_EQ(whole.Pixels[4 * (32 * 64 + 32)], 0xC0) << c.what;
    }
}

TEST(SvgRender, SoftEdgesComeOutInStraightAlpha)
{
    const std::string document = "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"4\" height=\"4\">"
                                 "<rect width=\"4\" height=\"4\" fill=\"#3060c0\" fill-opacity=\"0.25\"/></svg>";

    const RgbaBuffer pixels = RenderSvgDocument(AsBytes(document), 4, DrawingFit::Whole);

    // A quarter of 255 is 63.75, hence alpha 64. Premultiplied colours would read about 12, 24 and
    // 48 here. Multiplying by alpha and dividing again loses up to about two levels at this alpha
    // (12 * 255 / 64 is 47.8), so the colours get a tolerance of 2.
    for (std::size_t i = 0; i < pixels.Pixels.size(); i += 4) {
        EXPECT_NEAR(pixels.Pixels[i], 0x30, 2);
        EXPECT_NEAR(pixels.Pixels[i + 1], 0x60, 2);
        EXPECT_NEAR(pixels.Pixels[i + 2], 0xC0, 2);
        EXPECT_NEAR(pixels.Pixels[i + 3], 64, 1);
    }
}

TEST(SvgRender, WhatLibrsvgCannotReadOrDrawIsDamaged)
{
    // An unfinished tag, a closing tag that matches nothing, sound XML with another root, and a
    // valid drawing with neither size nor content: the first three fail on reading, the last has
    // nothing to draw.
    for (const std::string document : {"<svg", "<svg xmlns=\"http://www.w3.org/2000/svg\"></g></svg>",
                                       "<html xmlns=\"http://www.w3.org/1999/xhtml\"/>",
                                       "<svg xmlns=\"http://www.w3.org/2000/svg\"/>"}) {
        try {
            RenderSvgDocument(AsBytes(document), 16, DrawingFit::Whole);
            // Not fatal, so the remaining documents are still tried.
            ADD_FAILURE() << document;
        } catch (const ConversionError& error) {
            EXPECT_EQ(error.Kind(), FailureKind::Damaged) << document;
            // Only the start of the message is fixed; the rest may differ from one kind of damage
            // to the next.
            EXPECT_TRUE(std::string(error.what()).starts_with("The drawing ")) << error.what();
        }
    }
}

}  // namespace
}  // namespace facetry::test
