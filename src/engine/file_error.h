#pragma once

#include <filesystem>
#include <string>

namespace facetry {

// Readable text for a failed file operation on `path` (shown in full), in the words users know
// from the desktop. `reading` tells a missing input file from a missing output folder.
std::string FileErrorMessage(int error, const std::filesystem::path& path, bool reading);

// The path as it is shown in messages: absolute where it can be made so.
std::string FullPathText(const std::filesystem::path& path);

}  // namespace facetry
