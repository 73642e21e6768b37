// Invariant lower-casing through the C.UTF-8 locale's character tables, applied to one code
// point at a time so that the process locale plays no part.
#include "platform/text_case.h"

#include <clocale>
#include <cwctype>
#include <locale.h>
#include <wctype.h>

namespace facetry {

namespace {

// Made once, on first use, and kept for the whole run. newlocale returns a null handle on failure,
// and ToLowerInvariant then lower-cases ASCII letters only.
locale_t InvariantLocale()
{
    static const locale_t locale = [] {
        locale_t made = ::newlocale(LC_CTYPE_MASK, "C.UTF-8", static_cast<locale_t>(0));
        return made;
    }();
    return locale;
}

// Decodes one code point at `i`; returns its length in bytes, or 0 for an invalid sequence.
std::size_t DecodeUtf8(std::string_view text, std::size_t i, char32_t& codePoint)
{
    const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(text[k]); };
    const unsigned char lead = byte(i);
    std::size_t length = 0;
    if (lead < 0x80) {
        codePoint = lead;
        return 1;
    }
    // The lead byte's high bits give the length and its low bits the top of the value: C3 A9
    // starts with 3, and (3 << 6) | 0x29 gives 0xE9.
    if ((lead & 0xE0) == 0xC0) {
        length = 2;
        codePoint = lead & 0x1F;
    } else if ((lead & 0xF0) == 0xE0) {
        length = 3;
        codePoint = lead & 0x0F;
    } else if ((lead & 0xF8) == 0xF0) {
        length = 4;
        codePoint = lead & 0x07;
    } else {
        return 0;
    }
    // A sequence cut off by the end of the text counts as invalid, which also keeps the loop below
    // inside the text.
    if (i + length > text.size()) {
        return 0;
    }
    for (std::size_t k = 1; k < length; ++k) {
        if ((byte(i + k) & 0xC0) != 0x80) {
            return 0;
        }
        codePoint = (codePoint << 6) | (byte(i + k) & 0x3F);
    }
    // Smallest value allowed for each length: C1 81 decodes to 0x41, below 0x80, so this overlong
    // form is refused.
    static constexpr char32_t kSmallest[] = {0, 0, 0x80, 0x800, 0x10000};
    if (codePoint < kSmallest[length] || codePoint > 0x10FFFF || (codePoint >= 0xD800 && codePoint <= 0xDFFF)) {
        return 0;
    }
    return length;
}

}  // namespace

std::string ToLowerInvariant(std::string_view text)
{
    const locale_t locale = InvariantLocale();
    std::string result;
    result.reserve(text.size());
    std::size_t i = 0;
    while (i < text.size()) {
        char32_t codePoint = 0;
        const std::size_t length = DecodeUtf8(text, i, codePoint);
        // Only one byte is copied before decoding starts again, so a valid character right after a
        // stray byte is still lower-cased.
        if (length == 0) {
            result.push_back(text[i]);
            ++i;
            continue;
        }
        if (codePoint >= 'A' && codePoint <= 'Z') {
            codePoint += 'a' - 'A';
        } else if (codePoint >= 0x80 && locale != static_cast<locale_t>(0)) {
            codePoint = static_cast<char32_t>(::towlower_l(static_cast<wint_t>(codePoint), locale));
        }
        AppendUtf8(result, codePoint);
        i += length;
    }
    return result;
}

}  // namespace facetry
