import QtQuick
import QtQuick.Controls.Basic

// The button that opens the output folder: a folder outline followed by its text.
Button {
    id: pill

    readonly property color backgroundColor: !enabled ? Theme.disabledFill : hovered ? Theme.accentStrong : Theme.action
    readonly property color borderColor: !enabled ? Theme.disabledBorder : hovered ? Theme.accent : Theme.actionBorder
    readonly property color foregroundColor: !enabled ? Theme.disabledText : hovered ? Theme.textOnAccent : Theme.accentText

    hoverEnabled: true
    leftPadding: Theme.actionPaddingH
    rightPadding: Theme.actionPaddingH
    topPadding: Theme.actionPaddingV
    bottomPadding: Theme.actionPaddingV
    font.pointSize: Theme.fontBody
    font.weight: Font.DemiBold
    scale: down ? Theme.pressedScale : 1

    contentItem: Row {
        spacing: Theme.actionSpacing

        PathIcon {
            anchors.verticalCenter: parent.verticalCenter
            width: Theme.actionIconSize
            height: Theme.actionIconSize
            pathData: Theme.folderIcon
            bounds: Theme.folderIconBounds
            strokeColor: Theme.accentText
            strokeWidth: Theme.actionIconStroke
        }

        Text {
            anchors.verticalCenter: parent.verticalCenter
            text: pill.text
            font: pill.font
            color: pill.foregroundColor
        }
    }

    background: Rectangle {
        radius: Theme.actionRadius
        color: pill.backgroundColor
        border.width: Theme.borderWidth
        border.color: pill.borderColor

        Rectangle {
            objectName: "FocusRing"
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

    // Enter works as Space does on the focused button.
    Keys.onReturnPressed: pill.clicked()
    Keys.onEnterPressed: pill.clicked()
}
