/*
 * Decides from the last path component alone, without asking the file system.
 */
#include "platform/hidden_entry.h"

namespace facetry {

bool IsHiddenEntry(const std::filesystem::path& entry)
{
    const std::string name = entry.filename().string();
    return !name.empty() && name.front() == '.' && name != "." && name != "..";
}

}  // namespace facetry
