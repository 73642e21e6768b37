/*
 * Asks the system for the entry's attributes.
 */
#include "platform/hidden_entry.h"

#include "platform/win32_text.h"

namespace facetry {

bool IsHiddenEntry(const std::filesystem::path& entry)
{
    const DWORD attributes = ::GetFileAttributesW(entry.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) {
        // An entry whose attributes cannot be read counts as not hidden.
        return false;
    }
    return (attributes & (FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM)) != 0;
}

}  // namespace facetry
