import QtQuick
import QtQuick.Controls.Basic

// The dark tooltip of the window: a small dark panel with white text.
ToolTip {
    id: tip

    delay: Theme.toolTipDelay
    leftPadding: Theme.toolTipPaddingH
    rightPadding: Theme.toolTipPaddingH
    topPadding: Theme.toolTipPaddingTop
    bottomPadding: Theme.toolTipPaddingBottom
    font.pointSize: Theme.fontDetail
    width: Math.min(implicitWidth, Theme.toolTipMaxWidth)

    contentItem: Text {
        text: tip.text
        font: tip.font
        color: Theme.toolTipText
        wrapMode: Text.Wrap
    }

    background: Rectangle {
        color: Theme.toolTip
        border.color: Theme.toolTipBorder
        border.width: Theme.borderWidth
        radius: Theme.toolTipRadius
    }
}
