// window-screenshot: takes a picture of the window as a user sees it at first start, for
// scripts/screenshots. Not part of the program: it links the window's library and opens
// the same window the program opens.
//
//   window-screenshot <picture.png> [<icon.ico>]
//
// With an icon, the window first shows that icon as the result of a conversion. The
// language follows FACETRY_LANG; the settings are those beside this tool's executable.

#include <QCursor>
#include <QGuiApplication>
#include <QImage>
#include <QQuickWindow>
#include <QScreen>
#include <QTimer>

#include <cstdio>

#include "gui/Views/main_window.h"
#include "gui/app.h"
#include "gui/main_window_view_model.h"

namespace {

// The drop zone and the chips fade their colours over at most 150 ms; the picture is taken
// well after the last of them has settled.
constexpr int kSettleMilliseconds = 900;

}  // namespace

int main(int argc, char** argv)
{
    if (argc < 2 || argc > 3) {
        std::fputs("usage: window-screenshot <picture.png> [<icon.ico>]\n", stderr);
        return 2;
    }
    facetry::PrepareGuiApplication();
    QGuiApplication application(argc, argv);
    QGuiApplication::setApplicationName(QStringLiteral("Facetry ICO"));
    const QString target = QString::fromLocal8Bit(argv[1]);
    const QString restore = argc == 3 ? QString::fromLocal8Bit(argv[2]) : QString();

    facetry::App app;
    app.Initialize();
    auto* viewModel = new facetry::MainWindowViewModel;
    if (!restore.isEmpty()) {
        viewModel->RestoreCompletedState(restore);
    }
    QQuickWindow* window = app.ShowMainWindow(viewModel)->Window();

    // Keep the pointer out of the window, or the drop zone shows its pointer-over look.
    QCursor::setPos(window->screen(), QPoint(0, 0));
    QTimer::singleShot(kSettleMilliseconds, window, [window, target] {
        const QImage image = window->grabWindow();
        if (image.isNull() || !image.save(target)) {
            std::fprintf(stderr, "window-screenshot: could not save %s\n", qPrintable(target));
            QCoreApplication::exit(1);
            return;
        }
        QCoreApplication::exit(0);
    });
    return QGuiApplication::exec();
}
