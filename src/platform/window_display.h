#pragma once

namespace facetry {

// True when a window can be shown: always on Windows; elsewhere when the environment names a
// display (DISPLAY, WAYLAND_DISPLAY) or a Qt platform plugin (QT_QPA_PLATFORM).
bool HasWindowDisplay();

}  // namespace facetry
