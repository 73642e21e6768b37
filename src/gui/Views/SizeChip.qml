import QtQuick
import QtQuick.Controls.Basic

// A toggle for one output size. Resting, under the pointer,
// checked, and checked under the pointer each have their own colours, faded over
// Theme.chipFade.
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
    implicitHeight: Theme.chipHeight
    font.pointSize: Theme.fontBody
    font.weight: Font.DemiBold
    scale: down ? Theme.pressedScale : 1

    contentItem: Text {
        text: chip.text
        font: chip.font
        color: chip.foregroundColor
        horizontalAlignment: Text.AlignHCenter
        verticalAlignment: Text.AlignVCenter
        elide: Text.ElideRight

        Behavior on color {
            ColorAnimation { duration: Theme.chipFade }
        }
    }

    background: Rectangle {
        radius: Theme.chipRadius
        color: chip.backgroundColor
        border.width: Theme.borderWidth
        border.color: chip.borderColor

        Behavior on color {
            ColorAnimation { duration: Theme.chipFade }
        }
        Behavior on border.color {
            ColorAnimation { duration: Theme.chipFade }
        }

        Rectangle {
            anchors.fill: parent
            anchors.margins: -Theme.focusRingGap
            radius: parent.radius + Theme.focusRingGap
            color: "transparent"
            border.width: Theme.focusRingWidth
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
