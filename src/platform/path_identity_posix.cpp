/*
 * Takes the full path's bytes unchanged as its key, so case counts.
 */
#include "platform/path_identity.h"

namespace facetry {

std::string FullPathIdentityKey(const std::filesystem::path& fullPath)
{
    return fullPath.native();
}

bool FileNamePatternsMatchCase()
{
    return true;
}

}  // namespace facetry
