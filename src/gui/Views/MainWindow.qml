import QtQuick
import QtQuick.Window
import QtQuick.Layouts
import QtQuick.Controls.Basic
import QtQuick.Dialogs
import QtQuick.Shapes
import Facetry.Gui

// The main window: a header, the drop zone and the options card, stacked in a fixed
// 480 by 560 window. Every changing value comes from the view model; every fixed text is
// read from `texts` (the string table as it was when the window was built).
Window {
    id: window

    required property MainWindowHost host
    required property var texts
    required property var filePickerFilters
    property MainWindowViewModel viewModel: null

    function openFilePicker(title) {
        fileDialog.title = title
        fileDialog.open()
    }

    function openFolderPicker(title) {
        folderDialog.title = title
        folderDialog.open()
    }

    width: 480
    height: 560
    minimumWidth: 480
    maximumWidth: 480
    minimumHeight: 560
    maximumHeight: 560
    flags: Qt.Window | Qt.MSWindowsFixedSizeDialogHint
    color: "#FF0B0D13"
    title: window.viewModel?.WindowTitle ?? ""
    visible: false

    FileDialog {
        id: fileDialog
        fileMode: FileDialog.OpenFiles
        nameFilters: window.filePickerFilters
        onAccepted: window.host.OnFilesPicked(selectedFiles)
        onRejected: window.host.OnFilesPicked([])
    }

    FolderDialog {
        id: folderDialog
        onAccepted: window.host.OnFolderPicked(selectedFolder)
        onRejected: window.host.OnFolderPicked("")
    }

    ColumnLayout {
        anchors.fill: parent
        anchors.leftMargin: 18
        anchors.topMargin: 16
        anchors.rightMargin: 18
        anchors.bottomMargin: 18
        spacing: 0

        // ---- Region 1: the header -------------------------------------------------------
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
                        text: "Facetry ICO"
                        font.pointSize: Metrics.pt(16)
                        font.weight: Font.Bold
                        color: "#FFF8FAFC"
                    }

                    // Version badge.
                    Rectangle {
                        Layout.alignment: Qt.AlignVCenter
                        implicitWidth: versionText.implicitWidth + 12
                        implicitHeight: versionText.implicitHeight + 5
                        color: "#FF151926"
                        border.color: "#FF252B3F"
                        border.width: 1
                        radius: 4

                        Text {
                            id: versionText
                            anchors.centerIn: parent
                            text: window.viewModel?.AppVersion ?? ""
                            font.pointSize: Metrics.pt(9)
                            font.weight: Font.DemiBold
                            color: "#FF64748B"
                        }
                    }

                    // Language button.
                    BadgeButton {
                        Layout.alignment: Qt.AlignVCenter
                        toolTipText: "言語切り替え / Switch Language [F2]"
                        enabled: window.viewModel?.ToggleLanguageCommand.CanExecute ?? false
                        onClicked: window.viewModel.ToggleLanguageCommand.Execute()

                        contentItem: Rectangle {
                            implicitWidth: languageRow.implicitWidth + 12
                            implicitHeight: languageRow.implicitHeight + 5
                            color: "#FF151926"
                            border.color: "#FF252B3F"
                            border.width: 1
                            radius: 4

                            Row {
                                id: languageRow
                                anchors.centerIn: parent
                                spacing: 3

                                Text {
                                    anchors.verticalCenter: parent.verticalCenter
                                    text: "🌐"
                                    font.pointSize: Metrics.pt(8.5)
                                }

                                Text {
                                    anchors.verticalCenter: parent.verticalCenter
                                    text: window.viewModel?.CurrentLanguageBadgeText ?? ""
                                    font.pointSize: Metrics.pt(9)
                                    font.weight: Font.Bold
                                    color: "#FF94A3B8"
                                }
                            }
                        }
                    }

                    Item {
                        Layout.fillWidth: true
                    }
                }

                // Status badge.
                Rectangle {
                    Layout.alignment: Qt.AlignVCenter
                    implicitWidth: statusRow.implicitWidth + 22
                    implicitHeight: statusRow.implicitHeight + 10
                    radius: height / 2
                    color: "#FF131621"
                    border.color: "#FF23283B"
                    border.width: 1

                    Row {
                        id: statusRow
                        anchors.centerIn: parent
                        spacing: 6

                        Rectangle {
                            anchors.verticalCenter: parent.verticalCenter
                            width: 6
                            height: 6
                            radius: 3
                            color: window.viewModel?.StatusBrush ?? "transparent"
                        }

                        Text {
                            anchors.verticalCenter: parent.verticalCenter
                            text: window.viewModel?.StatusBadgeText ?? ""
                            font.pointSize: Metrics.pt(10)
                            font.weight: Font.Bold
                            color: "#FFCBD5E1"
                        }
                    }
                }
            }

            Text {
                text: window.texts.AppSubtitle
                font.pointSize: Metrics.pt(11)
                color: "#FF64748B"
            }
        }

        // ---- Region 2: the drop zone ------------------------------------------------------
        DropZone {
            id: dropZone
            objectName: "DropZone"
            Layout.fillWidth: true
            Layout.fillHeight: true
            onPointerPressed: (button) => window.host.OnDropZonePointerPressed(button)

            // Status face.
            ColumnLayout {
                anchors.centerIn: parent
                width: Math.min(implicitWidth, parent.width - 32)
                visible: window.viewModel?.HasNoPreview ?? true
                spacing: 8

                Rectangle {
                    Layout.alignment: Qt.AlignHCenter
                    Layout.bottomMargin: 2
                    implicitWidth: 50
                    implicitHeight: 50
                    radius: 14
                    color: window.viewModel?.StatusOrbBackground ?? "transparent"
                    border.color: window.viewModel?.StatusOrbBorder ?? "transparent"
                    border.width: 1.5

                    PathIcon {
                        anchors.centerIn: parent
                        width: 22
                        height: 22
                        pathData: window.viewModel?.StatusIconGeometry ?? ""
                        strokeColor: window.viewModel?.StatusBrush ?? "transparent"
                        strokeWidth: 2
                        capStyle: ShapePath.RoundCap
                        joinStyle: ShapePath.RoundJoin
                    }
                }

                Text {
                    Layout.alignment: Qt.AlignHCenter
                    text: window.viewModel?.StatusTitle ?? ""
                    font.pointSize: Metrics.pt(16)
                    font.weight: Font.Bold
                    color: "#FFF8FAFC"
                }

                Text {
                    Layout.alignment: Qt.AlignHCenter
                    Layout.maximumWidth: 390
                    text: window.viewModel?.StatusDetail ?? ""
                    font.pointSize: Metrics.pt(12)
                    color: "#FF94A3B8"
                    wrapMode: Text.Wrap
                    horizontalAlignment: Text.AlignHCenter
                }

                // Hint pill.
                Rectangle {
                    Layout.alignment: Qt.AlignHCenter
                    Layout.topMargin: 4
                    implicitWidth: hintText.implicitWidth + 26
                    implicitHeight: hintText.implicitHeight + 10
                    radius: height / 2
                    color: "#FF171B29"
                    border.color: "#FF252C42"
                    border.width: 1

                    Text {
                        id: hintText
                        anchors.centerIn: parent
                        text: window.viewModel?.DropZoneHintText ?? ""
                        font.pointSize: Metrics.pt(10.5)
                        font.weight: Font.Medium
                        color: "#FF64748B"
                    }
                }
            }

            // Result face.
            ColumnLayout {
                anchors.fill: parent
                anchors.leftMargin: 16
                anchors.topMargin: 12
                anchors.rightMargin: 16
                anchors.bottomMargin: 12
                visible: window.viewModel?.HasPreview ?? false
                spacing: 0

                RowLayout {
                    Layout.fillWidth: true
                    spacing: 0

                    RowLayout {
                        Layout.alignment: Qt.AlignVCenter
                        spacing: 8

                        // Success mark.
                        Rectangle {
                            Layout.alignment: Qt.AlignVCenter
                            implicitWidth: 24
                            implicitHeight: 24
                            radius: 7
                            color: "#FF0D2821"
                            border.color: "#FF115E49"
                            border.width: 1

                            PathIcon {
                                anchors.centerIn: parent
                                width: 12
                                height: 12
                                pathData: "M20 6L9 17L4 12"
                                strokeColor: "#FF34D399"
                                strokeWidth: 2.2
                                capStyle: ShapePath.RoundCap
                                joinStyle: ShapePath.RoundJoin
                            }
                        }

                        ColumnLayout {
                            Layout.alignment: Qt.AlignVCenter
                            spacing: 0

                            Text {
                                text: window.viewModel?.StatusTitle ?? ""
                                font.pointSize: Metrics.pt(13)
                                font.weight: Font.Bold
                                color: "#FFF8FAFC"
                            }

                            Text {
                                id: resultDetail
                                Layout.maximumWidth: 220
                                text: window.viewModel?.StatusDetail ?? ""
                                font.pointSize: Metrics.pt(11)
                                color: "#FF34D399"
                                elide: Text.ElideRight

                                HoverHandler {
                                    id: resultDetailHover
                                }

                                FluentToolTip {
                                    text: resultDetail.text
                                    visible: resultDetailHover.hovered && resultDetail.text.length > 0
                                }
                            }
                        }
                    }

                    Item {
                        Layout.fillWidth: true
                    }

                    ActionPill {
                        Layout.alignment: Qt.AlignVCenter
                        text: window.texts.ShowInExplorer
                        visible: window.viewModel?.CanOpenOutputFolder ?? false
                        enabled: window.viewModel?.OpenOutputFolderCommand.CanExecute ?? false
                        onClicked: window.viewModel.OpenOutputFolderCommand.Execute()
                    }
                }

                // Preview strip.
                Rectangle {
                    Layout.fillWidth: true
                    Layout.fillHeight: true
                    Layout.topMargin: 10
                    Layout.bottomMargin: 8
                    color: "#FF0A0C12"
                    border.color: "#FF1E2334"
                    border.width: 1
                    radius: 10

                    RowLayout {
                        anchors.centerIn: parent
                        spacing: 18

                        Repeater {
                            model: window.viewModel?.PreviewItems ?? null

                            delegate: PreviewItemView {
                                Layout.alignment: Qt.AlignBottom
                            }
                        }
                    }
                }

                Text {
                    Layout.alignment: Qt.AlignHCenter
                    text: window.texts.DropAnotherPrompt
                    font.pointSize: Metrics.pt(10.5)
                    color: "#FF64748B"
                }
            }
        }

        // ---- Region 3: the options card -----------------------------------------------------
        Rectangle {
            Layout.fillWidth: true
            Layout.topMargin: 12
            implicitHeight: options.implicitHeight + 24
            color: "#FF12151F"
            border.color: "#FF222638"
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

                // 1. Sizes header.
                RowLayout {
                    Layout.fillWidth: true
                    Layout.leftMargin: 2
                    Layout.rightMargin: 2
                    spacing: 0

                    Text {
                        Layout.alignment: Qt.AlignVCenter
                        text: window.texts.IncludedSizesHeader
                        font.pointSize: Metrics.pt(11)
                        font.weight: Font.Bold
                        font.letterSpacing: 0.5
                        color: "#FF94A3B8"
                    }

                    // Count pill.
                    Rectangle {
                        Layout.alignment: Qt.AlignVCenter
                        Layout.leftMargin: 8
                        implicitWidth: countText.implicitWidth + 16
                        implicitHeight: countText.implicitHeight + 5
                        radius: height / 2
                        color: "#FF172554"
                        border.color: "#FF1E3A8A"
                        border.width: 1

                        Text {
                            id: countText
                            anchors.centerIn: parent
                            text: window.viewModel?.SelectedCountText ?? ""
                            font.pointSize: Metrics.pt(10)
                            font.weight: Font.Bold
                            color: "#FF60A5FA"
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
                            active: window.viewModel?.IsAllSelected ?? false
                            enabled: window.viewModel?.SelectAllSizesCommand.CanExecute ?? false
                            onClicked: window.viewModel.SelectAllSizesCommand.Execute()
                        }

                        PresetPill {
                            text: window.texts.PresetStandard
                            toolTipText: window.texts.PresetStandardTooltip
                            active: window.viewModel?.IsStandardSelected ?? false
                            enabled: window.viewModel?.SelectStandardSizesCommand.CanExecute ?? false
                            onClicked: window.viewModel.SelectStandardSizesCommand.Execute()
                        }

                        PresetPill {
                            text: window.texts.PresetCompact
                            toolTipText: window.texts.PresetCompactTooltip
                            active: window.viewModel?.IsCompactSelected ?? false
                            enabled: window.viewModel?.SelectCompactSizesCommand.CanExecute ?? false
                            onClicked: window.viewModel.SelectCompactSizesCommand.Execute()
                        }
                    }
                }

                // 2. Size chips, six to a row.
                Grid {
                    id: chipGrid
                    Layout.fillWidth: true
                    columns: 6

                    Repeater {
                        model: window.viewModel?.SizeOptions ?? null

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

                // 3. Divider.
                Rectangle {
                    Layout.fillWidth: true
                    Layout.leftMargin: 2
                    Layout.rightMargin: 2
                    Layout.topMargin: 1
                    Layout.bottomMargin: 1
                    implicitHeight: 1
                    color: "#FF1A1E2C"
                }

                // 4. Shape row.
                RowLayout {
                    Layout.fillWidth: true
                    spacing: 0

                    Text {
                        Layout.alignment: Qt.AlignVCenter
                        text: window.texts.ShapeHeader
                        font.pointSize: Metrics.pt(10)
                        font.weight: Font.Bold
                        font.letterSpacing: 0.4
                        color: "#FF64748B"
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
                            active: window.viewModel?.IsSquareShape ?? false
                            enabled: window.viewModel?.SetSquareShapeCommand.CanExecute ?? false
                            onClicked: window.viewModel.SetSquareShapeCommand.Execute()
                        }

                        PresetPill {
                            text: window.texts.ShapeRounded
                            toolTipText: window.texts.ShapeRoundedTooltip
                            active: window.viewModel?.IsRoundedShape ?? false
                            enabled: window.viewModel?.SetRoundedShapeCommand.CanExecute ?? false
                            onClicked: window.viewModel.SetRoundedShapeCommand.Execute()
                        }

                        PresetPill {
                            text: window.texts.ShapeCircle
                            toolTipText: window.texts.ShapeCircleTooltip
                            active: window.viewModel?.IsCircleShape ?? false
                            enabled: window.viewModel?.SetCircleShapeCommand.CanExecute ?? false
                            onClicked: window.viewModel.SetCircleShapeCommand.Execute()
                        }
                    }
                }

                // 5. Divider.
                Rectangle {
                    Layout.fillWidth: true
                    Layout.leftMargin: 2
                    Layout.rightMargin: 2
                    Layout.topMargin: 1
                    Layout.bottomMargin: 1
                    implicitHeight: 1
                    color: "#FF1A1E2C"
                }

                // 6. Output row.
                RowLayout {
                    Layout.fillWidth: true
                    spacing: 0

                    Text {
                        Layout.alignment: Qt.AlignVCenter
                        text: window.texts.OutputToHeader
                        font.pointSize: Metrics.pt(10)
                        font.weight: Font.Bold
                        font.letterSpacing: 0.4
                        color: "#FF64748B"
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
                            active: window.viewModel?.IsSameFolderMode ?? false
                            enabled: window.viewModel?.SetSameFolderModeCommand.CanExecute ?? false
                            onClicked: window.viewModel.SetSameFolderModeCommand.Execute()
                        }

                        PresetPill {
                            text: "icons/"
                            toolTipText: window.texts.OutputIconsSubfolderTooltip
                            active: window.viewModel?.IsIconsSubfolderMode ?? false
                            enabled: window.viewModel?.SetIconsSubfolderModeCommand.CanExecute ?? false
                            onClicked: window.viewModel.SetIconsSubfolderModeCommand.Execute()
                        }

                        PresetPill {
                            objectName: "CustomFolderPill"
                            text: window.viewModel?.CustomFolderDisplayName ?? ""
                            maximumTextWidth: 115
                            toolTipText: window.texts.OutputCustomFolderTooltip
                            active: window.viewModel?.IsCustomFolderMode ?? false
                            enabled: window.viewModel?.SelectCustomFolderCommand.CanExecute ?? false
                            onClicked: window.viewModel.SelectCustomFolderCommand.Execute()
                        }

                        // Clear button.
                        BadgeButton {
                            Layout.alignment: Qt.AlignVCenter
                            padding: 3
                            toolTipText: window.texts.OutputResetTooltip
                            visible: window.viewModel?.HasCustomFolder ?? false
                            enabled: window.viewModel?.ClearCustomFolderCommand.CanExecute ?? false
                            onClicked: window.viewModel.ClearCustomFolderCommand.Execute()

                            contentItem: PathIcon {
                                implicitWidth: 10
                                implicitHeight: 10
                                pathData: "M18 6L6 18M6 6L18 18"
                                strokeColor: "#FF94A3B8"
                                strokeWidth: 1.6
                            }
                        }
                    }
                }
            }
        }
    }
}
