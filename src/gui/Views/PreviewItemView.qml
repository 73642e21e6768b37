import QtQuick

// One preview in the result strip: the icon frame at its display size, drawn with hard
// pixel edges, in a frame of a minimum size, and its size label underneath.
Column {
    id: view

    required property QtObject item

    spacing: Theme.previewLabelSpacing

    Rectangle {
        anchors.horizontalCenter: parent.horizontalCenter
        width: Math.max(Theme.previewFrameMinSize, image.width + 2 * Theme.previewFramePadding)
        height: Math.max(Theme.previewFrameMinSize, image.height + 2 * Theme.previewFramePadding)
        color: Theme.previewFrame
        border.color: Theme.previewFrameBorder
        border.width: Theme.borderWidth
        radius: Theme.previewFrameRadius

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
