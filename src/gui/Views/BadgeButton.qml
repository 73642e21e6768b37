import QtQuick
import QtQuick.Controls.Basic

// A transparent button around its own content, slightly faded
// under the pointer.
Button {
    id: badge

    property string toolTipText

    hoverEnabled: true
    padding: 0
    opacity: !enabled ? Theme.disabledOpacity : hovered ? Theme.badgeButtonHoverOpacity : 1
    scale: down ? Theme.pressedScale : 1

    background: Item {
        Rectangle {
            objectName: "FocusRing"
            anchors.fill: parent
            anchors.margins: -Theme.focusRingGap
            radius: Theme.badgeButtonRingRadius
            color: "transparent"
            border.width: Theme.focusRingWidth
            border.color: Theme.focusRing
            visible: badge.visualFocus
        }
    }

    HoverHandler {
        cursorShape: Qt.PointingHandCursor
    }

    FluentToolTip {
        text: badge.toolTipText
        visible: badge.hovered && badge.toolTipText.length > 0
    }

    // Enter works as Space does on the focused button.
    Keys.onReturnPressed: badge.clicked()
    Keys.onEnterPressed: badge.clicked()
}
