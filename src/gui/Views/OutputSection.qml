import QtQuick
import QtQuick.Layouts
import Facetry.Gui

// Where the icons go: beside their pictures, in an icons/ folder there, or in a folder of the
// user's choice, with a button that forgets that folder.
OptionRow {
    id: section

    required property MainWindowViewModel viewModel
    required property WindowTexts texts

    label: section.texts.OutputToHeader

    PresetPill {
        text: section.texts.OutputSameFolder
        toolTipText: section.texts.OutputSameFolderTooltip
        active: section.viewModel.IsSameFolderMode
        command: section.viewModel.SetSameFolderModeCommand
    }

    PresetPill {
        text: section.texts.OutputIconsSubfolder
        toolTipText: section.texts.OutputIconsSubfolderTooltip
        active: section.viewModel.IsIconsSubfolderMode
        command: section.viewModel.SetIconsSubfolderModeCommand
    }

    PresetPill {
        objectName: "CustomFolderPill"
        text: section.viewModel.CustomFolderDisplayName
        maximumTextWidth: Theme.customFolderMaxWidth
        toolTipText: section.viewModel.CustomFolderToolTip
        active: section.viewModel.IsCustomFolderMode
        command: section.viewModel.SelectCustomFolderCommand
    }

    BadgeButton {
        Layout.alignment: Qt.AlignVCenter
        padding: Theme.clearButtonPadding
        toolTipText: section.texts.OutputResetTooltip
        visible: section.viewModel.HasCustomFolder
        enabled: section.viewModel.ClearCustomFolderCommand.CanExecute
        onClicked: section.viewModel.ClearCustomFolderCommand.Execute()

        contentItem: PathIcon {
            implicitWidth: Theme.clearIconSize
            implicitHeight: Theme.clearIconSize
            pathData: Theme.closeIcon
            bounds: Theme.closeIconBounds
            strokeColor: Theme.textSecondary
            strokeWidth: Theme.clearIconStroke
        }
    }
}
