// window-screenshot: takes a picture of the window as a user sees it at first start, for
// scripts/screenshots. Not part of the program: it links the window's library and opens
// the same window the program opens.
//
//   window-screenshot <picture.png> [<icon.ico> | <image to convert> [sizes | reading]]
//   window-screenshot <picture.png> --picker <folder>
//
// With an icon, the window first shows that icon as the result of a conversion. With any
// other file, the window converts it as if it had been dropped, and the picture is taken at
// its first report of finished sizes, or with "reading" once the picture's reading is at
// least a third done (or, when it fails before then, after the failure); leaving then cancels
// the conversion. With --picker, the file picker is opened over the window (as a click on the
// drop zone opens it), showing `folder`, and the picture is of the screen's area holding both
// windows with their frames (the picker alone where the screen cannot be read). The language
// follows FACETRY_LANG; the settings are those beside this tool's executable.

#include <QCursor>
#include <QApplication>
#include <QFileDialog>
#include <QFileInfo>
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
#include "resources/strings.h"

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

// How far the reading is when a picture of it is taken.
constexpr int kReadingPercent = 33;

// Whether the status detail `detail` is the moment to take: the first count of finished sizes,
// or (`reading`) the reading of `fileName` at least kReadingPercent done.
bool IsTheMoment(const QString& detail, bool reading, const std::string& fileName, int sizes)
{
    for (int step = reading ? kReadingPercent : 1; step <= (reading ? 100 : sizes); ++step) {
        const std::string text =
            reading ? facetry::Strings::ReadingProgress(step, fileName) : facetry::Strings::RenderingProgress(step, sizes, fileName);
        if (detail == QString::fromStdString(text)) {
            return true;
        }
    }
    return false;
}

}  // namespace

int main(int argc, char** argv)
{
    const bool picker = argc == 4 && std::strcmp(argv[2], "--picker") == 0;
    const bool reading = argc == 4 && !picker && std::strcmp(argv[3], "reading") == 0;
    if (argc < 2 || argc > 4 || (argc == 4 && !picker && !reading && std::strcmp(argv[3], "sizes") != 0)) {
        std::fputs("usage: window-screenshot <picture.png> [<icon.ico> | <image to convert> [sizes | reading] | "
                   "--picker <folder>]\n",
                   stderr);
        return 2;
    }
    facetry::PrepareGuiApplication();
    QApplication application(argc, argv);
    QGuiApplication::setApplicationName(QStringLiteral("Facetry ICO"));
    const QString target = QString::fromLocal8Bit(argv[1]);
    const QString given = argc >= 3 && !picker ? QString::fromLocal8Bit(argv[2]) : QString();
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
    // While the run goes on, each change of the detail is looked at; the picture is taken at
    // the moment asked for, once the whole change is made (or, after a failure, once the run
    // has ended and settled).
    const std::string fileName = QFileInfo(given).fileName().toStdString();
    const int sizes = static_cast<int>(viewModel->SelectedSizes().size());
    auto taken = std::make_shared<bool>(false);
    QObject::connect(viewModel, &facetry::MainWindowViewModel::StatusDetailChanged, window,
                     [viewModel, window, taken, shoot, reading, fileName, sizes] {
                         if (*taken || !viewModel->IsProcessing() ||
                             !IsTheMoment(viewModel->StatusDetail(), reading, fileName, sizes)) {
                             return;
                         }
                         QTimer::singleShot(0, window, [viewModel, shoot, taken, reading, fileName, sizes] {
                             if (!*taken && viewModel->IsProcessing() &&
                                 IsTheMoment(viewModel->StatusDetail(), reading, fileName, sizes)) {
                                 *taken = true;
                                 shoot();
                             }
                         });
                     });
    QObject::connect(viewModel, &facetry::MainWindowViewModel::IsProcessingChanged, window, [viewModel, window, shoot] {
        if (!viewModel->IsProcessing()) {
            QTimer::singleShot(kSettleMilliseconds, window, shoot);
        }
    });
    QTimer::singleShot(kSettleMilliseconds, window, [viewModel, given] { viewModel->ProcessFilesAsync({given}); });
    return QGuiApplication::exec();
}
