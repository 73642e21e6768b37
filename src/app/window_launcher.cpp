#include "app/window_launcher.h"

#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "gui/window_module.h"
#include "platform/console_output.h"
#include "platform/executable_path.h"
#include "platform/shared_module.h"

#ifndef FACETRY_WINDOW_MODULE_INSTALL_DIR
#define FACETRY_WINDOW_MODULE_INSTALL_DIR "../lib/facetry-ico"
#endif

namespace facetry {

int RunWindowFromModule(int argc, char** argv)
{
    const std::string fileName = SharedModuleFileName(kWindowModuleName);
    const std::filesystem::path folder = ExecutableDirectory();
    // Beside the executable in a build folder; the installed place is relative to the
    // executable's folder, so a moved installation still finds it.
    const std::filesystem::path places[] = {
        folder / fileName,
        (folder / std::filesystem::path(FACETRY_WINDOW_MODULE_INSTALL_DIR) / fileName).lexically_normal(),
    };
    std::string failure;
    for (const auto& place : places) {
        std::error_code ec;
        if (!std::filesystem::is_regular_file(place, ec)) {
            continue;
        }
        std::string error;
        void* function = LoadSharedModuleFunction(place, kWindowModuleFunction, error);
        if (function != nullptr) {
            return reinterpret_cast<WindowModuleFunction>(function)(argc, argv);
        }
        failure = "The window's module " + place.string() + " could not be loaded: " + error;
        break;
    }
    if (failure.empty()) {
        failure = "The window's module " + fileName + " was not found in " + places[0].parent_path().string() +
                  " or " + places[1].parent_path().string() +
                  ". The command line works without it: FacetryICO --help.";
    }
    InitializeConsoleOutput();
    WriteErrorLine(failure);
    FlushConsoleSinks();
    return 1;
}

}  // namespace facetry
