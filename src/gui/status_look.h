#pragma once

// How the status panel looks in each state of the window: the badge text, the accent (the
// badge's dot, the icon's stroke, the result's detail text), the orb behind the icon, and
// the icon. One table, read by the view model; the window only binds to the result.

#include <QRectF>
#include <QRgb>
#include <QStringView>

#include <string>

namespace facetry {

// A stroked icon: SVG path data in a 24 by 24 design box, and the bounds of the outline it
// draws (curves and arcs included), which the window scales to fit and centres in the icon's
// box. The bounds are data because the icons are fixed; a test measures them on the path.
struct VectorIcon {
    QStringView Path;
    QRectF Bounds;
};

inline constexpr VectorIcon kReadyIcon{
    u"M12 2L14.8 7.8L21 9.2L16.5 13.8L17.6 20L12 17L6.4 20L7.5 13.8L3 9.2L9.2 7.8L12 2Z", QRectF(3, 2, 18, 18)};
inline constexpr VectorIcon kProcessingIcon{
    u"M12 2V6M12 18V22M4.93 4.93L7.76 7.76M16.24 16.24L19.07 19.07M2 12H6M18 12H22M4.93 19.07L7.76 16.24M16.24 "
    u"7.76L19.07 4.93",
    QRectF(2, 2, 20, 20)};
inline constexpr VectorIcon kCompleteIcon{u"M20 6L9 17L4 12", QRectF(4, 6, 16, 11)};
// The rounded corners reach past their end points: radius 2 around (3.55203, 19.00004) on
// the left (and its mirror image), and the arc above the apex peaks at y = 2.89726.
inline constexpr VectorIcon kWarningIcon{
    u"M12 9V13M12 17H12.01M10.29 3.86L1.82 18A2 2 0 0 0 3.54 21H20.46A2 2 0 0 0 22.18 18L13.71 3.86A2 2 0 0 0 10.29 "
    u"3.86Z",
    QRectF(1.55203, 2.89726, 22.44797 - 1.55203, 21 - 2.89726)};

enum class StatusKind {
    Ready,       // waiting for pictures
    Converting,  // a run is in progress
    Complete,    // a run has written its icons
    Attention,   // nothing was converted: a warning for the user
    Error,       // a conversion failed
};

struct StatusLook {
    std::string (*BadgeText)();  // read when the state is entered: the language may have changed
    QRgb Accent;
    QRgb OrbFill;
    QRgb OrbBorder;
    const VectorIcon* Icon;
};

const StatusLook& LookOf(StatusKind kind);

}  // namespace facetry
