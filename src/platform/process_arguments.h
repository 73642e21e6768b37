#pragma once

#include <string>
#include <vector>

namespace facetry {

// The process's arguments after the program name, as UTF-8. On Windows they are taken from the
// wide command line (GetCommandLineW split by CommandLineToArgvW), because the narrow `argv`
// is in the ANSI code page and cannot hold every file name; elsewhere `argv` is used as is.
std::vector<std::string> ProcessArguments(int argc, char** argv);

}  // namespace facetry
