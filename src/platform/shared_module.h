#pragma once

#include <filesystem>
#include <string>
#include <string_view>

// Marks the one function a shared module offers to the program that loads it.
#ifdef _WIN32
#define FACETRY_MODULE_EXPORT extern "C" __declspec(dllexport)
#else
#define FACETRY_MODULE_EXPORT extern "C" __attribute__((visibility("default")))
#endif

namespace facetry {

// The file name a shared module called `name` has on this system: libNAME.so here, NAME.dll on
// Windows.
std::string SharedModuleFileName(std::string_view name);

// Loads the shared module at `path` (it stays loaded for the rest of the process) and returns
// the address of its exported function `symbol`. On failure returns nullptr and sets `error` to
// the system's reason.
void* LoadSharedModuleFunction(const std::filesystem::path& path, const char* symbol, std::string& error);

// Where the program's own module `name` is looked for: beside the executable (a build folder),
// then in `installedFolder`, taken relative to the executable's folder (an installation, even a
// moved one).
struct ModuleSearch {
    std::filesystem::path Beside;
    std::filesystem::path Installed;
};
ModuleSearch ProgramModulePlaces(std::string_view name, const std::filesystem::path& installedFolder);

// The function `symbol` of the first of `places` that is a file. nullptr when neither is
// (`error` left empty) or when the one found cannot be loaded (`error` names it and says why).
void* LoadProgramModuleFunction(const ModuleSearch& places, const char* symbol, std::string& error);

}  // namespace facetry
