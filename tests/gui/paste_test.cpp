// Pasting into the window (offscreen, through QGuiApplication::clipboard()): files and paths on
// the clipboard go as a drop does; a picture on it is written as a PNG into a private temporary
// folder and converted into the icon file the user chooses in the save picker, the folder gone
// afterwards whatever happened.

#include <QClipboard>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImage>
#include <QLineEdit>
#include <QMimeData>
#include <QPointer>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>
#include <QUrl>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "engine/ico_frames.h"
#include "gui/Views/main_window.h"
#include "gui/gui_test_support.h"
#include "gui/main_window_view_model.h"
#include "platform/path_text.h"
#include "resources/strings.h"

namespace facetry {
namespace {

using test::WriteTestImage;

// Drives pasting end to end through a shown window. A test fills the clipboard, presses Ctrl+V or
// uses the drop zone's menu, waits for the view model's status badge to settle, then reads back
// status texts, frame widths and the temporary folder. The fixture points TMPDIR into the test's
// own folder before the body runs, so leftovers can be counted, and its view model can hand out a
// converter that throws. Clipboard, environment and language outlive a single test, so they are
// put back at the end.
QImage TwoColourPicture(int width, int height)
{
    QImage image(width, height, QImage::Format_ARGB32);
    image.fill(QColor(0x3B, 0x82, 0xF6));
    // Integer division decides the split: at height 40, rows 0 to 19 get the half-transparent
    // colour (alpha 0x80) and rows 20 to 39 keep the opaque fill.
    for (int y = 0; y < height / 2; ++y) {
        for (int x = 0; x < width; ++x) {
            image.setPixelColor(x, y, QColor(0xF5, 0x9E, 0x0B, 0x80));
        }
    }
    return image;
}

// Keeps the order in which ReadIcoFrames returns the frames, so comparing with {16, 32, 48} checks
// count and order as well as size. Only widths are looked at.
std::vector<int> FrameSizes(const QString& icon)
{
    std::vector<int> sizes;
    for (const RgbaBuffer& frame : ReadIcoFrames(PathFromUtf8(icon.toStdString()))) {
        sizes.push_back(static_cast<int>(frame.Width));
    }
    return sizes;
}

// --- the window ---------------------------------------------------------------------------

// A view model whose conversions can be made to fail.
class PasteViewModel : public MainWindowViewModel {
public:
    using MainWindowViewModel::MainWindowViewModel;
    // Read when Converter() is called, not when the function it returned runs, so set it before
    // the paste that is meant to fail.
    bool failConversions = false;

protected:
    ConvertFunction Converter() const override
    {
        if (!failConversions) {
            return MainWindowViewModel::Converter();
        }
        // The return type has to be written out: a body that only throws would deduce void, which
        // does not fit a function yielding a path.
        return [](const auto&, const auto&, auto, auto, const auto&, auto) -> std::filesystem::path {
            throw std::runtime_error("The disk went away.");
        };
    }
};

class PasteTest : public test::ShownWindowTest<PasteViewModel> {
protected:
    void SetUp() override
    {
        ShownWindowTest::SetUp();
        // Temporary folders go where the test can see them.
        ASSERT_TRUE(QDir().mkpath(Path("tmp")));
        previousTemp_ = qgetenv("TMPDIR");
        qputenv("TMPDIR", Path("tmp").toLocal8Bit());
        // Proves that Qt follows the variable. Otherwise the checks for an empty folder would pass
        // by looking where nothing is ever written. Canonical paths keep a symbolic link in either
        // path from causing a false mismatch.
        ASSERT_EQ(QDir(QDir::tempPath()).canonicalPath(), QDir(Path("tmp")).canonicalPath());
    }

    void TearDown() override
    {
        // The clipboard belongs to the application rather than the window, so content left on it
        // would reach the next test.
        QGuiApplication::clipboard()->clear();
        qputenv("TMPDIR", previousTemp_);
        ShownWindowTest::TearDown();
    }

    QStringList TemporaryEntries() const
    {
        // Hidden entries and folders count as leftovers too; "." and ".." are left out because
        // with them the list could never be empty.
        return QDir(Path("tmp")).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
    }

    void PressCtrlV() { QTest::keyClick(window_->Window(), Qt::Key_V, Qt::ControlModifier); }

    // Waits until a run has started and ended.
    bool WaitUntilConverted()
    {
        // Being idle is not enough, as that also holds before a run starts; the badge must show an
        // outcome as well. A badge left by an earlier run satisfies this too, so a second run in
        // one test must already be under way when this is called. Gives up after two minutes and
        // returns false.
        const bool done = QTest::qWaitFor(
            [&] {
                return !viewModel_->IsProcessing() && (viewModel_->StatusBadgeText() == QStringLiteral("COMPLETE") ||
                                                       viewModel_->StatusBadgeText() == QStringLiteral("ERROR"));
            },
            120000);
        // One more round of events, so that what was queued along with the last status change is
        // delivered before the caller looks.
        test::ProcessEvents();
        return done;
    }

    QByteArray previousTemp_;
};

TEST_F(PasteTest, CopiedFilesArePastedAsTheyAreDropped)
{
    WriteTestImage(Path("photo.png"), 48);
    auto* data = new QMimeData;
    data->setUrls({QUrl::fromLocalFile(Path("photo.png"))});
    // The clipboard takes ownership of the data, which is why nothing here deletes it.
    QGuiApplication::clipboard()->setMimeData(data);
    PressCtrlV();
    ASSERT_TRUE(WaitUntilConverted());
    EXPECT_EQ(viewModel_->StatusTitle(), QStringLiteral("Conversion Complete"));
    EXPECT_EQ(viewModel_->LastOutputPath(), Path("photo.ico"));
    EXPECT_EQ(FrameSizes(Path("photo.ico")), (std::vector<int>{16, 32, 48}));
    // A copied file is converted from where it lies, so this route leaves nothing in the temporary
    // folder.
    EXPECT_TRUE(TemporaryEntries().isEmpty());
}

TEST_F(PasteTest, CopiedPathsAsTextArePastedFromTheMenuAsADropOfThem)
{
    WriteTestImage(Path("a.png"), 40);
    WriteTestImage(Path("b.png"), 40);
    QGuiApplication::clipboard()->setText(Path("a.png") + "\n" + Path("b.png") + "\n");
    // A right press on the drop zone opens its menu; Paste hands the clipboard over.
    QQuickItem* zone = window_->DropZone();
    // Mouse events are sent to the window, so the zone's centre is turned from item into scene
    // coordinates.
    const QPoint inZone = zone->mapToScene(QPointF(zone->width() / 2, zone->height() / 2)).toPoint();
    QTest::mouseClick(window_->Window(), Qt::RightButton, Qt::NoModifier, inZone);
    auto* menu = window_->Window()->findChild<QObject*>(QStringLiteral("DropZoneMenu"));
    ASSERT_NE(menu, nullptr);
    // "opened" turns true only once the menu's opening transition has ended, so the click below
    // meets a menu that stands still.
    ASSERT_TRUE(test::ProcessEventsUntil([&] { return menu->property("opened").toBool(); }));
    auto* paste = window_->Window()->findChild<QQuickItem*>(QStringLiteral("PasteMenuItem"));
    ASSERT_NE(paste, nullptr);
    EXPECT_EQ(paste->property("text").toString(), QStringLiteral("Paste"));
    EXPECT_FALSE(window_->IsFilePickerOpen());  // a right press opens no picker
    const QPoint onPaste = paste->mapToScene(QPointF(paste->width() / 2, paste->height() / 2)).toPoint();
    QTest::mouseClick(window_->Window(), Qt::LeftButton, Qt::NoModifier, onPaste);
    ASSERT_TRUE(WaitUntilConverted());
    // The batch title shows that both lines went into one run, and that the newline at the end
    // added no third entry that fails.
    EXPECT_EQ(viewModel_->StatusTitle(), QStringLiteral("Batch Conversion Complete"));
    EXPECT_EQ(FrameSizes(Path("a.ico")), (std::vector<int>{16, 32, 48}));
    EXPECT_EQ(FrameSizes(Path("b.ico")), (std::vector<int>{16, 32, 48}));
}

TEST_F(PasteTest, AClipboardThatNamesNothingGetsTheDropsWarning)
{
    // One line looks like a path but has no file, the other is plain words; neither may lead to a
    // conversion or a picker.
    QGuiApplication::clipboard()->setText(Path("missing.png") + "\nsome words");
    PressCtrlV();
    test::ProcessEvents();
    EXPECT_EQ(viewModel_->StatusBadgeText(), QStringLiteral("ATTENTION"));
    EXPECT_EQ(viewModel_->StatusTitle(), QStringLiteral("No Files Found"));
    EXPECT_EQ(viewModel_->StatusDetail(), QStringLiteral("Could not extract valid file paths from the dropped item."));
    EXPECT_EQ(window_->OpenPicker(), nullptr);
}

TEST_F(PasteTest, APastedPictureBecomesTheIconChosenInTheSavePicker)
{
    QGuiApplication::clipboard()->setImage(TwoColourPicture(64, 40));
    PressCtrlV();
    QFileDialog* picker = test::WaitForOpenPicker(*window_);
    ASSERT_NE(picker, nullptr);
    EXPECT_EQ(picker->windowTitle(), QStringLiteral("Save Pasted Picture as Icon"));
    EXPECT_EQ(picker->acceptMode(), QFileDialog::AcceptSave);
    // value(0) gives an empty string when nothing is suggested, so the check fails instead of
    // reading past the list.
    EXPECT_EQ(QFileInfo(picker->selectedFiles().value(0)).fileName(), QStringLiteral("pasted.ico"));
    EXPECT_FALSE(viewModel_->IsProcessing());

    const QString target = Path("chosen/logo.ico");
    ASSERT_TRUE(QDir().mkpath(Path("chosen")));
    picker->setDirectory(Path("chosen"));
    auto* name = picker->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
    ASSERT_NE(name, nullptr);
    // Typing then replaces the suggested name instead of adding to it.
    name->selectAll();
    QTest::keyClicks(name, QStringLiteral("logo"));  // the picker adds .ico
    test::ClickPickerAcceptButton(picker);
    ASSERT_TRUE(WaitUntilConverted());
    EXPECT_EQ(viewModel_->StatusTitle(), QStringLiteral("Conversion Complete"));
    EXPECT_EQ(viewModel_->LastOutputPath(), target);
    EXPECT_EQ(FrameSizes(target), (std::vector<int>{16, 32, 48}));
    EXPECT_TRUE(TemporaryEntries().isEmpty()) << TemporaryEntries().join(u' ').toStdString();
    // Nothing else was written beside the icon.
    EXPECT_EQ(QDir(Path("chosen")).entryList(QDir::Files), QStringList{QStringLiteral("logo.ico")});
}

TEST_F(PasteTest, APastedPictureReplacesTheChosenFileAndLeavesNothingOnFailureOrCancel)
{
    // The picker is answered through the view model's hook, as the window answers it.
    QStringList suggestions;
    // Still unset at the first paste, which the hook thereby answers as a cancel. Later pastes
    // need it assigned before the key press.
    QString answer;
    // The future is already finished, so no dialog is involved. The lambda refers to both locals,
    // so no paste may follow once this body has ended.
    viewModel_->RequestIconSavePathAsync = [&](const QString& suggested) {
        suggestions.append(suggested);
        return QtFuture::makeReadyFuture(answer);
    };
    QGuiApplication::clipboard()->setImage(TwoColourPicture(32, 32));

    // Cancelled: nothing happens, and no temporary folder was made.
    PressCtrlV();
    test::ProcessEvents();
    EXPECT_EQ(viewModel_->StatusBadgeText(), QStringLiteral("READY"));
    EXPECT_TRUE(TemporaryEntries().isEmpty());

    // Chosen over an existing file: the icon replaces it.
    answer = Path("old.ico");
    QFile old(answer);
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    old.write("not an icon");
    old.close();
    PressCtrlV();
    ASSERT_TRUE(WaitUntilConverted());
    EXPECT_EQ(viewModel_->StatusTitle(), QStringLiteral("Conversion Complete"));
    // Reading frames back proves that the text written above is gone. The 32 x 32 picture yields a
    // 48 frame as well, so the widths are not capped by the source.
    EXPECT_EQ(FrameSizes(answer), (std::vector<int>{16, 32, 48}));
    EXPECT_TRUE(TemporaryEntries().isEmpty());

    // A conversion that fails: the error is shown, the temporary folder is gone all the same.
    viewModel_->failConversions = true;
    answer = Path("failed.ico");
    PressCtrlV();
    ASSERT_TRUE(WaitUntilConverted());
    EXPECT_EQ(viewModel_->StatusBadgeText(), QStringLiteral("ERROR"));
    // The temporary PNG takes the base name of the chosen icon: failed.ico is made from
    // failed.png, and the error names the latter.
    EXPECT_EQ(viewModel_->StatusDetail(), QStringLiteral("failed.png could not be converted."));
    EXPECT_FALSE(QFileInfo::exists(answer));
    EXPECT_TRUE(TemporaryEntries().isEmpty());

    // The first suggestion is pasted.ico; later ones sit beside the last icon written.
    ASSERT_EQ(suggestions.size(), 3);
    EXPECT_EQ(QFileInfo(suggestions[0]).fileName(), QStringLiteral("pasted.ico"));
    // old.ico was the last icon written, so its folder is suggested; no pasted.ico exists there,
    // so the name needs no number.
    EXPECT_EQ(suggestions[2], Path("pasted.ico"));
}

TEST_F(PasteTest, NothingIsPastedWhileAConversionRuns)
{
    WriteTestImage(Path("photo.png"), 40);
    QGuiApplication::clipboard()->setText(Path("photo.png"));
    // Only the flag is set and nothing is converted, so a changed badge or a new icon could come
    // only from the paste.
    viewModel_->SetIsProcessing(true);
    PressCtrlV();
    test::ProcessEvents();
    viewModel_->SetIsProcessing(false);
    EXPECT_EQ(viewModel_->StatusBadgeText(), QStringLiteral("READY"));
    EXPECT_FALSE(QFileInfo::exists(Path("photo.ico")));
}

TEST_F(PasteTest, TheSuggestedNameMovesOnPastATakenOne)
{
    // An empty file is enough, since the name only has to be taken.
    QFile taken(Path("pasted.ico"));
    ASSERT_TRUE(taken.open(QIODevice::WriteOnly));
    taken.close();
    // Only the folder of this path matters; earlier.ico itself does not exist.
    viewModel_->SetLastOutputPath(Path("earlier.ico"));
    EXPECT_EQ(viewModel_->SuggestPastedIconPath(), Path("pasted (1).ico"));
}

TEST_F(PasteTest, TheMenuOpensFromTheKeyboardAndNotWhileConverting)
{
    QQuickItem* zone = window_->DropZone();
    auto* menu = window_->Window()->findChild<QObject*>(QStringLiteral("DropZoneMenu"));
    ASSERT_NE(menu, nullptr);
    const auto opened = [menu] { return menu->property("opened").toBool(); };
    zone->forceActiveFocus(Qt::TabFocusReason);
    ASSERT_TRUE(test::ProcessEventsUntil([&] { return zone->hasActiveFocus(); }));
    // The two usual keys for a context menu: the Menu key and Shift+F10.
    for (const auto& [key, modifiers] : {std::pair{Qt::Key_Menu, Qt::NoModifier}, std::pair{Qt::Key_F10, Qt::ShiftModifier}}) {
        QTest::keyClick(window_->Window(), key, modifiers);
        ASSERT_TRUE(test::ProcessEventsUntil(opened)) << key;
        QTest::keyClick(window_->Window(), Qt::Key_Escape);
        ASSERT_TRUE(test::ProcessEventsUntil([&] { return !opened(); })) << key;
        // The open menu may have taken the focus, and the next key has to reach the zone again.
        zone->forceActiveFocus(Qt::TabFocusReason);
    }

    viewModel_->SetIsProcessing(true);
    const QPoint inZone = zone->mapToScene(QPointF(zone->width() / 2, zone->height() / 2)).toPoint();
    QTest::mouseClick(window_->Window(), Qt::RightButton, Qt::NoModifier, inZone);
    test::ProcessEvents();
    EXPECT_FALSE(opened());
    viewModel_->SetIsProcessing(false);
}

TEST_F(PasteTest, TheMenuSaysPasteInTheWindowsLanguage)
{
    struct Case {
        const char* language;
        const char* text;
    };
    for (const Case c : {Case{"en", "Paste"}, Case{"ja", "貼り付け"}}) {
        // Set before the window is built, so its texts are made in this language from the start.
        Strings::SetLanguage(c.language, false);
        auto* viewModel = new MainWindowViewModel(*settings_);
        MainWindow window(engine_, *viewModel);
        // Makes the window the owner: the view model is deleted with it at the end of the pass,
        // after the body of the window's destructor has run.
        viewModel->setParent(&window);
        auto* paste = window.Window()->findChild<QQuickItem*>(QStringLiteral("PasteMenuItem"));
        ASSERT_NE(paste, nullptr) << c.language;
        EXPECT_EQ(paste->property("text").toString(), QString::fromUtf8(c.text)) << c.language;
    }
    Strings::SetLanguage("en", false);
}

}  // namespace
}  // namespace facetry
