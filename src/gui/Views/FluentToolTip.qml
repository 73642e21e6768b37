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
    font.pointSize: Metrics.pt(12)
    width: Math.min(implicitWidth, 320)

    contentItem: Text {
        text: tip.text
        font: tip.font
        color: "#FFFFFFFF"
        wrapMode: Text.Wrap
    }

    background: Rectangle {
        color: "#FF2B2B2B"
        border.color: "#FF1C1C1C"
        border.width: 1
        radius: 4
    }
}
