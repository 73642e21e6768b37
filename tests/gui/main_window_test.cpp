// The real window, loaded offscreen from the compiled layout: it must load and redraw in
// every state without a single QML warning, keep its fixed geometry, and handle drags,
// drops, clicks and the language keys through its view model.

#include <QDragEnterEvent>
#include <QDragLeaveEvent>
#include <QColor>
#include <QDir>
#include <QDropEvent>
#include <QFile>
#include <QLocale>
#include <QFileDialog>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMimeData>
#include <QMutex>
#include <QPointer>
#include <QProcess>
#include <QProcessEnvironment>
#include <QSignalSpy>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>

#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "gui/Views/main_window.h"
#include "gui/app.h"
#include "gui/gui_test_support.h"
#include "gui/main_window_view_model.h"
#include "resources/strings.h"
#include "settings/settings_service.h"

namespace facetry {
namespace {

using test::CollectItems;
using test::TestViewModel;
using test::VisibleItemsOfType;

// Every warning, critical or fatal message while a test runs; a QML binding error or a
// failed property assignment in the layout ends up here.
class WarningRecorder {
public:
    // The recorder registers itself before the handler goes in, because Handle reaches its
    // instance through current_. A message that arrived with the handler installed and current_
    // still null would be neither recorded nor passed on.
    WarningRecorder()
    {
        current_ = this;
        previous_ = qInstallMessageHandler(&WarningRecorder::Handle);
    }

    // Teardown undoes the constructor in reverse: the former handler is back in place before
    // current_ is cleared, so messages sent during the change still find a recorder or the former
    // handler.
    ~WarningRecorder()
    {
        qInstallMessageHandler(previous_);
        current_ = nullptr;
    }

    // Returns a copy made under the lock. Qt calls a message handler on whichever thread logs, so
    // a reference to messages_ could be read while Handle is appending to it.
    std::vector<std::string> Messages() const
    {
        QMutexLocker lock(&mutex_);
        return messages_;
    }

private:
    // Static because qInstallMessageHandler takes a plain function pointer without a context
    // argument. The instance comes from current_, which limits the class to one living recorder at
    // a time.
    static void Handle(QtMsgType type, const QMessageLogContext& context, const QString& message)
    {
        // Debug and info messages are left out of the record, and so is the one known platform
        // note. Warnings, criticals and fatals are kept, and a single one of them fails the test
        // in MainWindowTest::TearDown.
        if (current_ != nullptr && type != QtDebugMsg && type != QtInfoMsg && !IsOffscreenPluginNote(message)) {
            QMutexLocker lock(&current_->mutex_);
            current_->messages_.push_back(message.toStdString());
        }
        // Forwarding does not depend on the filter above: ignored messages reach the former
        // handler too, so the test's console output stays as it would be without a recorder. The
        // lock is already released here, so the former handler does not run under it.
        if (current_ != nullptr && current_->previous_ != nullptr) {
            current_->previous_(type, context, message);
        }
    }

    // The offscreen platform says this of every widget window it shows (the pickers); it is
    // about the test platform, not the window.
    static bool IsOffscreenPluginNote(const QString& message)
    {
        // The whole text is compared, not a part of it, so a message that merely contains this
        // sentence is still recorded.
        return message == QLatin1String("This plugin does not support propagateSizeHints()");
    }

    static inline WarningRecorder* current_ = nullptr;
    QtMessageHandler previous_ = nullptr;
    // Mutable so that the const Messages() can lock it.
    mutable QMutex mutex_;
    std::vector<std::string> messages_;
};

// Returns the first match in the depth-first order of CollectItems, or null when no item has the
// name. Hidden items are found as well, which lets the tests fetch a focus ring before it shows.
// The root itself is not among the candidates.
QQuickItem* ItemNamed(QQuickItem* root, const QString& name)
{
    std::vector<QQuickItem*> items;
    CollectItems(root, items);
    for (QQuickItem* item : items) {
        if (item->objectName() == name) {
            return item;
        }
    }
    return nullptr;
}

// Unlike ItemNamed, this looks at visible items alone and matches the text a user reads. The text
// must be given in the language the window was built in; a null result means no visible item of
// that type carries exactly this text.
QQuickItem* ButtonWithText(QQuickItem* root, const char* typeName, const QString& text)
{
    for (QQuickItem* item : VisibleItemsOfType(root, typeName)) {
        if (item->property("text").toString() == text) {
            return item;
        }
    }
    return nullptr;
}

// Mouse events of QTest take window coordinates, which are what mapToScene yields. For the drop
// zone, 444 wide with its left edge at 18, x becomes 18 + 222 = 240. Scales of parent items are
// part of the mapping, and the result is rounded to whole pixels.
QPoint CentreInWindow(QQuickItem* item)
{
    return item->mapToScene(QPointF(item->width() / 2, item->height() / 2)).toPoint();
}

// Fixture for tests on the real window. The recorder runs from construction to the end of
// TearDown, so each test also checks, without saying so, that loading, drawing and closing its
// window logged no warning.
class MainWindowTest : public test::GuiTest {
protected:
    void TearDown() override
    {
        // Deleting the window also deletes the view model, its child. The QPointer makes this
        // harmless for a test that opened no window or whose window is already gone.
        delete window_.data();
        // Deferred deletions run here, ahead of the check of the recorded messages, so warnings
        // logged while the window's objects go away count too.
        test::ProcessEvents();
        GuiTest::TearDown();
        EXPECT_EQ(recorder_.Messages(), std::vector<std::string>());
    }

    // A window with its view model, shown (centred with its frame, with the keyboard) and
    // drawn once.
    MainWindow* OpenWindow(QQmlEngine& engine)
    {
        // The window takes the view model by reference, so the view model is made first and
        // becomes the window's child afterwards. From then on the window owns it, and no test
        // deletes it by hand.
        viewModel_ = new TestViewModel(*settings_);
        window_ = new MainWindow(engine, *viewModel_);
        viewModel_->setParent(window_);
        window_->Show();
        EXPECT_TRUE(test::WaitUntilShownCentred(*window_));
        Redraw();
        return window_;
    }

    // Draws the window once more. With FACETRY_TEST_SHOT_DIR set, the frame is also saved
    // there (<test>-<n>.png), to look at the states that a first start does not show.
    void Redraw()
    {
        // Pending events run first, so that changes a test has just made to the view model have
        // reached the items before the frame is taken.
        test::ProcessEvents();
        const QImage frame = window_->Window()->grabWindow();
        // grabWindow delivers device pixels, so the expected size grows with the screen's ratio:
        // at a ratio of 2 the frame is 960 x 1120. This holds for an unscaled window; a test that
        // sets a content scale cannot use Redraw.
        EXPECT_EQ(frame.size(), QSize(480, 560) * window_->Window()->devicePixelRatio());
        const QString shots = qEnvironmentVariable("FACETRY_TEST_SHOT_DIR");
        if (!shots.isEmpty()) {
            const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
            // The number counts within one fixture object and so starts at 1 for each test. The
            // drawing done by OpenWindow takes number 1, and the first Redraw that a test calls
            // itself takes number 2.
            frame.save(QStringLiteral("%1/%2-%3.png").arg(shots, QString::fromLatin1(info->name())).arg(++shotNumber_));
        }
    }

    // Asked of window_ on each call, so after a test points window_ at a rebuilt window, this
    // gives the content of the new one.
    QQuickItem* Content() const { return window_->Window()->contentItem(); }

    // Declared first and therefore destroyed last, after the engine below it. The message handler
    // is still in place while the engine shuts down.
    WarningRecorder recorder_;
    QQmlEngine engine_;
    // Both pointers are guarded because the window can be deleted outside the test's own code, for
    // example after a language switch. They then read as null instead of dangling.
    QPointer<MainWindow> window_;
    QPointer<TestViewModel> viewModel_;
    int shotNumber_ = 0;
};

TEST_F(MainWindowTest, LoadsWithTheFixedSizeTitleAndDropZone)
{
    OpenWindow(engine_);
    QQuickWindow* window = window_->Window();
    EXPECT_EQ(window->size(), QSize(480, 560));
    EXPECT_EQ(window_->LayoutSize(), QSizeF(480, 560));
    // Equal minimum and maximum sizes are what fix the size: a window manager has no range left in
    // which to resize the window.
    EXPECT_EQ(window->minimumSize(), QSize(480, 560));
    EXPECT_EQ(window->maximumSize(), QSize(480, 560));
    EXPECT_EQ(window->title(), QStringLiteral("Facetry ICO"));
    EXPECT_EQ(window->color(), QColor(0x0B, 0x0D, 0x13));
    ASSERT_NE(window_->DropZone(), nullptr);
    EXPECT_EQ(window_->DropZone()->objectName(), QStringLiteral("DropZone"));
    EXPECT_FALSE(window_->IsDragOver());
    EXPECT_FALSE(window_->DropZone()->property("dragOver").toBool());
}

TEST_F(MainWindowTest, DropZoneAndOptionsFillTheWindowAndChipsMakeTwoRows)
{
    OpenWindow(engine_);
    QQuickItem* zone = window_->DropZone();
    const QRectF zoneRect = zone->mapRectToScene(QRectF(0, 0, zone->width(), zone->height()));
    EXPECT_DOUBLE_EQ(zoneRect.left(), 18);
    // The zone keeps the same margin of 18 on both sides: 480 - 2 * 18 = 444.
    EXPECT_DOUBLE_EQ(zoneRect.width(), 444);
    EXPECT_GT(zoneRect.height(), 200);

    const std::vector<QQuickItem*> chips = VisibleItemsOfType(Content(), "SizeChip");
    ASSERT_EQ(chips.size(), 11u);
    std::vector<double> rows;
    for (QQuickItem* chip : chips) {
        EXPECT_DOUBLE_EQ(chip->height(), 30);
        rows.push_back(chip->mapToScene(QPointF()).y());
    }
    // Chips in one row share exactly the same y, so counting equal values counts a row. Six in the
    // first and five in the last make up all eleven, which leaves no chip for a third row.
    EXPECT_EQ(std::count(rows.begin(), rows.end(), rows.front()), 6);
    EXPECT_EQ(std::count(rows.begin(), rows.end(), rows.back()), 5);
    // The distance between row tops is the chip height of 30 plus a gap of 5.
    EXPECT_DOUBLE_EQ(rows.back() - rows.front(), 35);

    // The options card ends 18 pixels above the window's bottom edge, after the chips.
    QQuickItem* lastChip = chips.back();
    EXPECT_LT(lastChip->mapToScene(QPointF(0, lastChip->height())).y(), 560 - 18);
    EXPECT_LT(zoneRect.bottom(), rows.front());
}

// Walks one window through warning, converting, complete, pointer-over, tooltip, custom folder and
// disposed states, drawing it after each. The main check is in TearDown: a binding that fails in
// one of these states leaves a message in the recorder.
TEST_F(MainWindowTest, EveryStateRedrawsWithoutWarnings)
{
    OpenWindow(engine_);
    viewModel_->SetWarningState(QStringLiteral("No Files Found"),
                                QStringLiteral("A long detail text that has to wrap inside the status face of the drop "
                                               "zone because it is longer than three hundred and ninety pixels."));
    Redraw();
    viewModel_->SetIsProcessing(true);
    Redraw();
    // Five previews are added while the view model is still processing, and the count of
    // PreviewItemView further down expects one view for each.
    for (const int size : {16, 20, 24, 32, 48}) {
        viewModel_->AppendPreview(new IconPreviewItem(test::MakePreviewImage(size), static_cast<std::uint32_t>(size)));
    }
    const QString written = folder_.filePath(QStringLiteral("a-very-long-output-file-name-that-will-not-fit.ico"));
    // An empty file is really created, so the output path handed to the view model names something
    // that exists on disk.
    QFile file(written);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    viewModel_->SetLastOutputPath(written);
    viewModel_->SetIsProcessing(false);
    viewModel_->SetVisualState(StatusKind::Complete, QStringLiteral("Conversion Complete"),
                               QFileInfo(written).fileName());
    Redraw();
    EXPECT_EQ(VisibleItemsOfType(Content(), "PreviewItemView").size(), 5u);
    EXPECT_EQ(VisibleItemsOfType(Content(), "ActionPill").size(), 1u);
    // Pointer over the open-folder button, then over a checked chip: the pointer-over looks,
    // drawn once their colours have finished fading in.
    QQuickItem* openFolder = VisibleItemsOfType(Content(), "ActionPill").front();
    QTest::mouseMove(window_->Window(), CentreInWindow(openFolder));
    EXPECT_TRUE(test::ShowsItsHoverLook(openFolder));
    Redraw();
    QQuickItem* firstChip = VisibleItemsOfType(Content(), "SizeChip").front();
    QTest::mouseMove(window_->Window(), CentreInWindow(firstChip));
    EXPECT_TRUE(test::ShowsItsHoverLook(firstChip));
    Redraw();
    // Pointer resting on a pill with a tooltip: the tooltip shows after its delay.
    QQuickItem* standard = ButtonWithText(Content(), "PresetPill", QStringLiteral("Standard (6)"));
    QObject* toolTip = nullptr;
    // The tooltip is searched among the pill's QObject children rather than with CollectItems,
    // which walks visual items. The class name is compared by its start because the engine appends
    // a running number to the class names of types defined in QML files.
    for (QObject* child : standard->children()) {
        if (QString::fromLatin1(child->metaObject()->className()).startsWith(QStringLiteral("FluentToolTip_QML"))) {
            toolTip = child;
        }
    }
    ASSERT_NE(toolTip, nullptr);
    EXPECT_EQ(toolTip->property("text").toString(), QStringLiteral("16, 20, 24, 32, 48, 256px"));
    QTest::mouseMove(window_->Window(), CentreInWindow(standard));
    // The wait covers the tooltip's delay. The pointer must stay on the pill meanwhile, so nothing
    // between the move and this line moves it.
    EXPECT_TRUE(QTest::qWaitFor([&] { return toolTip->property("opened").toBool(); }, test::kPatienceMs));
    Redraw();
    viewModel_->SetCustomOutputDirectory(QStringLiteral("/a/folder with a really long name for the pill"));
    viewModel_->SetOutputMode(OutputFolderMode::CustomFolder);
    Redraw();
    QQuickItem* pill = ItemNamed(Content(), QStringLiteral("CustomFolderPill"));
    ASSERT_NE(pill, nullptr);
    EXPECT_LE(pill->width(), 115 + 20);  // text capped at 115, plus the pill's padding
    viewModel_->ClearPreviews();
    // The window outlives the disposal here. The drawing that follows shows that its bindings
    // still evaluate against a disposed view model with no previews.
    viewModel_->Dispose();
    Redraw();
}

TEST_F(MainWindowTest, ActivePillsFollowTheViewModel)
{
    OpenWindow(engine_);
    // A missing pill is reported with its text and counts as not active. Without the report, an
    // EXPECT_FALSE on a misspelt text would pass unnoticed.
    const auto active = [&](const QString& text) {
        QQuickItem* pill = ButtonWithText(Content(), "PresetPill", text);
        EXPECT_NE(pill, nullptr) << text.toStdString();
        return pill != nullptr && pill->property("active").toBool();
    };
    // These are the choices of a first start, since the fixture's settings file does not exist
    // yet: all sizes, square shape, output beside the source.
    EXPECT_TRUE(active(QStringLiteral("All (11)")));
    EXPECT_TRUE(active(QStringLiteral("Square")));
    EXPECT_TRUE(active(QStringLiteral("Same Folder")));
    // One choice is changed in each of the three groups. The checks below look at both the new
    // pill and the former one, because a group that lit the new pill without clearing the old one
    // would show two choices.
    viewModel_->SelectCompactSizesCommand()->Execute();
    viewModel_->SetCircleShapeCommand()->Execute();
    viewModel_->SetIconsSubfolderModeCommand()->Execute();
    test::ProcessEvents();
    EXPECT_FALSE(active(QStringLiteral("All (11)")));
    EXPECT_TRUE(active(QStringLiteral("Compact (4)")));
    EXPECT_FALSE(active(QStringLiteral("Square")));
    EXPECT_TRUE(active(QStringLiteral("Circle")));
    EXPECT_TRUE(active(QStringLiteral("icons/")));
    EXPECT_FALSE(active(QStringLiteral("Same Folder")));
}

TEST_F(MainWindowTest, ClickingAChipTogglesItsSize)
{
    OpenWindow(engine_);
    QQuickItem* chip = ButtonWithText(Content(), "SizeChip", QStringLiteral("40px"));
    ASSERT_NE(chip, nullptr);
    QTest::mouseClick(window_->Window(), Qt::LeftButton, Qt::NoModifier, CentreInWindow(chip));
    test::ProcessEvents();
    // The options count from 0 in ascending size: 16, 20, 24, 32, 40. The 40px chip therefore
    // stands for option 4, and switching it off leaves 10 of 11 selected.
    EXPECT_FALSE(viewModel_->SizeOption(4)->IsSelected());
    EXPECT_FALSE(chip->property("checked").toBool());
    EXPECT_EQ(viewModel_->SelectedCountText(), QStringLiteral("10 / 11"));

    // The click has just changed the chip's own checked state. If that had replaced the binding to
    // the option, the chip would stay off when the selection is now changed from the view model's
    // side.
    viewModel_->SelectAllSizesCommand()->Execute();  // the chip follows the view model
    test::ProcessEvents();
    EXPECT_TRUE(chip->property("checked").toBool());
}

TEST_F(MainWindowTest, CustomFolderPillAsksTheWindowForAFolder)
{
    OpenWindow(engine_);
    QQuickItem* pill = ItemNamed(Content(), QStringLiteral("CustomFolderPill"));
    ASSERT_NE(pill, nullptr);
    QTest::mouseClick(window_->Window(), Qt::LeftButton, Qt::NoModifier, CentreInWindow(pill));
    QFileDialog* picker = test::WaitForOpenPicker(*window_);
    ASSERT_NE(picker, nullptr);
    // The command cannot run again while its picker is open, and the pill is disabled with it, so
    // a second click cannot open a second picker.
    EXPECT_FALSE(viewModel_->SelectCustomFolderCommand()->CanExecute());
    EXPECT_FALSE(pill->isEnabled());
    EXPECT_EQ(picker->windowTitle(), QString::fromStdString(Strings::SelectFolderDialogTitle()));
    EXPECT_EQ(picker->fileMode(), QFileDialog::Directory);

    picker->setDirectory(folder_.path());
    test::ClickPickerAcceptButton(picker);  // with no name typed, the folder shown is the choice
    // The command becoming executable again marks the end of the whole exchange with the picker.
    // The chosen folder is read only after that.
    ASSERT_TRUE(test::ProcessEventsUntil([&] { return viewModel_->SelectCustomFolderCommand()->CanExecute(); }));
    EXPECT_EQ(viewModel_->CustomOutputDirectory(), folder_.path());
    EXPECT_TRUE(viewModel_->IsCustomFolderMode());
    // The pill shows the last part of the path, not all of it: for a folder /tmp/abc it would read
    // "abc".
    EXPECT_EQ(pill->property("text").toString(), QFileInfo(folder_.path()).fileName());
}

// --- drag and drop and the drop zone --------------------------------------------------

class DragData {
public:
    // The drag events refer to the mime data through a pointer and do not own it, so it lives in
    // this object, which must outlast every event sent with it.
    explicit DragData(const QList<QUrl>& urls) { data_.setUrls(urls); }

    bool Enter(QWindow* window)
    {
        // A move is offered beside the copy. The result is true only if the window accepts the
        // drag and the event ends with the copy action. sendEvent delivers synchronously, so the
        // answer can be read from the event on the stack right away.
        QDragEnterEvent event(QPoint(240, 200), Qt::CopyAction | Qt::MoveAction, &data_, Qt::LeftButton,
                              Qt::NoModifier);
        QCoreApplication::sendEvent(window, &event);
        return event.isAccepted() && event.dropAction() == Qt::CopyAction;
    }

    void Leave(QWindow* window)
    {
        QDragLeaveEvent event;
        QCoreApplication::sendEvent(window, &event);
    }

    void Drop(QWindow* window)
    {
        // Sent directly, without a check that an enter event came before or was accepted. This
        // lets a test deliver a drop that the window has already refused as a drag.
        QDropEvent event(QPointF(240, 200), Qt::CopyAction | Qt::MoveAction, &data_, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(window, &event);
    }

private:
    QMimeData data_;
};

TEST_F(MainWindowTest, DragOverHighlightsTheDropZoneUntilItLeaves)
{
    OpenWindow(engine_);
    DragData drag({QUrl::fromLocalFile(folder_.path())});
    // The spy is set up before the first enter so that it counts from the start. Two enters in a
    // row must give one notification, since the state changes with the first alone.
    QSignalSpy changes(window_, &MainWindow::DragOverChanged);
    EXPECT_TRUE(drag.Enter(window_->Window()));
    EXPECT_TRUE(window_->IsDragOver());
    EXPECT_TRUE(drag.Enter(window_->Window()));  // no second change
    EXPECT_EQ(changes.count(), 1);
    EXPECT_TRUE(window_->DropZone()->property("dragOver").toBool());
    Redraw();
    drag.Leave(window_->Window());
    EXPECT_FALSE(window_->IsDragOver());
    EXPECT_FALSE(window_->DropZone()->property("dragOver").toBool());
}

TEST_F(MainWindowTest, DragWhileConvertingIsRefused)
{
    OpenWindow(engine_);
    viewModel_->SetIsProcessing(true);
    DragData drag({QUrl::fromLocalFile(folder_.path())});
    EXPECT_FALSE(drag.Enter(window_->Window()));
    EXPECT_FALSE(window_->IsDragOver());
    // The drop follows although the enter was refused. The badge staying at READY shows that the
    // window turns down the drop itself and does not rely on the refused enter to keep it away.
    drag.Drop(window_->Window());
    EXPECT_EQ(viewModel_->StatusBadgeText(), QStringLiteral("READY"));
}

TEST_F(MainWindowTest, WhileConvertingTheGlyphTurnsAndTheDropZoneShowsNoPointerOverLook)
{
    OpenWindow(engine_);
    QQuickItem* glyph = ItemNamed(Content(), QStringLiteral("StatusGlyph"));
    ASSERT_NE(glyph, nullptr);
    QQuickItem* zone = window_->DropZone();
    // Reads the property anew on each call, as the waits below need: the colour changes step by
    // step while it fades.
    const auto zoneColour = [zone] { return zone->property("color").value<QColor>(); };
    QTest::mouseMove(window_->Window(), CentreInWindow(zone));
    EXPECT_TRUE(zone->property("pointerOver").toBool());
    // The colour fades to the pointer-over one.
    EXPECT_TRUE(QTest::qWaitFor([&] { return zoneColour() == QColor(0xFF151926); }, test::kPatienceMs))
        << zoneColour().name(QColor::HexArgb).toStdString();

    viewModel_->SetVisualState(StatusKind::Converting, QStringLiteral("Synthesizing Facetry ICO..."),
                               QStringLiteral("photo.png"));
    viewModel_->SetIsProcessing(true);
    // The angle comes from a running animation, so the test waits for any value other than 0
    // instead of expecting a certain one.
    EXPECT_TRUE(QTest::qWaitFor([&] { return glyph->rotation() != 0.0; }, test::kPatienceMs));
    // The pointer has not moved since it was put on the zone. The look must go because of the
    // processing state alone.
    EXPECT_FALSE(zone->property("pointerOver").toBool());
    // The colour fades back to rest.
    EXPECT_TRUE(QTest::qWaitFor([&] { return zoneColour() == QColor(0xFF12151F); }, test::kPatienceMs))
        << zoneColour().name(QColor::HexArgb).toStdString();
    Redraw();

    viewModel_->SetIsProcessing(false);
    test::ProcessEvents();
    // Stopping must put the glyph upright again, not leave it at the angle it had reached. The
    // pointer-over state returns as well, again without a movement of the mouse.
    EXPECT_EQ(glyph->rotation(), 0.0);
    EXPECT_TRUE(zone->property("pointerOver").toBool());
}

TEST_F(MainWindowTest, DropZoneShowsTheHandAndOpensThePickerFromTheKeyboard)
{
    OpenWindow(engine_);
    QQuickItem* zone = window_->DropZone();
    QTest::mouseMove(window_->Window(), QPoint(2, 2));  // from outside the zone onto it
    QTest::mouseMove(window_->Window(), CentreInWindow(zone));
    test::ProcessEvents();
    EXPECT_EQ(window_->Window()->cursor().shape(), Qt::PointingHandCursor);
    // The cursor must change under a resting pointer: no mouse move is sent between the switch to
    // processing and the check.
    viewModel_->SetIsProcessing(true);
    test::ProcessEvents();
    EXPECT_EQ(window_->Window()->cursor().shape(), Qt::ArrowCursor);
    viewModel_->SetIsProcessing(false);

    // Tab reaches the zone right after the language button; its ring shows while it has
    // the keyboard.
    int pickersOpened = 0;
    QTest::keyClick(window_->Window(), Qt::Key_Tab);
    QTest::keyClick(window_->Window(), Qt::Key_Tab);
    test::ProcessEvents();
    ASSERT_TRUE(zone->hasActiveFocus());
    QQuickItem* ring = ItemNamed(zone, QStringLiteral("FocusRing"));
    ASSERT_NE(ring, nullptr);
    EXPECT_TRUE(ring->isVisible());
    Redraw();
    // Return and Enter are two different keys in Qt, the main one and the one on the keypad, so
    // each needs its own round beside Space.
    for (const Qt::Key key : {Qt::Key_Return, Qt::Key_Enter, Qt::Key_Space}) {
        QTest::keyClick(window_->Window(), key);
        test::ProcessEvents();
        ASSERT_TRUE(window_->IsFilePickerOpen()) << key;
        QFileDialog* picker = test::WaitForOpenPicker(*window_);
        ASSERT_NE(picker, nullptr);
        ++pickersOpened;
        QTest::keyClick(picker, Qt::Key_Escape);  // the picker has the keyboard
        EXPECT_FALSE(window_->IsFilePickerOpen());
        // The window has the keyboard back before the next key goes to it.
        ASSERT_TRUE(test::WaitUntilItHasTheKeyboardAgain(window_->Window()));
        // The zone is given the focus again explicitly, with Tab as the reason, so each round
        // starts from the same state wherever the focus went when the picker closed.
        zone->forceActiveFocus(Qt::TabFocusReason);
        ASSERT_TRUE(test::ProcessEventsUntil([&] { return zone->hasActiveFocus(); }));
    }
    EXPECT_EQ(pickersOpened, 3);
    QTest::keyClick(window_->Window(), Qt::Key_Tab);
    test::ProcessEvents();
    EXPECT_FALSE(ring->isVisible());
}

TEST_F(MainWindowTest, BadgeButtonsShowAFocusRingAndEnterTogglesAChipOrPressesAPill)
{
    OpenWindow(engine_);
    // The custom folder is set before the badges are collected; the count of two below applies to
    // this state.
    viewModel_->SetCustomOutputDirectory(folder_.path());
    test::ProcessEvents();
    std::vector<QQuickItem*> badges = VisibleItemsOfType(Content(), "BadgeButton");
    ASSERT_EQ(badges.size(), 2u);  // the language button and the clear button
    for (QQuickItem* badge : badges) {
        QQuickItem* ring = ItemNamed(badge, QStringLiteral("FocusRing"));
        ASSERT_NE(ring, nullptr);
        EXPECT_FALSE(ring->isVisible());
        // The focus is given with the Tab reason, as the key itself would give it. Qt Quick
        // Controls tell keyboard focus from focus by mouse through this reason.
        badge->forceActiveFocus(Qt::TabFocusReason);
        test::ProcessEvents();
        EXPECT_TRUE(ring->isVisible());
        Redraw();
    }

    QQuickItem* chip = VisibleItemsOfType(Content(), "SizeChip").front();
    chip->forceActiveFocus(Qt::TabFocusReason);
    // The three keys in turn take option 0 from selected to off, on and off again. Each check
    // therefore also proves that its key toggled exactly once; a key handled twice would leave the
    // state unchanged.
    ASSERT_TRUE(viewModel_->SizeOption(0)->IsSelected());
    QTest::keyClick(window_->Window(), Qt::Key_Return);
    test::ProcessEvents();
    EXPECT_FALSE(viewModel_->SizeOption(0)->IsSelected());
    QTest::keyClick(window_->Window(), Qt::Key_Enter);
    test::ProcessEvents();
    EXPECT_TRUE(viewModel_->SizeOption(0)->IsSelected());
    QTest::keyClick(window_->Window(), Qt::Key_Space);
    test::ProcessEvents();
    EXPECT_FALSE(viewModel_->SizeOption(0)->IsSelected());

    // The pills take Enter too.
    QQuickItem* circle = ButtonWithText(Content(), "PresetPill", QStringLiteral("Circle"));
    ASSERT_NE(circle, nullptr);
    circle->forceActiveFocus(Qt::TabFocusReason);
    QTest::keyClick(window_->Window(), Qt::Key_Return);
    test::ProcessEvents();
    EXPECT_EQ(viewModel_->SelectedShape(), IconShape::Circle);
}

// A view model that records the files it is asked to show in the file manager.
class ShowRecordingViewModel : public test::TestViewModel {
public:
    using TestViewModel::TestViewModel;
    QStringList shown;

protected:
    // The base method is not called, so the test leaves the desktop's file manager alone and can
    // compare the recorded paths.
    void ShowOutputInFileManager(const QString& path) override { shown.append(path); }
};

TEST_F(MainWindowTest, ShowInFolderIsReachedWithTabShowsItsFocusRingAndTakesSpace)
{
    // The window is put together by hand because OpenWindow makes a plain TestViewModel.
    // viewModel_ and window_ are still set, so Content() and TearDown work as in the other tests.
    auto* viewModel = new ShowRecordingViewModel(*settings_);
    viewModel_ = viewModel;
    window_ = new MainWindow(engine_, *viewModel);
    viewModel->setParent(window_);
    window_->Show();
    ASSERT_TRUE(test::WaitUntilShownCentred(*window_));
    // After a conversion, as the window shows it.
    const QString written = Path(QStringLiteral("photo.ico"));
    QFile file(written);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    viewModel->SetIsProcessing(true);
    viewModel->AppendPreview(new IconPreviewItem(test::MakePreviewImage(32), 32));
    viewModel->SetLastOutputPath(written);
    viewModel->SetIsProcessing(false);
    viewModel->SetVisualState(StatusKind::Complete, QStringLiteral("Conversion Complete"), QStringLiteral("photo.ico"));
    std::vector<QQuickItem*> pills;
    // The list is collected again on every round of the wait, so when it succeeds, pills holds the
    // one button that is visible at that moment.
    ASSERT_TRUE(test::ProcessEventsUntil([&] {
        pills = VisibleItemsOfType(Content(), "ActionPill");
        return pills.size() == 1;
    }));
    QQuickItem* showInFolder = pills.front();
    QQuickItem* ring = ItemNamed(showInFolder, QStringLiteral("FocusRing"));
    ASSERT_NE(ring, nullptr);
    EXPECT_FALSE(ring->isVisible());

    // Tab goes round the window's controls; one round reaches the button.
    for (int presses = 0; presses < 40 && !showInFolder->hasActiveFocus(); ++presses) {
        QTest::keyClick(window_->Window(), Qt::Key_Tab);
        test::ProcessEvents();
    }
    ASSERT_TRUE(showInFolder->hasActiveFocus());
    EXPECT_TRUE(ring->isVisible());
    Redraw();
    // The ring as drawn: white pixels just outside the button's own border.
    const QImage frame = window_->Window()->grabWindow();
    const qreal ratio = window_->Window()->devicePixelRatio();
    // The point lies 2 units above the middle of the button's top edge. It is multiplied by the
    // ratio before the lookup because the frame is in device pixels: at a ratio of 2, scene point
    // (240, 300) is pixel (480, 600).
    const QPointF outside = showInFolder->mapToScene(QPointF(showInFolder->width() / 2, -2));
    EXPECT_EQ(QColor(frame.pixel((outside * ratio).toPoint())), QColor(Qt::white));

    QTest::keyClick(window_->Window(), Qt::Key_Space);
    test::ProcessEvents();
    // Comparing the whole list checks the path and also that one key press led to one call.
    EXPECT_EQ(viewModel->shown, QStringList{written});
    QTest::keyClick(window_->Window(), Qt::Key_Tab);
    test::ProcessEvents();
    EXPECT_FALSE(ring->isVisible());
}

TEST(MainWindowFit, TheLayoutShrinksOnlyWhereItsScreenIsTooSmall)
{
    // The expected scales leave 16 of the available width and 48 of the height unused, then take
    // the tighter direction, at most 1. For 640 x 488 the height decides: (488 - 48) / 560 = 440 /
    // 560. For 400 x 1000 the width does: (400 - 16) / 480 = 0.8. At 496 x 608 both come to
    // exactly 1.
    struct Case {
        QSizeF available;
        double scale;
    };
    const Case cases[] = {
        {{1280, 1024}, 1.0},             // fits
        {{496, 608}, 1.0},               // fits exactly with its frame
        {{640, 488}, 440.0 / 560.0},     // 1280 x 1024 at twice the scale, less a panel: too low
        {{400, 1000}, 384.0 / 480.0},    // too narrow
        {{0, 0}, 1.0},                   // no screen size known: as designed
    };
    for (const Case& c : cases) {
        EXPECT_DOUBLE_EQ(MainWindow::FitScale(QSizeF(480, 560), c.available), c.scale)
            << c.available.width() << " x " << c.available.height();
    }
}

TEST_F(MainWindowTest, AScaledWindowHoldsTheWholeLayoutShrunk)
{
    // The window is made without OpenWindow and is not shown, since Show() chooses a scale of its
    // own and the checks need the one set here.
    viewModel_ = new TestViewModel(*settings_);
    window_ = new MainWindow(engine_, *viewModel_);
    viewModel_->setParent(window_);
    EXPECT_EQ(window_->ContentScale(), 1.0);
    EXPECT_EQ(window_->Window()->size(), QSize(480, 560));
    window_->SetContentScale(0.75);  // as Show() sets it on a screen too small for the window
    test::ProcessEvents();
    // 480 * 0.75 = 360 and 560 * 0.75 = 420. Minimum and maximum have to move together with the
    // size, or the window could not take its new size or would become resizable.
    EXPECT_EQ(window_->Window()->size(), QSize(360, 420));
    EXPECT_EQ(window_->Window()->minimumSize(), QSize(360, 420));
    EXPECT_EQ(window_->Window()->maximumSize(), QSize(360, 420));
    QQuickItem* zone = window_->DropZone();
    const QRectF zoneInWindow = zone->mapRectToScene(QRectF(0, 0, zone->width(), zone->height()));
    // The mapping to the scene includes the scale, so the zone's edges at 18 and 462 land at 13.5
    // and 346.5. Both being right shows that the layout shrinks from the window's left edge rather
    // than around its middle.
    EXPECT_DOUBLE_EQ(zoneInWindow.left(), 18 * 0.75);
    EXPECT_DOUBLE_EQ(zoneInWindow.right(), (480 - 18) * 0.75);
}

TEST_F(MainWindowTest, DropOfNothingUsableWarns)
{
    OpenWindow(engine_);
    // The URL is well formed, but the file it names was not created in the fresh folder, so the
    // drop has nothing to convert. The warning must show, and the highlight must be gone.
    DragData drag({QUrl::fromLocalFile(folder_.filePath(QStringLiteral("missing.png")))});
    drag.Enter(window_->Window());
    drag.Drop(window_->Window());
    EXPECT_FALSE(window_->IsDragOver());
    EXPECT_EQ(viewModel_->StatusBadgeText(), QStringLiteral("ATTENTION"));
    EXPECT_EQ(viewModel_->StatusTitle(), QStringLiteral("No Files Found"));
    EXPECT_EQ(viewModel_->StatusDetail(), QStringLiteral("Could not extract valid file paths from the dropped item."));
    Redraw();
}

TEST_F(MainWindowTest, OnlyALeftPressOpensTheFilePickerOnce)
{
    OpenWindow(engine_);
    // The handler is called directly for the refused cases. The left click further down goes
    // through real mouse events and so covers the way from the window to this handler as well.
    window_->OnDropZonePointerPressed(Qt::RightButton);
    window_->OnDropZonePointerPressed(Qt::MiddleButton);
    EXPECT_FALSE(window_->IsFilePickerOpen());
    viewModel_->SetIsProcessing(true);
    window_->OnDropZonePointerPressed(Qt::LeftButton);
    EXPECT_FALSE(window_->IsFilePickerOpen());
    viewModel_->SetIsProcessing(false);

    const QPoint inZone = CentreInWindow(window_->DropZone());
    QTest::mousePress(window_->Window(), Qt::LeftButton, Qt::NoModifier, inZone);
    QTest::mouseRelease(window_->Window(), Qt::LeftButton, Qt::NoModifier, inZone);
    // The window reports the picker as open as soon as the click is done; the dialog may take
    // longer to get on screen, which the next line waits for.
    EXPECT_TRUE(window_->IsFilePickerOpen());
    QFileDialog* picker = test::WaitForOpenPicker(*window_);
    ASSERT_NE(picker, nullptr);
    EXPECT_EQ(picker->windowTitle(), QString::fromStdString(Strings::FilePickerTitle()));
    picker->reject();
    EXPECT_FALSE(window_->IsFilePickerOpen());
    EXPECT_EQ(viewModel_->StatusBadgeText(), QStringLiteral("READY"));
}

// Click after click opens the picker, however short the click: the press right after the
// pointer's arrival and the release right after it, or the button held until the picker is up
// (the release then goes to a window the picker blocks). The zone is never left pressed.
TEST_F(MainWindowTest, EveryLeftClickOnTheDropZoneOpensThePicker)
{
    OpenWindow(engine_);
    QQuickWindow* window = window_->Window();
    const QPoint inZone = CentreInWindow(window_->DropZone());
    std::vector<QQuickItem*> items;
    CollectItems(window_->DropZone(), items);
    std::vector<QQuickItem*> clickAreas;
    // The class is matched by name because QQuickMouseArea is not part of Qt's public headers.
    // inherits also accepts types derived from it. The area is needed for its pressed property,
    // checked after each round.
    std::copy_if(items.begin(), items.end(), std::back_inserter(clickAreas),
                 [](QQuickItem* item) { return item->inherits("QQuickMouseArea"); });
    ASSERT_EQ(clickAreas.size(), 1u);
    int round = 0;
    // Five short clicks, two held ones, then two short ones again. The last two show that a
    // release which went to a blocked window leaves nothing behind that swallows the next click.
    for (const bool held : {false, false, false, false, false, true, true, false, false}) {
        SCOPED_TRACE(testing::Message() << "click " << ++round << (held ? ", held" : ", short"));
        // Moving away first makes the pointer arrive anew in each round, directly before the
        // press.
        QTest::mouseMove(window, QPoint(2, 2));
        QTest::mouseMove(window, inZone);
        QTest::mousePress(window, Qt::LeftButton, Qt::NoModifier, inZone);
        QFileDialog* picker = nullptr;
        // The two branches differ in where they wait. A held round sees the picker up before the
        // button is released; a short round releases first and waits afterwards.
        if (held) {
            picker = test::WaitForOpenPicker(*window_);
        }
        QTest::mouseRelease(window, Qt::LeftButton, Qt::NoModifier, inZone);
        if (!held) {
            picker = test::WaitForOpenPicker(*window_);
        }
        ASSERT_NE(picker, nullptr);
        picker->reject();
        ASSERT_TRUE(test::WaitUntilItHasTheKeyboardAgain(window));
        EXPECT_FALSE(window_->IsFilePickerOpen());
        EXPECT_FALSE(clickAreas.front()->property("pressed").toBool());
    }
}

// --- language ---------------------------------------------------------------------------

class LanguageSwitchTest : public MainWindowTest {
protected:
    // The App is initialized before the window opens because the window runs on the App's engine.
    // SetMainWindow then hands the window over, so that the App can replace it on a language
    // switch.
    void SetUp() override
    {
        MainWindowTest::SetUp();
        app_ = std::make_unique<App>();
        app_->Initialize();
        OpenWindow(app_->Engine());
        app_->SetMainWindow(window_);
        // Moved away from the centre after OpenWindow has seen it centred. A rebuilt window that
        // kept this position can thus be told from one that was simply centred again.
        window_->SetPosition(QPoint(123, 77));
        EXPECT_TRUE(IsFramedAt(*window_, QPoint(123, 77)));
    }

    // Waits until `window` is on screen with its frame and at `position` (false when it never
    // gets there).
    static bool IsFramedAt(MainWindow& window, QPoint position)
    {
        return test::ProcessEventsUntil(
            [&] { return test::IsFramed(window.Window()) && window.Position() == position; });
    }

    // The App's current window goes first, as it may be a rebuilt one that window_ does not know.
    // If it is the same one, window_ becomes null and the base deletes nothing. The App goes last
    // because its engine must outlive the windows and the deferred deletions that the base runs.
    void TearDown() override
    {
        delete app_->MainWindowHandle();
        MainWindowTest::TearDown();
        app_.reset();
    }

    // Reports whether the key replaced the window, by comparing addresses. The old pointer is not
    // used after the key press, since the window behind it may be deleted by then. The App keeps
    // the old window alive while it makes the new one, so the two addresses differ.
    bool PressKey(Qt::Key key, Qt::KeyboardModifiers modifiers)
    {
        MainWindow* before = app_->MainWindowHandle();
        QTest::keyClick(before->Window(), key, modifiers);
        test::ProcessEvents();
        return app_->MainWindowHandle() != before;
    }

    std::unique_ptr<App> app_;
};

TEST_F(LanguageSwitchTest, WindowIconHoldsTheElevenSizes)
{
    const QList<QSize> sizes = QGuiApplication::windowIcon().availableSizes();
    QList<int> edges;
    for (const QSize& size : sizes) {
        edges.append(size.width());
    }
    // Sorted because the test is about which sizes the icon holds, not about the order in which Qt
    // lists them.
    std::sort(edges.begin(), edges.end());
    EXPECT_EQ(edges, (QList<int>{16, 20, 24, 32, 40, 48, 64, 72, 96, 128, 256}));
}

TEST_F(LanguageSwitchTest, LanguageKeysRebuildTheWindowInTheOtherLanguage)
{
    struct Case {
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        bool switches;
    };
    const std::vector<Case> cases = {
        {Qt::Key_F2, Qt::NoModifier, true},          {Qt::Key_F2, Qt::ShiftModifier, true},
        {Qt::Key_L, Qt::ControlModifier, true},      {Qt::Key_L, Qt::ControlModifier | Qt::ShiftModifier, true},
        {Qt::Key_L, Qt::NoModifier, false},          {Qt::Key_L, Qt::ShiftModifier, false},
        {Qt::Key_F3, Qt::NoModifier, false},
    };
    // The fixture starts in English, so the four switching keys go to Japanese, English, Japanese
    // and English. Both directions are covered twice, and the last three keys must leave the
    // English window as it is.
    for (const Case& c : cases) {
        const bool wasJapanese = Strings::IsJapanese();
        // Guarded pointers, because the wait further down detects the deletion of the old window
        // and its view model by their turning null.
        QPointer<MainWindow> oldWindow = app_->MainWindowHandle();
        QPointer<MainWindowViewModel> oldViewModel = oldWindow->ViewModel();

        EXPECT_EQ(PressKey(c.key, c.modifiers), c.switches) << c.key;
        EXPECT_EQ(Strings::IsJapanese(), c.switches ? !wasJapanese : wasJapanese);
        if (!c.switches) {
            continue;
        }
        MainWindow* newWindow = app_->MainWindowHandle();
        EXPECT_TRUE(IsFramedAt(*newWindow, QPoint(123, 77))) << newWindow->Position().x() << ","
                                                              << newWindow->Position().y();
        EXPECT_TRUE(newWindow->Window()->isVisible());
        EXPECT_EQ(newWindow->ViewModel()->CurrentLanguageBadgeText(),
                  Strings::IsJapanese() ? QStringLiteral("JA") : QStringLiteral("EN"));
        EXPECT_EQ(newWindow->Window()->title(), QStringLiteral("Facetry ICO"));
        // Qt's own texts and the type names of the pickers switch with it, back to English too.
        EXPECT_EQ(QCoreApplication::translate("QFileDialog", "&Open"),
                  Strings::IsJapanese() ? QStringLiteral("開く(&O)") : QStringLiteral("&Open"));
        EXPECT_EQ(QLocale().language(), Strings::IsJapanese() ? QLocale::Japanese : QLocale::English);
        ASSERT_TRUE(test::ProcessEventsUntil([&] { return oldWindow.isNull(); }));
        EXPECT_TRUE(oldViewModel.isNull());
        // Keeps the fixture on the living window, since the old one has just been deleted.
        window_ = newWindow;
    }
    // The fixed texts of the new window are read in its language.
    EXPECT_NE(ButtonWithText(app_->MainWindowHandle()->Window()->contentItem(), "PresetPill",
                             QString::fromStdString(Strings::PresetAll())),
              nullptr);
}

TEST_F(LanguageSwitchTest, OldViewModelIsDisposedAndChoicesCarryOver)
{
    viewModel_->SetRoundedShapeCommand()->Execute();
    viewModel_->SelectCompactSizesCommand()->Execute();
    const QString icon = folder_.filePath(QStringLiteral("done.ico"));
    QFile file(icon);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    viewModel_->SetLastOutputPath(icon);
    viewModel_->AppendPreview(new IconPreviewItem(test::MakePreviewImage(16), 16));
    // Guarded for the check after the switch, where the preview may be either deleted or merely
    // disposed; both are accepted there.
    QPointer<IconPreviewItem> preview = viewModel_->PreviewItem(0);
    QPointer<TestViewModel> oldViewModel = viewModel_;

    viewModel_->ToggleLanguageCommand()->Execute();

    // The switch was started by a command of this very view model, so deleting it at once would
    // destroy the object whose call is still running. It must be disposed by now but still exist.
    ASSERT_TRUE(oldViewModel);  // deleted later, with its window
    EXPECT_TRUE(oldViewModel->IsDisposed());
    EXPECT_TRUE(preview.isNull() || preview->IsDisposed());
    MainWindowViewModel* fresh = app_->MainWindowHandle()->ViewModel();
    ASSERT_NE(fresh, oldViewModel.data());
    EXPECT_TRUE(fresh->IsRoundedShape());
    EXPECT_TRUE(fresh->IsCompactSelected());
    EXPECT_EQ(fresh->LastOutputPath(), icon);  // handed to RestoreCompletedState
    // Redraw works on window_, so it is pointed at the new window first. viewModel_ keeps
    // referring to the old view model and must not be used for the new window.
    window_ = app_->MainWindowHandle();
    Redraw();
}

TEST_F(LanguageSwitchTest, NothingSwitchesWhileConverting)
{
    viewModel_->SetIsProcessing(true);
    // The key and the window's own method are tried one after the other, as either could start a
    // switch. Neither may replace the window or dispose the view model of the running conversion.
    EXPECT_FALSE(PressKey(Qt::Key_F2, Qt::NoModifier));
    window_->ToggleLanguage();
    EXPECT_FALSE(Strings::IsJapanese());
    EXPECT_EQ(app_->MainWindowHandle(), window_.data());
    EXPECT_FALSE(viewModel_->IsDisposed());
}

// --- the program itself -------------------------------------------------------------------

// Without arguments the program opens its window and keeps running until it is closed; a
// layout that failed to load would end it at once with the reason on standard error.
TEST(Program, OpensTheWindowFromItsOwnResources)
{
    QTemporaryDir folder;
    QProcess program;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // The platform is set for the child process, so the test needs no display whatever the
    // platform of the test process is.
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    environment.insert(QStringLiteral("FACETRY_LANG"), QStringLiteral("en"));
    program.setProcessEnvironment(environment);
    program.setWorkingDirectory(folder.path());  // nothing is read from the source tree
    program.start(QStringLiteral(FACETRY_TEST_EXE), QStringList());
    ASSERT_TRUE(program.waitForStarted(60000));
    // Here the timeout is the success: waitForFinished returns false when the program is still
    // running after 3 seconds. The test therefore takes at least that long when it passes.
    EXPECT_FALSE(program.waitForFinished(3000)) << program.readAllStandardError().toStdString();
    const QString errors = QString::fromUtf8(program.readAllStandardError());
    EXPECT_FALSE(errors.contains(QStringLiteral(".qml"))) << errors.toStdString();
    program.kill();
    // Waits for the killed process to end, so that the QProcess is not destroyed while its program
    // is still running.
    program.waitForFinished(10000);
}

// The window lives in a module of its own. A program copied away from it says where it looked
// and ends, instead of failing somewhere inside the window toolkit.
TEST(Program, WithoutItsWindowModuleSaysWhereItLooked)
{
    QTemporaryDir folder;
    // The executable alone is copied, into an otherwise empty folder, so nothing that normally
    // lies beside it is found there.
    const QString copy = folder.filePath(QStringLiteral("FacetryICO"));
    ASSERT_TRUE(QFile::copy(QStringLiteral(FACETRY_TEST_EXE), copy));
    // Adds the owner's right to execute to whatever permissions the copy has, without taking any
    // away.
    QFile::setPermissions(copy, QFile::permissions(copy) | QFileDevice::ExeOwner);
    QProcess program;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    environment.insert(QStringLiteral("FACETRY_LANG"), QStringLiteral("en"));
    program.setProcessEnvironment(environment);
    program.setWorkingDirectory(folder.path());
    program.start(copy, QStringList());
    ASSERT_TRUE(program.waitForStarted(60000));
    // The opposite of the test above: the program must end by itself. Exit code 1 together with
    // the message below tells an orderly end from a crash.
    ASSERT_TRUE(program.waitForFinished(60000));
    EXPECT_EQ(program.exitCode(), 1);
    const QString errors = QString::fromUtf8(program.readAllStandardError());
    EXPECT_TRUE(errors.contains(QStringLiteral("window's module"))) << errors.toStdString();
    // The canonical path is compared because the temporary folder may be reached through a
    // symbolic link, while the program reports the resolved location.
    EXPECT_TRUE(errors.contains(QDir(folder.path()).canonicalPath())) << errors.toStdString();
    EXPECT_TRUE(errors.contains(QStringLiteral("/facetry-ico"))) << errors.toStdString();
}

}  // namespace
}  // namespace facetry
