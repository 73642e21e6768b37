import QtQuick
import QtQuick.Layouts

// A one-pixel rule between the rows of the options card.
Rectangle {
    Layout.fillWidth: true
    Layout.leftMargin: 2
    Layout.rightMargin: 2
    Layout.topMargin: 1
    Layout.bottomMargin: 1
    implicitHeight: 1
    color: Theme.divider
}
