#include "platform/new_file.h"

namespace facetry {

std::FILE* OpenNewFile(const std::filesystem::path& path)
{
    return std::fopen(path.c_str(), "wbx");
}

}  // namespace facetry
