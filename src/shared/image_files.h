#pragma once

#include <array>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace facetry {

// The input extensions both faces accept, compared without regard to letter case: the pictures,
// then the SVG drawings (plain and compressed).
inline constexpr std::array<std::string_view, 7> kSupportedImageExtensions = {".png", ".jpg",  ".jpeg", ".bmp",
                                                                              ".webp", ".svg", ".svgz"};

// The extension of a file name: the text from its last "." on, dot included; empty when the
// name has no dot.
std::string ImageExtension(const std::filesystem::path& path);

// True when the path's extension is one of kSupportedImageExtensions (".PNG" counts).
bool IsSupportedImageExtension(const std::filesystem::path& path);

// True when a folder of that name exists.
bool IsExistingFolder(const std::filesystem::path& path);

// True when something other than a folder exists under that name. Special files (a FIFO, a
// device) count, so that the conversion reports why it will not read them.
bool IsExistingFile(const std::filesystem::path& path);

// Every file with a supported extension below `folder`, at any depth, in folder-walk order
// (ForEachFileRecursive: hidden entries left out, unreadable folders skipped silently).
std::vector<std::filesystem::path> EnumerateSupportedImages(const std::filesystem::path& folder);

}  // namespace facetry
