import QtQuick

// The large panel that takes drops and clicks. The window sets `dragOver` while a drag
// hovers over it; that look wins over the pointer-over look. Colour changes fade (over
// Theme.dropZoneFade). While `busy` (a conversion runs) the zone takes no clicks or drops, so
// it shows no pointer-over look. Children are laid out above the click area, so a button inside the
// zone keeps its own clicks.
Rectangle {
    id: zone

    property bool dragOver: false
    property bool busy: false
    readonly property bool pointerOver: hover.hovered && !busy
    default property alias content: faces.data

    // A press that no button inside the zone took; `button` is a Qt.MouseButton. Enter,
    // Return and Space on the focused zone press it as the left button does.
    signal pointerPressed(int button)
    // The zone's menu is wanted at `x`, `y` in the zone's content: where a right press was, or
    // in the middle for the menu key or Shift+F10 on the focused zone.
    signal menuRequested(real x, real y)

    activeFocusOnTab: true
    Keys.onPressed: (event) => {
        if (event.key === Qt.Key_Return || event.key === Qt.Key_Enter || event.key === Qt.Key_Space) {
            event.accepted = true
            zone.pointerPressed(Qt.LeftButton)
        } else if (event.key === Qt.Key_Menu || (event.key === Qt.Key_F10 && (event.modifiers & Qt.ShiftModifier))) {
            event.accepted = true
            zone.menuRequested(faces.width / 2, faces.height / 2)
        }
    }

    color: dragOver ? Theme.dropZoneDragOver : pointerOver ? Theme.dropZoneHover : Theme.panel
    border.color: dragOver ? Theme.accent : pointerOver ? Theme.hoverBorder : Theme.dropZoneBorder
    border.width: Theme.dropZoneBorderWidth
    radius: Theme.dropZoneRadius

    Behavior on color {
        ColorAnimation { duration: Theme.dropZoneFade }
    }
    Behavior on border.color {
        ColorAnimation { duration: Theme.dropZoneFade }
    }

    HoverHandler {
        id: hover
    }

    // The cursor is the click area's: an item's own cursor wins over a handler's beneath it.
    MouseArea {
        anchors.fill: parent
        acceptedButtons: Qt.AllButtons
        cursorShape: zone.busy ? Qt.ArrowCursor : Qt.PointingHandCursor
        onPressed: (mouse) => {
            zone.pointerPressed(mouse.button)
            if (mouse.button === Qt.RightButton) {
                const at = mapToItem(faces, mouse.x, mouse.y)
                zone.menuRequested(at.x, at.y)
            }
        }
    }

    Rectangle {
        objectName: "FocusRing"
        anchors.fill: parent
        anchors.margins: -Theme.focusRingGap
        radius: zone.radius + Theme.focusRingGap
        color: "transparent"
        border.width: Theme.focusRingWidth
        border.color: Theme.focusRing
        visible: zone.activeFocus
    }

    Item {
        id: faces
        anchors.fill: parent
        // Inside the border, on whole pixels: the previews are drawn pixel for pixel.
        anchors.margins: Math.ceil(zone.border.width)
    }
}
