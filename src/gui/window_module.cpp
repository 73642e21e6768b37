// The window as a module of its own: the executable loads it only when it opens the window, so
// the command line never maps the window toolkit.
#include "gui/app.h"
#include "gui/window_module.h"
#include "platform/shared_module.h"

FACETRY_MODULE_EXPORT int FacetryRunWindow(int argc, char** argv)
{
    return facetry::RunGuiApplication(argc, argv);
}
