// SVG documents told from their bytes, and the check every drawing passes before it is rendered:
// self-contained, well-formed as far as the check reads, and within its bounds.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "engine/conversion_error.h"
#include "engine/ico_builder.h"
#include "engine/svg_document.h"
#include "engine/svg_drawing.h"
#include "engine/svg_source.h"
#include "support/svg_documents.h"
#include "support/test_images.h"

namespace facetry::test {
namespace {

// The span borrows the string's storage and copies nothing, so the string must outlive it. A
// temporary passed inside a call lasts until the full expression ends, which is long enough for
// the callee to read it.
std::span<const std::uint8_t> AsBytes(const std::string& text)
{
    return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

// Leaves the svg element open: callers append a body and close it themselves, or leave it open on
// purpose. The xlink prefix is bound here so that bodies can use xlink:href without declaring it.
constexpr const char* kOpen = "<svg xmlns=\"http://www.w3.org/2000/svg\" xmlns:xlink=\"http://www.w3.org/1999/xlink\" "
                              "width=\"64\" height=\"64\">";

// The body lands at the second nesting level, since the svg element around it is the first.
std::string Svg(const std::string& body)
{
    return std::string(kOpen) + body + "</svg>";
}

// The message CheckSvgDocument throws, or "" when it accepts the document.
std::string Refusal(const std::string& document, FailureKind* kind = nullptr)
{
    try {
        CheckSvgDocument(AsBytes(document));
        // Empty means accepted. Only ConversionError is caught below, so an exception of another
        // type leaves this helper and fails the calling test.
        return "";
    } catch (const ConversionError& error) {
        // Written only on a refusal. Callers preset their variable to Other, so a document that is
        // accepted by mistake cannot pass the check on the kind.
        if (kind != nullptr) {
            *kind = error.Kind();
        }
        return error.what();
    }
}

TEST(SvgDocument, TheStartOfTheFileTellsAnSvgDocument)
{
    // The entity value holds a quoted "]>", which would end the internal subset too early if
    // quotes were not respected.
    const std::string doctype = "<!DOCTYPE svg PUBLIC \"-//W3C//DTD SVG 1.1//EN\" "
                                "\"http://www.w3.org/Graphics/SVG/1.1/DTD/svg11.dtd\" [ <!ENTITY a \"]>\"> ]>";
    struct Case {
        // A std::string with an explicit length, because the UTF-16 case contains zero bytes that
        // would cut a C string short.
        std::string bytes;
        bool svg;
    };
    // A byte order mark, white space, comments, processing instructions and a document type may
    // come before the root; other text may not. The root's name must end where "svg" ends, so
    // "svgx" fails while a prefixed svg:svg passes. Only the start is read: "<svg " counts without
    // its closing bracket. A comment or subset that never closes hides whatever follows it.
    const std::vector<Case> cases = {
        {"<svg/>", true},
        {"<svg:svg xmlns:svg=\"http://www.w3.org/2000/svg\"/>", true},
        {"\xEF\xBB\xBF<?xml version=\"1.0\"?>\n<svg>", true},
        {"\n\t <!-- made by hand -->\n<?editor x?><svg ", true},
        {"<?xml version=\"1.0\"?>" + doctype + "<!-- -->\n<svg>", true},
        // Brackets inside declarations neither open nor close the internal subset.
        {"<!DOCTYPE svg [<!ELEMENT svg (g[)> <!ENTITY a \"]>\"> %p; <?pi ]?>]><svg/>", true},
        {"", false},
        {"svg", false},
        {"<html><svg/></html>", false},
        {"<svgx/>", false},
        {"text <svg/>", false},
        {"<!-- not closed <svg/>", false},
        {"\x89PNG\r\n\x1A\n<svg/>", false},
        {std::string("\xFF\xFE<\0s\0v\0g\0", 10), false},  // UTF-16 is not read
        {"<?xml version=\"1.0\"?><!DOCTYPE svg [ <!ENTITY a \"b\"> <svg/>", false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(IsSvgDocument(AsBytes(c.bytes)), c.svg) << c.bytes;
    }
}

TEST(SvgDocument, OrdinaryDrawingsPass)
{
    // References to a fragment of the same document pass in attributes, style values and style
    // sheets, with spaces or quotes around the fragment. A web address on an a element and a
    // script element pass as well, and so do declared entities whose values are plain text.
    const std::vector<std::string> documents = {
        Svg(""),
        "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"no\"?>\n"
        "<!DOCTYPE svg PUBLIC \"-//W3C//DTD SVG 1.1//EN\" \"http://www.w3.org/Graphics/SVG/1.1/DTD/svg11.dtd\">\n" +
            Svg("<rect width=\"10\" height=\"10\"/>"),
        Svg("<defs><linearGradient id=\"g\"><stop offset=\"0\"/></linearGradient>"
            "<path id=\"p\" d=\"M0 0L9 9\"/></defs>"
            "<rect fill=\"url(#g)\" style=\"stroke: url( '#g' ); filter:none\" width=\"8\" height=\"8\"/>"
            "<use xlink:href=\"#p\"/><use href=\" #p\"/>"
            "<a xlink:href=\"https://example.com/\"><text>&lt;link&gt; &#x41;&#66;</text></a>"),
        Svg("<style type=\"text/css\"><![CDATA[ .a { fill: url(#g); } /* comment */ ]]></style>"
            "<g class=\"a\"><title>A &amp; B</title></g><script>never run</script>"),
        // Illustrator names its namespaces through entities.
        "<?xml version=\"1.0\" encoding=\"iso-8859-1\"?><!DOCTYPE svg [\n"
        "  <!ENTITY ns_svg \"http://www.w3.org/2000/svg\">\n  <!ENTITY ns_xlink \"http://www.w3.org/1999/xlink\">\n"
        "  <!-- a comment -->\n  <!ELEMENT svg ANY>\n]>\n"
        "<svg xmlns=\"&ns_svg;\" xmlns:xlink=\"&ns_xlink;\" viewBox=\"0 0 8 8\"><circle r=\"4\"/></svg>\n<!-- after -->\n",
    };
    for (const std::string& document : documents) {
        EXPECT_EQ(Refusal(document), "") << document;
    }
}

TEST(SvgDocument, AnythingThatWouldReachOutsideTheDocumentIsRefused)
{
    struct Case {
        std::string document;
        std::string message;
    };
    // Fragments of the expected messages, looked up with find below, so the wording around them
    // may change freely.
    const std::string outside = "refers to something outside itself";
    const std::string sheet = "links or imports a style sheet";
    const std::string entities = "document type declares";
    // Several cases hide the address behind an encoding, so the check must decode before it
    // compares. The reference &#x64; is the letter d, giving "data:". In CSS, \75 followed by a
    // space is u, giving "url(", and \69 is i, giving "@import"; \r is a plain r because r is no
    // hex digit. In UTF-7, +ADw- stands for an opening bracket, so markup would pass for text. An
    // image element is refused even when it points at a fragment, and an ATTLIST because it could
    // supply an href that the element itself does not show.
    const std::vector<Case> cases = {
        {Svg("<use xlink:href=\"file:///etc/passwd#x\"/>"), outside},
        {Svg("<use href=\"other.svg#x\"/>"), outside},
        {Svg("<use href=\"data:image/svg+xml;base64,PHN2Zy8+#x\"/>"), outside},
        {Svg("<use href=\"&#x64;ata:,x\"/>"), outside},  // a reference that spells the address
        {Svg("<linearGradient id=\"g\" href=\"http://example.com/g.svg\"/>"), outside},
        {Svg("<rect fill=\"url(other.svg#g)\"/>"), outside},
        {Svg("<rect style=\"fill: URL( &quot;file:///x&quot; )\"/>"), outside},
        {Svg("<rect style=\"filter:\\75 rl(x.svg#f)\"/>"), outside},  // a CSS escape spells url(
        {Svg("<rect style=\"fill:u\\rl(x)\"/>"), outside},
        {Svg("<style>rect { fill: url(x.svg#g) }</style>"), outside},
        {Svg("<style><![CDATA[rect { mask: url('m.svg#m') }]]></style>"), outside},
        {Svg("<g xml:base=\"file:///tmp/\"/>"), outside},
        {Svg("<style>@import url(x.css);</style>"), sheet},
        {Svg("<style>@IMPORT 'x.css';</style>"), sheet},
        {Svg("<style>@\\69mport 'x.css';</style>"), sheet},
        {"<?xml-stylesheet href=\"x.css\" type=\"text/css\"?>" + Svg(""), sheet},
        {Svg("<image href=\"#p\" width=\"8\" height=\"8\"/>"), "embeds a picture"},
        {Svg("<filter id=\"f\"><feImage href=\"data:image/png;base64,AAAA\"/></filter>"), "embeds a picture"},
        {Svg("<xi:include xmlns:xi=\"http://www.w3.org/2001/XInclude\" href=\"x.txt\" parse=\"text\"/>"),
         "includes another document"},
        {"<!DOCTYPE svg [<!ENTITY x SYSTEM \"file:///etc/passwd\">]>" + Svg("&x;"), entities},
        {"<!DOCTYPE svg [<!ENTITY x PUBLIC \"-//X//EN\" \"x.ent\">]>" + Svg(""), entities},
        {"<!DOCTYPE svg [<!ENTITY % p SYSTEM \"x.dtd\"> %p;]>" + Svg(""), entities},
        {"<!DOCTYPE svg [<!ATTLIST use href CDATA \"file:///x\">]>" + Svg("<use/>"), entities},
        {"<!DOCTYPE svg [<!ENTITY a \"<use href='x.svg#a'/>\">]>" + Svg("&a;"), entities},
        {"<!DOCTYPE svg [<!ENTITY a \"&#60;use/&#62;\">]>" + Svg("&a;"), entities},
        {"<?xml version=\"1.0\" encoding=\"UTF-7\"?>" + Svg("+ADw-use href=+ACI-x.svg+ACI-/+AD4-"),
         "text encoding"},
    };
    for (const Case& c : cases) {
        // No case expects Other, so this value fails the comparison below unless a refusal
        // replaces it.
        FailureKind kind = FailureKind::Other;
        const std::string message = Refusal(c.document, &kind);
        EXPECT_NE(message.find(c.message), std::string::npos) << c.document << "\n" << message;
        EXPECT_EQ(kind, FailureKind::NotAPicture) << c.document;
    }
}

TEST(SvgDocument, DocumentsThatGrowBeyondTheirBoundsAreRefusedWithoutBeingExpanded)
{
    // A quarter of the 16 MiB bound, so 4 MiB. The document that declares it stays far below the
    // bound on its own size, which leaves the expansion as the only thing to refuse.
    const std::string wide(kMaxSvgDocumentBytes / 4, 'a');
    std::string manyReferences = "<!DOCTYPE svg [<!ENTITY w \"" + wide + "\">]>" + std::string(kOpen) + "<text>";
    // Five references make 5 x 4 = 20 MiB, over the bound; four would come to exactly 16 MiB.
    for (int i = 0; i < 5; ++i) {
        manyReferences += "&w;";
    }
    manyReferences += "</text></svg>";

    std::string deep = kOpen;
    // The svg element is already level 1, so 256 groups reach level 257, one too deep. They are
    // left open on purpose: the depth has to be refused when it is reached, before the missing end
    // tags could be reported as damage.
    for (std::size_t i = 0; i < kMaxSvgNesting; ++i) {
        deep += "<g>";
    }

    struct Case {
        std::string document;
        FailureKind kind;
        std::string message;
    };
    // The nested entities are refused for referring to each other, hence NotAPicture, while the
    // other cases exceed a size or a count and are TooLarge. In the last one the spaces alone fill
    // the bound, and the svg tags around them push the document over it.
    const std::vector<Case> cases = {
        {BillionLaughsSvg(kOpen), FailureKind::NotAPicture, "entities that refer to other entities"},
        {manyReferences, FailureKind::TooLarge, "its entities expand to more than 16 MiB."},
        {ManyElementsSvg(kOpen, 1'000'000), FailureKind::TooLarge, "it has more than 100000 elements."},
        {deep, FailureKind::TooLarge, "its elements nest more than 256 deep."},
        {Svg(std::string(kMaxSvgDocumentBytes, ' ')), FailureKind::TooLarge,
         "bytes; the largest SVG document accepted is 16 MiB."},
    };
    for (const Case& c : cases) {
        FailureKind kind = FailureKind::Other;
        const std::string message = Refusal(c.document, &kind);
        EXPECT_NE(message.find(c.message), std::string::npos) << message;
        EXPECT_EQ(kind, c.kind) << message;
    }
    // At the bounds themselves, nothing is refused.
    std::string deepest = kOpen;
    // Starts at 1 because the svg element takes the first level: 255 groups and the root make
    // exactly 256.
    for (std::size_t i = 1; i < kMaxSvgNesting; ++i) {
        deepest += "<g>";
    }
    // Closes the 255 groups only; the root's end tag is added in the expectation below.
    for (std::size_t i = 1; i < kMaxSvgNesting; ++i) {
        deepest += "</g>";
    }
    EXPECT_EQ(Refusal(deepest + "</svg>"), "");
    // One less than the bound leaves room for the svg element itself: 99,999 and 1 make 100,000.
    EXPECT_EQ(Refusal(ManyElementsSvg(kOpen, kMaxSvgElements - 1)), "");
}

TEST(SvgDocument, DocumentsThatAreNotWellFormedAreDamaged)
{
    // Each document breaks one rule, among them an end tag without a start, an unquoted value, a
    // second root and an XML declaration that is not at the very first byte. XML predefines only
    // five entities, so nbsp is undeclared here, and character 0 is not allowed even as a
    // reference. The lone g element is well-formed XML, but its root is not svg.
    const std::vector<std::string> documents = {
        std::string(kOpen),
        Svg("<g>"),
        Svg("</g>"),
        Svg("<rect width=\"1/>"),
        Svg("<rect width=1/>"),
        Svg("<text>&nbsp;</text>"),
        Svg("<text>&#0;</text>"),
        Svg("") + "<svg/>",
        Svg("") + "text after",
        "<g/>",
        " <?xml version=\"1.0\"?>" + Svg(""),
        Svg("<!-- open"),
        Svg("<!ELEMENT x ANY>"),
    };
    for (const std::string& document : documents) {
        FailureKind kind = FailureKind::Other;
        const std::string message = Refusal(document, &kind);
        // Only the common opening of the message is pinned, not the detail after the colon that
        // says what was wrong.
        EXPECT_NE(message.find("The drawing is damaged or incomplete: "), std::string::npos) << document << "\n"
                                                                                              << message;
        EXPECT_EQ(kind, FailureKind::Damaged) << document;
    }
}

TEST(SvgSource, OnlyTheNamesOfDrawingsCount)
{
    // The last extension decides, whatever its case: "a.b.Svg" counts and "a.svg.png" does not. A
    // bare "svg" has no extension at all.
    for (const auto& [name, drawing] : std::vector<std::pair<std::string, bool>>{
             {"a.svg", true}, {"A.SVGZ", true}, {"a.b.Svg", true}, {"a.svg.png", false}, {"svg", false}, {"a.svgx", false}}) {
        EXPECT_EQ(IsSvgFileName(name), drawing) << name;
    }
}

TEST(SvgSource, CompressedDrawingsAreInflatedOnlyWhenNamedSo)
{
    const std::string document = Svg("<rect width=\"8\" height=\"8\"/>");
    const std::string compressed = Gzipped(document);

    // An empty optional means the bytes are not an SVG document. Damage and excess are thrown
    // instead, as the tests below show.
    const auto inflated = ReadSvgDocument(AsBytes(compressed), "a.svgz");
    ASSERT_TRUE(inflated.has_value());
    EXPECT_EQ(std::string(inflated->begin(), inflated->end()), document);
    // The same bytes under a plain .svg name are not inflated, so they are judged as they stand
    // and do not start like a drawing.
    EXPECT_FALSE(ReadSvgDocument(AsBytes(compressed), "a.svg").has_value());
    EXPECT_TRUE(ReadSvgDocument(AsBytes(document), "a.svgz").has_value());  // a plain .svgz is read as it is
    // Inflating succeeds here, but the result is still told from its bytes, so the name alone does
    // not make it a drawing.
    EXPECT_FALSE(ReadSvgDocument(AsBytes(Gzipped("plain text")), "a.svgz").has_value());
}

TEST(SvgSource, AGzipBombStopsAtTheBound)
{
    // 64 MiB of spaces in about 64 KiB.
    const std::string bomb = Gzipped(std::string(kOpen) + "<!--", std::uint64_t{64} << 20);

    try {
        ReadSvgDocument(AsBytes(bomb), "bomb.svgz");
        // Reached only if nothing was thrown. FAIL records the failure and returns from the test.
        FAIL() << "inflated";
    } catch (const ConversionError& error) {
        EXPECT_EQ(error.Kind(), FailureKind::TooLarge);
        // The message says "more than 16 MiB" and gives no total: the full inflated size is not
        // reported.
        EXPECT_STREQ(error.what(), "The drawing is too large: it inflates to more than 16 MiB; the largest SVG "
                                   "document accepted is 16 MiB.");
    }
}

TEST(SvgSource, DamagedCompressionIsDamaged)
{
    std::string cut = Gzipped(Svg(std::string(100000, ' ')));
    // Half of the stream is gone, so it ends before its compressed data does.
    cut.resize(cut.size() / 2);
    std::string corrupt = Gzipped(Svg(""));
    // A gzip header takes at least 10 bytes, offsets 0 to 9, so offset 12 lies past its fixed
    // part. An XOR with a nonzero value is sure to change the byte.
    corrupt[12] = static_cast<char>(corrupt[12] ^ 0x55);
    // The last input is only the two bytes that mark a gzip stream, with nothing after them. FAIL
    // inside the loop ends the whole test, so inputs after a failing one are not tried.
    for (const std::string& bytes : {cut, corrupt, std::string("\x1F\x8B", 2)}) {
        try {
            ReadSvgDocument(AsBytes(bytes), "a.svgz");
            FAIL() << "inflated";
        } catch (const ConversionError& error) {
            EXPECT_EQ(error.Kind(), FailureKind::Damaged);
            EXPECT_STREQ(error.what(), "The compressed drawing is damaged or incomplete.");
        }
    }
}

// The Windows build has no renderer: a drawing is told and checked as anywhere, then refused
// with the reason, and no icon is written. (Builds that render drawings test them in
// tests/drawing.)
TEST(SvgSource, ABuildWithoutARendererRefusesDrawingsSayingWhy)
{
    if (CanRenderDrawings()) {
        GTEST_SKIP() << "this build renders drawings";
    }
    const TempFolder folder;
    WriteTextFile(folder / "logo.svg", Svg("<circle cx=\"32\" cy=\"32\" r=\"30\"/>"));
    // Breaks the rule against outside references, so it has to be refused whether or not a
    // renderer exists.
    WriteTextFile(folder / "remote.svg", Svg("<use href=\"http://example.com/a.svg#a\"/>"));

    try {
        IcoBuilder::ConvertImageToIco(folder / "logo.svg", folder / "logo.ico", std::vector<std::uint32_t>{16},
                                      IconShape::Square);
        FAIL() << "converted";
    } catch (const ConversionError& error) {
        EXPECT_EQ(error.Kind(), FailureKind::NotAPicture);
        EXPECT_STREQ(error.what(), "SVG drawings are not converted by the Windows build of the program; save the "
                                   "drawing as a PNG picture and convert that.");
    }
    // The refusal must come before the target is created, or must leave nothing of it behind.
    EXPECT_FALSE(std::filesystem::exists(folder / "logo.ico"));
    // Only the type of the exception is checked here, not which of the two possible reasons it
    // gives.
    EXPECT_THROW(IcoBuilder::ConvertImageToIco(folder / "remote.svg", folder / "remote.ico",
                                               std::vector<std::uint32_t>{16}, IconShape::Square),
                 ConversionError);
}

}  // namespace
}  // namespace facetry::test
