import QtQuick
import QtQuick.Controls.Basic

// The small buttons of the presets, shapes and output modes.
// `active` marks the choice the view model reports as current; it wins over the
// pointer-over look. A text may be capped in width and then ends in an ellipsis.
Button {
    id: pill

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

    hoverEnabled: true
    leftPadding: 10
    rightPadding: 10
    topPadding: 4.5
    bottomPadding: 4.5
    font.pointSize: Theme.fontPill
    font.weight: Font.DemiBold
    scale: down ? 0.98 : 1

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
        radius: 6
        color: pill.backgroundColor
        border.width: 1
        border.color: pill.borderColor

        Rectangle {
            anchors.fill: parent
            anchors.margins: -3
            radius: parent.radius + 3
            color: "transparent"
            border.width: 2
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
