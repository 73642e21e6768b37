#pragma once

// The image library's part of the engine as a module of its own. The program's command line
// loads it (and ImageMagick with it) only when a picture needs it: a picture the program's own
// decoders take is converted without ImageMagick ever being mapped into the process, whose
// start it would otherwise cost most of. The module offers one function, which hands back a
// table of the part's entry points; the program's own door (image_library_door.cpp) stands for
// them until then.
#include <cstdint>
#include <optional>

#include "engine/master_preparation.h"

namespace facetry {

inline constexpr const char* kImageLibraryModuleName = "facetry_image_library";
inline constexpr const char* kImageLibraryModuleFunction = "FacetryImageLibraryEntries";
// Changes whenever the table or what its functions take changes: a module from another build
// is refused.
inline constexpr std::uint32_t kImageLibraryEntriesVersion = 2;

struct ImageLibraryEntries {
    std::uint32_t Version;
    MasterPixels (*PrepareMaster)(SourcePicture picture, std::uint32_t largestSize, IconShape shape,
                                  ConversionTracker& tracker, const StageMeter& reading,
                                  std::optional<StageMeter>& preparing);
    void (*AbandonWork)();
};

using ImageLibraryEntriesFunction = const ImageLibraryEntries* (*)();

}  // namespace facetry
