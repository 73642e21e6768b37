#pragma once

#include <filesystem>

namespace facetry {

// The first free output path for `input` in `folder`: base.ico, else "base (1).ico",
// "base (2).ico", ... where base is the input's file name without its last extension
// ("icon.small.png" gives "icon.small"). Only files count as taken; a folder called
// "photo.ico" does not move the name on. An empty folder gives a bare file name, relative to
// the working folder. Nothing reserves the name: the later write is a separate step.
std::filesystem::path GenerateUniqueIcoPath(const std::filesystem::path& input, const std::filesystem::path& folder);

}  // namespace facetry
