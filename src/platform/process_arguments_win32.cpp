#include "platform/process_arguments.h"

#include "platform/win32_text.h"

#include <shellapi.h>

namespace facetry {

std::vector<std::string> ProcessArguments(int argc, char** argv)
{
    int count = 0;
    LPWSTR* wide = ::CommandLineToArgvW(::GetCommandLineW(), &count);
    if (wide == nullptr) {
        // The system could not split its own command line: the narrow arguments are all there is.
        return argc > 1 && argv != nullptr ? std::vector<std::string>(argv + 1, argv + argc) : std::vector<std::string>();
    }
    std::vector<std::string> arguments;
    for (int i = 1; i < count; ++i) {
        arguments.push_back(win32::WideToUtf8(wide[i]));
    }
    ::LocalFree(wide);
    return arguments;
}

}  // namespace facetry
