#include "platform/path_text.h"

namespace facetry {

std::filesystem::path PathFromUtf16(std::u16string_view text)
{
    // Windows names are UTF-16 already, unpaired surrogates included.
    return std::filesystem::path(std::wstring(text.begin(), text.end()));
}

}  // namespace facetry
