import QtQuick
import QtQuick.Controls.Basic

// A toggle for one output size. Resting, under the pointer,
// checked, and checked under the pointer each have their own colours, faded over 120 ms.
Button {
    id: chip

    readonly property color backgroundColor: !enabled ? Theme.disabledFill
        : checked ? (hovered ? Theme.accentStrong : Theme.accentDeep)
        : (hovered ? Theme.chipHover : Theme.chip)
    readonly property color borderColor: !enabled ? Theme.disabledBorder
        : checked ? (hovered ? Theme.accentLight : Theme.accent)
        : (hovered ? Theme.hoverBorder : Theme.panelBorder)
    readonly property color foregroundColor: !enabled ? Theme.disabledText
        : checked ? (hovered ? Theme.textOnAccent : Theme.accentPale)
        : (hovered ? Theme.textStatus : Theme.textMuted)

    checkable: true
    hoverEnabled: true
    padding: 0
    implicitHeight: 30
    font.pointSize: Theme.fontBody
    font.weight: Font.DemiBold
    scale: down ? 0.98 : 1

    contentItem: Text {
        text: chip.text
        font: chip.font
        color: chip.foregroundColor
        horizontalAlignment: Text.AlignHCenter
        verticalAlignment: Text.AlignVCenter
        elide: Text.ElideRight

        Behavior on color {
            ColorAnimation { duration: 120 }
        }
    }

    background: Rectangle {
        radius: 7
        color: chip.backgroundColor
        border.width: 1
        border.color: chip.borderColor

        Behavior on color {
            ColorAnimation { duration: 120 }
        }
        Behavior on border.color {
            ColorAnimation { duration: 120 }
        }

        Rectangle {
            anchors.fill: parent
            anchors.margins: -3
            radius: parent.radius + 3
            color: "transparent"
            border.width: 2
            border.color: Theme.focusRing
            visible: chip.visualFocus
        }
    }

    // Enter and Return toggle the chip as Space does (and tell the binding, as a click does).
    Keys.onReturnPressed: { chip.toggle(); chip.toggled() }
    Keys.onEnterPressed: { chip.toggle(); chip.toggled() }

    HoverHandler {
        cursorShape: Qt.PointingHandCursor
    }
}
