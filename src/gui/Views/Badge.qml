import QtQuick

// A small framed label: its content sits centred in a row, with `horizontalPadding` and
// `verticalPadding` added around it in all. Slightly rounded corners, or fully rounded ends
// for a pill.
Rectangle {
    id: badge

    property real horizontalPadding: Theme.tagPaddingH
    property real verticalPadding: Theme.tagPaddingV
    property bool pill: false
    property alias spacing: row.spacing
    default property alias content: row.data

    implicitWidth: row.implicitWidth + horizontalPadding
    implicitHeight: row.implicitHeight + verticalPadding
    radius: pill ? height / 2 : Theme.tagRadius
    color: Theme.tag
    border.color: Theme.tagBorder
    border.width: Theme.borderWidth

    Row {
        id: row
        anchors.centerIn: parent
    }
}
