#pragma once

#include <cstdio>
#include <filesystem>

namespace facetry {

// Creates `path` and opens it for writing in binary mode, only when no file or folder of that
// name exists yet (never truncates or follows anything that is there). Nothing on failure, with
// errno set: EEXIST when the name is taken.
std::FILE* OpenNewFile(const std::filesystem::path& path);

}  // namespace facetry
