/*
 * Works out the two places where a program module may lie and loads a function from the first that
 * holds a file.
 */
#include <system_error>

#include "platform/executable_path.h"
#include "platform/shared_module.h"

namespace facetry {

ModuleSearch ProgramModulePlaces(std::string_view name, const std::filesystem::path& installedFolder)
{
    const std::string fileName = SharedModuleFileName(name);
    const std::filesystem::path folder = ExecutableDirectory();
    // With the executable in "/opt/x/bin", an installed folder "../lib" gives "/opt/x/lib" once
    // normalised.
    return {folder / fileName, (folder / installedFolder / fileName).lexically_normal()};
}

void* LoadProgramModuleFunction(const ModuleSearch& places, const char* symbol, std::string& error)
{
    error.clear();
    for (const std::filesystem::path& place : {places.Beside, places.Installed}) {
        std::error_code ec;
        if (!std::filesystem::is_regular_file(place, ec)) {
            continue;
        }
        std::string reason;
        void* function = LoadSharedModuleFunction(place, symbol, reason);
        if (function == nullptr) {
            error = place.string() + " could not be loaded: " + reason;
        }
        // The first file found decides: if it fails to load, the second place is not tried, and
        // `error` tells this case from a missing module.
        return function;
    }
    return nullptr;
}

}  // namespace facetry
