#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace facetry {

// Paths travel through the program as UTF-8 text (arguments, settings, messages). These two
// convert without going through the narrow system code page on Windows.
inline std::filesystem::path PathFromUtf8(std::string_view text)
{
#ifdef _WIN32
    return std::filesystem::path(std::u8string(text.begin(), text.end()));
#else
    return std::filesystem::path(std::string(text));
#endif
}

// A path from UTF-16 text, as a window toolkit hands file names over. Never fails: where paths
// are bytes, an unpaired surrogate becomes U+FFFD.
std::filesystem::path PathFromUtf16(std::u16string_view text);

inline std::string PathToUtf8(const std::filesystem::path& path)
{
#ifdef _WIN32
    const std::u8string text = path.u8string();
    return std::string(text.begin(), text.end());
#else
    return path.string();
#endif
}

}  // namespace facetry
