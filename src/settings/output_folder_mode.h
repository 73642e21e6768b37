#pragma once

#include <cstdint>

namespace facetry {

// Where output files go. The numbers are persisted in settings.json.
enum class OutputFolderMode : std::int32_t {
    SameFolder = 0,      // beside the source image
    IconsSubfolder = 1,  // in a folder named "icons" beside the source image
    CustomFolder = 2,    // in the folder held in CustomOutputDirectory
};

}  // namespace facetry
