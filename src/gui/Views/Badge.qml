import QtQuick

// A small framed label: its content sits centred in a row, with `horizontalPadding` and
// `verticalPadding` added around it in all. Corners of 4 pixels, or fully rounded ends
// for a pill.
Rectangle {
    id: badge

    property real horizontalPadding: 12
    property real verticalPadding: 5
    property bool pill: false
    property alias spacing: row.spacing
    default property alias content: row.data

    implicitWidth: row.implicitWidth + horizontalPadding
    implicitHeight: row.implicitHeight + verticalPadding
    radius: pill ? height / 2 : 4
    color: Theme.tag
    border.color: Theme.tagBorder
    border.width: 1

    Row {
        id: row
        anchors.centerIn: parent
    }
}
