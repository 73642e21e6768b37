#pragma once

// Shared by the window tests: the one QApplication of the test process, the setup of
// every fixture, event pumping, an ordered log of change notifications, and a view model
// that counts its saves.

#include <QCoreApplication>
#include <QFileDialog>
#include <QObject>
#include <QPointer>
#include <QQmlEngine>
#include <QQuickItem>
#include <QString>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "gui/Views/main_window.h"
#include "gui/main_window_view_model.h"
#include "settings/settings_service.h"

class QWindow;

namespace facetry::test {

// What every window test starts from: English texts, a fresh folder that goes away with the
// test, and a settings store on a file in that folder (the file is absent until the first
// save). Fixtures that add to SetUp call this one first.
class GuiTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    QString Path(const QString& relative) const { return folder_.filePath(relative); }
    std::filesystem::path SettingsPath() const;
    // A new store on the same file, as the next start of the program reads it.
    void ReopenSettings();

    QTemporaryDir folder_;
    std::unique_ptr<SettingsService> settings_;
};

// How long a wait for a window, a picker or a file may take before it counts as never. A
// busy machine (and a window manager on it) may take many seconds for what an idle one does
// at once; the waits end as soon as their condition holds, so this costs nothing when it does.
inline constexpr int kPatienceMs = 60000;

// Runs events, deferred deletions included, until `done` holds; false when it still does not
// after `timeoutMs`.
bool ProcessEventsUntil(const std::function<bool()>& done, int timeoutMs = kPatienceMs);
void ProcessEvents(int rounds = 3);

// Whether `window` is on screen with its frame: exposed, and its frame margins known (the
// window manager decorates a window only once it is mapped; until then its frame is only its
// client area and its position is still the one asked for).
bool IsFramed(const QWindow* window);

// Waits until `window` is on screen with its frame and has the keyboard: what a person sees
// before they type into it.
bool WaitUntilFramedAndActive(QWindow* window);

// Waits until a window just shown by MainWindow::Show() is where a person sees it: on screen
// with its frame, its whole frame centred on its screen, and with the keyboard.
bool WaitUntilShownCentred(MainWindow& window);

// After a picker over `window` closed: waits until the window has the keyboard again. A
// window manager hands it back; on the offscreen platform, where there is none, the window
// asks for it as one would.
bool WaitUntilItHasTheKeyboardAgain(QWindow* window);

// Opens the real window on `viewModel`, which the window then owns, and returns it once it
// is shown centred (WaitUntilShownCentred) and drawn (null, with a failure, when it never
// gets there).
MainWindow* ShowWindow(QQmlEngine& engine, MainWindowViewModel& viewModel);

// The picker `window` has open, once it is on screen with its frame and has the keyboard
// (null, with a failure, when no picker gets there).
QFileDialog* WaitForOpenPicker(const MainWindow& window);

// Whether a control (Button, SizeChip) shows its pointer-over look in full: it is hovered and
// its background and text have reached the colours that look asks for (they fade).
bool ShowsItsHoverLook(QQuickItem* control);

// Clicks the button that takes a picker's choice ("Open", "Choose", "Save"), as a user does.
void ClickPickerAcceptButton(QFileDialog* picker);

// Records, in order, the change notifications of the objects it watches (as the property
// name, without "Changed") and any marks added by the test.
class NotificationLog {
public:
    void WatchViewModel(MainWindowViewModel* viewModel);
    void WatchOption(IconSizeOption* option);
    void WatchCommand(Command* command, const std::string& name);
    void Add(const std::string& entry) { entries_.push_back(entry); }
    void Clear() { entries_.clear(); }
    const std::vector<std::string>& Entries() const { return entries_; }

private:
    template <typename Object>
    void Watch(Object* object, void (Object::*signal)(), std::string name)
    {
        QObject::connect(object, signal, object, [this, name = std::move(name)] { entries_.push_back(name); });
    }

    std::vector<std::string> entries_;
};

// A view model whose saves are counted and written into a log.
class TestViewModel : public MainWindowViewModel {
public:
    using MainWindowViewModel::MainWindowViewModel;
    using MainWindowViewModel::AppendPreview;
    using MainWindowViewModel::ApplySizeSelection;

    NotificationLog* log = nullptr;
    int saves = 0;

protected:
    void SaveChoices() override
    {
        ++saves;
        if (log != nullptr) {
            log->Add("save");
        }
        MainWindowViewModel::SaveChoices();
    }
};

// Selects exactly `sizes` by clicking through the options (ends with one save per change).
void SelectExactly(MainWindowViewModel& viewModel, const std::vector<std::uint32_t>& sizes);

// A small opaque test picture of the given edge.
QImage MakePreviewImage(int size);

// Writes a small two-coloured picture; the format follows the file's extension. Missing
// folders are created.
void WriteTestImage(const QString& path, int size = 40);

// Every item below `root` in the visual tree, depth first in drawing order.
void CollectItems(QQuickItem* root, std::vector<QQuickItem*>& items);

// Visible items below `root` (depth first, in drawing order) whose QML type is the component
// file `typeName` of the window.
std::vector<QQuickItem*> VisibleItemsOfType(QQuickItem* root, const char* typeName);

// A test of the real window, shown on a fresh view model of type `ViewModel` (which the window
// owns) with the sizes 16, 32 and 48 chosen; the window goes at the end of the test.
template <typename ViewModel>
class ShownWindowTest : public GuiTest {
protected:
    void SetUp() override
    {
        GuiTest::SetUp();
        viewModel_ = new ViewModel(*settings_);
        SelectExactly(*viewModel_, {16, 32, 48});
        window_ = ShowWindow(engine_, *viewModel_);
        ASSERT_NE(window_, nullptr);
    }

    void TearDown() override
    {
        delete window_.data();
        ProcessEvents();
        GuiTest::TearDown();
    }

    QQmlEngine engine_;
    QPointer<MainWindow> window_;
    QPointer<ViewModel> viewModel_;
};

}  // namespace facetry::test
