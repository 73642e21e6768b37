#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "engine/icon_shape.h"
#include "settings/output_folder_mode.h"

namespace facetry {

// The eleven standard icon sizes, ascending: the command-line default, the settings default,
// the only sizes a loaded settings file may hold, and the window's size chips.
inline constexpr std::array<std::uint32_t, 11> kStandardIconSizes = {16, 20, 24, 32, 40, 48, 64, 72, 96, 128, 256};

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
