/*
 * Loads a module with dlopen and looks up one symbol in it, keeping the module open only when the
 * symbol is found.
 */
#include "platform/shared_module.h"

#include <dlfcn.h>

namespace facetry {

std::string SharedModuleFileName(std::string_view name)
{
    return "lib" + std::string(name) + ".so";
}

void* LoadSharedModuleFunction(const std::filesystem::path& path, const char* symbol, std::string& error)
{
    // RTLD_LOCAL: the module's own copies of the program's code answer its own calls.
    void* module = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (module == nullptr) {
        const char* reason = ::dlerror();
        error = reason != nullptr ? reason : "the module could not be loaded";
        return nullptr;
    }
    ::dlerror();
    // The pending error was cleared just before, so a message read below belongs to this lookup.
    void* function = ::dlsym(module, symbol);
    if (function == nullptr) {
        const char* reason = ::dlerror();
        // The text is copied before dlclose, which may invalidate or replace dlerror's message.
        error = reason != nullptr ? reason : std::string("the module has no function ") + symbol;
        ::dlclose(module);
        return nullptr;
    }
    return function;
}

}  // namespace facetry
