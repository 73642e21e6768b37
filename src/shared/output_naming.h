#pragma once

#include <filesystem>
#include <functional>

namespace facetry {

// The first free output path for `input` in `folder`: base.ico, else "base (1).ico",
// "base (2).ico", ... where base is the input's file name without its last extension
// ("icon.small.png" gives "icon.small"). Only files count as taken; a folder called
// "photo.ico" does not move the name on. An empty folder gives a bare file name, relative to
// the working folder. Nothing reserves the name: the later write is a separate step.
std::filesystem::path GenerateUniqueIcoPath(const std::filesystem::path& input, const std::filesystem::path& folder);

// The same, also passing over every candidate for which `reserved` holds: names already given
// to pictures of the same run that are still being converted.
std::filesystem::path GenerateUniqueIcoPath(const std::filesystem::path& input, const std::filesystem::path& folder,
                                            const std::function<bool(const std::filesystem::path&)>& reserved);

}  // namespace facetry
