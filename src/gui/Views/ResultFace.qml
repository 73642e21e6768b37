import QtQuick
import QtQuick.Layouts
import QtQuick.Shapes
import Facetry.Gui

// The drop zone's result face: the result in small with the open-folder button, the previews
// of the written icon, and the prompt for the next picture.
ColumnLayout {
    id: face

    required property MainWindowViewModel viewModel
    required property WindowTexts texts

    spacing: 0

    // Rows of whole pixels keep the previews' strip, and so every preview, on the pixel grid.
    RowLayout {
        Layout.fillWidth: true
        Layout.preferredHeight: Math.ceil(implicitHeight)
        spacing: 0

        RowLayout {
            Layout.alignment: Qt.AlignVCenter
            spacing: Theme.resultTitleSpacing

            // The status's orb and icon in small: a result is shown after a completed run, so
            // this is the completed look.
            Rectangle {
                Layout.alignment: Qt.AlignVCenter
                implicitWidth: Theme.resultMarkSize
                implicitHeight: Theme.resultMarkSize
                radius: Theme.resultMarkRadius
                color: face.viewModel.StatusOrbBackground
                border.color: face.viewModel.StatusOrbBorder
                border.width: Theme.borderWidth

                PathIcon {
                    anchors.centerIn: parent
                    width: Theme.resultGlyphSize
                    height: Theme.resultGlyphSize
                    pathData: face.viewModel.StatusIconGeometry
                    bounds: face.viewModel.StatusIconBounds
                    strokeColor: face.viewModel.StatusBrush
                    strokeWidth: Theme.resultGlyphStroke
                    capStyle: ShapePath.RoundCap
                    joinStyle: ShapePath.RoundJoin
                }
            }

            ColumnLayout {
                Layout.alignment: Qt.AlignVCenter
                spacing: 0

                Text {
                    text: face.viewModel.StatusTitle
                    font.pointSize: Theme.fontHeading
                    font.weight: Font.Bold
                    color: Theme.textPrimary
                }

                Text {
                    id: resultDetail
                    Layout.maximumWidth: Theme.resultDetailMaxWidth
                    text: face.viewModel.ResultDetail
                    font.pointSize: Theme.fontBody
                    color: face.viewModel.StatusBrush
                    elide: Text.ElideRight

                    HoverHandler {
                        id: resultDetailHover
                    }

                    FluentToolTip {
                        objectName: "ResultDetailToolTip"
                        text: face.viewModel.StatusDetailToolTip.length > 0
                              ? face.viewModel.StatusDetailToolTip : resultDetail.text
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
            text: face.viewModel.ShowOutputText
            visible: face.viewModel.CanOpenOutputFolder
            enabled: face.viewModel.OpenOutputFolderCommand.CanExecute
            onClicked: face.viewModel.OpenOutputFolderCommand.Execute()
        }
    }

    Rectangle {
        Layout.fillWidth: true
        Layout.fillHeight: true
        Layout.topMargin: Theme.stripGapTop
        Layout.bottomMargin: Theme.stripGapBottom
        color: Theme.strip
        border.color: Theme.stripBorder
        border.width: Theme.borderWidth
        radius: Theme.stripRadius

        RowLayout {
            anchors.centerIn: parent
            spacing: Theme.previewSpacing

            Repeater {
                model: face.viewModel.PreviewItems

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
        text: face.texts.DropAnotherPrompt
        font.pointSize: Theme.fontPill
        color: Theme.textMuted
    }
}
