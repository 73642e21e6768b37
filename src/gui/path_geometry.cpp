/*
 * Computes the bounding box of SVG path data in one pass. SvgPathBounds pulls commands and numbers
 * from a PathReader, tracks the pen position, and feeds a BoundsAccumulator with line ends
 * directly and with curves as sampled points. Curve extremes are therefore approximate: a peak
 * between two samples is cut slightly short. Malformed input ends the walk, and the box collected
 * up to there is still returned.
 */
#include "gui/path_geometry.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <numbers>
#include <optional>
#include <string>

namespace facetry {
namespace {

constexpr int kCurveSamples = 32;

struct Point {
    double x = 0;
    double y = 0;
};

class BoundsAccumulator {
public:
    void Add(Point p)
    {
        minX_ = std::min(minX_, p.x);
        minY_ = std::min(minY_, p.y);
        maxX_ = std::max(maxX_, p.x);
        maxY_ = std::max(maxY_, p.y);
        any_ = true;
    }

    // A single point gives a zero-sized rectangle at that point, while no points at all give a
    // null QRectF instead of the inverted starting extremes.
    QRectF Result() const
    {
        return any_ ? QRectF(QPointF(minX_, minY_), QPointF(maxX_, maxY_)) : QRectF();
    }

private:
    double minX_ = std::numeric_limits<double>::max();
    double minY_ = std::numeric_limits<double>::max();
    double maxX_ = std::numeric_limits<double>::lowest();
    double maxY_ = std::numeric_limits<double>::lowest();
    bool any_ = false;
};

// Cursor over the path text. It views the characters without copying them, so they must outlive
// the reader. A failed read skips separators at most and returns an empty optional.
class PathReader {
public:
    explicit PathReader(std::string_view data) : data_(data) {}

    void SkipSeparators()
    {
        while (pos_ < data_.size() && (std::isspace(static_cast<unsigned char>(data_[pos_])) || data_[pos_] == ',')) {
            ++pos_;
        }
    }

    bool AtEnd()
    {
        SkipSeparators();
        return pos_ >= data_.size();
    }

    bool NextIsNumber()
    {
        SkipSeparators();
        if (pos_ >= data_.size()) {
            return false;
        }
        const char c = data_[pos_];
        return std::isdigit(static_cast<unsigned char>(c)) || c == '-' || c == '+' || c == '.';
    }

    std::optional<char> Command()
    {
        SkipSeparators();
        if (pos_ < data_.size() && std::isalpha(static_cast<unsigned char>(data_[pos_]))) {
            return data_[pos_++];
        }
        return std::nullopt;
    }

    std::optional<double> Number()
    {
        if (!NextIsNumber()) {
            return std::nullopt;
        }
        // strtod needs a terminated string; numbers are short, so copy the candidate run.
        std::size_t end = pos_;
        while (end < data_.size() && (std::isdigit(static_cast<unsigned char>(data_[end])) || data_[end] == '-' ||
                                      data_[end] == '+' || data_[end] == '.' || data_[end] == 'e' ||
                                      data_[end] == 'E')) {
            ++end;
        }
        const std::string text(data_.substr(pos_, end - pos_));
        char* stop = nullptr;
        const double value = std::strtod(text.c_str(), &stop);
        if (stop == text.c_str()) {
            return std::nullopt;
        }
        // Advances by what strtod used, not by the whole run, since a sign or dot can start the
        // next number. "1.5.5-2" is one run, but three calls return 1.5, 0.5 and -2.
        pos_ += static_cast<std::size_t>(stop - text.c_str());
        return value;
    }

    // Arc flags may be written without separators ("a2 2 0 01 4 4").
    std::optional<bool> Flag()
    {
        SkipSeparators();
        if (pos_ < data_.size() && (data_[pos_] == '0' || data_[pos_] == '1')) {
            return data_[pos_++] == '1';
        }
        return std::nullopt;
    }

private:
    std::string_view data_;
    std::size_t pos_ = 0;
};

// Signed angle from u to v, between -pi and pi. It comes from the cross and dot products, so
// neither vector needs unit length; from (1, 0) to (0, 1) it is pi/2.
double VectorAngle(double ux, double uy, double vx, double vy)
{
    return std::atan2(ux * vy - uy * vx, ux * vx + uy * vy);
}

// Follows an SVG elliptical arc (endpoint form) and adds points along it.
void AddArc(BoundsAccumulator& bounds, Point from, double rx, double ry, double rotationDegrees, bool largeArc,
            bool sweep, Point to)
{
    rx = std::abs(rx);
    ry = std::abs(ry);
    // A zero radius degenerates to a straight line, so its end is enough. Returning here also
    // keeps the radii below from being zero divisors.
    if (rx == 0 || ry == 0) {
        bounds.Add(to);
        return;
    }
    const double phi = rotationDegrees * std::numbers::pi / 180.0;
    const double cosPhi = std::cos(phi);
    const double sinPhi = std::sin(phi);
    const double dx2 = (from.x - to.x) / 2;
    const double dy2 = (from.y - to.y) / 2;
    // Puts the chord's midpoint at the origin and undoes the rotation, so the ellipse lines up
    // with the axes while its centre is sought.
    const double x1p = cosPhi * dx2 + sinPhi * dy2;
    const double y1p = -sinPhi * dx2 + cosPhi * dy2;
    const double lambda = (x1p * x1p) / (rx * rx) + (y1p * y1p) / (ry * ry);
    // Radii too small to reach both ends are scaled up just enough. From (0, 0) to (10, 0) with
    // both radii 2, lambda is 25 / 4 = 6.25, so each radius becomes 2 * 2.5 = 5 and the centre
    // falls on (5, 0).
    if (lambda > 1) {
        rx *= std::sqrt(lambda);
        ry *= std::sqrt(lambda);
    }
    const double numerator = rx * rx * ry * ry - rx * rx * y1p * y1p - ry * ry * x1p * x1p;
    const double denominator = rx * rx * y1p * y1p + ry * ry * x1p * x1p;
    double coefficient = denominator == 0 ? 0 : std::sqrt(std::max(0.0, numerator / denominator));
    // Two ellipses can fit the same ends and radii, with centres on opposite sides of the chord;
    // the flags choose between them.
    if (largeArc == sweep) {
        coefficient = -coefficient;
    }
    const double cxp = coefficient * rx * y1p / ry;
    const double cyp = -coefficient * ry * x1p / rx;
    const double cx = cosPhi * cxp - sinPhi * cyp + (from.x + to.x) / 2;
    const double cy = sinPhi * cxp + cosPhi * cyp + (from.y + to.y) / 2;
    const double theta1 = VectorAngle(1, 0, (x1p - cxp) / rx, (y1p - cyp) / ry);
    double delta = VectorAngle((x1p - cxp) / rx, (y1p - cyp) / ry, (-x1p - cxp) / rx, (-y1p - cyp) / ry);
    // VectorAngle gives the shorter way round, so a full turn is added or removed when its sign
    // disagrees with sweep. With sweep set, -pi/2 becomes 3pi/2.
    if (!sweep && delta > 0) {
        delta -= 2 * std::numbers::pi;
    } else if (sweep && delta < 0) {
        delta += 2 * std::numbers::pi;
    }
    for (int i = 1; i <= kCurveSamples; ++i) {
        const double t = theta1 + delta * i / kCurveSamples;
        const double ex = rx * std::cos(t);
        const double ey = ry * std::sin(t);
        bounds.Add({cosPhi * ex - sinPhi * ey + cx, sinPhi * ex + cosPhi * ey + cy});
    }
    bounds.Add(to);
}

void AddCubic(BoundsAccumulator& bounds, Point p0, Point p1, Point p2, Point p3)
{
    for (int i = 1; i <= kCurveSamples; ++i) {
        const double t = static_cast<double>(i) / kCurveSamples;
        const double u = 1 - t;
        bounds.Add({u * u * u * p0.x + 3 * u * u * t * p1.x + 3 * u * t * t * p2.x + t * t * t * p3.x,
                    u * u * u * p0.y + 3 * u * u * t * p1.y + 3 * u * t * t * p2.y + t * t * t * p3.y});
    }
}

// With ends (0, 0) and (10, 0) and control point (5, 10), the sample at i = 16 has y = 2 * 0.5 *
// 0.5 * 10 = 5, so the box gets height 5 rather than 10.
void AddQuadratic(BoundsAccumulator& bounds, Point p0, Point p1, Point p2)
{
    for (int i = 1; i <= kCurveSamples; ++i) {
        const double t = static_cast<double>(i) / kCurveSamples;
        const double u = 1 - t;
        bounds.Add({u * u * p0.x + 2 * u * t * p1.x + t * t * p2.x, u * u * p0.y + 2 * u * t * p1.y + t * t * p2.y});
    }
}

}  // namespace

QRectF SvgPathBounds(std::string_view data)
{
    PathReader reader(data);
    BoundsAccumulator bounds;
    Point current;
    Point subpathStart;
    Point lastControl;  // reflected by S and T
    char previous = 0;
    char command = 0;

    // Relative points are measured from where the command began, so current must not move until
    // the command has read all its points.
    auto readPoint = [&](bool relative) -> std::optional<Point> {
        const auto x = reader.Number();
        const auto y = x ? reader.Number() : std::nullopt;
        if (!y) {
            return std::nullopt;
        }
        return relative ? Point{current.x + *x, current.y + *y} : Point{*x, *y};
    };

    while (!reader.AtEnd()) {
        // A command letter stays in force for further groups of numbers. Z reads no numbers, so
        // repeating it would loop without advancing; the walk ends instead.
        if (const auto next = reader.Command()) {
            command = *next;
        } else if (command == 0 || command == 'Z' || command == 'z') {
            break;  // numbers without a command to repeat
        } else if (command == 'M') {
            command = 'L';  // coordinates after a moveto are linetos
        } else if (command == 'm') {
            command = 'l';
        }
        const bool relative = std::islower(static_cast<unsigned char>(command)) != 0;
        const char upper = static_cast<char>(std::toupper(static_cast<unsigned char>(command)));
        bool ok = true;
        switch (upper) {
        case 'M':
        case 'L': {
            const auto p = readPoint(relative);
            if (!(ok = p.has_value())) {
                break;
            }
            // Extra pairs after a moveto arrive here as L, so they leave the subpath start alone.
            if (upper == 'M') {
                subpathStart = *p;
            }
            current = *p;
            bounds.Add(current);
            break;
        }
        case 'H': {
            const auto x = reader.Number();
            if (!(ok = x.has_value())) {
                break;
            }
            current.x = relative ? current.x + *x : *x;
            bounds.Add(current);
            break;
        }
        case 'V': {
            const auto y = reader.Number();
            if (!(ok = y.has_value())) {
                break;
            }
            current.y = relative ? current.y + *y : *y;
            bounds.Add(current);
            break;
        }
        case 'C':
        case 'S': {
            // Mirrors the last control point through the pen: with the pen at (10, 0) and
            // lastControl at (8, 4) this gives (12, -4).
            Point c1{2 * current.x - lastControl.x, 2 * current.y - lastControl.y};
            const char previousUpper = static_cast<char>(std::toupper(static_cast<unsigned char>(previous)));
            // Lines and arcs do not reset lastControl, so the previous command decides whether the
            // reflection is valid. If not, the pen itself serves as the first control point.
            if (upper == 'S' && previousUpper != 'C' && previousUpper != 'S') {
                c1 = current;
            }
            if (upper == 'C') {
                const auto p = readPoint(relative);
                if (!(ok = p.has_value())) {
                    break;
                }
                c1 = *p;
            }
            const auto c2 = readPoint(relative);
            const auto end = c2 ? readPoint(relative) : std::nullopt;
            if (!(ok = end.has_value())) {
                break;
            }
            AddCubic(bounds, current, c1, *c2, *end);
            lastControl = *c2;
            current = *end;
            break;
        }
        case 'Q':
        case 'T': {
            Point control{2 * current.x - lastControl.x, 2 * current.y - lastControl.y};
            const char previousUpper = static_cast<char>(std::toupper(static_cast<unsigned char>(previous)));
            if (upper == 'T' && previousUpper != 'Q' && previousUpper != 'T') {
                control = current;
            }
            if (upper == 'Q') {
                const auto p = readPoint(relative);
                if (!(ok = p.has_value())) {
                    break;
                }
                control = *p;
            }
            const auto end = readPoint(relative);
            if (!(ok = end.has_value())) {
                break;
            }
            AddQuadratic(bounds, current, control, *end);
            lastControl = control;
            current = *end;
            break;
        }
        case 'A': {
            const auto rx = reader.Number();
            const auto ry = rx ? reader.Number() : std::nullopt;
            const auto rotation = ry ? reader.Number() : std::nullopt;
            const auto largeArc = rotation ? reader.Flag() : std::nullopt;
            const auto sweep = largeArc ? reader.Flag() : std::nullopt;
            const auto end = sweep ? readPoint(relative) : std::nullopt;
            if (!(ok = end.has_value())) {
                break;
            }
            AddArc(bounds, current, *rx, *ry, *rotation, *largeArc, *sweep, *end);
            current = *end;
            break;
        }
        case 'Z':
            // A relative command that follows is measured from the subpath start: "M5 5 l3 0 z l0
            // 2" ends at (5, 7).
            current = subpathStart;
            break;
        default:
            ok = false;
            break;
        }
        if (!ok) {
            break;
        }
        previous = command;
    }
    return bounds.Result();
}

QRectF PathGeometry::bounds(const QString& data) const
{
    // The temporary string lives until the call has returned, which is long enough because the
    // resulting rectangle holds no view into it.
    return SvgPathBounds(data.toStdString());
}

}  // namespace facetry
