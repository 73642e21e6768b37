/*
 * Gives the GUI tests one process-wide QApplication, a fixture with its own settings file, and
 * helpers that drive real windows. GuiEnvironment prepares the process before the first test. The
 * waiting helpers poll a condition while events run, since a window is shown, framed and focused
 * asynchronously; they build on each other, from IsFramed through WaitUntilFramedAndActive to
 * ShowWindow. Some report failure by returning false, others record a test failure and return
 * null, so callers must check the result. The rest works on pickers and QML items, records change
 * signals and makes sample images.
 */
#include "gui/gui_test_support.h"

#include <QColor>
#include <QApplication>
#include <QGuiApplication>
#include <QImage>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileInfo>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QQuickWindow>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>

#include "gui/Views/main_window.h"
#include "gui/app.h"
#include "resources/strings.h"

namespace facetry::test {
namespace {

// The test process's QApplication (the pickers are widgets), made before the first test:
// offscreen, fonts converted at 96 per inch like the program, the window's fonts registered,
// English texts. What Qt's and GTK's pickers remember (~/.config/QtProject.conf, recently used
// files) goes to a folder of this process's own: test runs side by side never share it, and
// the user's is left alone.
class GuiEnvironment : public ::testing::Environment {
public:
    // The environment variables and the 96 dpi attribute must be set before the QApplication is
    // constructed, because Qt reads them at that point. Fonts are registered after it, as Qt's
    // font database needs the application object.
    void SetUp() override
    {
        if (desktopHome_.isValid()) {
            for (const char* const name : {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME", "XDG_STATE_HOME"}) {
                qputenv(name, desktopHome_.filePath(QString::fromLatin1(name)).toLocal8Bit());
            }
        }
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
            qputenv("QT_QPA_PLATFORM", "offscreen");
        }
        qputenv("FACETRY_LANG", "en");
        if (QCoreApplication::instance() == nullptr) {
            QCoreApplication::setAttribute(Qt::AA_Use96Dpi);
            application_ = new QApplication(argc_, argv_);
        }
        QGuiApplication::setQuitOnLastWindowClosed(false);
        RegisterQmlTypes();
        RegisterApplicationFonts();
        Strings::SetLanguage("en", false);
    }

    void TearDown() override
    {
        delete application_;
        application_ = nullptr;
    }

private:
    // QApplication keeps using argc and argv after its constructor returns, so they are members
    // that outlive it rather than locals of SetUp.
    int argc_ = 1;
    char name_[10] = "gui_tests";
    char* argv_[2] = {name_, nullptr};
    QGuiApplication* application_ = nullptr;
    QTemporaryDir desktopHome_;
};

// Initialising this variable registers the environment before main() starts the tests. GoogleTest
// takes ownership, so the object must come from new and must not be deleted here.
[[maybe_unused]] ::testing::Environment* const kEnvironment =
    ::testing::AddGlobalTestEnvironment(new GuiEnvironment);

}  // namespace

void GuiTest::SetUp()
{
    ASSERT_TRUE(folder_.isValid());
    Strings::SetLanguage("en", false);
    settings_ = std::make_unique<SettingsService>(SettingsPath());
}

void GuiTest::TearDown()
{
    Strings::SetLanguage("en", false);
}

std::filesystem::path GuiTest::SettingsPath() const
{
    return std::filesystem::path(folder_.filePath(QStringLiteral("settings.json")).toStdString());
}

// Builds a second service on the same file. The old one is destroyed only once the new one exists,
// and pointers or references to it dangle from then on.
void GuiTest::ReopenSettings()
{
    settings_ = std::make_unique<SettingsService>(SettingsPath());
}

bool ProcessEventsUntil(const std::function<bool()>& done, int timeoutMs)
{
    // Posted events, deferred deletions and the window system's events, with short sleeps
    // between passes: the window manager's answers come from another process.
    return QTest::qWaitFor(done, timeoutMs);
}

// Handles what is already pending and never waits for more; events posted by handlers may need the
// next round. For answers from the window manager use ProcessEventsUntil.
void ProcessEvents(int rounds)
{
    for (int i = 0; i < rounds; ++i) {
        QCoreApplication::processEvents(QEventLoop::AllEvents);
    }
}

bool IsFramed(const QWindow* window)
{
    return window != nullptr && window->isExposed() && !window->frameMargins().isNull();
}

bool WaitUntilFramedAndActive(QWindow* window)
{
    // The focus window itself: QWindow::isActive() also holds for a window whose transient
    // child (an open picker) has the keyboard.
    return QTest::qWaitFor([&] { return IsFramed(window) && QGuiApplication::focusWindow() == window; }, kPatienceMs);
}

bool WaitUntilItHasTheKeyboardAgain(QWindow* window)
{
    // The offscreen platform has no window manager to give the keyboard back after a picker
    // closes, so it is asked for here. Elsewhere nothing is requested, and the wait fails if the
    // focus does not return by itself.
    if (QGuiApplication::platformName() == QLatin1String("offscreen") && QGuiApplication::focusWindow() != window) {
        window->requestActivate();
    }
    return WaitUntilFramedAndActive(window);
}

bool WaitUntilShownCentred(MainWindow& window)
{
    QQuickWindow* handle = window.Window();
    const auto centred = [handle] {
        const QScreen* screen = handle->screen();
        if (screen == nullptr) {
            return false;
        }
        const QPoint offset = handle->frameGeometry().center() - screen->availableGeometry().center();
        // Integer centres round, so one pixel of slack is needed: on a screen 1920 wide (centre
        // 959) a frame 801 wide has its centre at 959 when placed at 559 and at 960 when placed at
        // 560.
        return std::abs(offset.x()) <= 1 && std::abs(offset.y()) <= 1;
    };
    return WaitUntilFramedAndActive(handle) && QTest::qWaitFor(centred, kPatienceMs);
}

MainWindow* ShowWindow(QQmlEngine& engine, MainWindowViewModel& viewModel)
{
    auto* window = new MainWindow(engine, viewModel);
    // The window becomes the parent, so deleting it deletes the view model too. The view model
    // must therefore be heap-allocated, and after a null return the caller's reference to it is
    // dead.
    viewModel.setParent(window);
    window->Show();
    if (!WaitUntilShownCentred(*window)) {
        ADD_FAILURE() << "the window was never shown centred with its frame and the keyboard";
        delete window;
        return nullptr;
    }
    ProcessEvents();
    return window;
}

QFileDialog* WaitForOpenPicker(const MainWindow& window)
{
    // QPointer turns null if the dialog is destroyed while events run, so neither the checks nor
    // the message below touch a dead object.
    QPointer<QFileDialog> picker;
    const bool open = QTest::qWaitFor(
        [&] {
            picker = window.OpenPicker();
            return picker && picker->isVisible() && IsFramed(picker->windowHandle()) &&
                   QGuiApplication::focusWindow() == picker->windowHandle();
        },
        kPatienceMs);
    if (!open) {
        ADD_FAILURE() << (picker ? "the picker never came up framed with the keyboard" : "no picker opened");
        return nullptr;
    }
    return picker;
}

// Being hovered is not enough: the colours set on the background, border and content must equal
// those the control asks for, and they may follow later, hence the wait. A colour property the
// control lacks is not compared, but a control without a background never passes.
bool ShowsItsHoverLook(QQuickItem* control)
{
    const auto looksHovered = [control] {
        if (!control->property("hovered").toBool()) {
            return false;
        }
        const auto* background = control->property("background").value<QQuickItem*>();
        const auto* content = control->property("contentItem").value<QQuickItem*>();
        const auto same = [](const QVariant& shown, const QVariant& wanted) {
            return !wanted.isValid() || shown.value<QColor>() == wanted.value<QColor>();
        };
        const auto* border = background != nullptr ? background->property("border").value<QObject*>() : nullptr;
        return background != nullptr && same(background->property("color"), control->property("backgroundColor")) &&
               (border == nullptr || same(border->property("color"), control->property("borderColor"))) &&
               (content == nullptr || !content->property("color").isValid() ||
                same(content->property("color"), control->property("foregroundColor")));
    };
    return QTest::qWaitFor(looksHovered, kPatienceMs);
}

void ClickPickerAcceptButton(QFileDialog* picker)
{
    auto* buttons = picker->findChild<QDialogButtonBox*>();
    ASSERT_NE(buttons, nullptr);
    QPushButton* accept = buttons->button(QDialogButtonBox::Open);
    if (accept == nullptr) {
        accept = buttons->button(QDialogButtonBox::Save);
    }
    ASSERT_NE(accept, nullptr);
    ASSERT_TRUE(accept->isEnabled());
    QTest::mouseClick(accept, Qt::LeftButton);
}

void NotificationLog::WatchViewModel(MainWindowViewModel* vm)
{
    using VM = MainWindowViewModel;
    Watch(vm, &VM::StatusBadgeTextChanged, "StatusBadgeText");
    Watch(vm, &VM::StatusTitleChanged, "StatusTitle");
    Watch(vm, &VM::StatusDetailChanged, "StatusDetail");
    Watch(vm, &VM::StatusBrushChanged, "StatusBrush");
    Watch(vm, &VM::StatusOrbBackgroundChanged, "StatusOrbBackground");
    Watch(vm, &VM::StatusOrbBorderChanged, "StatusOrbBorder");
    Watch(vm, &VM::StatusIconGeometryChanged, "StatusIconGeometry");
    Watch(vm, &VM::StatusIconBoundsChanged, "StatusIconBounds");
    Watch(vm, &VM::SelectedCountTextChanged, "SelectedCountText");
    Watch(vm, &VM::IsAllSelectedChanged, "IsAllSelected");
    Watch(vm, &VM::IsStandardSelectedChanged, "IsStandardSelected");
    Watch(vm, &VM::IsCompactSelectedChanged, "IsCompactSelected");
    Watch(vm, &VM::SelectedShapeChanged, "SelectedShape");
    Watch(vm, &VM::IsSquareShapeChanged, "IsSquareShape");
    Watch(vm, &VM::IsRoundedShapeChanged, "IsRoundedShape");
    Watch(vm, &VM::IsCircleShapeChanged, "IsCircleShape");
    Watch(vm, &VM::OutputModeChanged, "OutputMode");
    Watch(vm, &VM::IsSameFolderModeChanged, "IsSameFolderMode");
    Watch(vm, &VM::IsIconsSubfolderModeChanged, "IsIconsSubfolderMode");
    Watch(vm, &VM::IsCustomFolderModeChanged, "IsCustomFolderMode");
    Watch(vm, &VM::CustomOutputDirectoryChanged, "CustomOutputDirectory");
    Watch(vm, &VM::CustomFolderDisplayNameChanged, "CustomFolderDisplayName");
    Watch(vm, &VM::HasCustomFolderChanged, "HasCustomFolder");
    Watch(vm, &VM::HasPreviewChanged, "HasPreview");
    Watch(vm, &VM::HasNoPreviewChanged, "HasNoPreview");
    Watch(vm, &VM::LastOutputPathChanged, "LastOutputPath");
    Watch(vm, &VM::CanOpenOutputFolderChanged, "CanOpenOutputFolder");
    Watch(vm, &VM::IsProcessingChanged, "IsProcessing");
    // Only options present now are watched; the size in the name tells them apart, as in
    // IsSelected(16).
    for (int i = 0; i < vm->SizeOptions()->Count(); ++i) {
        WatchOption(vm->SizeOption(i));
    }
}

void NotificationLog::WatchOption(IconSizeOption* option)
{
    Watch(option, &IconSizeOption::IsSelectedChanged, "IsSelected(" + std::to_string(option->Size()) + ")");
}

void NotificationLog::WatchCommand(Command* command, const std::string& name)
{
    Watch(command, &Command::CanExecuteChanged, name + ".CanExecute");
}

// Switches options off as well as on: {16, 32} clears every other option, and an empty list clears
// them all. A size that is not offered is ignored without an error.
void SelectExactly(MainWindowViewModel& viewModel, const std::vector<std::uint32_t>& sizes)
{
    for (int i = 0; i < viewModel.SizeOptions()->Count(); ++i) {
        IconSizeOption* option = viewModel.SizeOption(i);
        option->SetIsSelected(std::find(sizes.begin(), sizes.end(), option->Size()) != sizes.end());
    }
}

// The differently coloured top left quarter makes a flipped or rotated image detectable.
QImage MakePreviewImage(int size)
{
    QImage image(size, size, QImage::Format_ARGB32);
    image.fill(QColor(0x3B, 0x82, 0xF6));
    QPainter painter(&image);
    painter.fillRect(0, 0, size / 2, size / 2, QColor(0xF5, 0x9E, 0x0B));
    return image;
}

void WriteTestImage(const QString& path, int size)
{
    QDir().mkpath(QFileInfo(path).path());
    QImage image(size, size, QImage::Format_RGB32);
    image.fill(QColor(0x3B, 0x82, 0xF6));
    QPainter painter(&image);
    // The added 1 keeps the corner present at the smallest size: for size 1 it covers one pixel,
    // where size / 2 alone gives 0.
    painter.fillRect(0, 0, size / 2 + 1, size / 2 + 1, QColor(0xF5, 0x9E, 0x0B));
    painter.end();
    if (!image.save(path)) {
        ADD_FAILURE() << "could not write " << path.toStdString();
    }
}

// Depth first, each parent before its children, through the visual tree. The root itself is not
// added, and items is appended to, not cleared.
void CollectItems(QQuickItem* root, std::vector<QQuickItem*>& items)
{
    for (QQuickItem* child : root->childItems()) {
        items.push_back(child);
        CollectItems(child, items);
    }
}

std::vector<QQuickItem*> VisibleItemsOfType(QQuickItem* root, const char* typeName)
{
    std::vector<QQuickItem*> items;
    CollectItems(root, items);
    std::vector<QQuickItem*> found;
    // Qt names the class of a QML type after the type plus a suffix such as _QMLTYPE_12. With _QML
    // in the prefix, Button does not match ButtonBar_QMLTYPE_12.
    const QString prefix = QString::fromLatin1(typeName) + QStringLiteral("_QML");
    for (QQuickItem* item : items) {
        if (QString::fromLatin1(item->metaObject()->className()).startsWith(prefix) && item->isVisible()) {
            found.push_back(item);
        }
    }
    return found;
}

}  // namespace facetry::test
