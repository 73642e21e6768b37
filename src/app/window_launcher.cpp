/*
 * Looks up the window's entry function at run time and hands it the process's arguments; its
 * result is returned as is, and the console is set up only when the lookup fails.
 */
#include "app/window_launcher.h"

#include <string>

#include "gui/window_module.h"
#include "platform/console_output.h"
#include "platform/shared_module.h"

#ifndef FACETRY_WINDOW_MODULE_INSTALL_DIR
#define FACETRY_WINDOW_MODULE_INSTALL_DIR "../lib/facetry-ico"
#endif

namespace facetry {

int RunWindowFromModule(int argc, char** argv)
{
    const ModuleSearch places = ProgramModulePlaces(kWindowModuleName, FACETRY_WINDOW_MODULE_INSTALL_DIR);
    std::string error;
    void* function = LoadProgramModuleFunction(places, kWindowModuleFunction, error);
    if (function != nullptr) {
        // Nothing checks this cast: the module's function must have exactly the
        // WindowModuleFunction signature.
        return reinterpret_cast<WindowModuleFunction>(function)(argc, argv);
    }
    // A null function with an empty error is reported as a module found in neither folder;
    // otherwise the error text completes the sentence.
    const std::string failure =
        !error.empty() ? "The window's module " + error
                       : "The window's module " + places.Beside.filename().string() + " was not found in " +
                             places.Beside.parent_path().string() + " or " + places.Installed.parent_path().string() +
                             ". The command line works without it: FacetryICO --help.";
    InitializeConsoleOutput();
    WriteErrorLine(failure);
    FlushConsoleSinks();
    return 1;
}

}  // namespace facetry
