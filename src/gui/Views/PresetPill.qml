import QtQuick
import QtQuick.Controls.Basic
import Facetry.Gui

// The small buttons of the presets, shapes and output modes, each running its view model's
// `command`. `active` marks the choice the view model reports as current; it wins over the
// pointer-over look. A text may be capped in width and then ends in an ellipsis.
Button {
    id: pill

    required property Command command
    property bool active: false
    property string toolTipText
    property real maximumTextWidth: -1

    readonly property color backgroundColor: active ? Theme.accentStrong
        : !enabled ? Theme.disabledFill
        : hovered ? Theme.pillHover : Theme.pill
    readonly property color borderColor: active ? Theme.accent
        : !enabled ? Theme.disabledBorder
        : hovered ? Theme.pillHoverBorder : Theme.pillBorder
    readonly property color foregroundColor: active ? Theme.textOnAccent
        : !enabled ? Theme.disabledText
        : hovered ? Theme.pillHoverText : Theme.textSecondary

    enabled: pill.command.CanExecute
    onClicked: pill.command.Execute()

    hoverEnabled: true
    leftPadding: Theme.pillPaddingH
    rightPadding: Theme.pillPaddingH
    topPadding: Theme.pillPaddingV
    bottomPadding: Theme.pillPaddingV
    font.pointSize: Theme.fontPill
    font.weight: Font.DemiBold
    scale: down ? Theme.pressedScale : 1

    contentItem: Item {
        implicitWidth: pill.maximumTextWidth >= 0 ? Math.min(label.implicitWidth, pill.maximumTextWidth)
                                                  : label.implicitWidth
        implicitHeight: label.implicitHeight

        Text {
            id: label
            anchors.fill: parent
            text: pill.text
            font: pill.font
            color: pill.foregroundColor
            horizontalAlignment: Text.AlignHCenter
            verticalAlignment: Text.AlignVCenter
            elide: Text.ElideRight
        }
    }

    background: Rectangle {
        radius: Theme.pillRadius
        color: pill.backgroundColor
        border.width: Theme.borderWidth
        border.color: pill.borderColor

        Rectangle {
            anchors.fill: parent
            anchors.margins: -Theme.focusRingGap
            radius: parent.radius + Theme.focusRingGap
            color: "transparent"
            border.width: Theme.focusRingWidth
            border.color: Theme.focusRing
            visible: pill.visualFocus
        }
    }

    HoverHandler {
        cursorShape: Qt.PointingHandCursor
    }

    FluentToolTip {
        text: pill.toolTipText
        visible: pill.hovered && pill.toolTipText.length > 0
    }

    // Enter works as Space does on the focused button.
    Keys.onReturnPressed: pill.clicked()
    Keys.onEnterPressed: pill.clicked()
}
