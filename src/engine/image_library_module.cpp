// The image library's module: its one exported function (image_library_module.h).
#include "engine/image_library.h"
#include "engine/image_library_module.h"
#include "platform/shared_module.h"

// The returned table belongs to the module; callers must not free it.
FACETRY_MODULE_EXPORT const facetry::ImageLibraryEntries* FacetryImageLibraryEntries()
{
    // Static, so the pointer outlives the call. The loading side compares the version before it
    // uses either function.
    static const facetry::ImageLibraryEntries entries{facetry::kImageLibraryEntriesVersion,
                                                      &facetry::PrepareMasterWithImageLibrary,
                                                      &facetry::AbandonImageLibraryWork};
    return &entries;
}
