/*
 * Finds the program's folder and its per-user settings folder and tests a folder for write access,
 * reporting a failed lookup as an empty path or false.
 */
#include "platform/executable_path.h"

#include <cstdlib>
#include <system_error>

#include <unistd.h>

namespace facetry {

std::filesystem::path ExecutableDirectory()
{
    std::error_code ec;
    const auto executable = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (!ec && executable.has_parent_path()) {
        return executable.parent_path();
    }
    // This call clears ec when it succeeds, so the earlier link failure does not affect the check
    // below.
    const auto current = std::filesystem::current_path(ec);
    return ec ? std::filesystem::path() : current;
}

bool CanCreateFilesIn(const std::filesystem::path& folder)
{
    // Adding an entry needs search permission on the folder besides write permission.
    return ::access(folder.c_str(), W_OK | X_OK) == 0;
}

std::filesystem::path UserConfigDirectory()
{
    // The XDG base-directory rule: a relative value is ignored.
    const char* configHome = std::getenv("XDG_CONFIG_HOME");
    // An empty value makes a path that is not absolute, so it falls through to HOME just as
    // "config" would.
    if (configHome != nullptr && std::filesystem::path(configHome).is_absolute()) {
        return std::filesystem::path(configHome) / "FacetryICO";
    }
    const char* home = std::getenv("HOME");
    if (home == nullptr || *home == '\0') {
        return {};
    }
    return std::filesystem::path(home) / ".config" / "FacetryICO";
}

}  // namespace facetry
