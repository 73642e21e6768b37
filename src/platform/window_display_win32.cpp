#include "platform/window_display.h"

namespace facetry {

bool HasWindowDisplay()
{
    return true;  // every interactive Windows session has a desktop to show windows on
}

}  // namespace facetry
