import QtQuick
import QtQuick.Window
import QtQuick.Layouts
import QtQuick.Controls.Basic
import QtQuick.Shapes
import Facetry.Gui

// The main window: a header, the drop zone and the options card, stacked in a fixed-size
// window. Every changing value comes from the view model; every fixed text is read from
// `texts` (the string table as it was when the window was built). The pickers are the
// host's own dialogs, in windows of their own.
Window {
    id: window

    required property MainWindowHost host
    required property MainWindowViewModel viewModel
    required property WindowTexts texts
    // The window's colours and type sizes, for the host's dialogs drawn by Qt (the pickers).
    readonly property QtObject theme: Theme

    // Fixed, at the scale that fits the screen (the layout inside keeps its own size).
    readonly property int fittedWidth: Math.round(Theme.windowWidth * window.host.ContentScale)
    readonly property int fittedHeight: Math.round(Theme.windowHeight * window.host.ContentScale)
    width: fittedWidth
    height: fittedHeight
    minimumWidth: fittedWidth
    maximumWidth: fittedWidth
    minimumHeight: fittedHeight
    maximumHeight: fittedHeight
    flags: Qt.Window | Qt.MSWindowsFixedSizeDialogHint
    color: Theme.windowBackground
    title: window.viewModel.WindowTitle
    visible: false

    Item {
        objectName: "Layout"
        width: Theme.windowWidth
        height: Theme.windowHeight
        scale: window.host.ContentScale
        transformOrigin: Item.TopLeft

        ColumnLayout {
            anchors.fill: parent
            anchors.leftMargin: 18
            anchors.topMargin: 16
            anchors.rightMargin: 18
            anchors.bottomMargin: 18
            spacing: 0

            // ---- Header: name, version, language and status ---------------------------------------
            ColumnLayout {
                Layout.fillWidth: true
                Layout.bottomMargin: 13
                spacing: 3

                RowLayout {
                    Layout.fillWidth: true
                    spacing: 0

                    RowLayout {
                        Layout.fillWidth: true
                        Layout.alignment: Qt.AlignVCenter
                        spacing: 7

                        Text {
                            Layout.alignment: Qt.AlignVCenter
                            text: window.texts.WindowTitleText
                            font.pointSize: Theme.fontTitle
                            font.weight: Font.Bold
                            color: Theme.textPrimary
                        }

                        Badge {
                            Layout.alignment: Qt.AlignVCenter

                            Text {
                                text: window.viewModel.AppVersion
                                font.pointSize: Theme.fontBadge
                                font.weight: Font.DemiBold
                                color: Theme.textMuted
                            }
                        }

                        BadgeButton {
                            Layout.alignment: Qt.AlignVCenter
                            toolTipText: window.texts.LanguageToggleTooltip
                            enabled: window.viewModel.ToggleLanguageCommand.CanExecute
                            onClicked: window.viewModel.ToggleLanguageCommand.Execute()

                            contentItem: Badge {
                                spacing: 3

                                Text {
                                    anchors.verticalCenter: parent.verticalCenter
                                    text: "🌐"
                                    font.pointSize: Theme.fontGlyph
                                }

                                Text {
                                    anchors.verticalCenter: parent.verticalCenter
                                    text: window.viewModel.CurrentLanguageBadgeText
                                    font.pointSize: Theme.fontBadge
                                    font.weight: Font.Bold
                                    color: Theme.textSecondary
                                }
                            }
                        }

                        Item {
                            Layout.fillWidth: true
                        }
                    }

                    Badge {
                        Layout.alignment: Qt.AlignVCenter
                        horizontalPadding: 22
                        verticalPadding: 10
                        pill: true
                        spacing: 6
                        color: Theme.statusBadge
                        border.color: Theme.statusBadgeBorder

                        Rectangle {
                            anchors.verticalCenter: parent.verticalCenter
                            width: 6
                            height: 6
                            radius: 3
                            color: window.viewModel.StatusBrush
                        }

                        Text {
                            anchors.verticalCenter: parent.verticalCenter
                            text: window.viewModel.StatusBadgeText
                            font.pointSize: Theme.fontLabel
                            font.weight: Font.Bold
                            color: Theme.textStatus
                        }
                    }
                }

                Text {
                    text: window.texts.AppSubtitle
                    font.pointSize: Theme.fontBody
                    color: Theme.textMuted
                }
            }

            // ---- Drop zone: the status face, or the result face with its previews ----------------
            DropZone {
                id: dropZone
                objectName: "DropZone"
                Layout.fillWidth: true
                Layout.fillHeight: true
                dragOver: window.host.DragOver
                busy: window.viewModel.IsProcessing
                onPointerPressed: (button) => window.host.OnDropZonePointerPressed(button)

                // The status face: the status's icon in its orb, title, detail and the drop hint.
                ColumnLayout {
                    anchors.centerIn: parent
                    width: Math.min(implicitWidth, parent.width - 32)
                    visible: window.viewModel.HasNoPreview
                    spacing: 8

                    Rectangle {
                        Layout.alignment: Qt.AlignHCenter
                        Layout.bottomMargin: 2
                        implicitWidth: 50
                        implicitHeight: 50
                        radius: 14
                        color: window.viewModel.StatusOrbBackground
                        border.color: window.viewModel.StatusOrbBorder
                        border.width: 1.5

                        PathIcon {
                            id: statusGlyph
                            objectName: "StatusGlyph"
                            anchors.centerIn: parent
                            width: 22
                            height: 22
                            pathData: window.viewModel.StatusIconGeometry
                            bounds: window.viewModel.StatusIconBounds
                            strokeColor: window.viewModel.StatusBrush
                            strokeWidth: 2
                            capStyle: ShapePath.RoundCap
                            joinStyle: ShapePath.RoundJoin

                            // The processing glyph turns while a conversion runs and rests upright.
                            NumberAnimation on rotation {
                                running: window.viewModel.IsProcessing
                                from: 0
                                to: 360
                                duration: Theme.processingTurnDuration
                                loops: Animation.Infinite
                                onRunningChanged: if (!running) statusGlyph.rotation = 0
                            }
                        }
                    }

                    Text {
                        Layout.alignment: Qt.AlignHCenter
                        text: window.viewModel.StatusTitle
                        font.pointSize: Theme.fontTitle
                        font.weight: Font.Bold
                        color: Theme.textPrimary
                    }

                    Text {
                        Layout.alignment: Qt.AlignHCenter
                        Layout.maximumWidth: 390
                        text: window.viewModel.StatusDetail
                        font.pointSize: Theme.fontDetail
                        color: Theme.textSecondary
                        wrapMode: Text.Wrap
                        horizontalAlignment: Text.AlignHCenter

                        HoverHandler {
                            id: statusDetailHover
                        }

                        // After a failure: the failure's own text, for whoever needs it.
                        FluentToolTip {
                            objectName: "StatusDetailToolTip"
                            text: window.viewModel.StatusDetailToolTip
                            visible: statusDetailHover.hovered && text.length > 0
                        }
                    }

                    Badge {
                        Layout.alignment: Qt.AlignHCenter
                        Layout.topMargin: 4
                        horizontalPadding: 26
                        verticalPadding: 10
                        pill: true
                        color: Theme.hint
                        border.color: Theme.hintBorder

                        Text {
                            text: window.viewModel.DropZoneHintText
                            font.pointSize: Theme.fontPill
                            font.weight: Font.Medium
                            color: Theme.textMuted
                        }
                    }
                }

                // The result face: the status in small with the open-folder button, the previews
                // of the written icon, and the prompt for the next picture.
                ColumnLayout {
                    anchors.fill: parent
                    anchors.leftMargin: 16
                    anchors.topMargin: 12
                    anchors.rightMargin: 16
                    anchors.bottomMargin: 12
                    visible: window.viewModel.HasPreview
                    spacing: 0

                    // Rows of whole pixels keep the previews' strip, and so every preview, on the
                    // pixel grid.
                    RowLayout {
                        Layout.fillWidth: true
                        Layout.preferredHeight: Math.ceil(implicitHeight)
                        spacing: 0

                        RowLayout {
                            Layout.alignment: Qt.AlignVCenter
                            spacing: 8

                            // The status's orb and icon in small: a result is shown after a
                            // completed run, so this is the completed look.
                            Rectangle {
                                Layout.alignment: Qt.AlignVCenter
                                implicitWidth: 24
                                implicitHeight: 24
                                radius: 7
                                color: window.viewModel.StatusOrbBackground
                                border.color: window.viewModel.StatusOrbBorder
                                border.width: 1

                                PathIcon {
                                    anchors.centerIn: parent
                                    width: 12
                                    height: 12
                                    pathData: window.viewModel.StatusIconGeometry
                                    bounds: window.viewModel.StatusIconBounds
                                    strokeColor: window.viewModel.StatusBrush
                                    strokeWidth: 2.2
                                    capStyle: ShapePath.RoundCap
                                    joinStyle: ShapePath.RoundJoin
                                }
                            }

                            ColumnLayout {
                                Layout.alignment: Qt.AlignVCenter
                                spacing: 0

                                Text {
                                    text: window.viewModel.StatusTitle
                                    font.pointSize: Theme.fontHeading
                                    font.weight: Font.Bold
                                    color: Theme.textPrimary
                                }

                                Text {
                                    id: resultDetail
                                    Layout.maximumWidth: 220
                                    text: window.viewModel.ResultDetail
                                    font.pointSize: Theme.fontBody
                                    color: window.viewModel.StatusBrush
                                    elide: Text.ElideRight

                                    HoverHandler {
                                        id: resultDetailHover
                                    }

                                    FluentToolTip {
                                        objectName: "ResultDetailToolTip"
                                        text: window.viewModel.StatusDetailToolTip.length > 0
                                              ? window.viewModel.StatusDetailToolTip : resultDetail.text
                                        visible: resultDetailHover.hovered && text.length > 0
                                    }
                                }
                            }
                        }

                        Item {
                            Layout.fillWidth: true
                        }

                        ActionPill {
                            Layout.alignment: Qt.AlignVCenter
                            text: window.viewModel.ShowOutputText
                            visible: window.viewModel.CanOpenOutputFolder
                            enabled: window.viewModel.OpenOutputFolderCommand.CanExecute
                            onClicked: window.viewModel.OpenOutputFolderCommand.Execute()
                        }
                    }

                    Rectangle {
                        Layout.fillWidth: true
                        Layout.fillHeight: true
                        Layout.topMargin: 10
                        Layout.bottomMargin: 8
                        color: Theme.strip
                        border.color: Theme.stripBorder
                        border.width: 1
                        radius: 10

                        RowLayout {
                            anchors.centerIn: parent
                            spacing: 18

                            Repeater {
                                model: window.viewModel.PreviewItems

                                delegate: PreviewItemView {
                                    Layout.alignment: Qt.AlignBottom
                                    Layout.preferredWidth: Math.ceil(implicitWidth)
                                    Layout.preferredHeight: Math.ceil(implicitHeight)
                                }
                            }
                        }
                    }

                    Text {
                        Layout.alignment: Qt.AlignHCenter
                        Layout.preferredHeight: Math.ceil(implicitHeight)
                        text: window.texts.DropAnotherPrompt
                        font.pointSize: Theme.fontPill
                        color: Theme.textMuted
                    }
                }
            }

            // ---- Options card: sizes, shape and where the icons go --------------------------------
            Rectangle {
                Layout.fillWidth: true
                Layout.topMargin: 12
                implicitHeight: options.implicitHeight + 24
                color: Theme.panel
                border.color: Theme.panelBorder
                border.width: 1
                radius: 12

                ColumnLayout {
                    id: options
                    anchors.fill: parent
                    anchors.leftMargin: 13
                    anchors.topMargin: 12
                    anchors.rightMargin: 13
                    anchors.bottomMargin: 12
                    spacing: 9

                    // The sizes' label with the count of chosen sizes, and the presets.
                    RowLayout {
                        Layout.fillWidth: true
                        Layout.leftMargin: 2
                        Layout.rightMargin: 2
                        spacing: 0

                        SectionLabel {
                            text: window.texts.IncludedSizesHeader
                            font.pointSize: Theme.fontBody
                            font.letterSpacing: 0.5
                            color: Theme.textSecondary
                        }

                        Badge {
                            Layout.alignment: Qt.AlignVCenter
                            Layout.leftMargin: 8
                            horizontalPadding: 16
                            pill: true
                            color: Theme.accentDeep
                            border.color: Theme.accentStrong

                            Text {
                                text: window.viewModel.SelectedCountText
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
                            spacing: 5

                            PresetPill {
                                text: window.texts.PresetAll
                                active: window.viewModel.IsAllSelected
                                enabled: window.viewModel.SelectAllSizesCommand.CanExecute
                                onClicked: window.viewModel.SelectAllSizesCommand.Execute()
                            }

                            PresetPill {
                                text: window.texts.PresetStandard
                                toolTipText: window.texts.PresetStandardTooltip
                                active: window.viewModel.IsStandardSelected
                                enabled: window.viewModel.SelectStandardSizesCommand.CanExecute
                                onClicked: window.viewModel.SelectStandardSizesCommand.Execute()
                            }

                            PresetPill {
                                text: window.texts.PresetCompact
                                toolTipText: window.texts.PresetCompactTooltip
                                active: window.viewModel.IsCompactSelected
                                enabled: window.viewModel.SelectCompactSizesCommand.CanExecute
                                onClicked: window.viewModel.SelectCompactSizesCommand.Execute()
                            }
                        }
                    }

                    // One chip per size, six to a row.
                    Grid {
                        id: chipGrid
                        Layout.fillWidth: true
                        columns: 6

                        Repeater {
                            model: window.viewModel.SizeOptions

                            delegate: Item {
                                id: chipCell

                                required property IconSizeOption item

                                width: chipGrid.width / 6
                                height: 35

                                SizeChip {
                                    anchors.fill: parent
                                    anchors.margins: 2.5
                                    text: chipCell.item.DisplayName
                                    checked: chipCell.item.IsSelected
                                    onToggled: chipCell.item.IsSelected = checked
                                }
                            }
                        }
                    }

                    Divider {}

                    // The shape of every size.
                    RowLayout {
                        Layout.fillWidth: true
                        spacing: 0

                        SectionLabel {
                            text: window.texts.ShapeHeader
                        }

                        Item {
                            Layout.fillWidth: true
                        }

                        RowLayout {
                            Layout.alignment: Qt.AlignVCenter
                            spacing: 4

                            PresetPill {
                                text: window.texts.ShapeSquare
                                toolTipText: window.texts.ShapeSquareTooltip
                                active: window.viewModel.IsSquareShape
                                enabled: window.viewModel.SetSquareShapeCommand.CanExecute
                                onClicked: window.viewModel.SetSquareShapeCommand.Execute()
                            }

                            PresetPill {
                                text: window.texts.ShapeRounded
                                toolTipText: window.texts.ShapeRoundedTooltip
                                active: window.viewModel.IsRoundedShape
                                enabled: window.viewModel.SetRoundedShapeCommand.CanExecute
                                onClicked: window.viewModel.SetRoundedShapeCommand.Execute()
                            }

                            PresetPill {
                                text: window.texts.ShapeCircle
                                toolTipText: window.texts.ShapeCircleTooltip
                                active: window.viewModel.IsCircleShape
                                enabled: window.viewModel.SetCircleShapeCommand.CanExecute
                                onClicked: window.viewModel.SetCircleShapeCommand.Execute()
                            }
                        }
                    }

                    Divider {}

                    // Where the icons go: beside their pictures, in an icons/ folder there, or in a
                    // folder of the user's choice, with a button that forgets that folder.
                    RowLayout {
                        Layout.fillWidth: true
                        spacing: 0

                        SectionLabel {
                            text: window.texts.OutputToHeader
                        }

                        Item {
                            Layout.fillWidth: true
                        }

                        RowLayout {
                            Layout.alignment: Qt.AlignVCenter
                            spacing: 4

                            PresetPill {
                                text: window.texts.OutputSameFolder
                                toolTipText: window.texts.OutputSameFolderTooltip
                                active: window.viewModel.IsSameFolderMode
                                enabled: window.viewModel.SetSameFolderModeCommand.CanExecute
                                onClicked: window.viewModel.SetSameFolderModeCommand.Execute()
                            }

                            PresetPill {
                                text: window.texts.OutputIconsSubfolder
                                toolTipText: window.texts.OutputIconsSubfolderTooltip
                                active: window.viewModel.IsIconsSubfolderMode
                                enabled: window.viewModel.SetIconsSubfolderModeCommand.CanExecute
                                onClicked: window.viewModel.SetIconsSubfolderModeCommand.Execute()
                            }

                            PresetPill {
                                objectName: "CustomFolderPill"
                                text: window.viewModel.CustomFolderDisplayName
                                maximumTextWidth: 115
                                toolTipText: window.viewModel.CustomFolderToolTip
                                active: window.viewModel.IsCustomFolderMode
                                enabled: window.viewModel.SelectCustomFolderCommand.CanExecute
                                onClicked: window.viewModel.SelectCustomFolderCommand.Execute()
                            }

                            BadgeButton {
                                Layout.alignment: Qt.AlignVCenter
                                padding: 3
                                toolTipText: window.texts.OutputResetTooltip
                                visible: window.viewModel.HasCustomFolder
                                enabled: window.viewModel.ClearCustomFolderCommand.CanExecute
                                onClicked: window.viewModel.ClearCustomFolderCommand.Execute()

                                contentItem: PathIcon {
                                    implicitWidth: 10
                                    implicitHeight: 10
                                    pathData: Theme.closeIcon
                                    bounds: Theme.closeIconBounds
                                    strokeColor: Theme.textSecondary
                                    strokeWidth: 1.6
                                }
                            }
                        }
                    }
                }
            }
        }
    }
}
