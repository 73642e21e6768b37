import QtQuick
import QtQuick.Controls.Basic
import Facetry.Gui

// The drop zone's menu (right click, or the menu key on the focused zone): Paste, which hands
// the clipboard to the window as a drop would.
Menu {
    id: menu

    required property WindowTexts texts

    signal pasteChosen()

    padding: Theme.menuPadding
    font.pointSize: Theme.fontBody

    background: Rectangle {
        implicitWidth: Theme.menuMinWidth
        color: Theme.menu
        border.color: Theme.menuBorder
        border.width: Theme.borderWidth
        radius: Theme.menuRadius
    }

    MenuItem {
        id: paste
        objectName: "PasteMenuItem"
        text: menu.texts.Paste
        leftPadding: Theme.menuItemPaddingH
        rightPadding: Theme.menuItemPaddingH
        topPadding: Theme.menuItemPaddingV
        bottomPadding: Theme.menuItemPaddingV
        onTriggered: menu.pasteChosen()

        contentItem: Text {
            text: paste.text
            font: paste.font
            color: paste.highlighted ? Theme.textOnAccent : Theme.textStatus
            verticalAlignment: Text.AlignVCenter
        }

        background: Rectangle {
            radius: Theme.menuItemRadius
            color: paste.highlighted ? Theme.accentStrong : "transparent"
        }
    }
}
