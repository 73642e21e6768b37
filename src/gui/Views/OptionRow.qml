import QtQuick
import QtQuick.Layouts

// A row of the options card: its label at the start and its pills at the end.
RowLayout {
    property alias label: label.text
    default property alias pills: pills.data

    spacing: 0

    SectionLabel {
        id: label
    }

    Item {
        Layout.fillWidth: true
    }

    RowLayout {
        id: pills
        Layout.alignment: Qt.AlignVCenter
        spacing: Theme.pillSpacing
    }
}
