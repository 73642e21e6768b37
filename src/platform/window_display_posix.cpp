/*
 * Looks for one of three environment variables that is set and not empty; an empty one counts as
 * absent.
 */
#include "platform/window_display.h"

#include <cstdlib>
#include <initializer_list>

namespace facetry {

bool HasWindowDisplay()
{
    for (const char* name : {"QT_QPA_PLATFORM", "DISPLAY", "WAYLAND_DISPLAY"}) {
        const char* value = std::getenv(name);
        if (value != nullptr && *value != '\0') {
            return true;
        }
    }
    return false;
}

}  // namespace facetry
