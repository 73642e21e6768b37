#pragma once

#include <filesystem>

namespace facetry {

// Shows a written file in the system's file manager: on Windows explorer.exe with the file
// selected, elsewhere the folder that holds it opened with the desktop's default handler.
// Never goes through a shell; returns whether the file manager could be started.
bool ShowInFileManager(const std::filesystem::path& file);

}  // namespace facetry
