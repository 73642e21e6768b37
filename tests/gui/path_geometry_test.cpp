// Bounds of SVG path data, which the window uses to stretch its vector icons uniformly.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "gui/main_window_view_model.h"
#include "gui/path_geometry.h"

namespace facetry {
namespace {

struct BoundsCase {
    std::string data;
    double left, top, right, bottom;
};

void ExpectBounds(const BoundsCase& c)
{
    const QRectF bounds = SvgPathBounds(c.data);
    EXPECT_NEAR(bounds.left(), c.left, 0.01) << c.data;
    EXPECT_NEAR(bounds.top(), c.top, 0.01) << c.data;
    EXPECT_NEAR(bounds.right(), c.right, 0.01) << c.data;
    EXPECT_NEAR(bounds.bottom(), c.bottom, 0.01) << c.data;
}

TEST(SvgPathBounds, StatusIcons)
{
    const std::vector<BoundsCase> cases = {
        {MainWindowViewModel::ReadyIconGeometry.toStdString(), 3, 2, 21, 20},
        {MainWindowViewModel::ProcessingIconGeometry.toStdString(), 2, 2, 22, 22},
        {MainWindowViewModel::CompleteIconGeometry.toStdString(), 4, 6, 20, 17},
        // The rounded corners reach past their end points: radius 2 around (3.552, 19.0)
        // on the left, and a 0.96 high cap above the apex.
        {MainWindowViewModel::WarningIconGeometry.toStdString(), 1.552, 2.8975, 22.448, 21},
    };
    for (const BoundsCase& c : cases) {
        ExpectBounds(c);
    }
}

TEST(SvgPathBounds, CommandForms)
{
    const std::vector<BoundsCase> cases = {
        {"m2 2 l4 0 v3 h-2 z", 2, 2, 6, 5},
        {"M1 1 2 2 3 0", 1, 0, 3, 2},                   // coordinates after a moveto are linetos
        {"M0 0 C0 10 10 10 10 0", 0, 0, 10, 7.5},       // a cubic peaks below its end points
        {"M0 0 Q5 10 10 0 T20 0", 0, -5, 20, 5},        // T reflects the previous control point
        {"M0,0 a5,5 0 1,0 10,0", 0, 0, 10, 5},          // half circle below the chord
        {"M0 0 A5 5 0 0110 0", 0, -5, 10, 0},           // flags written without separators
        {"M18 6L6 18M6 6L18 18", 6, 6, 18, 18},
    };
    for (const BoundsCase& c : cases) {
        ExpectBounds(c);
    }
}

TEST(SvgPathBounds, EmptyAndMalformedData)
{
    EXPECT_TRUE(SvgPathBounds("").isNull());
    EXPECT_TRUE(SvgPathBounds("Z").isNull());
    ExpectBounds({"M1 1 L4 5 L", 1, 1, 4, 5});  // what was read before the fault counts
    ExpectBounds({"M1 1 L4 5 X 9 9", 1, 1, 4, 5});
}

}  // namespace
}  // namespace facetry
