#pragma once

// Bounds of SVG path data. The window draws its vector icons with uniform stretch into a
// fixed box, the way a stretched path shape does: the bounds of the geometry (not the
// 0..24 design box) are scaled to fit, so the layout needs them.

#include <QObject>
#include <QRectF>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <string_view>

namespace facetry {

// Bounds of the outline described by SVG path data (commands M L H V C S Q T A Z, absolute
// and relative). Curves and arcs are followed closely enough for layout. Empty or
// malformed data gives an empty rectangle (what was read before the fault still counts).
QRectF SvgPathBounds(std::string_view data);

// QML face of SvgPathBounds, as the singleton PathGeometry.
class PathGeometry : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

public:
    using QObject::QObject;
    Q_INVOKABLE QRectF bounds(const QString& data) const;
};

}  // namespace facetry
