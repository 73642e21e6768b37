#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "engine/icon_shape.h"
#include "engine/icon_sizes.h"
#include "settings/output_folder_mode.h"

namespace facetry {

// The user's choices kept in settings.json, fields in file order. A new record holds the defaults.
struct AppSettings {
    // "en" or "ja" once the user has switched languages; empty or none: nothing chosen.
    std::optional<std::string> Language = std::string();
    std::vector<std::uint32_t> SelectedSizes{kStandardIconSizes.begin(), kStandardIconSizes.end()};
    IconShape SelectedShape = IconShape::Square;
    OutputFolderMode OutputMode = OutputFolderMode::SameFolder;
    std::optional<std::string> CustomOutputDirectory;

    bool operator==(const AppSettings&) const = default;
};

}  // namespace facetry
