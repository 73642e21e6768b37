#include "platform/path_identity.h"

namespace facetry {

std::string PathIdentityKey(const std::filesystem::path& path)
{
    return FullPath(path).native();
}

bool FileNamePatternsMatchCase()
{
    return true;
}

}  // namespace facetry
