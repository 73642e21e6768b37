import QtQuick
import QtQuick.Controls.Basic

// The button that opens the output folder: a folder outline followed by its text.
Button {
    id: pill

    readonly property color backgroundColor: !enabled ? Theme.disabledFill : hovered ? Theme.accentStrong : Theme.action
    readonly property color borderColor: !enabled ? Theme.disabledBorder : hovered ? Theme.accent : Theme.actionBorder
    readonly property color foregroundColor: !enabled ? Theme.disabledText : hovered ? Theme.textOnAccent : Theme.accentText

    hoverEnabled: true
    leftPadding: 11
    rightPadding: 11
    topPadding: 5.5
    bottomPadding: 5.5
    font.pointSize: Theme.fontBody
    font.weight: Font.DemiBold
    scale: down ? 0.98 : 1

    contentItem: Row {
        spacing: 5

        PathIcon {
            anchors.verticalCenter: parent.verticalCenter
            width: 12
            height: 12
            pathData: Theme.folderIcon
            bounds: Theme.folderIconBounds
            strokeColor: Theme.accentText
            strokeWidth: 1.8
        }

        Text {
            anchors.verticalCenter: parent.verticalCenter
            text: pill.text
            font: pill.font
            color: pill.foregroundColor
        }
    }

    background: Rectangle {
        radius: 7
        color: pill.backgroundColor
        border.width: 1
        border.color: pill.borderColor

        Rectangle {
            objectName: "FocusRing"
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

    // Enter works as Space does on the focused button.
    Keys.onReturnPressed: pill.clicked()
    Keys.onEnterPressed: pill.clicked()
}
