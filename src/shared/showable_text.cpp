/*
 * Rewrites a text byte by byte in one pass, replacing control characters with visible escapes and
 * copying other bytes unchanged.
 */
#include "shared/showable_text.h"

namespace facetry {

namespace {

constexpr char kHexDigits[] = "0123456789abcdef";

// Writes exactly two digits, leading zero included, so the value must be below 256: 0x07 gives
// "07".
void AppendHex(std::string& out, unsigned value)
{
    out.push_back(kHexDigits[(value >> 4) & 0xF]);
    out.push_back(kHexDigits[value & 0xF]);
}

}  // namespace

std::string ShowableText(std::string_view text)
{
    std::string shown;
    shown.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto byte = static_cast<unsigned char>(text[i]);
        if (byte == '\n') {
            shown += "\\n";
        } else if (byte == '\r') {
            shown += "\\r";
        } else if (byte == '\t') {
            shown += "\\t";
        } else if (byte < 0x20 || byte == 0x7F) {
            shown += "\\x";
            AppendHex(shown, byte);
        } else if (byte == 0xC2 && i + 1 < text.size() && static_cast<unsigned char>(text[i + 1]) >= 0x80 &&
                   static_cast<unsigned char>(text[i + 1]) <= 0x9F) {
            // U+0080..U+009F in UTF-8: C1 controls, such as the single-character CSI.
            shown += "\\u00";
            AppendHex(shown, static_cast<unsigned char>(text[++i]));
        } else {
            shown.push_back(text[i]);
        }
    }
    return shown;
}

}  // namespace facetry
