#pragma once

#include <filesystem>
#include <string>

namespace facetry {

// Shows a written file in the system's file manager: on Windows explorer.exe with the file
// selected, elsewhere the folder that holds it opened with the desktop's folder opener
// (platform/folder_opener.h; never a web browser). Never goes through a shell; returns
// whether the file manager could be started.
bool ShowInFileManager(const std::filesystem::path& file);

#ifdef _WIN32
// The command line that has `explorer` (its full path) open the folder of `file` (an absolute
// path) with the file selected: "<explorer>" /select,"<file>". Empty where a path could not
// be one quoted argument: a quote or a control character in it (no Windows name has either),
// or a backslash at its end (it would escape the closing quote).
std::wstring ExplorerSelectCommandLine(const std::wstring& explorer, const std::filesystem::path& file);
#endif

}  // namespace facetry
