/*
 * Tells whether bytes are an SVG document and, as a separate step, whether that document is
 * self-contained, within the size limits and well-formed enough to be rendered. A scanner made for
 * one call walks the bytes with a single position: IsSvgDocument reads up to the first element's
 * name with judging off, CheckSvgDocument reads to the end with judging on. Start tags push onto a
 * stack of open elements and end tags pop it. References in attribute values and text are resolved
 * before the result is judged, and style text is gathered until its element closes. A problem
 * leaves as a ConversionError; a document that passes gives no result and is not altered.
 */
#include "engine/svg_document.h"

#include <algorithm>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/conversion_error.h"
#include "platform/text_case.h"

namespace facetry {

namespace {

using Bytes = std::span<const std::uint8_t>;

bool IsXmlSpace(std::uint8_t c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

// Form feed is white space in CSS but not in XML, so the two tests must stay separate.
bool IsCssSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f';
}

// Names as XML writes them: ASCII letters, digits and ".-_:", and any byte of a multi-byte
// UTF-8 character.
bool IsNameByte(std::uint8_t c)
{
    // Bytes from 0x80 up pass without being decoded, which keeps a multi-byte character in one
    // piece within a name.
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' || c == '-' ||
           c == '_' || c == ':' || c >= 0x80;
}

// Digits, '.' and '-' may continue a name but not begin one, so "<1" or "<-" starts no element.
bool IsNameStart(std::uint8_t c)
{
    return IsNameByte(c) && !(c >= '0' && c <= '9') && c != '.' && c != '-';
}

// The part of a qualified name after its prefix: "xlink:href" gives "href".
std::string_view LocalName(std::string_view name)
{
    // The result is a view into the argument, so the string behind `name` must outlive it. A name
    // without a colon comes back whole.
    const auto colon = name.rfind(':');
    return colon == std::string_view::npos ? name : name.substr(colon + 1);
}

// Changes A to Z alone, whatever the locale; bytes of multi-byte characters pass through, so UTF-8
// text stays intact.
std::string AsciiLower(std::string_view text)
{
    std::string lower(text);
    std::transform(lower.begin(), lower.end(), lower.begin(), [](char c) {
        return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
    });
    return lower;
}

// Gives -1 for anything but a hex digit. NormalizedCss uses that to find where an escape ends,
// CharacterReference to detect a malformed number.
int HexValue(char c)
{
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    if (c >= 'a' && c <= 'f') {
        return c - 'a' + 10;
    }
    if (c >= 'A' && c <= 'F') {
        return c - 'A' + 10;
    }
    return -1;
}

// CSS text as its parser reads it, for finding what it fetches: escapes decoded ("\75 rl(" is
// "url("), comments taken out, ASCII letters lower-cased.
std::string NormalizedCss(std::string_view css)
{
    std::string plain;
    for (std::size_t i = 0; i < css.size();) {
        if (css.substr(i, 2) == "/*") {
            const auto end = css.find("*/", i + 2);
            i = end == std::string_view::npos ? css.size() : end + 2;
        } else if (css[i] == '\\' && i + 1 < css.size()) {
            std::uint32_t codePoint = 0;
            std::size_t digits = 0;
            // At most six hex digits belong to one escape, so the value stays within 24 bits and
            // cannot overflow. For "\75 rl(" the digits 7 and 5 give 0x75, which is "u".
            while (digits < 6 && i + 1 + digits < css.size() && HexValue(css[i + 1 + digits]) >= 0) {
                codePoint = codePoint * 16 + static_cast<std::uint32_t>(HexValue(css[i + 1 + digits]));
                ++digits;
            }
            if (digits == 0) {
                // A backslash before anything but a hex digit stands for that character itself:
                // "\@import" becomes "@import".
                plain.push_back(css[i + 1]);
                i += 2;
            } else {
                i += 1 + digits;
                // One white-space character after the digits ends the escape and belongs to it.
                // Left in, "\75 rl(" would become "u rl(" and the search for "url(" would miss it.
                if (i < css.size() && IsCssSpace(css[i])) {
                    ++i;
                }
                // Zero and values above the Unicode range become U+FFFD, the replacement
                // character, as CSS prescribes.
                AppendUtf8(plain, codePoint == 0 || codePoint > 0x10FFFF ? 0xFFFD : codePoint);
            }
        } else {
            plain.push_back(css[i]);
            ++i;
        }
    }
    // Lower-casing comes last so that letters produced by escapes are covered too: "\55 RL(" first
    // becomes "URL(" and then "url(".
    return AsciiLower(plain);
}

// Keeps messages short when the offending text is long, such as a data URL: beyond 60 bytes the
// text is cut and "..." added.
std::string Quoted(std::string_view text)
{
    constexpr std::size_t kShown = 60;
    std::string shown(text.substr(0, kShown));
    if (text.size() > kShown) {
        shown += "...";
    }
    return "\"" + shown + "\"";
}

[[noreturn]] void RefuseOutsideReference(std::string_view reference)
{
    throw ConversionError(FailureKind::NotAPicture,
                          "The drawing refers to something outside itself (" + Quoted(reference) +
                              "); only self-contained drawings are converted, and nothing they name is read.");
}

[[noreturn]] void RefuseStyleSheet()
{
    throw ConversionError(FailureKind::NotAPicture, "The drawing links or imports a style sheet; only self-contained "
                                                    "drawings are converted, and nothing they name is read.");
}

[[noreturn]] void RefuseDeclarations(const char* what)
{
    throw ConversionError(FailureKind::NotAPicture,
                          std::string("The drawing's document type declares ") + what +
                              ", which the program does not expand; only plain text entities are accepted.");
}

[[noreturn]] void RefuseTooLarge(const std::string& what)
{
    throw ConversionError(FailureKind::TooLarge, "The drawing is too large: " + what);
}

// What a CSS text would fetch: any url() but one of the document's own elements, and any
// @import.
void CheckCss(std::string_view css)
{
    // A function such as url() needs a real "(", an at-rule a real "@".
    if (css.find_first_of("(@") == std::string_view::npos) {
        // This quick exit looks at the raw text, which spares most plain attribute values, such as
        // numbers and colours, the copy that normalising makes.
        return;
    }
    const std::string plain = NormalizedCss(css);
    if (plain.find("@import") != std::string::npos) {
        RefuseStyleSheet();
    }
    // Each url( is judged on its own, so one local reference does not hide an outside one later in
    // the same text. In "url( '#a')" the target moves from 4 past the space to 5 and past the
    // quote to 6, finds '#' and is accepted.
    for (auto at = plain.find("url("); at != std::string::npos; at = plain.find("url(", at + 4)) {
        std::size_t target = at + 4;
        while (target < plain.size() && IsCssSpace(plain[target])) {
            ++target;
        }
        if (target < plain.size() && (plain[target] == '"' || plain[target] == '\'')) {
            ++target;
        }
        // A url( with nothing after it is refused as well, because there is no '#' to show that it
        // stays inside the document.
        if (target >= plain.size() || plain[target] != '#') {
            const auto end = plain.find(')', at);
            // The message quotes the normalised text from "url(" through its ")", or to the end
            // when there is none, so it may differ from the file in case and escapes.
            RefuseOutsideReference(plain.substr(at, end == std::string::npos ? std::string::npos : end - at + 1));
        }
    }
}

// Encodings in which every byte below 0x80 is the ASCII character, so that the markup this
// parser reads is the markup the renderer's parser reads.
bool IsAsciiCompatibleEncoding(std::string_view name)
{
    const std::string lower = AsciiLower(name);
    if (lower == "utf-8" || lower == "utf8" || lower == "us-ascii" || lower == "ascii" || lower == "latin1" ||
        lower == "iso-latin-1") {
        return true;
    }
    for (const std::string_view family : {"iso-8859-", "iso8859-", "windows-125", "cp125"}) {
        // The family name must be followed by one or two digits and nothing else. "windows-1252"
        // passes as "windows-125" plus "2"; a bare "iso-8859-" fails for want of a digit, and
        // "utf-16" matches no family.
        if (lower.starts_with(family) && lower.size() > family.size() && lower.size() <= family.size() + 2 &&
            std::all_of(lower.begin() + static_cast<std::ptrdiff_t>(family.size()), lower.end(),
                        [](char c) { return c >= '0' && c <= '9'; })) {
            return true;
        }
    }
    return false;
}

// One pass over the document's markup, the way an XML parser without a DTD of its own reads
// it: declarations, elements, attributes with their references resolved, and text.
class SvgScanner {
public:
    // Keeps a view of the bytes, not a copy, so the caller's buffer must outlive the scanner. The
    // position never goes back to the start, so each scan needs a new scanner.
    explicit SvgScanner(Bytes bytes) : bytes_(bytes) {}

    // The qualified name of the first element, or nothing when the prolog before it is not
    // well-formed or the file ends first. Declarations are passed over without being judged.
    std::optional<std::string> FirstElementName()
    {
        // With judging off, a drawing that CheckWhole would refuse for its declarations is still
        // recognised as SVG, so the user can be told why it is refused.
        judged_ = false;
        try {
            SkipByteOrderMark();
            while (true) {
                SkipSpace();
                if (AtEnd() || Peek() != '<') {
                    return std::nullopt;
                }
                if (Ahead("<!--")) {
                    Comment();
                } else if (Ahead("<?")) {
                    ProcessingInstruction();
                } else if (Ahead("<!DOCTYPE")) {
                    DocumentType();
                } else {
                    ++pos_;
                    const std::string name = Name();
                    // Reading stops at the name, so a file cut off later in the root tag is still
                    // recognised. An empty name, as after "</", counts as no element.
                    return name.empty() ? std::nullopt : std::optional(name);
                }
            }
        } catch (const ConversionError&) {
            // Damage in the prolog means "not recognised" here, not an error, since the bytes may
            // be some other format.
            return std::nullopt;
        }
    }

    // Returns normally if the whole document is acceptable and throws ConversionError at the first
    // problem. It expects a fresh scanner with judging on.
    void CheckWhole()
    {
        SkipByteOrderMark();
        while (!AtEnd()) {
            if (Peek() != '<') {
                Text();
            } else if (Ahead("<!--")) {
                Comment();
            } else if (Ahead("<![CDATA[")) {
                CharacterData();
            } else if (Ahead("<?")) {
                ProcessingInstruction();
            } else if (Ahead("<!DOCTYPE")) {
                DocumentType();
            } else if (Ahead("</")) {
                EndTag();
            } else if (Ahead("<!")) {
                // Must stay after the comment, CDATA and DOCTYPE tests, which begin with the same
                // two characters and would otherwise be reported as unknown.
                Damaged("an unknown declaration");
            } else {
                StartTag();
            }
        }
        if (!sawRoot_) {
            Damaged("there is no svg element");
        }
        // An element left open is an error here. This also guarantees that gathered style text has
        // been checked, since that happens at the closing tag.
        if (!open_.empty()) {
            Damaged("the document ends inside the element <" + open_.back() + ">");
        }
    }

private:
    bool AtEnd() const { return pos_ >= bytes_.size(); }
    // Reads without a bounds check; callers must rule out AtEnd first.
    std::uint8_t Peek() const { return bytes_[pos_]; }
    bool Ahead(std::string_view text) const
    {
        // The subtraction is unsigned, so it relies on the position never passing the end of the
        // bytes. Code that moves the position must keep to that.
        return bytes_.size() - pos_ >= text.size() &&
               std::equal(text.begin(), text.end(), bytes_.begin() + static_cast<std::ptrdiff_t>(pos_));
    }
    // The view points into the caller's buffer, so slices stay valid while the scanner moves on.
    std::string_view Slice(std::size_t from, std::size_t to) const
    {
        return {reinterpret_cast<const char*>(bytes_.data()) + from, to - from};
    }
    // The position of `text` at or after `from`; the end of the bytes when it is not there.
    std::size_t Find(std::string_view text, std::size_t from) const
    {
        const auto all = Slice(0, bytes_.size());
        const auto at = all.find(text, from);
        // The end of the bytes can stand for "not found" because no non-empty text can begin
        // there. Callers compare with bytes_.size() to detect an unclosed construct.
        return at == std::string_view::npos ? bytes_.size() : at;
    }

    [[noreturn]] void Damaged(const std::string& what) const
    {
        const auto line = 1 + std::count(bytes_.begin(), bytes_.begin() + static_cast<std::ptrdiff_t>(std::min(pos_, bytes_.size())), '\n');
        throw ConversionError(FailureKind::Damaged, "The drawing is damaged or incomplete: " + what + " (line " +
                                                        std::to_string(line) + ").");
    }

    // Where the document's text begins, after a byte-order mark.
    std::size_t DocumentStart() const
    {
        return bytes_.size() >= 3 && bytes_[0] == 0xEF && bytes_[1] == 0xBB && bytes_[2] == 0xBF ? 3 : 0;
    }

    // Taking the larger value means the position can only move forward.
    void SkipByteOrderMark() { pos_ = std::max(pos_, DocumentStart()); }

    void SkipSpace()
    {
        while (!AtEnd() && IsXmlSpace(Peek())) {
            ++pos_;
        }
    }

    void Expect(char c, const char* where)
    {
        if (AtEnd() || Peek() != static_cast<std::uint8_t>(c)) {
            Damaged(std::string("'") + c + "' expected " + where);
        }
        ++pos_;
    }

    // Returns an empty string and leaves the position alone if no name starts here; callers decide
    // whether that is an error.
    std::string Name()
    {
        const std::size_t start = pos_;
        if (AtEnd() || !IsNameStart(Peek())) {
            return {};
        }
        while (!AtEnd() && IsNameByte(Peek())) {
            ++pos_;
        }
        return std::string(Slice(start, pos_));
    }

    // A quoted literal; the position moves past its closing quote.
    std::string_view Literal(const char* where)
    {
        if (AtEnd() || (Peek() != '"' && Peek() != '\'')) {
            Damaged(std::string("a quoted value expected ") + where);
        }
        const char quote = static_cast<char>(Peek());
        // Only the same quote character closes the literal, so "it's" in double quotes is read
        // whole. For an empty value, start and end coincide and the view is empty.
        const std::size_t start = ++pos_;
        const std::size_t end = Find(std::string_view(&quote, 1), start);
        if (end == bytes_.size()) {
            Damaged(std::string("a quoted value is not closed ") + where);
        }
        pos_ = end + 1;
        return Slice(start, end);
    }

    void Comment()
    {
        // Searching from behind the four characters of "<!--" keeps "<!-->" from closing itself.
        const std::size_t end = Find("-->", pos_ + 4);
        if (end == bytes_.size()) {
            Damaged("a comment is not closed");
        }
        pos_ = end + 3;
    }

    void CharacterData()
    {
        const std::size_t start = pos_ + 9;
        const std::size_t end = Find("]]>", start);
        if (end == bytes_.size()) {
            Damaged("a CDATA section is not closed");
        }
        if (open_.empty()) {
            Damaged("character data outside the svg element");
        }
        if (styleDepth_ > 0) {
            // CDATA content is added as it stands, because references are not resolved inside such
            // a section. It joins the surrounding text, so an @import split between the two is
            // still seen as one.
            styleText_.append(Slice(start, end));
        }
        pos_ = end + 3;
    }

    // When judged, the XML declaration's encoding and style-sheet links are checked.
    void ProcessingInstruction()
    {
        const std::size_t start = pos_;
        pos_ += 2;
        const std::string target = Name();
        const std::size_t end = Find("?>", pos_);
        if (target.empty() || end == bytes_.size()) {
            Damaged("a processing instruction is not closed");
        }
        const std::string_view body = Slice(pos_, end);
        pos_ = end + 2;
        // The position has already moved past "?>", so with judging off the instruction is simply
        // skipped.
        if (!judged_) {
            return;
        }
        const std::string lower = AsciiLower(target);
        if (lower == "xml-stylesheet") {
            RefuseStyleSheet();
        }
        if (lower == "xml") {
            // XML allows its declaration only as the very first thing in the document, apart from
            // a byte-order mark; even a space before it is an error.
            if (start != DocumentStart()) {
                Damaged("the XML declaration is not at the start");
            }
            CheckDeclaredEncoding(body);
        }
    }

    void CheckDeclaredEncoding(std::string_view declaration)
    {
        const auto at = declaration.find("encoding");
        if (at == std::string_view::npos) {
            // Without a declared encoding nothing needs checking, as XML then defaults to UTF-8
            // for ASCII-compatible text.
            return;
        }
        std::size_t i = at + 8;
        while (i < declaration.size() && (IsXmlSpace(static_cast<std::uint8_t>(declaration[i])) || declaration[i] == '=')) {
            ++i;
        }
        if (i >= declaration.size() || (declaration[i] != '"' && declaration[i] != '\'')) {
            Damaged("the XML declaration's encoding is not quoted");
        }
        const auto close = declaration.find(declaration[i], i + 1);
        // A missing closing quote gives an empty name, which matches no accepted encoding and is
        // therefore refused.
        const std::string_view encoding = declaration.substr(i + 1, close == std::string_view::npos ? 0 : close - i - 1);
        if (!IsAsciiCompatibleEncoding(encoding)) {
            throw ConversionError(FailureKind::NotAPicture, "The drawing is written in the text encoding " +
                                                                Quoted(encoding) +
                                                                ", which the program does not read; save it as UTF-8.");
        }
    }

    void DocumentType()
    {
        // At most one document type is allowed, and it must come before the root element, so
        // entities are known before content uses them.
        if (sawRoot_ || sawDocumentType_) {
            Damaged("a document type declaration out of place");
        }
        sawDocumentType_ = true;
        pos_ += 9;
        SkipSpace();
        if (Name().empty()) {
            Damaged("the document type has no name");
        }
        while (true) {
            SkipSpace();
            if (AtEnd()) {
                Damaged("the document type is not closed");
            }
            const std::uint8_t c = Peek();
            if (c == '>') {
                ++pos_;
                return;
            }
            if (c == '[') {
                ++pos_;
                InternalSubset();
            } else if (c == '"' || c == '\'') {
                // The external subset is named, never read: the renderer's parser loads no DTD.
                Literal("in the document type");
            } else if (Name().empty()) {
                Damaged("unexpected text in the document type");
            }
        }
    }

    void InternalSubset()
    {
        while (true) {
            SkipSpace();
            if (AtEnd()) {
                Damaged("the document type is not closed");
            }
            if (Peek() == ']') {
                ++pos_;
                return;
            }
            if (Ahead("<!--")) {
                Comment();
            } else if (!judged_) {
                // Comments are handled above in both modes; the tests below apply only when
                // judging.
                PassOverDeclaration();
            } else if (Ahead("<!ENTITY")) {
                EntityDeclaration();
            } else if (Peek() == '%') {
                // A parameter entity could bring in declarations that this scanner does not see,
                // so its use is refused rather than skipped.
                RefuseDeclarations("parameter entities");
            } else if (Ahead("<!ATTLIST")) {
                // Attribute defaults would give elements attributes that do not appear in their
                // tags, such as an href, which Attribute would then never check.
                RefuseDeclarations("attribute defaults");
            } else if (Ahead("<!ELEMENT") || Ahead("<!NOTATION")) {
                // These declarations add neither text nor attributes to the document, so passing
                // over them loses nothing.
                SkipMarkupDeclaration();
            } else if (Ahead("<?")) {
                RefuseDeclarations("processing instructions");
            } else {
                Damaged("unexpected text in the document type");
            }
        }
    }

    // One declaration of the internal subset, whatever it declares, while only the format is told.
    void PassOverDeclaration()
    {
        if (Peek() == '%') {
            // When no ';' follows, Find gives the end and adding 1 would step beyond it; the limit
            // keeps the position within the bytes.
            pos_ = std::min(Find(";", pos_) + 1, bytes_.size());
        } else if (Ahead("<?")) {
            ProcessingInstruction();
        } else if (Ahead("<!")) {
            SkipMarkupDeclaration();
        } else {
            Damaged("unexpected text in the document type");
        }
    }

    void SkipMarkupDeclaration()
    {
        pos_ += 2;
        while (!AtEnd()) {
            if (Peek() == '"' || Peek() == '\'') {
                // Quoted parts are skipped whole, so a '>' inside a value does not end the
                // declaration early.
                Literal("in a declaration");
            } else if (Peek() == '>') {
                ++pos_;
                return;
            } else {
                ++pos_;
            }
        }
        Damaged("a declaration is not closed");
    }

    void EntityDeclaration()
    {
        pos_ += 8;
        SkipSpace();
        if (!AtEnd() && Peek() == '%') {
            RefuseDeclarations("parameter entities");
        }
        const std::string name = Name();
        if (name.empty()) {
            Damaged("an entity has no name");
        }
        SkipSpace();
        if (AtEnd() || (Peek() != '"' && Peek() != '\'')) {
            // Without a quoted value the entity takes its text from elsewhere, as with SYSTEM or
            // PUBLIC. It is refused and nothing is opened.
            RefuseDeclarations("external entities");
        }
        const std::string_view value = Literal("in an entity declaration");
        SkipSpace();
        Expect('>', "after an entity's value");
        if (value.find('%') != std::string_view::npos) {
            RefuseDeclarations("parameter entities");
        }
        // Character references are replaced when the entity is declared; what they give is then
        // read as markup wherever the entity is used. Entities that hold markup or references
        // to other entities could multiply without end, so the replacement text must be plain.
        std::string replacement;
        for (std::size_t i = 0; i < value.size();) {
            if (value[i] == '&') {
                if (value.substr(i, 2) != "&#") {
                    RefuseDeclarations("entities that refer to other entities");
                }
                i = CharacterReference(value, i, replacement);
            } else {
                replacement.push_back(value[i++]);
            }
        }
        // Tested on the decoded text, because "&#60;" hides a '<' that would act as markup once
        // the entity is used. A value like "A&#66;C" becomes "ABC" and passes.
        if (replacement.find_first_of("<&") != std::string::npos) {
            RefuseDeclarations("entities that hold markup");
        }
        // emplace leaves an existing entry alone, which matches XML's rule for repeated
        // declarations.
        entities_.emplace(name, std::move(replacement));  // the first declaration counts
    }

    // Decodes "&#N;" or "&#xH;" at `at` into `out`; the position after it.
    std::size_t CharacterReference(std::string_view text, std::size_t at, std::string& out) const
    {
        // The text at `at` must begin with "&#". For "&#x41;" at 0 the ';' is at 5, the digits are
        // "x41", the value is 4 * 16 + 1 = 65, "A" is appended and 6 is returned.
        const auto end = text.find(';', at);
        if (end == std::string_view::npos || end - at > 12) {
            Damaged("a character reference is not closed");
        }
        const std::string_view digits = text.substr(at + 2, end - at - 2);
        // XML allows only a lower-case x here, although the hex digits after it may be in either
        // case.
        const bool hex = !digits.empty() && (digits[0] == 'x');
        std::uint32_t codePoint = 0;
        const std::string_view number = hex ? digits.substr(1) : digits;
        if (number.empty()) {
            Damaged("an empty character reference");
        }
        for (const char c : number) {
            const int value = hex ? HexValue(c) : (c >= '0' && c <= '9' ? c - '0' : -1);
            if (value < 0) {
                Damaged("a malformed character reference");
            }
            codePoint = codePoint * (hex ? 16 : 10) + static_cast<std::uint32_t>(value);
        }
        if (codePoint == 0 || codePoint > 0x10FFFF) {
            Damaged("a character reference outside Unicode");
        }
        AppendUtf8(out, codePoint);
        return end + 1;
    }

    // Resolves the references in text or an attribute's value, counting what the entities add.
    std::string Resolved(std::string_view raw)
    {
        // Most text holds no reference and is copied as it is.
        if (raw.find('&') == std::string_view::npos) {
            return std::string(raw);
        }
        std::string text;
        for (std::size_t i = 0; i < raw.size();) {
            if (raw[i] != '&') {
                text.push_back(raw[i++]);
                continue;
            }
            if (raw.substr(i, 2) == "&#") {
                i = CharacterReference(raw, i, text);
                continue;
            }
            const auto end = raw.find(';', i);
            if (end == std::string_view::npos) {
                Damaged("an entity reference is not closed");
            }
            const std::string name(raw.substr(i + 1, end - i - 1));
            static const std::map<std::string_view, char> kPredefined = {
                {"lt", '<'}, {"gt", '>'}, {"amp", '&'}, {"apos", '\''}, {"quot", '"'}};
            // The five built-in names are looked up first, so a document cannot give "lt" or "amp"
            // another meaning by declaring it.
            if (const auto predefined = kPredefined.find(name); predefined != kPredefined.end()) {
                text.push_back(predefined->second);
            } else if (const auto entity = entities_.find(name); entity != entities_.end()) {
                // The total runs over the whole document and is tested before the text is
                // appended, so many small uses count together: a 1,000-byte entity used 500 times
                // adds 500,000. Character and built-in references are not counted, as their
                // results are shorter than their source.
                expanded_ += entity->second.size();
                if (expanded_ > kMaxSvgDocumentBytes) {
                    RefuseTooLarge("its entities expand to more than " + std::to_string(kMaxSvgDocumentBytes >> 20) +
                                   " MiB.");
                }
                // Appended without another scan, which is sound because EntityDeclaration admits
                // no '<' or '&' in the replacement.
                text += entity->second;
            } else {
                Damaged("the entity '" + name + "' is not declared");
            }
            i = end + 1;
        }
        return text;
    }

    void Text()
    {
        const std::size_t start = pos_;
        pos_ = Find("<", pos_);
        const std::string_view raw = Slice(start, pos_);
        if (open_.empty()) {
            // The raw text is tested, so outside the root even a reference that stands for a space
            // is an error.
            if (!std::all_of(raw.begin(), raw.end(), [](char c) { return IsXmlSpace(static_cast<std::uint8_t>(c)); })) {
                Damaged("text outside the svg element");
            }
            return;
        }
        // Resolved even when no style element is open, so undeclared entities are reported and
        // expansions counted wherever they occur.
        const std::string text = Resolved(raw);
        if (styleDepth_ > 0) {
            styleText_ += text;
        }
    }

    void StartTag()
    {
        ++pos_;
        const std::string name = Name();
        if (name.empty()) {
            Damaged("a '<' that starts no element");
        }
        if (rootClosed_) {
            Damaged("a second element after the svg element");
        }
        // Self-closing elements count here, though they never reach the nesting limit below.
        if (++elements_ > kMaxSvgElements) {
            RefuseTooLarge("it has more than " + std::to_string(kMaxSvgElements) + " elements.");
        }
        const std::string_view local = LocalName(name);
        // Comparing the local name means a namespace prefix such as "svg:image" makes no
        // difference.
        if (local == "image" || local == "feImage") {
            throw ConversionError(FailureKind::NotAPicture,
                                  "The drawing embeds a picture (<" + name +
                                      ">), which the program does not decode; only drawings of shapes and text "
                                      "are converted.");
        }
        if (local == "include") {
            throw ConversionError(FailureKind::NotAPicture, "The drawing includes another document (<" + name +
                                                                ">); only self-contained drawings are converted.");
        }
        if (!sawRoot_ && local != "svg") {
            Damaged("the first element is <" + name + ">, not <svg>");
        }
        sawRoot_ = true;
        while (true) {
            SkipSpace();
            if (AtEnd()) {
                Damaged("the document ends inside the tag <" + name + ">");
            }
            if (Ahead("/>")) {
                pos_ += 2;
                // A self-closing tag is never pushed, so with nothing open it must have been the
                // root, and the document's content ends here. A self-closing style element has no
                // text to gather.
                if (open_.empty()) {
                    rootClosed_ = true;
                }
                return;
            }
            if (Peek() == '>') {
                ++pos_;
                break;
            }
            Attribute(local);
        }
        if (open_.size() >= kMaxSvgNesting) {
            RefuseTooLarge("its elements nest more than " + std::to_string(kMaxSvgNesting) + " deep.");
        }
        // The name is pushed with its prefix, because the closing tag must repeat it exactly.
        open_.push_back(name);
        if (local == "style") {
            ++styleDepth_;
        }
    }

    void Attribute(std::string_view element)
    {
        const std::string name = Name();
        if (name.empty()) {
            Damaged("an attribute without a name");
        }
        SkipSpace();
        Expect('=', "after an attribute's name");
        SkipSpace();
        const std::string_view raw = Literal("for an attribute");
        // Tested before references are resolved: a literal '<' is an error in XML, while "&lt;" is
        // allowed.
        if (raw.find('<') != std::string_view::npos) {
            Damaged("a '<' in an attribute's value");
        }
        const std::string value = Resolved(raw);
        const std::string_view local = LocalName(name);
        // xml:base changes what relative references resolve against, so it is refused whatever its
        // value, even "#a".
        if (name == "xml:base") {
            RefuseOutsideReference(value);
        }
        // Matches both "href" and "xlink:href". Apart from links, the value must start with '#'
        // after any white space; an empty value is refused too.
        if (local == "href") {
            if (element == "a") {
                return;  // a link: the renderer draws its content and never follows it
            }
            const auto first = value.find_first_not_of(" \t\r\n");
            if (first == std::string::npos || value[first] != '#') {
                RefuseOutsideReference(value);
            }
        }
        // Runs on attributes of any name, since url() can occur in style as well as in
        // presentation attributes such as fill or filter.
        CheckCss(value);
    }

    void EndTag()
    {
        pos_ += 2;
        const std::string name = Name();
        SkipSpace();
        Expect('>', "at the end of a closing tag");
        if (open_.empty() || open_.back() != name) {
            Damaged("the closing tag </" + name + "> matches no open element");
        }
        open_.pop_back();
        // Style elements may nest, so the text is checked when the outermost one closes, with all
        // its pieces joined. Clearing it afterwards keeps one style sheet from running into the
        // next.
        if (LocalName(name) == "style" && --styleDepth_ == 0) {
            CheckCss(styleText_);
            styleText_.clear();
        }
        if (open_.empty()) {
            rootClosed_ = true;
        }
    }

    Bytes bytes_;
    std::size_t pos_ = 0;
    std::size_t elements_ = 0;
    // Bytes added by declared entities so far, over the whole document.
    std::size_t expanded_ = 0;
    // Qualified names of the elements now open, outermost first. Empty means the position is
    // before or after the root.
    std::vector<std::string> open_;
    // Replacement texts by name, already decoded. The transparent comparison allows lookup without
    // building a std::string key.
    std::map<std::string, std::string, std::less<>> entities_;
    int styleDepth_ = 0;
    std::string styleText_;
    bool sawRoot_ = false;
    // Set once the root is complete; from then on another start tag is an error.
    bool rootClosed_ = false;
    bool sawDocumentType_ = false;
    bool judged_ = true;  // false while only the format is told: declarations are passed over
};

}  // namespace

bool IsSvgDocument(std::span<const std::uint8_t> bytes)
{
    const auto name = SvgScanner(bytes).FirstElementName();
    // Accepts a prefixed root such as "svg:svg". Empty input yields no name and so gives false.
    return name && LocalName(*name) == "svg";
}

bool IsGzipData(std::span<const std::uint8_t> bytes)
{
    // Looks only at the two-byte gzip signature, so true does not mean that the data can be
    // unpacked. Input shorter than two bytes gives false.
    return bytes.size() >= 2 && bytes[0] == 0x1F && bytes[1] == 0x8B;
}

void CheckSvgDocument(std::span<const std::uint8_t> bytes)
{
    // The size is tested before scanning, which bounds the work on huge input. The shift by 20
    // turns bytes into MiB for the message.
    if (bytes.size() > kMaxSvgDocumentBytes) {
        RefuseTooLarge(std::to_string(bytes.size()) + " bytes; the largest SVG document accepted is " +
                       std::to_string(kMaxSvgDocumentBytes >> 20) + " MiB.");
    }
    SvgScanner(bytes).CheckWhole();
}

}  // namespace facetry
