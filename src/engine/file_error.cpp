/*
 * Turns an errno value and a path into one sentence for the user, choosing the wording by error
 * code and, for a missing file or a folder in the way, by whether the path was being read or
 * written. The path is made absolute first, so a relative name still shows where it was looked
 * for.
 */
#include "engine/file_error.h"

#include <cerrno>
#include <cstring>
#include <system_error>

namespace facetry {

std::string FullPathText(const std::filesystem::path& path)
{
    // The error_code overload reports failure instead of throwing, so building a message falls
    // back to the path as given.
    std::error_code ec;
    const auto absolute = std::filesystem::absolute(path, ec);
    return (ec ? path : absolute).string();
}

std::string FileErrorMessage(int error, const std::filesystem::path& path, bool reading)
{
    const std::string full = FullPathText(path);
    switch (error) {
    case ENOENT:
        return reading ? "Could not find file '" + full + "'." : "Could not find a part of the path '" + full + "'.";
    case ENOTDIR:
        return "Could not find a part of the path '" + full + "'.";
    case EISDIR:
        return reading ? "The path '" + full + "' is a folder, not a picture file."
                       : "The path '" + full + "' is a folder, so the icon cannot be written there.";
    case EACCES:
    case EPERM:
    case EROFS:
        return "Access to the path '" + full + "' is denied.";
    case ENOSPC:
        return "There is not enough space on the disk: '" + full + "'.";
    default:
        return std::string(std::strerror(error)) + ": '" + full + "'.";
    }
}

}  // namespace facetry
