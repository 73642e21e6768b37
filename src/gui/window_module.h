#pragma once

// What the executable and the window's module agree on: the module's name and its one function,
// which runs the window until its last window has closed and returns the process exit code.
namespace facetry {

inline constexpr const char* kWindowModuleName = "facetry_window";
inline constexpr const char* kWindowModuleFunction = "FacetryRunWindow";
using WindowModuleFunction = int (*)(int argc, char** argv);

}  // namespace facetry
