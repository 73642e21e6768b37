/*
 * Drops trailing separators, then scans back to the separator before the last name; the overload
 * without a syntax picks one at compile time and forwards.
 */
#include "platform/folder_display_name.h"

#include <filesystem>

namespace facetry {

namespace {

bool IsSeparator(char c, PathSyntax syntax)
{
    return c == '/' || (syntax == PathSyntax::Windows && c == '\\');
}

}  // namespace

std::string FolderDisplayName(std::string_view path, PathSyntax syntax)
{
    const bool windows = syntax == PathSyntax::Windows;
    std::size_t end = path.size();
    while (end > 1 && IsSeparator(path[end - 1], syntax)) {
        --end;
    }
    // "D:\" keeps its separator: it is the root of the drive, not a folder named "D:".
    if (windows && end == 2 && path.size() > 2 && path[1] == ':') {
        return std::string(path);
    }
    std::size_t start = end;
    // A drive's colon also ends the scan, so with Windows syntax "D:photos" gives "photos".
    while (start > 0 && !IsSeparator(path[start - 1], syntax) && !(windows && path[start - 1] == ':')) {
        --start;
    }
    const std::string_view name = path.substr(start, end - start);
    // The name is empty for "/", "//" or "D:", so the path comes back as given.
    return std::string(name.empty() ? path : name);
}

std::string FolderDisplayName(std::string_view path)
{
    constexpr PathSyntax kNative =
        std::filesystem::path::preferred_separator == '\\' ? PathSyntax::Windows : PathSyntax::Posix;
    return FolderDisplayName(path, kNative);
}

}  // namespace facetry
