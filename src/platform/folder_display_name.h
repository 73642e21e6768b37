#pragma once

#include <string>
#include <string_view>

namespace facetry {

enum class PathSyntax { Posix, Windows };

// The last component of a folder path (UTF-8), the way a short label names the folder: trailing
// separators do not count, and a root, which has no last component, is shown whole. With Windows
// syntax "\" and "/" both separate, and a drive ("D:", "D:\") is a root of its own.
std::string FolderDisplayName(std::string_view path, PathSyntax syntax);

// The same with the syntax of the system the program runs on.
std::string FolderDisplayName(std::string_view path);

}  // namespace facetry
