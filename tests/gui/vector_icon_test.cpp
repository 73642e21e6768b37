// The bounds stored beside each fixed icon are those of the outline it draws: an icon drawn
// with them into a square box fills the box along its longer side and sits in its middle.
// A wrong bound would shift or shrink the icon.

#include <QImage>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickWindow>
#include <QRectF>
#include <QString>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "gui/gui_test_support.h"
#include "gui/status_look.h"

namespace facetry {
namespace {

constexpr int kBox = 200;     // the icon's box, in pixels
constexpr int kMargin = 20;   // around the box, inside the window
constexpr double kTolerance = 1.5;  // pixels: a thin stroke's width and its joins

// Loads QML as if it were a file of the window's module, so that it sees the module's types.
std::unique_ptr<QObject> Create(QQmlEngine& engine, const QString& qml)
{
    QQmlComponent component(&engine);
    component.setData(qml.toUtf8(), QUrl(QStringLiteral("qrc:/qt/qml/Facetry/Gui/IconProbe.qml")));
    std::unique_ptr<QObject> object(component.create());
    EXPECT_NE(object, nullptr) << component.errorString().toStdString();
    return object;
}

// The box around every pixel of `image` brighter than the black background.
QRectF InkBounds(const QImage& image)
{
    int left = image.width(), top = image.height(), right = -1, bottom = -1;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            if (qGray(image.pixel(x, y)) > 24) {
                left = std::min(left, x);
                right = std::max(right, x + 1);
                top = std::min(top, y);
                bottom = std::max(bottom, y + 1);
            }
        }
    }
    return QRectF(QPointF(left, top), QPointF(right, bottom));
}

// Draws `pathData` with `bounds` as a thin white stroke in a box and checks where the ink is.
void ExpectIconFillsItsBox(QQmlEngine& engine, const QString& pathData, const QRectF& bounds)
{
    const QString qml = QStringLiteral(
        "import QtQuick\n"
        "Window {\n"
        "    width: %1; height: %1; color: \"black\"; visible: true\n"
        "    PathIcon {\n"
        "        x: %2; y: %2; width: %3; height: %3; strokeWidth: 0.5; strokeColor: \"white\"\n"
        "        pathData: \"%4\"; bounds: Qt.rect(%5, %6, %7, %8)\n"
        "    }\n"
        "}\n")
                            .arg(kBox + 2 * kMargin)
                            .arg(kMargin)
                            .arg(kBox)
                            .arg(pathData)
                            .arg(bounds.x(), 0, 'g', 17)
                            .arg(bounds.y(), 0, 'g', 17)
                            .arg(bounds.width(), 0, 'g', 17)
                            .arg(bounds.height(), 0, 'g', 17);
    std::unique_ptr<QObject> object = Create(engine, qml);
    auto* window = qobject_cast<QQuickWindow*>(object.get());
    ASSERT_NE(window, nullptr);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window, test::kPatienceMs));
    test::ProcessEvents();
    const QRectF ink = InkBounds(window->grabWindow());
    const std::string name = pathData.toStdString();

    const double centre = kMargin + kBox / 2.0;
    EXPECT_NEAR(ink.center().x(), centre, kTolerance) << name;
    EXPECT_NEAR(ink.center().y(), centre, kTolerance) << name;
    EXPECT_NEAR(std::max(ink.width(), ink.height()), kBox, 2 * kTolerance) << name;
}

TEST(VectorIcon, StatusIconsFillTheirBoxWithTheirStoredBounds)
{
    QQmlEngine engine;
    for (const VectorIcon* icon : {&kReadyIcon, &kProcessingIcon, &kCompleteIcon, &kWarningIcon}) {
        ExpectIconFillsItsBox(engine, icon->Path.toString(), icon->Bounds);
    }
}

TEST(VectorIcon, ThemeIconsFillTheirBoxWithTheirStoredBounds)
{
    QQmlEngine engine;
    std::unique_ptr<QObject> theme = Create(engine, QStringLiteral("import QtQml\nQtObject {\n"
                                                                   "    property var icons: [\n"
                                                                   "        [Theme.folderIcon, Theme.folderIconBounds],\n"
                                                                   "        [Theme.closeIcon, Theme.closeIconBounds]]\n"
                                                                   "}\n"));
    ASSERT_NE(theme, nullptr);
    const QVariantList icons = theme->property("icons").toList();
    ASSERT_EQ(icons.size(), 2);
    for (const QVariant& icon : icons) {
        const QVariantList pair = icon.toList();
        ExpectIconFillsItsBox(engine, pair.at(0).toString(), pair.at(1).toRectF());
    }
}

}  // namespace
}  // namespace facetry
