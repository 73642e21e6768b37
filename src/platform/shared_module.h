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

}  // namespace facetry
