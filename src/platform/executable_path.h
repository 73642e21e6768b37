#pragma once

#include <filesystem>

namespace facetry {

// The folder that holds the running executable (settings.json lives beside it).
// Falls back to the current working folder when the system does not say.
std::filesystem::path ExecutableDirectory();

}  // namespace facetry
