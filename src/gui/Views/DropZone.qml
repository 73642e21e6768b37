import QtQuick

// The large panel that takes drops and clicks. The window sets `dragOver` while a drag
// hovers over it; that look wins over the pointer-over look. Colour changes fade over
// 150 ms. While `busy` (a conversion runs) the zone takes no clicks or drops, so it shows
// no pointer-over look. Children are laid out above the click area, so a button inside the
// zone keeps its own clicks.
Rectangle {
    id: zone

    property bool dragOver: false
    property bool busy: false
    readonly property bool pointerOver: hover.hovered && !busy
    default property alias content: faces.data

    // A press that no button inside the zone took; `button` is a Qt.MouseButton.
    signal pointerPressed(int button)

    color: dragOver ? Theme.dropZoneDragOver : pointerOver ? Theme.dropZoneHover : Theme.panel
    border.color: dragOver ? Theme.accent : pointerOver ? Theme.hoverBorder : Theme.dropZoneBorder
    border.width: 1.5
    radius: 14

    Behavior on color {
        ColorAnimation { duration: 150 }
    }
    Behavior on border.color {
        ColorAnimation { duration: 150 }
    }

    HoverHandler {
        id: hover
        cursorShape: zone.busy ? Qt.ArrowCursor : Qt.PointingHandCursor
    }

    MouseArea {
        anchors.fill: parent
        acceptedButtons: Qt.AllButtons
        onPressed: (mouse) => zone.pointerPressed(mouse.button)
    }

    Item {
        id: faces
        anchors.fill: parent
        anchors.margins: zone.border.width
    }
}
