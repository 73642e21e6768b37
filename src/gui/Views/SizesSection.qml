import QtQuick
import QtQuick.Layouts
import Facetry.Gui

// The sizes of the icon: the label with the count of chosen sizes and the presets, then one
// chip per size, six to a row.
ColumnLayout {
    id: section

    required property MainWindowViewModel viewModel
    required property WindowTexts texts

    spacing: Theme.cardSpacing

    RowLayout {
        Layout.fillWidth: true
        Layout.leftMargin: Theme.sizesHeaderInset
        Layout.rightMargin: Theme.sizesHeaderInset
        spacing: 0

        SectionLabel {
            text: section.texts.IncludedSizesHeader
            font.pointSize: Theme.fontBody
            font.letterSpacing: Theme.sizesLabelLetterSpacing
            color: Theme.textSecondary
        }

        Badge {
            Layout.alignment: Qt.AlignVCenter
            Layout.leftMargin: Theme.countGap
            horizontalPadding: Theme.countPaddingH
            pill: true
            color: Theme.accentDeep
            border.color: Theme.accentStrong

            Text {
                text: section.viewModel.SelectedCountText
                font.pointSize: Theme.fontLabel
                font.weight: Font.Bold
                color: Theme.accentLight
            }
        }

        Item {
            Layout.fillWidth: true
        }

        RowLayout {
            Layout.alignment: Qt.AlignVCenter
            spacing: Theme.presetSpacing

            PresetPill {
                text: section.texts.PresetAll
                active: section.viewModel.IsAllSelected
                command: section.viewModel.SelectAllSizesCommand
            }

            PresetPill {
                text: section.texts.PresetStandard
                toolTipText: section.texts.PresetStandardTooltip
                active: section.viewModel.IsStandardSelected
                command: section.viewModel.SelectStandardSizesCommand
            }

            PresetPill {
                text: section.texts.PresetCompact
                toolTipText: section.texts.PresetCompactTooltip
                active: section.viewModel.IsCompactSelected
                command: section.viewModel.SelectCompactSizesCommand
            }
        }
    }

    Grid {
        id: chipGrid
        Layout.fillWidth: true
        columns: Theme.chipColumns

        Repeater {
            model: section.viewModel.SizeOptions

            delegate: Item {
                id: chipCell

                required property IconSizeOption item

                width: chipGrid.width / Theme.chipColumns
                height: Theme.chipCellHeight

                SizeChip {
                    anchors.fill: parent
                    anchors.margins: Theme.chipMargin
                    text: chipCell.item.DisplayName
                    checked: chipCell.item.IsSelected
                    onToggled: chipCell.item.IsSelected = checked
                }
            }
        }
    }
}
