import QtQuick
import QtQuick.Layouts

// A one-pixel rule between the rows of the options card.
Rectangle {
    Layout.fillWidth: true
    Layout.leftMargin: Theme.dividerInset
    Layout.rightMargin: Theme.dividerInset
    Layout.topMargin: Theme.dividerGap
    Layout.bottomMargin: Theme.dividerGap
    implicitHeight: Theme.dividerThickness
    color: Theme.divider
}
