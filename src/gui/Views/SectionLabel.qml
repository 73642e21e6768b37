import QtQuick
import QtQuick.Layouts

// The small capital label at the start of a row of the options card.
Text {
    Layout.alignment: Qt.AlignVCenter
    font.pointSize: Theme.fontLabel
    font.weight: Font.Bold
    font.letterSpacing: Theme.sectionLabelLetterSpacing
    color: Theme.textMuted
}
