/*
 * Copies the arguments after the program name; a null argv gives an empty list.
 */
#include "platform/process_arguments.h"

namespace facetry {

std::vector<std::string> ProcessArguments(int argc, char** argv)
{
    if (argc <= 1 || argv == nullptr) {
        return {};
    }
    return std::vector<std::string>(argv + 1, argv + argc);
}

}  // namespace facetry
