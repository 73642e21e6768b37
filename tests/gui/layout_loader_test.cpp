// The window's layout is made strictly: its texts are a typed object, and a text key or any
// other name that a layout misspells stops the load with the engine's own words, instead of
// leaving a label empty.

#include <QFile>
#include <QQmlEngine>
#include <QTemporaryDir>
#include <QUrl>

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "gui/gui_test_support.h"
#include "gui/layout_loader.h"
#include "gui/window_texts.h"
#include "resources/strings.h"

namespace facetry {
namespace {

// A small layout reading the window's texts the way the window's own files do.
QUrl WriteLayout(const QTemporaryDir& folder, const QString& body)
{
    const QString path = folder.filePath(QStringLiteral("Probe.qml"));
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(("import QtQuick\n"
                "import Facetry.Gui\n"
                "Item {\n"
                "    id: probe\n"
                "    required property WindowTexts texts\n"
                "    property string toolTipText\n" +
                body + "\n}\n")
                   .toUtf8());
    return QUrl::fromLocalFile(path);
}

TEST(LayoutLoader, AMisspeltTextKeyStopsTheLoad)
{
    struct Case {
        const char* name;
        QString body;
        bool loads;
    };
    const std::vector<Case> cases = {
        {"keys as spelled", "Text { text: probe.texts.AppSubtitle }\ntoolTipText: probe.texts.OutputResetTooltip",
         true},
        {"misspelt key shown as a label", "Text { text: probe.texts.AppSubtitel }", false},
        {"misspelt key given to a string property", "toolTipText: probe.texts.OutputResetTooltp", false},
        {"key of a text the window does not show", "Text { text: probe.texts.CliErrorNoInputs }", false},
    };
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    for (const Case& c : cases) {
        QQmlEngine engine;
        engine.setOutputWarningsToStandardError(false);
        WindowTexts texts;
        const QUrl url = WriteLayout(folder, c.body);
        std::unique_ptr<QObject> layout;
        std::string error;
        try {
            layout = LoadLayout(engine, url, {{QStringLiteral("texts"), QVariant::fromValue<QObject*>(&texts)}});
        } catch (const std::runtime_error& failure) {
            error = failure.what();
        }
        EXPECT_EQ(layout != nullptr, c.loads) << c.name << ": " << error;
        if (!c.loads) {
            // The engine's words name the file and the line of the misspelt read.
            EXPECT_NE(error.find("Probe.qml:"), std::string::npos) << c.name << ": " << error;
        }
    }
}

TEST(LayoutLoader, ALayoutThatDoesNotCompileOrTakeItsPropertiesStopsTheLoad)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    QQmlEngine engine;
    engine.setOutputWarningsToStandardError(false);
    WindowTexts texts;
    const QUrl broken = WriteLayout(folder, QStringLiteral("Text { text: }"));
    EXPECT_THROW(LoadLayout(engine, broken, {{QStringLiteral("texts"), QVariant::fromValue<QObject*>(&texts)}}),
                 std::runtime_error);
    const QUrl fine = WriteLayout(folder, QString());
    EXPECT_THROW(LoadLayout(engine, fine, {}), std::runtime_error);  // the required texts are missing
    EXPECT_THROW(LoadLayout(engine, fine,
                            {{QStringLiteral("texts"), QVariant::fromValue<QObject*>(&texts)},
                             {QStringLiteral("noSuchProperty"), 1}}),
                 std::runtime_error);
}

TEST(WindowTexts, AreReadInTheLanguageOfTheMomentTheyAreMade)
{
    Strings::SetLanguage("ja", false);
    const WindowTexts japanese;
    Strings::SetLanguage("en", false);
    const WindowTexts english;
    EXPECT_EQ(japanese.property("OutputToHeader").toString(), QStringLiteral("出力先"));
    EXPECT_EQ(english.property("OutputToHeader").toString(), QStringLiteral("OUTPUT TO"));
    EXPECT_EQ(english.property("OutputIconsSubfolder").toString(), QStringLiteral("icons/"));
}

}  // namespace
}  // namespace facetry
