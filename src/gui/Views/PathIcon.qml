import QtQuick
import QtQuick.Shapes
import QtQuick.Window
import Facetry.Gui

// A stroked vector path drawn with uniform stretch into the item's box: `bounds`, the
// extent of what the path draws, is scaled to fit and centred. The stroke is centred on the
// outline, so it reaches past the box by half its width.
Item {
    id: icon

    property string pathData
    property rect bounds
    property color strokeColor: Theme.textOnAccent
    property real strokeWidth: 1
    property int capStyle: ShapePath.FlatCap
    property int joinStyle: ShapePath.MiterJoin

    // The path is drawn at this many times the resolution and filtered down, which gives
    // the strokes smooth edges (shapes have no antialiasing of their own).
    readonly property int supersampling: 4
    readonly property real stretch: {
        const sx = bounds.width > 0 ? width / bounds.width : Number.POSITIVE_INFINITY
        const sy = bounds.height > 0 ? height / bounds.height : Number.POSITIVE_INFINITY
        const s = Math.min(sx, sy)
        return Number.isFinite(s) ? s : 1
    }

    Item {
        x: -icon.strokeWidth
        y: -icon.strokeWidth
        width: icon.width + 2 * icon.strokeWidth
        height: icon.height + 2 * icon.strokeWidth
        // The software renderer draws shapes smoothly by itself (and does not refresh layers).
        layer.enabled: GraphicsInfo.api !== GraphicsInfo.Software
        layer.textureSize: Qt.size(width * icon.supersampling * Screen.devicePixelRatio,
                                   height * icon.supersampling * Screen.devicePixelRatio)
        layer.smooth: true
        layer.mipmap: true

        Shape {
            x: icon.strokeWidth + (icon.width - icon.bounds.width * icon.stretch) / 2 - icon.bounds.x * icon.stretch
            y: icon.strokeWidth + (icon.height - icon.bounds.height * icon.stretch) / 2 - icon.bounds.y * icon.stretch

            ShapePath {
                scale: Qt.size(icon.stretch, icon.stretch)
                strokeColor: icon.strokeColor
                strokeWidth: icon.strokeWidth
                fillColor: "transparent"
                capStyle: icon.capStyle
                joinStyle: icon.joinStyle

                PathSvg {
                    path: icon.pathData
                }
            }
        }
    }
}
