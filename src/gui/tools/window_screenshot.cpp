// window-screenshot: takes a picture of the window as a user sees it at first start, for
// scripts/screenshots. Not part of the program: it links the window's library and opens
// the same window the program opens.
//
//   window-screenshot <picture.png> [<icon.ico> | <image to convert>]
//
// With an icon, the window first shows that icon as the result of a conversion. With any
// other file, the window converts it as if it had been dropped, and the picture is taken at
// its first report of finished sizes (or, when it fails before one, after the failure). The
// language follows FACETRY_LANG; the settings are those beside this tool's executable.

#include <QCursor>
#include <QApplication>
#include <QGuiApplication>
#include <QImage>
#include <QQuickWindow>
#include <QScreen>
#include <QTimer>

#include <cstdio>
#include <memory>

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
        std::fputs("usage: window-screenshot <picture.png> [<icon.ico> | <image to convert>]\n", stderr);
        return 2;
    }
    facetry::PrepareGuiApplication();
    QApplication application(argc, argv);
    QGuiApplication::setApplicationName(QStringLiteral("Facetry ICO"));
    const QString target = QString::fromLocal8Bit(argv[1]);
    const QString given = argc == 3 ? QString::fromLocal8Bit(argv[2]) : QString();
    const bool convert = !given.isEmpty() && !given.endsWith(QStringLiteral(".ico"), Qt::CaseInsensitive);
    const QString restore = convert ? QString() : given;

    facetry::App app;
    app.Initialize();
    auto* viewModel = new facetry::MainWindowViewModel;
    if (!restore.isEmpty()) {
        viewModel->RestoreCompletedState(restore);
    }
    QQuickWindow* window = app.ShowMainWindow(viewModel)->Window();

    // Keep the pointer out of the window, or the drop zone shows its pointer-over look.
    QCursor::setPos(window->screen(), QPoint(0, 0));
    const auto shoot = [window, target] {
        const QImage image = window->grabWindow();
        if (image.isNull() || !image.save(target)) {
            std::fprintf(stderr, "window-screenshot: could not save %s\n", qPrintable(target));
            QCoreApplication::exit(1);
            return;
        }
        QCoreApplication::exit(0);
    };
    if (!convert) {
        QTimer::singleShot(kSettleMilliseconds, window, shoot);
        return QGuiApplication::exec();
    }
    // The run's own detail comes first; the next change of the detail while it runs is the
    // first count of finished sizes, or a failure's sentence (then the run ends and is taken
    // after it has settled). The picture is taken once the whole change is made.
    auto detailChanges = std::make_shared<int>(0);
    QObject::connect(viewModel, &facetry::MainWindowViewModel::StatusDetailChanged, window,
                     [viewModel, window, detailChanges, shoot] {
                         if (viewModel->IsProcessing() && ++*detailChanges == 2) {
                             QTimer::singleShot(0, window, [viewModel, shoot] {
                                 if (viewModel->IsProcessing()) {
                                     shoot();
                                 }
                             });
                         }
                     });
    QObject::connect(viewModel, &facetry::MainWindowViewModel::IsProcessingChanged, window, [viewModel, window, shoot] {
        if (!viewModel->IsProcessing()) {
            QTimer::singleShot(kSettleMilliseconds, window, shoot);
        }
    });
    QTimer::singleShot(kSettleMilliseconds, window, [viewModel, given] { viewModel->ProcessFilesAsync({given}); });
    return QGuiApplication::exec();
}
