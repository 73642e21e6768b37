pragma Singleton
import QtQuick

// The window's colours, type sizes, metrics and fixed icons. Views name a role from here and
// never write a colour, a font size or a length of their own; the status look (accent, orb,
// icon) comes from the view model. Lengths are pixels of the layout, before the window's scale.
QtObject {
    // ---- Window -------------------------------------------------------------------------------
    // The layout's own size; the window's code reads it from the layout.
    readonly property int windowWidth: 480
    readonly property int windowHeight: 560
    readonly property color windowBackground: "#FF0B0D13"
    readonly property real windowMargin: 18                     // left, right and bottom
    readonly property real windowMarginTop: 16

    // ---- Type scale ---------------------------------------------------------------------------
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

    // ---- Text ---------------------------------------------------------------------------------
    readonly property color textPrimary: "#FFF8FAFC"
    readonly property color textSecondary: "#FF94A3B8"
    readonly property color textMuted: "#FF64748B"
    readonly property color textStatus: "#FFCBD5E1"
    readonly property color textOnAccent: "#FFFFFFFF"

    // ---- Panels -------------------------------------------------------------------------------
    readonly property color panel: "#FF12151F"                  // the options card, the drop zone at rest
    readonly property color panelBorder: "#FF222638"
    readonly property color divider: "#FF1A1E2C"
    readonly property color strip: "#FF0A0C12"                  // the previews' strip
    readonly property color stripBorder: "#FF1E2334"
    readonly property color previewFrame: "#FF131722"
    readonly property color previewFrameBorder: "#FF23293D"

    // ---- Badges -------------------------------------------------------------------------------
    readonly property color tag: "#FF151926"                    // version and language badges
    readonly property color tagBorder: "#FF252B3F"
    readonly property color statusBadge: "#FF131621"
    readonly property color statusBadgeBorder: "#FF23283B"
    readonly property color hint: "#FF171B29"
    readonly property color hintBorder: "#FF252C42"

    // ---- Accent -------------------------------------------------------------------------------
    readonly property color accent: "#FF3B82F6"                 // active and drag-over borders
    readonly property color accentStrong: "#FF1E3A8A"           // active fills
    readonly property color accentDeep: "#FF172554"             // checked chips, the count badge
    readonly property color accentLight: "#FF60A5FA"
    readonly property color accentText: "#FF93C5FD"
    readonly property color accentPale: "#FFEFF6FF"

    // ---- Buttons ------------------------------------------------------------------------------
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

    // ---- Drop zone colours --------------------------------------------------------------------
    readonly property color dropZoneHover: "#FF151926"
    readonly property color dropZoneBorder: "#FF23283B"
    readonly property color dropZoneDragOver: "#FF132038"

    // ---- Tooltip ------------------------------------------------------------------------------
    readonly property color toolTip: "#FF2B2B2B"
    readonly property color toolTipBorder: "#FF1C1C1C"
    readonly property color toolTipText: "#FFFFFFFF"

    // ---- Menu ---------------------------------------------------------------------------------
    readonly property color menu: pill
    readonly property color menuBorder: pillHoverBorder

    // ---- Motion -------------------------------------------------------------------------------
    readonly property int processingTurnDuration: 1600          // one turn of the processing glyph, ms
    readonly property int dropZoneFade: 150                     // ms
    readonly property int chipFade: 120                         // ms
    readonly property int toolTipDelay: 400                     // ms

    // ---- Metrics: header ----------------------------------------------------------------------
    readonly property real headerSpacing: 3                     // the title row and the subtitle
    readonly property real headerGap: 13                        // below the header
    readonly property real titleRowSpacing: 7                   // name, version and language
    readonly property real languageBadgeSpacing: 3              // the globe and the language code
    readonly property real statusBadgeSpacing: 6                // the dot and the state word
    readonly property real statusDotSize: 6

    // ---- Metrics: badges ----------------------------------------------------------------------
    // A badge is as large as its content plus these, which hold padding and border on both sides.
    readonly property real tagPaddingH: 12                      // version and language badges
    readonly property real tagPaddingV: 5
    readonly property real tagRadius: 4
    readonly property real statusBadgePaddingH: 22
    readonly property real statusBadgePaddingV: 10
    readonly property real hintPaddingH: 26
    readonly property real hintPaddingV: 10
    readonly property real countPaddingH: 16
    readonly property real countGap: 8                          // between the sizes' label and the count

    // ---- Metrics: drop zone -------------------------------------------------------------------
    readonly property real dropZoneBorderWidth: 1.5
    readonly property real dropZoneRadius: 14
    // The status face: the orb with its icon, title, detail and the hint.
    readonly property real statusFaceMargin: 16
    readonly property real statusFaceSpacing: 8
    readonly property real orbSize: 50
    readonly property real orbRadius: 14
    readonly property real orbBorderWidth: 1.5
    readonly property real orbGap: 2                            // below the orb
    readonly property real statusGlyphSize: 22
    readonly property real statusGlyphStroke: 2
    readonly property real statusDetailMaxWidth: 390
    readonly property real hintGap: 4                           // above the hint
    // The result face: the result in small, the previews' strip and the prompt.
    readonly property real resultMarginH: 16
    readonly property real resultMarginV: 12
    readonly property real resultTitleSpacing: 8                // the mark and the title
    readonly property real resultMarkSize: 24
    readonly property real resultMarkRadius: 7
    readonly property real resultGlyphSize: 12
    readonly property real resultGlyphStroke: 2.2
    readonly property real resultDetailMaxWidth: 220
    readonly property real stripGapTop: 10
    readonly property real stripGapBottom: 8
    readonly property real stripRadius: 10
    readonly property real previewSpacing: 18
    readonly property real previewFrameMinSize: 32
    readonly property real previewFramePadding: 5               // padding 4 and the border
    readonly property real previewFrameRadius: 6
    readonly property real previewLabelSpacing: 4

    // ---- Metrics: options card ----------------------------------------------------------------
    readonly property real cardGap: 12                          // above the card
    readonly property real cardPaddingH: 13                     // padding 12 and the border
    readonly property real cardPaddingV: 12
    readonly property real cardRadius: 12
    readonly property real cardSpacing: 9                       // between the card's rows
    readonly property real sizesHeaderInset: 2
    readonly property real presetSpacing: 5
    readonly property real pillSpacing: 4                       // shape and output pills
    readonly property int chipColumns: 6
    readonly property real chipCellHeight: 35                   // a chip and its margins
    readonly property real chipMargin: 2.5
    readonly property real customFolderMaxWidth: 115
    readonly property real clearButtonPadding: 3
    readonly property real clearIconSize: 10
    readonly property real clearIconStroke: 1.6
    readonly property real dividerInset: 2
    readonly property real dividerGap: 1
    readonly property real dividerThickness: 1
    readonly property real sizesLabelLetterSpacing: 0.5
    readonly property real sectionLabelLetterSpacing: 0.4

    // ---- Metrics: controls --------------------------------------------------------------------
    readonly property real borderWidth: 1
    readonly property real pressedScale: 0.98
    readonly property real focusRingGap: 3                      // between a control and its ring
    readonly property real focusRingWidth: 2
    readonly property real pillPaddingH: 10                     // padding 9 and the border
    readonly property real pillPaddingV: 4.5
    readonly property real pillRadius: 6
    readonly property real chipHeight: 30
    readonly property real chipRadius: 7
    readonly property real actionPaddingH: 11
    readonly property real actionPaddingV: 5.5
    readonly property real actionRadius: 7
    readonly property real actionSpacing: 5                     // the folder icon and the text
    readonly property real actionIconSize: 12
    readonly property real actionIconStroke: 1.8
    readonly property real badgeButtonRingRadius: 6
    readonly property real badgeButtonHoverOpacity: 0.85
    readonly property real disabledOpacity: 0.4
    readonly property real toolTipPaddingH: 9
    readonly property real toolTipPaddingTop: 6
    readonly property real toolTipPaddingBottom: 8
    readonly property real toolTipMaxWidth: 320
    readonly property real toolTipRadius: 4
    readonly property real menuMinWidth: 140
    readonly property real menuPadding: 4
    readonly property real menuRadius: 6
    readonly property real menuItemPaddingH: 12
    readonly property real menuItemPaddingV: 6
    readonly property real menuItemRadius: 4

    // ---- Fixed icons: SVG path data in a 24 by 24 box and the bounds of what it draws ---------
    readonly property string folderIcon: "M22 19A2 2 0 0 1 20 21H4A2 2 0 0 1 2 19V5A2 2 0 0 1 4 3H9L11 6H20A2 2 0 0 1 22 8Z"
    readonly property rect folderIconBounds: Qt.rect(2, 3, 20, 18)
    readonly property string closeIcon: "M18 6L6 18M6 6L18 18"
    readonly property rect closeIconBounds: Qt.rect(6, 6, 12, 12)
    // The language button's globe, a character drawn in the window's font.
    readonly property string languageGlyph: "🌐"
}
