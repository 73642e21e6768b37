/*
 * Reports that no drop-files reader is available, whatever the drop holds.
 */
#include "platform/native_drop.h"

namespace facetry {

bool EnsureDropFilesReader()
{
    return false;
}

}  // namespace facetry
