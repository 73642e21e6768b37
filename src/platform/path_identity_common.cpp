#include "platform/path_identity.h"

#include <system_error>

namespace facetry {

std::filesystem::path FullPath(const std::filesystem::path& path)
{
    std::error_code ec;
    const auto absolute = std::filesystem::absolute(path, ec);
    return (ec ? path : absolute).lexically_normal();
}

}  // namespace facetry
