#pragma once

#include <string>
#include <string_view>

namespace facetry {

// Lower-cases UTF-8 text with culture-independent rules (every letter that has a simple
// lower-case form, not only ASCII). Bytes that are not valid UTF-8 pass through unchanged.
std::string ToLowerInvariant(std::string_view text);

// Ordinal comparison that ignores the case of ASCII letters (switches, extensions, enum names).
inline bool EqualsIgnoreAsciiCase(std::string_view a, std::string_view b)
{
    if (a.size() != b.size()) {
        return false;
    }
    for (std::size_t i = 0; i < a.size(); ++i) {
        char x = a[i];
        char y = b[i];
        if (x >= 'A' && x <= 'Z') {
            x = static_cast<char>(x - 'A' + 'a');
        }
        if (y >= 'A' && y <= 'Z') {
            y = static_cast<char>(y - 'A' + 'a');
        }
        if (x != y) {
            return false;
        }
    }
    return true;
}

}  // namespace facetry
