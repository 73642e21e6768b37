import QtQuick
import QtQuick.Window
import QtQuick.Layouts
import Facetry.Gui

// The main window: the header, the drop zone and the options card (sizes, shape and where the
// icons go), stacked in a fixed-size window. Every changing value comes from the view model;
// every fixed text from `texts`, the string table as it was when the window was built. The
// pickers are the host's own dialogs, in windows of their own.
Window {
    id: window

    required property MainWindowHost host
    required property MainWindowViewModel viewModel
    required property WindowTexts texts
    // The window's colours and type sizes, for the host's dialogs drawn by Qt (the pickers).
    readonly property QtObject theme: Theme

    // Fixed, at the scale that fits the screen (the layout inside keeps its own size).
    readonly property int fittedWidth: Math.round(Theme.windowWidth * window.host.ContentScale)
    readonly property int fittedHeight: Math.round(Theme.windowHeight * window.host.ContentScale)
    width: fittedWidth
    height: fittedHeight
    minimumWidth: fittedWidth
    maximumWidth: fittedWidth
    minimumHeight: fittedHeight
    maximumHeight: fittedHeight
    flags: Qt.Window | Qt.MSWindowsFixedSizeDialogHint
    color: Theme.windowBackground
    title: window.viewModel.WindowTitle
    visible: false

    Item {
        objectName: "Layout"
        width: Theme.windowWidth
        height: Theme.windowHeight
        scale: window.host.ContentScale
        transformOrigin: Item.TopLeft

        ColumnLayout {
            anchors.fill: parent
            anchors.leftMargin: Theme.windowMargin
            anchors.topMargin: Theme.windowMarginTop
            anchors.rightMargin: Theme.windowMargin
            anchors.bottomMargin: Theme.windowMargin
            spacing: 0

            HeaderSection {
                Layout.fillWidth: true
                Layout.bottomMargin: Theme.headerGap
                viewModel: window.viewModel
                texts: window.texts
            }

            DropZoneSection {
                Layout.fillWidth: true
                Layout.fillHeight: true
                host: window.host
                viewModel: window.viewModel
                texts: window.texts
            }

            // The options card.
            Rectangle {
                Layout.fillWidth: true
                Layout.topMargin: Theme.cardGap
                implicitHeight: options.implicitHeight + 2 * Theme.cardPaddingV
                color: Theme.panel
                border.color: Theme.panelBorder
                border.width: Theme.borderWidth
                radius: Theme.cardRadius

                ColumnLayout {
                    id: options
                    anchors.fill: parent
                    anchors.leftMargin: Theme.cardPaddingH
                    anchors.topMargin: Theme.cardPaddingV
                    anchors.rightMargin: Theme.cardPaddingH
                    anchors.bottomMargin: Theme.cardPaddingV
                    spacing: Theme.cardSpacing

                    SizesSection {
                        Layout.fillWidth: true
                        viewModel: window.viewModel
                        texts: window.texts
                    }

                    Divider {}

                    ShapeSection {
                        Layout.fillWidth: true
                        viewModel: window.viewModel
                        texts: window.texts
                    }

                    Divider {}

                    OutputSection {
                        Layout.fillWidth: true
                        viewModel: window.viewModel
                        texts: window.texts
                    }
                }
            }
        }
    }
}
