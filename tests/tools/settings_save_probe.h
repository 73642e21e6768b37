#pragma once

// The two sets of choices the settings-saving probe takes turns with: files of quite different
// lengths, so that a file cut short or mixed from both is seen.
#include <string>

#include "settings/settings_service.h"

namespace facetry::test {

inline ViewModelChoices SaveProbeChoices(int turn)
{
    ViewModelChoices choices;
    if (turn % 2 == 0) {
        choices.SelectedSizes = {16};
    } else {
        choices.SelectedSizes = {16, 24, 32, 48, 64, 128, 256};
        choices.SelectedShape = IconShape::Circle;
        choices.OutputMode = OutputFolderMode::CustomFolder;
        choices.CustomOutputDirectory = "/home/someone/" + std::string(2000, 'f') + "/icons";
    }
    return choices;
}

}  // namespace facetry::test
