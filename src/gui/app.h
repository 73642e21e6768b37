#pragma once

// The window face of the program: the application object and its start.

#include <QObject>
#include <QPointer>

#include <memory>

class QQmlEngine;

namespace facetry {

class MainWindow;
class MainWindowViewModel;

// Runs the window until its last window has closed; returns the process exit code.
// Called by the process entry when there are no command-line arguments.
int RunGuiApplication(int argc, char** argv);

// What must be set before the QGuiApplication is made: font points convert at 96 per inch.
void PrepareGuiApplication();

// The application object: dark theme with Inter as the default font, one QML engine
// shared by every window, and the desktop lifetime's main window.
class App : public QObject {
    Q_OBJECT

public:
    App();
    ~App() override;

    // The running application, or none (for example in tests that build windows alone).
    static App* Current();

    // Registers the fonts, the default font, the window icon, the logging level and the
    // QML engine. Needs the QGuiApplication.
    void Initialize();
    // Creates the first window and its view model, and shows it.
    void OnFrameworkInitializationCompleted();
    // Makes a window for `viewModel` (which the window takes as its child), makes it the
    // main window and shows it.
    MainWindow* ShowMainWindow(MainWindowViewModel* viewModel);

    QQmlEngine& Engine() { return *engine_; }
    MainWindow* MainWindowHandle() const;
    void SetMainWindow(MainWindow* window);

private:
    std::unique_ptr<QQmlEngine> engine_;
    QPointer<QObject> mainWindow_;  // a MainWindow
};

// Makes the program's fonts known and sets the window's default font: Inter, with
// Noto Sans CJK JP behind it for Japanese glyphs. Safe to call more than once.
void RegisterApplicationFonts();

// Registers the QML types of the window module (the module is linked statically).
void RegisterQmlTypes();

}  // namespace facetry
