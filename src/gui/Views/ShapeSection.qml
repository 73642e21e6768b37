import QtQuick
import Facetry.Gui

// The shape of every size: square, rounded or circle.
OptionRow {
    id: section

    required property MainWindowViewModel viewModel
    required property WindowTexts texts

    label: section.texts.ShapeHeader

    PresetPill {
        text: section.texts.ShapeSquare
        toolTipText: section.texts.ShapeSquareTooltip
        active: section.viewModel.IsSquareShape
        command: section.viewModel.SetSquareShapeCommand
    }

    PresetPill {
        text: section.texts.ShapeRounded
        toolTipText: section.texts.ShapeRoundedTooltip
        active: section.viewModel.IsRoundedShape
        command: section.viewModel.SetRoundedShapeCommand
    }

    PresetPill {
        text: section.texts.ShapeCircle
        toolTipText: section.texts.ShapeCircleTooltip
        active: section.viewModel.IsCircleShape
        command: section.viewModel.SetCircleShapeCommand
    }
}
