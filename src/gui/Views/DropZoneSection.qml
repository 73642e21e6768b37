import QtQuick
import Facetry.Gui

// The drop zone with its two faces, of which exactly one shows: the status (what the window
// waits for or is doing), and the result of the last conversion with its previews. The host
// tells it about a drag over the window and takes its presses and pastes; a right press opens
// the zone's menu, except while a conversion runs.
DropZone {
    id: section

    required property MainWindowHost host
    required property MainWindowViewModel viewModel
    required property WindowTexts texts

    objectName: "DropZone"
    dragOver: section.host.DragOver
    busy: section.viewModel.IsProcessing
    onPointerPressed: (button) => section.host.OnDropZonePointerPressed(button)
    onMenuRequested: (x, y) => {
        if (!section.viewModel.IsProcessing)
            menu.popup(x, y)
    }

    DropZoneMenu {
        id: menu
        objectName: "DropZoneMenu"
        texts: section.texts
        onPasteChosen: section.host.Paste()
    }

    StatusFace {
        anchors.centerIn: parent
        width: Math.min(implicitWidth, parent.width - 2 * Theme.statusFaceMargin)
        visible: section.viewModel.HasNoPreview
        viewModel: section.viewModel
    }

    ResultFace {
        anchors.fill: parent
        anchors.leftMargin: Theme.resultMarginH
        anchors.topMargin: Theme.resultMarginV
        anchors.rightMargin: Theme.resultMarginH
        anchors.bottomMargin: Theme.resultMarginV
        visible: section.viewModel.HasPreview
        viewModel: section.viewModel
        texts: section.texts
    }
}
