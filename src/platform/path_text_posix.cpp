/*
 * Turns UTF-16 into UTF-8 path bytes, one code point at a time.
 */
#include "platform/path_text.h"

#include "platform/text_case.h"

namespace facetry {

std::filesystem::path PathFromUtf16(std::u16string_view text)
{
    std::string bytes;
    // Three bytes per unit is enough: a surrogate pair takes four bytes for its two units.
    bytes.reserve(text.size() * 3);
    for (std::size_t i = 0; i < text.size(); ++i) {
        char32_t c = text[i];
        if (c >= 0xD800 && c <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF) {
            // For example, D83D DE00 gives 0x10000 + 0xF400 + 0x200 = 0x1F600.
            c = 0x10000 + ((c - 0xD800) << 10) + (text[i + 1] - 0xDC00);
            ++i;
        } else if (c >= 0xD800 && c <= 0xDFFF) {
            c = 0xFFFD;
        }
        AppendUtf8(bytes, c);
    }
    return std::filesystem::path(std::move(bytes));
}

}  // namespace facetry
