import QtQuick

// One preview in the result strip: the icon frame at its display size, drawn with hard
// pixel edges, in a frame of at least 32 by 32, and its size label underneath.
Column {
    id: view

    required property QtObject item

    spacing: 4

    Rectangle {
        anchors.horizontalCenter: parent.horizontalCenter
        width: Math.max(32, image.width + 10)
        height: Math.max(32, image.height + 10)
        color: Theme.previewFrame
        border.color: Theme.previewFrameBorder
        border.width: 1
        radius: 6

        Image {
            id: image
            anchors.centerIn: parent
            width: view.item.DisplaySize
            height: view.item.DisplaySize
            source: view.item.ImageSource
            fillMode: Image.Stretch
            smooth: false
            mipmap: false
            cache: false
        }
    }

    Text {
        anchors.horizontalCenter: parent.horizontalCenter
        text: view.item.Label
        font.pointSize: Theme.fontLabel
        font.weight: Font.DemiBold
        color: Theme.textMuted
    }
}
