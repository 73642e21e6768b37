#pragma once

// Shared by the window tests: the one QApplication of the test process, the setup of
// every fixture, event pumping, an ordered log of change notifications, and a view model
// that counts its saves.

#include <QCoreApplication>
#include <QFileDialog>
#include <QObject>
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

#include "gui/main_window_view_model.h"
#include "settings/settings_service.h"

class QQmlEngine;

namespace facetry {
class MainWindow;
}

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

// Runs posted events until `done` holds (at most `rounds` passes; no clock involved).
bool ProcessEventsUntil(const std::function<bool()>& done, int rounds = 200);
void ProcessEvents(int rounds = 3);

// Opens the real window on `viewModel`, which the window then owns, and returns it once it
// is on screen and drawn (null, with a failure, when it never shows).
MainWindow* ShowWindow(QQmlEngine& engine, MainWindowViewModel& viewModel);

// Clicks the button that takes a picker's choice ("Open", "Choose"), as a user does.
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

}  // namespace facetry::test
