import QtQuick
import QtQuick.Controls.Basic

// The dark tooltip of the window: a small dark panel with white text.
ToolTip {
    id: tip

    delay: 400
    leftPadding: 9
    rightPadding: 9
    topPadding: 6
    bottomPadding: 8
    font.pointSize: Theme.fontDetail
    width: Math.min(implicitWidth, 320)

    contentItem: Text {
        text: tip.text
        font: tip.font
        color: Theme.toolTipText
        wrapMode: Text.Wrap
    }

    background: Rectangle {
        color: Theme.toolTip
        border.color: Theme.toolTipBorder
        border.width: 1
        radius: 4
    }
}
