import QtQuick
import QtQuick.Controls.Basic

// Style class action-pill: the button that opens the output folder, a folder outline
// followed by its text.
Button {
    id: pill

    readonly property string folderPath: "M22 19A2 2 0 0 1 20 21H4A2 2 0 0 1 2 19V5A2 2 0 0 1 4 3H9L11 6H20A2 2 0 0 1 22 8Z"
    readonly property color backgroundColor: !enabled ? "#0BFFFFFF" : hovered ? "#FF1E3A8A" : "#FF162238"
    readonly property color borderColor: !enabled ? "#12FFFFFF" : hovered ? "#FF3B82F6" : "#FF28416B"
    readonly property color foregroundColor: !enabled ? "#5DFFFFFF" : hovered ? "#FFFFFFFF" : "#FF93C5FD"

    hoverEnabled: true
    leftPadding: 11
    rightPadding: 11
    topPadding: 5.5
    bottomPadding: 5.5
    font.pointSize: Metrics.pt(11)
    font.weight: Font.DemiBold
    scale: down ? 0.98 : 1

    contentItem: Row {
        spacing: 5

        PathIcon {
            anchors.verticalCenter: parent.verticalCenter
            width: 12
            height: 12
            pathData: pill.folderPath
            strokeColor: "#FF93C5FD"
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
    }

    HoverHandler {
        cursorShape: Qt.PointingHandCursor
    }
}
