// The pickers as a user meets them: the real dialog opened by a click on the drop zone or the
// custom-folder pill, driven with clicks and keys. Offscreen there is no desktop dialog, so
// this is Qt's widget dialog; the desktop's own (GTK) one is driven under a window manager
// by tests/desktop.

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QHeaderView>
#include <QLocale>
#include <QPointer>
#include <QPushButton>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QScreen>
#include <QSplitter>
#include <QTest>
#include <QTreeView>

#include <gtest/gtest.h>

#include <vector>

#include "gui/Views/main_window.h"
#include "gui/gui_test_support.h"
#include "gui/main_window_view_model.h"
#include "gui/pickers.h"
#include "resources/strings.h"

namespace facetry {
namespace {

// Opens the real file and folder pickers from a shown window and works them with mouse and keys.
// The fixture builds the view model and window; OpenFilePickerIn clicks the drop zone, moves the
// dialog to the test's folder and waits until the expected rows are listed, after which the static
// helpers read and click its tree view. Listing, framing and column widths settle some time after
// the dialog appears, so those checks poll with a time limit. A picker has to be closed, and the
// window have the keyboard back, before the next one is opened by a click.
QString Text(const std::string& utf8)
{
    return QString::fromStdString(utf8);
}

// A glob may be matched with regard to case, so each letter becomes a pair: "png" turns into
// *.[pP][nN][gG].
TEST(PickerFilterTest, EveryLetterMatchesInEitherCase)
{
    // A description that already ends in a pattern is kept as it is, and the generated pattern
    // follows in brackets of its own.
    EXPECT_EQ(PickerFilter(QStringLiteral("PNG Images (*.png)"), {QStringLiteral("png")}),
              QStringLiteral("PNG Images (*.png) (*.[pP][nN][gG])"));
    // Several extensions share one pair of brackets, parted by a space.
    EXPECT_EQ(PickerFilter(QStringLiteral("Pictures"), {QStringLiteral("jpg"), QStringLiteral("webp")}),
              QStringLiteral("Pictures (*.[jJ][pP][gG] *.[wW][eE][bB][pP])"));
}

class PickerTest : public test::GuiTest {
protected:
    void SetUp() override
    {
        GuiTest::SetUp();
        viewModel_ = new MainWindowViewModel(*settings_);
        // Fixes the frame sizes, so the tests do not depend on which ones are selected by default.
        test::SelectExactly(*viewModel_, {16, 32});
        window_ = test::ShowWindow(engine_, *viewModel_);
        // A fatal failure here skips the test body, but TearDown still runs and copes with a null
        // window.
        ASSERT_NE(window_, nullptr);
    }

    void TearDown() override
    {
        Strings::SetLanguage("en", false);
        // A test may have closed the window itself. If that destroyed it, the QPointer is null and
        // the delete does nothing.
        delete window_.data();
        test::ProcessEvents();
        GuiTest::TearDown();
    }

    // Clicks the drop zone and returns the picker it opened, showing `folder`, once the
    // picker is on screen with the keyboard and lists `entries` names there.
    QFileDialog* OpenFilePickerIn(const QString& folder, int entries)
    {
        QQuickItem* zone = window_->DropZone();
        const QPoint centre = zone->mapToScene(QPointF(zone->width() / 2, zone->height() / 2)).toPoint();
        QTest::mouseClick(window_->Window(), Qt::LeftButton, Qt::NoModifier, centre);
        QFileDialog* picker = test::WaitForOpenPicker(*window_);
        // Handed on as null, so the caller can stop its test with its own assertion.
        if (picker == nullptr) {
            return nullptr;
        }
        // The picker opens in a folder of its own choosing, so it is moved to the one under test.
        picker->setDirectory(folder);
        // Folders are read in the background, so rows arrive late. The count must match exactly
        // and covers only what the filter lets through: with three pictures and a text file it is
        // 3. On a timeout the failure is recorded, yet the picker is still returned.
        EXPECT_TRUE(QTest::qWaitFor([&] { return Names(picker).size() == entries; }, test::kPatienceMs))
            << Names(picker).join(u',').toStdString();
        return picker;
    }

    // After a picker closed: the main window has the keyboard again, as a person sees it
    // before going on.
    void ExpectTheWindowHasTheKeyboardAgain()
    {
        EXPECT_TRUE(test::WaitUntilItHasTheKeyboardAgain(window_->Window()));
    }

    // "treeView" is the name Qt's own widget dialog gives its detail view; the helpers below rely
    // on finding it.
    static QTreeView* List(QFileDialog* picker) { return picker->findChild<QTreeView*>(QStringLiteral("treeView")); }

    // The names the picker lists, in its order.
    static QStringList Names(QFileDialog* picker)
    {
        QTreeView* view = List(picker);
        QStringList names;
        // The model covers more than the shown folder, so rows are counted and read beneath the
        // view's root index.
        for (int row = 0; row < view->model()->rowCount(view->rootIndex()); ++row) {
            names.append(view->model()->index(row, 0, view->rootIndex()).data().toString());
        }
        return names;
    }

    // Finds the row by its shown text and clicks the middle of its name cell. The row has to be
    // scrolled into view, since the click lands where the cell is drawn. The assertion leaves only
    // this helper, not the test that called it.
    static void ClickName(QFileDialog* picker, const QString& name, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        QTreeView* view = List(picker);
        const int row = static_cast<int>(Names(picker).indexOf(name));
        ASSERT_GE(row, 0) << name.toStdString();
        const QModelIndex index = view->model()->index(row, 0, view->rootIndex());
        // visualRect is given in viewport coordinates, and the viewport is the widget that
        // receives the clicks.
        QTest::mouseClick(view->viewport(), Qt::LeftButton, modifiers, view->visualRect(index).center());
    }

    static QStringList SelectedNames(QFileDialog* picker)
    {
        QStringList names;
        for (const QString& path : picker->selectedFiles()) {
            names.append(QFileInfo(path).fileName());
        }
        // Makes comparisons independent of the order of selection. The sort regards case, so B.PNG
        // comes before a.png.
        names.sort();
        return names;
    }

    // TearDown deletes the window while the fixture's members still exist, so the engine outlives
    // the window that uses it.
    QQmlEngine engine_;
    // Turns null by itself when the window is destroyed, which TearDown relies on.
    QPointer<MainWindow> window_;
    QPointer<MainWindowViewModel> viewModel_;
};

TEST_F(PickerTest, SeveralPicturesChosenWithClicksAndKeysAreConvertedTogether)
{
    // The upper-case extension is there on purpose: B.PNG must be listed like the others.
    for (const char* name : {"a.png", "B.PNG", "c.jpg"}) {
        test::WriteTestImage(Path(QString::fromLatin1(name)), 32);
    }
    // Must stay out of the list, which is why three entries are expected below although the folder
    // holds four files.
    QFile notes(Path(QStringLiteral("notes.txt")));
    ASSERT_TRUE(notes.open(QIODevice::WriteOnly));
    notes.write("not a picture\n");
    notes.close();
    QFileDialog* picker = OpenFilePickerIn(folder_.path(), 3);
    ASSERT_NE(picker, nullptr);
    EXPECT_TRUE(window_->IsFilePickerOpen());

    // Its own window, over the main one and centred on it, titled and filtered as listed.
    // The whole frame is centred once the window manager has framed the picker and the
    // picker has moved its frame: both land a while after it opened.
    EXPECT_TRUE(picker->isWindow());
    EXPECT_EQ(picker->windowModality(), Qt::WindowModal);
    // Measured afresh at each poll, as the frame still moves. The limit of 4 is on the sum of both
    // distances and leaves room for rounding: an offset of (1, -2) gives 3 and passes, (3, 2)
    // gives 5 and does not.
    const auto offset = [&] { return picker->frameGeometry().center() - window_->Window()->frameGeometry().center(); };
    EXPECT_TRUE(QTest::qWaitFor([&] { return offset().manhattanLength() <= 4; }, test::kPatienceMs))
        << offset().x() << "," << offset().y();
    EXPECT_EQ(picker->windowTitle(), Text(Strings::FilePickerTitle()));
    auto* types = picker->findChild<QComboBox*>(QStringLiteral("fileTypeCombo"));
    ASSERT_NE(types, nullptr);
    const QStringList expectedTypes = {Text(Strings::FileTypeSupportedImages()), Text(Strings::FileTypePng()),
                                       Text(Strings::FileTypeJpeg()), Text(Strings::FileTypeBmp()),
                                       Text(Strings::FileTypeWebp()), Text(Strings::FileTypeSvg())};
    QStringList shownTypes;
    for (int i = 0; i < types->count(); ++i) {
        shownTypes.append(types->itemText(i));
    }
    EXPECT_EQ(shownTypes, expectedTypes);
    // The first entry covers the supported pictures together, so PNG and JPEG files are listed
    // side by side.
    EXPECT_EQ(types->currentIndex(), 0);
    QStringList listed = Names(picker);
    // The view's own order is not under test here; sorted by character code, "B" comes before "a".
    listed.sort();
    EXPECT_EQ(listed, (QStringList{QStringLiteral("B.PNG"), QStringLiteral("a.png"), QStringLiteral("c.jpg")}));

    // Readable columns: every header shows its whole label.
    QHeaderView* header = List(picker)->header();
    for (int section = 0; section < header->count(); ++section) {
        const QString label = header->model()->headerData(section, Qt::Horizontal).toString();
        // A section narrower than its label would cut the text short.
        EXPECT_GE(header->sectionSize(section), header->fontMetrics().horizontalAdvance(label)) << label.toStdString();
    }

    ClickName(picker, QStringLiteral("a.png"));
    EXPECT_EQ(SelectedNames(picker), QStringList{QStringLiteral("a.png")});
    // Shift extends the selection from a.png to the last row. Getting three names requires a.png
    // to be listed first.
    ClickName(picker, Names(picker).back(), Qt::ShiftModifier);
    EXPECT_EQ(SelectedNames(picker).size(), 3);
    // Ctrl toggles one row and leaves the rest alone, so the three selected become two.
    ClickName(picker, QStringLiteral("c.jpg"), Qt::ControlModifier);
    EXPECT_EQ(SelectedNames(picker), (QStringList{QStringLiteral("B.PNG"), QStringLiteral("a.png")}));
    QTest::keyClick(List(picker), Qt::Key_A, Qt::ControlModifier);
    EXPECT_EQ(SelectedNames(picker).size(), 3);

    // Taken before accepting, because the picker is destroyed some time after it closes and the
    // raw pointer must not be used from then on.
    QPointer<QFileDialog> guard(picker);
    test::ClickPickerAcceptButton(picker);
    EXPECT_FALSE(window_->IsFilePickerOpen());
    ASSERT_TRUE(QTest::qWaitFor([&] { return !viewModel_->IsProcessing(); }, 120000));
    EXPECT_EQ(viewModel_->StatusTitle(), QStringLiteral("Batch Conversion Complete"));
    // The icon keeps the case of the picture's base name: B.PNG becomes B.ico.
    for (const char* icon : {"a.ico", "B.ico", "c.ico"}) {
        EXPECT_TRUE(QFileInfo::exists(Path(QString::fromLatin1(icon)))) << icon;
    }
    EXPECT_TRUE(test::ProcessEventsUntil([&] { return guard.isNull(); }));  // the closed picker is gone

    // The next picker opens where this one was left.
    window_->OnDropZonePointerPressed(Qt::LeftButton);
    QFileDialog* next = test::WaitForOpenPicker(*window_);
    ASSERT_NE(next, nullptr);
    EXPECT_EQ(next->directory().absolutePath(), QFileInfo(folder_.path()).absoluteFilePath());
}

TEST_F(PickerTest, CancellingChangesNothing)
{
    test::WriteTestImage(Path(QStringLiteral("a.png")), 32);
    QFileDialog* picker = OpenFilePickerIn(folder_.path(), 1);
    ASSERT_NE(picker, nullptr);
    // Something is selected first, so the test shows that a cancel discards a real choice and not
    // just an empty one.
    ClickName(picker, QStringLiteral("a.png"));
    QTest::mouseClick(picker->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Cancel), Qt::LeftButton);
    EXPECT_FALSE(window_->IsFilePickerOpen());
    // Gives a conversion started by mistake the chance to show itself before the checks.
    test::ProcessEvents();
    EXPECT_FALSE(viewModel_->IsProcessing());
    EXPECT_EQ(viewModel_->StatusBadgeText(), QStringLiteral("READY"));
    EXPECT_FALSE(QFileInfo::exists(Path(QStringLiteral("a.ico"))));
}

TEST_F(PickerTest, PickerSpeaksTheWindowsLanguage)
{
    test::WriteTestImage(Path(QStringLiteral("a.png")), 32);
    // A folder is needed as well, because its entry in the type column is one of the translated
    // texts.
    ASSERT_TRUE(QDir(folder_.path()).mkdir(QStringLiteral("holiday")));
    const QDateTime modified = QFileInfo(Path(QStringLiteral("a.png"))).lastModified();
    struct Case {
        const char* language;
        QString open;
        QString cancel;
        QString nameHeader;
        QString typeHeader;
        QString folderType;
        QLocale dates;
    };
    // Japanese first, then back to English: Qt's translation goes as it came.
    const Case cases[] = {
        {"ja", QStringLiteral("開く"), QStringLiteral("キャンセル"), QStringLiteral("名前"), QStringLiteral("タイプ"),
         QStringLiteral("フォルダー"), QLocale(QLocale::Japanese, QLocale::Japan)},
        {"en", QStringLiteral("Open"), QStringLiteral("Cancel"), QStringLiteral("Name"), QStringLiteral("Type"),
         QStringLiteral("Folder"), QLocale(QLocale::English, QLocale::UnitedStates)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.language);
        // Set before the picker is opened, so that the dialog is built in the language under test.
        Strings::SetLanguage(c.language, false);
        QFileDialog* picker = OpenFilePickerIn(folder_.path(), 2);
        ASSERT_NE(picker, nullptr);
        EXPECT_EQ(picker->windowTitle(), Text(Strings::FilePickerTitle()));
        auto* buttons = picker->findChild<QDialogButtonBox*>();
        // The "&" marks the shortcut key and is removed. Only the beginning is compared, because a
        // translated label may carry the shortcut letter in brackets at its end.
        EXPECT_TRUE(buttons->button(QDialogButtonBox::Open)->text().remove(u'&').startsWith(c.open));
        EXPECT_TRUE(buttons->button(QDialogButtonBox::Cancel)->text().remove(u'&').startsWith(c.cancel));
        QTreeView* view = List(picker);
        EXPECT_EQ(view->model()->headerData(0, Qt::Horizontal).toString(), c.nameHeader);
        // The columns are name 0, size 1, type 2 and date 3.
        EXPECT_EQ(view->model()->headerData(2, Qt::Horizontal).toString(), c.typeHeader);
        const int folderRow = static_cast<int>(Names(picker).indexOf(QStringLiteral("holiday")));
        const int pictureRow = static_cast<int>(Names(picker).indexOf(QStringLiteral("a.png")));
        ASSERT_GE(folderRow, 0);
        ASSERT_GE(pictureRow, 0);
        EXPECT_EQ(view->model()->index(folderRow, 2, view->rootIndex()).data().toString(), c.folderType);
        const QModelIndex date = view->model()->index(pictureRow, 3, view->rootIndex());
        // The user's own regional format wins when the languages agree. On a British English
        // system the English pass expects British dates, while the Japanese pass expects those of
        // Japan.
        const QLocale dates = QLocale::system().language() == c.dates.language() ? QLocale::system() : c.dates;
        EXPECT_EQ(date.data().toString(), dates.toString(modified, QLocale::ShortFormat));
        QTest::keyClick(picker, Qt::Key_Escape);
        EXPECT_FALSE(window_->IsFilePickerOpen());
        // The next pass clicks the window again, so the keyboard must have come back from the
        // closed picker first.
        ExpectTheWindowHasTheKeyboardAgain();
    }
}

// Run by the tests' build once more at twice the scale on a 1280 x 1024 screen (offscreen and on
// a desktop), where the screen has half the room for the dialog.
TEST_F(PickerTest, PickerFitsItsScreenAndKeepsNamesReadable)
{
    // Without this check, a scale that was not applied would let the run pass at normal size. At
    // scale 2 a 1280 x 1024 screen offers just 640 x 512 units.
    if (qEnvironmentVariable("QT_SCALE_FACTOR") == QLatin1String("2")) {
        ASSERT_EQ(window_->Window()->devicePixelRatio(), 2.0);  // the scale this run is meant to have
    }
    for (const char* name : {"one.png", "holiday-photo.png", "sunrise-over-the-harbour.png"}) {
        test::WriteTestImage(Path(QString::fromLatin1(name)), 32);
    }
    QFileDialog* picker = OpenFilePickerIn(folder_.path(), 3);
    ASSERT_NE(picker, nullptr);
    // The available area leaves out panels and docks, so it can be smaller than the screen.
    const QRect area = window_->Window()->screen()->availableGeometry();
    // The frame lands a while after the dialog opened, on a desktop.
    EXPECT_TRUE(QTest::qWaitFor([&] { return area.contains(picker->frameGeometry()); }, test::kPatienceMs))
        << picker->frameGeometry().width() << " x " << picker->frameGeometry().height() << " in "
        << area.width() << " x " << area.height();

    // The name column holds a name of ordinary length with its icon; every header shows its
    // label.
    QTreeView* view = List(picker);
    QHeaderView* header = view->header();
    // The icon shares the cell with the text, so its width is added to that of the name.
    const int nameWidth =
        view->fontMetrics().horizontalAdvance(QStringLiteral("holiday-photo.png")) + view->iconSize().width();
    EXPECT_TRUE(QTest::qWaitFor([&] { return header->sectionSize(0) >= nameWidth; }, test::kPatienceMs))
        << header->sectionSize(0) << " < " << nameWidth;
    // Starts at 1 because the name column has already been held to the wider measure above.
    for (int section = 1; section < header->count(); ++section) {
        const QString label = header->model()->headerData(section, Qt::Horizontal).toString();
        EXPECT_GE(header->sectionSize(section), header->fontMetrics().horizontalAdvance(label)) << label.toStdString();
    }
    const int row = static_cast<int>(Names(picker).indexOf(QStringLiteral("holiday-photo.png")));
    ASSERT_GE(row, 0);
    const QModelIndex name = view->model()->index(row, 0, view->rootIndex());
    // The whole cell must lie inside the visible part; a column wider than the view or scrolled
    // aside fails here.
    EXPECT_TRUE(view->viewport()->rect().contains(view->visualRect(name)));

    // The types list shows its whole first entry.
    auto* types = picker->findChild<QComboBox*>(QStringLiteral("fileTypeCombo"));
    ASSERT_NE(types, nullptr);
    EXPECT_GE(types->width(), types->fontMetrics().horizontalAdvance(types->currentText()));
    QTest::keyClick(picker, Qt::Key_Escape);
}

TEST_F(PickerTest, PickerWearsTheWindowsDarkColours)
{
    test::WriteTestImage(Path(QStringLiteral("a.png")), 32);
    QFileDialog* picker = OpenFilePickerIn(folder_.path(), 1);
    ASSERT_NE(picker, nullptr);
    const auto* theme = window_->Window()->property("theme").value<QObject*>();
    ASSERT_NE(theme, nullptr);
    // A role the theme does not have gives an invalid colour, which equals none of the palette's,
    // so a misspelt name fails the comparison.
    const auto themeColour = [theme](const char* role) { return theme->property(role).value<QColor>(); };
    const QPalette palette = List(picker)->palette();
    EXPECT_EQ(palette.color(QPalette::Base), themeColour("windowBackground"));
    EXPECT_EQ(palette.color(QPalette::Window), themeColour("panel"));
    EXPECT_EQ(palette.color(QPalette::Text), themeColour("textPrimary"));
    EXPECT_EQ(palette.color(QPalette::Highlight), themeColour("accentStrong"));
    // Fixed bounds on the scale from 0 to 255, besides the comparison with the theme: were the
    // theme itself light, the checks above would still pass.
    EXPECT_LT(palette.color(QPalette::Window).lightness(), 40);
    EXPECT_GT(palette.color(QPalette::Text).lightness(), 200);
    EXPECT_EQ(picker->font().pointSizeF(), theme->property("fontDetail").toReal());

    // As drawn: the list's empty part and the dialog around it are dark.
    const QImage list = List(picker)->viewport()->grab().toImage();
    const QImage whole = picker->grab().toImage();
    ASSERT_FALSE(list.isNull());
    ASSERT_FALSE(whole.isNull());
    // With a single file listed, the bottom right corner lies below the last row, so this pixel is
    // plain background.
    EXPECT_EQ(QColor(list.pixel(list.width() - 4, list.height() - 4)), themeColour("windowBackground"));
    // Two pixels in from the left edge, at half height, is the dialog's own margin and not the
    // list.
    EXPECT_LT(QColor(whole.pixel(2, whole.height() / 2)).lightness(), 40);
    QTest::keyClick(picker, Qt::Key_Escape);
}

TEST_F(PickerTest, FolderPickerCancelledOrLeftOpenAtCloseChangesNothing)
{
    QQuickItem* pill = nullptr;
    std::vector<QQuickItem*> items;
    // Walks the items from the window's content item down; the pill is then recognised by its
    // object name.
    test::CollectItems(window_->Window()->contentItem(), items);
    for (QQuickItem* item : items) {
        if (item->objectName() == QLatin1String("CustomFolderPill")) {
            pill = item;
        }
    }
    ASSERT_NE(pill, nullptr);
    const QPoint centre = pill->mapToScene(QPointF(pill->width() / 2, pill->height() / 2)).toPoint();
    // Compared after the cancel, so the test does not depend on what the folder is at the start.
    const auto before = viewModel_->CustomOutputDirectory();

    QTest::mouseClick(window_->Window(), Qt::LeftButton, Qt::NoModifier, centre);
    QPointer<QFileDialog> picker = test::WaitForOpenPicker(*window_);
    ASSERT_FALSE(picker.isNull());
    QTest::mouseClick(picker->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Cancel), Qt::LeftButton);
    // The command can be executed again only once the cancelled choice has been dealt with, so
    // this marks the point from which the state may be checked and the pill clicked anew.
    ASSERT_TRUE(test::ProcessEventsUntil([&] { return viewModel_->SelectCustomFolderCommand()->CanExecute(); }));
    EXPECT_EQ(viewModel_->CustomOutputDirectory(), before);
    EXPECT_FALSE(viewModel_->IsCustomFolderMode());
    ExpectTheWindowHasTheKeyboardAgain();

    // Closing the window takes an open picker with it, as a cancel.
    QTest::mouseClick(window_->Window(), Qt::LeftButton, Qt::NoModifier, centre);
    picker = test::WaitForOpenPicker(*window_);
    ASSERT_FALSE(picker.isNull());
    window_->Close();
    // The QPointer turns null when the dialog is destroyed, so this waits for its real end and not
    // only for it to be hidden.
    ASSERT_TRUE(test::ProcessEventsUntil([&] { return picker.isNull(); }));
}

}  // namespace
}  // namespace facetry
