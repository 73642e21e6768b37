/*
 * Builds identity keys in two steps: FullPath makes a path absolute and normalises its text, then
 * FullPathIdentityKey turns that into the key.
 */
#include "platform/path_identity.h"

#include <system_error>

namespace facetry {

std::filesystem::path FullPath(const std::filesystem::path& path)
{
    std::error_code ec;
    const auto absolute = std::filesystem::absolute(path, ec);
    // If the path cannot be made absolute, it is normalised as given and may stay relative.
    return (ec ? path : absolute).lexically_normal();
}

std::filesystem::path FullPath(const std::filesystem::path& path, const std::filesystem::path& currentDirectory)
{
    if (path.empty() || path.is_absolute()) {
        return FullPath(path);  // the working folder is not needed
    }
    const std::filesystem::path joined = currentDirectory / path;
    // With "/home/u" as the folder, "a/../b.png" becomes "/home/u/b.png".
    return joined.is_absolute() ? joined.lexically_normal() : FullPath(path);
}

std::string PathIdentityKey(const std::filesystem::path& path)
{
    return FullPathIdentityKey(FullPath(path));
}

std::string PathIdentityKey(const std::filesystem::path& path, const std::filesystem::path& currentDirectory)
{
    return FullPathIdentityKey(FullPath(path, currentDirectory));
}

}  // namespace facetry
