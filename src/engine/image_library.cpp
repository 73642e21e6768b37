#include "engine/image_library.h"

#include <mutex>

#include <Magick++.h>

namespace facetry {

void EnsureImageLibraryInitialized()
{
    static std::once_flag once;
    std::call_once(once, [] { Magick::InitializeMagick(nullptr); });
}

}  // namespace facetry
