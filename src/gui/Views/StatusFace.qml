import QtQuick
import QtQuick.Layouts
import QtQuick.Shapes
import Facetry.Gui

// The drop zone's status face: the state's icon in its orb, the title, the detail and the
// hint of what may be dropped.
ColumnLayout {
    id: face

    required property MainWindowViewModel viewModel

    spacing: Theme.statusFaceSpacing

    Rectangle {
        Layout.alignment: Qt.AlignHCenter
        Layout.bottomMargin: Theme.orbGap
        implicitWidth: Theme.orbSize
        implicitHeight: Theme.orbSize
        radius: Theme.orbRadius
        color: face.viewModel.StatusOrbBackground
        border.color: face.viewModel.StatusOrbBorder
        border.width: Theme.orbBorderWidth

        PathIcon {
            id: statusGlyph
            objectName: "StatusGlyph"
            anchors.centerIn: parent
            width: Theme.statusGlyphSize
            height: Theme.statusGlyphSize
            pathData: face.viewModel.StatusIconGeometry
            bounds: face.viewModel.StatusIconBounds
            strokeColor: face.viewModel.StatusBrush
            strokeWidth: Theme.statusGlyphStroke
            capStyle: ShapePath.RoundCap
            joinStyle: ShapePath.RoundJoin

            // The processing glyph turns while a conversion runs and rests upright.
            NumberAnimation on rotation {
                running: face.viewModel.IsProcessing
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
        text: face.viewModel.StatusTitle
        font.pointSize: Theme.fontTitle
        font.weight: Font.Bold
        color: Theme.textPrimary
    }

    Text {
        Layout.alignment: Qt.AlignHCenter
        Layout.maximumWidth: Theme.statusDetailMaxWidth
        text: face.viewModel.StatusDetail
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
            text: face.viewModel.StatusDetailToolTip
            visible: statusDetailHover.hovered && text.length > 0
        }
    }

    Badge {
        Layout.alignment: Qt.AlignHCenter
        Layout.topMargin: Theme.hintGap
        horizontalPadding: Theme.hintPaddingH
        verticalPadding: Theme.hintPaddingV
        pill: true
        color: Theme.hint
        border.color: Theme.hintBorder

        Text {
            text: face.viewModel.DropZoneHintText
            font.pointSize: Theme.fontPill
            font.weight: Font.Medium
            color: Theme.textMuted
        }
    }
}
