#pragma once

namespace facetry {

// Loads the window's module (beside the executable, else at its installed place) and runs the
// window. When the module cannot be loaded, says so on the error stream and returns 1.
int RunWindowFromModule(int argc, char** argv);

}  // namespace facetry
