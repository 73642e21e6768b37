// window-screenshot: takes a picture of the window as a user sees it at first start, for
// scripts/screenshots. Not part of the program: it links the window's library and opens
// the same window the program opens.
//
//   window-screenshot <picture.png> [<icon.ico> | <image to convert>]
//   window-screenshot <picture.png> --picker <folder>
//
// With an icon, the window first shows that icon as the result of a conversion. With any
// other file, the window converts it as if it had been dropped, and the picture is taken at
// its first report of finished sizes (or, when it fails before one, after the failure). With
// --picker, the file picker is opened over the window (as a click on the drop zone opens it),
// showing `folder`, and the picture is of the screen's area holding both windows with their
// frames (the picker alone where the screen cannot be read). The language follows
// FACETRY_LANG; the settings are those beside this tool's executable.

#include <QCursor>
#include <QApplication>
#include <QFileDialog>
#include <QPixmap>
#include <QTreeView>
#include <QGuiApplication>
#include <QImage>
#include <QPointer>
#include <QQuickWindow>
#include <QScreen>
#include <QTimer>

#include <cstdio>
#include <cstring>
#include <memory>

#include "gui/Views/main_window.h"
#include "gui/app.h"
#include "gui/main_window_view_model.h"

namespace {

// The drop zone and the chips fade their colours over at most 150 ms; the picture is taken
// well after the last of them has settled.
constexpr int kSettleMilliseconds = 900;

// How often the picker is looked at while it opens and lists its folder.
constexpr int kPollMilliseconds = 50;

void SaveOrFail(const QImage& image, const QString& target)
{
    if (image.isNull() || !image.save(target)) {
        std::fprintf(stderr, "window-screenshot: could not save %s\n", qPrintable(target));
        QCoreApplication::exit(1);
        return;
    }
    QCoreApplication::exit(0);
}

// Once the picker is framed on screen and lists the folder's entries, waits for it to settle
// and saves the screen's area that holds both frames.
void ShootWhenListed(QPointer<QFileDialog> dialog, QQuickWindow* window, const QString& target)
{
    if (dialog.isNull()) {
        std::fputs("window-screenshot: the picker closed before its picture was taken\n", stderr);
        QCoreApplication::exit(1);
        return;
    }
    const QWindow* handle = dialog->windowHandle();
    auto* list = dialog->findChild<QTreeView*>(QStringLiteral("treeView"));
    const bool shown = handle != nullptr && handle->isExposed() && !handle->frameMargins().isNull();
    const bool listed = list == nullptr || list->model()->rowCount(list->rootIndex()) > 0;
    if (!shown || !listed) {
        QTimer::singleShot(kPollMilliseconds, window,
                           [dialog, window, target] { ShootWhenListed(dialog, window, target); });
        return;
    }
    QTimer::singleShot(kSettleMilliseconds, window, [dialog, window, target] {
        if (dialog.isNull()) {
            QCoreApplication::exit(1);
            return;
        }
        QScreen* screen = window->screen();
        const QRect area = window->frameGeometry().united(dialog->frameGeometry()).intersected(screen->geometry());
        QImage image = screen->grabWindow(0, area.x(), area.y(), area.width(), area.height()).toImage();
        if (image.isNull()) {
            image = dialog->grab().toImage();
        }
        SaveOrFail(image, target);
    });
}

void ShootPicker(facetry::MainWindow& mainWindow, QQuickWindow* window, const QString& folder, const QString& target)
{
    mainWindow.OnDropZonePointerPressed(Qt::LeftButton);
    QPointer<QFileDialog> dialog = mainWindow.OpenPicker();
    if (dialog.isNull()) {
        std::fputs("window-screenshot: no picker opened\n", stderr);
        QCoreApplication::exit(1);
        return;
    }
    dialog->setDirectory(folder);
    ShootWhenListed(dialog, window, target);
}

}  // namespace

int main(int argc, char** argv)
{
    const bool picker = argc == 4 && std::strcmp(argv[2], "--picker") == 0;
    if (argc < 2 || (argc > 3 && !picker)) {
        std::fputs("usage: window-screenshot <picture.png> [<icon.ico> | <image to convert> | --picker <folder>]\n",
                   stderr);
        return 2;
    }
    facetry::PrepareGuiApplication();
    QApplication application(argc, argv);
    QGuiApplication::setApplicationName(QStringLiteral("Facetry ICO"));
    const QString target = QString::fromLocal8Bit(argv[1]);
    const QString given = argc == 3 ? QString::fromLocal8Bit(argv[2]) : QString();
    const QString pickerFolder = picker ? QString::fromLocal8Bit(argv[3]) : QString();
    const bool convert = !given.isEmpty() && !given.endsWith(QStringLiteral(".ico"), Qt::CaseInsensitive);
    const QString restore = convert ? QString() : given;

    facetry::App app;
    app.Initialize();
    auto* viewModel = new facetry::MainWindowViewModel;
    if (!restore.isEmpty()) {
        viewModel->RestoreCompletedState(restore);
    }
    facetry::MainWindow* mainWindow = app.ShowMainWindow(viewModel);
    QQuickWindow* window = mainWindow->Window();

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
    if (picker) {
        QTimer::singleShot(kSettleMilliseconds, window, [mainWindow, window, pickerFolder, target] {
            ShootPicker(*mainWindow, window, pickerFolder, target);
        });
        return QGuiApplication::exec();
    }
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
