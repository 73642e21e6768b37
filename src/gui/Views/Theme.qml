pragma Singleton
import QtQuick

// The window's colours, type sizes, metrics and fixed icons. Views name a role from here and
// never write a colour or a font size of their own; the status look (accent, orb, icon)
// comes from the view model.
QtObject {
    // ---- Window ---------------------------------------------------------------------------
    readonly property int windowWidth: 480
    readonly property int windowHeight: 560
    readonly property color windowBackground: "#FF0B0D13"

    // ---- Type scale -------------------------------------------------------------------------
    // The sizes are pixels. Qt Quick takes whole pixel sizes only and the scale has half-pixel
    // steps, so fonts are set in points at 96 per inch (the program fixes that resolution).
    readonly property real pointsPerPixel: 0.75
    readonly property real fontGlyph: 8.5 * pointsPerPixel      // the globe of the language badge
    readonly property real fontBadge: 9 * pointsPerPixel        // version and language badges
    readonly property real fontLabel: 10 * pointsPerPixel       // status badge, counts, section labels
    readonly property real fontPill: 10.5 * pointsPerPixel      // preset pills, hints
    readonly property real fontBody: 11 * pointsPerPixel        // subtitle, chips, buttons
    readonly property real fontDetail: 12 * pointsPerPixel      // status detail, tooltips
    readonly property real fontHeading: 13 * pointsPerPixel     // the result's title
    readonly property real fontTitle: 16 * pointsPerPixel       // the window's and the status's title

    // ---- Text -------------------------------------------------------------------------------
    readonly property color textPrimary: "#FFF8FAFC"
    readonly property color textSecondary: "#FF94A3B8"
    readonly property color textMuted: "#FF64748B"
    readonly property color textStatus: "#FFCBD5E1"
    readonly property color textOnAccent: "#FFFFFFFF"

    // ---- Panels -----------------------------------------------------------------------------
    readonly property color panel: "#FF12151F"                  // the options card, the drop zone at rest
    readonly property color panelBorder: "#FF222638"
    readonly property color divider: "#FF1A1E2C"
    readonly property color strip: "#FF0A0C12"                  // the previews' strip
    readonly property color stripBorder: "#FF1E2334"
    readonly property color previewFrame: "#FF131722"
    readonly property color previewFrameBorder: "#FF23293D"

    // ---- Badges -----------------------------------------------------------------------------
    readonly property color tag: "#FF151926"                    // version and language badges
    readonly property color tagBorder: "#FF252B3F"
    readonly property color statusBadge: "#FF131621"
    readonly property color statusBadgeBorder: "#FF23283B"
    readonly property color hint: "#FF171B29"
    readonly property color hintBorder: "#FF252C42"

    // ---- Accent -----------------------------------------------------------------------------
    readonly property color accent: "#FF3B82F6"                 // active and drag-over borders
    readonly property color accentStrong: "#FF1E3A8A"           // active fills
    readonly property color accentDeep: "#FF172554"             // checked chips, the count badge
    readonly property color accentLight: "#FF60A5FA"
    readonly property color accentText: "#FF93C5FD"
    readonly property color accentPale: "#FFEFF6FF"

    // ---- Buttons ----------------------------------------------------------------------------
    readonly property color disabledFill: "#0BFFFFFF"
    readonly property color disabledBorder: "#12FFFFFF"
    readonly property color disabledText: "#5DFFFFFF"
    readonly property color focusRing: "#FFFFFFFF"
    readonly property color hoverBorder: "#FF334155"            // chips and the drop zone under the pointer
    readonly property color pill: "#FF151824"
    readonly property color pillBorder: "#FF252A3D"
    readonly property color pillHover: "#FF1E2436"
    readonly property color pillHoverBorder: "#FF3B425B"
    readonly property color pillHoverText: "#FFF1F5F9"
    readonly property color chip: "#FF141722"
    readonly property color chipHover: "#FF1B2030"
    readonly property color action: "#FF162238"
    readonly property color actionBorder: "#FF28416B"

    // ---- Drop zone --------------------------------------------------------------------------
    readonly property color dropZoneHover: "#FF151926"
    readonly property color dropZoneBorder: "#FF23283B"
    readonly property color dropZoneDragOver: "#FF132038"

    // ---- Motion -----------------------------------------------------------------------------
    readonly property int processingTurnDuration: 1600          // one turn of the processing glyph, ms

    // ---- Tooltip ----------------------------------------------------------------------------
    readonly property color toolTip: "#FF2B2B2B"
    readonly property color toolTipBorder: "#FF1C1C1C"
    readonly property color toolTipText: "#FFFFFFFF"

    // ---- Fixed icons: SVG path data in a 24 by 24 box and the bounds of what it draws ------
    readonly property string folderIcon: "M22 19A2 2 0 0 1 20 21H4A2 2 0 0 1 2 19V5A2 2 0 0 1 4 3H9L11 6H20A2 2 0 0 1 22 8Z"
    readonly property rect folderIconBounds: Qt.rect(2, 3, 20, 18)
    readonly property string closeIcon: "M18 6L6 18M6 6L18 18"
    readonly property rect closeIconBounds: Qt.rect(6, 6, 12, 12)
}
