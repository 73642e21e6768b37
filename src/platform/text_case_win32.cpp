#include "platform/text_case.h"

#include <algorithm>
#include <optional>

#include "platform/win32_text.h"

namespace facetry {

namespace {

// Lower-cases valid UTF-8 with the invariant rules; none when the text is not valid UTF-8.
std::optional<std::string> LowerValidUtf8(std::string_view text)
{
    const int wideLength = ::MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, text.data(),
                                                 static_cast<int>(text.size()), nullptr, 0);
    if (wideLength <= 0) {
        return std::nullopt;
    }
    std::wstring wide(static_cast<std::size_t>(wideLength), L'\0');
    ::MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, text.data(), static_cast<int>(text.size()), wide.data(),
                          wideLength);
    const int length = ::LCMapStringEx(LOCALE_NAME_INVARIANT, LCMAP_LOWERCASE, wide.data(),
                                       static_cast<int>(wide.size()), nullptr, 0, nullptr, nullptr, 0);
    if (length <= 0) {
        return std::string(text);
    }
    std::wstring lowered(static_cast<std::size_t>(length), L'\0');
    ::LCMapStringEx(LOCALE_NAME_INVARIANT, LCMAP_LOWERCASE, wide.data(), static_cast<int>(wide.size()),
                    lowered.data(), length, nullptr, nullptr, 0);
    return win32::WideToUtf8(lowered);
}

std::size_t SequenceLength(unsigned char lead)
{
    return lead < 0x80 ? 1 : (lead & 0xE0) == 0xC0 ? 2 : (lead & 0xF0) == 0xE0 ? 3 : (lead & 0xF8) == 0xF0 ? 4 : 1;
}

}  // namespace

std::string ToLowerInvariant(std::string_view text)
{
    if (text.empty()) {
        return std::string();
    }
    if (auto lowered = LowerValidUtf8(text)) {
        return *lowered;
    }
    // The system would replace bytes that are not UTF-8; they pass through unchanged instead,
    // and each valid character around them is lower-cased on its own.
    std::string result;
    result.reserve(text.size());
    for (std::size_t i = 0; i < text.size();) {
        const std::size_t length = std::min(SequenceLength(static_cast<unsigned char>(text[i])), text.size() - i);
        if (auto lowered = LowerValidUtf8(text.substr(i, length))) {
            result += *lowered;
            i += length;
        } else {
            result.push_back(text[i]);
            ++i;
        }
    }
    return result;
}

}  // namespace facetry
