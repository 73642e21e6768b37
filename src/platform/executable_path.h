#pragma once

#include <filesystem>

namespace facetry {

// The folder that holds the running executable (settings.json lives beside it).
// Falls back to the current working folder when the system does not say.
std::filesystem::path ExecutableDirectory();

// Whether the current user may create files in `folder` (false when it does not exist).
bool CanCreateFilesIn(const std::filesystem::path& folder);

// The program's folder in the user's own configuration area: $XDG_CONFIG_HOME/FacetryICO, or
// ~/.config/FacetryICO when that variable is unset, empty or relative (%APPDATA%\FacetryICO
// on Windows). Empty when the system names no such area.
std::filesystem::path UserConfigDirectory();

}  // namespace facetry
