#pragma once

#include <filesystem>

namespace facetry {

// True for a file or folder that folder walks leave out: on Windows one with the hidden or
// system attribute, elsewhere one whose name begins with ".".
bool IsHiddenEntry(const std::filesystem::path& entry);

}  // namespace facetry
