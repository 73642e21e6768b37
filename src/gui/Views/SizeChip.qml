import QtQuick
import QtQuick.Controls.Basic

// Style class size-chip: a toggle for one output size. Resting, under the pointer,
// checked, and checked under the pointer each have their own colours, faded over 120 ms.
Button {
    id: chip

    readonly property color backgroundColor: !enabled ? "#0BFFFFFF"
        : checked ? (hovered ? "#FF1E3A8A" : "#FF172554")
        : (hovered ? "#FF1B2030" : "#FF141722")
    readonly property color borderColor: !enabled ? "#12FFFFFF"
        : checked ? (hovered ? "#FF60A5FA" : "#FF3B82F6")
        : (hovered ? "#FF334155" : "#FF222638")
    readonly property color foregroundColor: !enabled ? "#5DFFFFFF"
        : checked ? (hovered ? "#FFFFFFFF" : "#FFEFF6FF")
        : (hovered ? "#FFCBD5E1" : "#FF64748B")

    checkable: true
    hoverEnabled: true
    padding: 0
    implicitHeight: 30
    font.pointSize: Metrics.pt(11)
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
            border.color: "#FFFFFFFF"
            visible: chip.visualFocus
        }
    }

    HoverHandler {
        cursorShape: Qt.PointingHandCursor
    }
}
