#pragma once

// The desktop's application for opening a folder on a freedesktop.org desktop (Linux, BSD):
// the one its mimeapps.list files choose for folders (inode/directory), or else the first
// installed desktop entry that says it opens them. A web browser is never taken, whatever the
// lists say: a browser shown a folder lists its files as a page, and the desktop's own
// helpers (xdg-open) fall back to one when nothing else opens folders. Nothing run in a
// terminal is taken either. Not used on Windows, where the explorer is always there.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace facetry {

// What the program needs of a desktop entry (a .desktop file).
struct DesktopApplication {
    std::filesystem::path entry;  // the .desktop file
    std::string name;             // Name=
    std::string icon;             // Icon=
    std::string exec;             // Exec=, with the entry's escapes (\s, \\, ...) undone
};

// Where the lists and entries are looked for: the XDG base directories, most important first,
// and the desktop's names (XDG_CURRENT_DESKTOP, for "<desktop>-mimeapps.list").
struct DesktopDirectories {
    std::vector<std::filesystem::path> config;  // XDG_CONFIG_HOME, then XDG_CONFIG_DIRS
    std::vector<std::filesystem::path> data;    // XDG_DATA_HOME, then XDG_DATA_DIRS
    std::vector<std::string> desktops;          // lower case
};

// The directories as the process's environment names them, with the XDG base directories'
// defaults where it names none.
DesktopDirectories DesktopDirectoriesFromEnvironment();

// The application that opens folders on this desktop, when there is one (see above). Its
// program must be found (TryExec, and the program its Exec names).
std::optional<DesktopApplication> FindFolderOpener(const DesktopDirectories& directories);

// The program and arguments that open `folder` (an absolute path) with `application`: its Exec
// line split by the quoting rules of desktop entries, the folder given for %f, %F (as
// the path) or %u, %U (as a file:// address), or after the rest when the line has none of
// them. Empty when the line is malformed (an unclosed quote) or names no program.
std::vector<std::string> FolderOpenerArguments(const DesktopApplication& application,
                                               const std::filesystem::path& folder);

// A file:// address for an absolute path, each byte outside the unreserved set and '/'
// written as %XX.
std::string FileUri(const std::filesystem::path& path);

}  // namespace facetry
