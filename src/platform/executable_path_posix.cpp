#include "platform/executable_path.h"

#include <system_error>

namespace facetry {

std::filesystem::path ExecutableDirectory()
{
    std::error_code ec;
    const auto executable = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (!ec && executable.has_parent_path()) {
        return executable.parent_path();
    }
    const auto current = std::filesystem::current_path(ec);
    return ec ? std::filesystem::path() : current;
}

}  // namespace facetry
