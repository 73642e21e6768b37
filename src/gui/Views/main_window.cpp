#include "gui/Views/main_window.h"

#include <QDragLeaveEvent>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QClipboard>
#include <QCursor>
#include <QGuiApplication>
#include <QImage>
#include <QKeyEvent>
#include <QKeySequence>
#include <QMimeData>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QScreen>

#include <algorithm>
#include <exception>
#include <functional>
#include <memory>
#include <span>
#include <string_view>
#include <stdexcept>
#include <utility>

#include "gui/app.h"
#include "gui/clipboard_contents.h"
#include "gui/drag_drop_file_extractor.h"
#include "gui/icon_preview_item.h"
#include "gui/layout_loader.h"
#include "gui/main_window_view_model.h"
#include "gui/pickers.h"
#include "gui/window_texts.h"
#include "resources/strings.h"
#include "settings/settings_service.h"
#include "shared/image_files.h"

namespace facetry {

namespace {

// Room kept for the window's title bar and border when the window is fitted to its screen.
const QSizeF kFrameAllowance(16, 48);

}  // namespace
namespace {

QString Text(const std::string& utf8)
{
    return QString::fromStdString(utf8);
}

// Starts a run of the view model (`start` begins it). A failure that escapes the run must not
// end the program: the window stays usable, IsProcessing returns to false and the message shows
// as a warning.
void StartRun(MainWindowViewModel* viewModel, const std::function<QFuture<void>()>& start)
{
    QPointer<MainWindowViewModel> guarded(viewModel);
    auto report = [guarded](const QString& message) {
        if (guarded) {
            guarded->SetIsProcessing(false);
            guarded->SetWarningState(Text(Strings::ConversionFailedTitle()), message);
        }
    };
    try {
        start().onFailed(viewModel, [report](const std::exception& error) {
            report(QString::fromUtf8(error.what()));
        });
    } catch (const std::exception& error) {
        report(QString::fromUtf8(error.what()));
    }
}

void StartRun(MainWindowViewModel* viewModel, const QStringList& paths)
{
    StartRun(viewModel, [viewModel, &paths] { return viewModel->ProcessFilesAsync(paths); });
}

}  // namespace

const QUrl MainWindow::kLayoutUrl(QStringLiteral("qrc:/qt/qml/Facetry/Gui/MainWindow.qml"));

MainWindow::MainWindow(QQmlEngine& engine, MainWindowViewModel& viewModel, QObject* parent)
    : QObject(parent), engine_(engine), viewModel_(&viewModel)
{
    InitializeComponent();
    ConnectViewModel();
    // Drag and drop and keys are handled for the whole window, not only over the drop zone.
    // The filter also sees the close first: the data context is disposed before the window's
    // own closing logic runs.
    window_->installEventFilter(this);
}

MainWindow::~MainWindow()
{
    delete picker_.data();  // a picker does not outlive the window it was opened over
    if (pathPick_) {
        pathPick_->finish();  // no result: the view model takes it as a cancel
        pathPick_.reset();
    }
    if (window_) {
        window_->removeEventFilter(this);
    }
}

void MainWindow::InitializeComponent()
{
    if (engine_.imageProvider(QString::fromLatin1(PreviewImageProvider::kName)) == nullptr) {
        engine_.addImageProvider(QString::fromLatin1(PreviewImageProvider::kName), new PreviewImageProvider);
    }

    // The fixed texts are read once, now: a window shows one language for its whole life.
    texts_ = new WindowTexts(this);
    std::unique_ptr<QObject> root = LoadLayout(engine_, kLayoutUrl,
                                               {
                                                   {QStringLiteral("host"), QVariant::fromValue<QObject*>(this)},
                                                   {QStringLiteral("viewModel"),
                                                    QVariant::fromValue<QObject*>(viewModel_.data())},
                                                   {QStringLiteral("texts"), QVariant::fromValue<QObject*>(texts_)},
                                               });
    auto* window = qobject_cast<QQuickWindow*>(root.get());
    if (window == nullptr) {
        throw std::runtime_error("the window layout is not a window");
    }
    root.release();
    window_.reset(window);
    layout_ = window_->findChild<QQuickItem*>(QStringLiteral("Layout"));
    if (layout_ == nullptr) {
        throw std::runtime_error("the window layout has no Layout");
    }
    dropZone_ = window_->findChild<QQuickItem*>(QStringLiteral("DropZone"));
    if (dropZone_ == nullptr) {
        throw std::runtime_error("the window layout has no DropZone");
    }
}

QStringList MainWindow::FilePickerFilters() const
{
    const auto filter = [](const std::string& label, std::span<const std::string_view> extensions) {
        QStringList withoutDot;
        for (const std::string_view extension : extensions) {
            const std::string_view name = extension.substr(1);
            withoutDot.append(QString::fromLatin1(name.data(), static_cast<qsizetype>(name.size())));
        }
        return PickerFilter(Text(label), withoutDot);
    };
    constexpr std::string_view png[] = {".png"};
    constexpr std::string_view jpeg[] = {".jpg", ".jpeg"};
    constexpr std::string_view bmp[] = {".bmp"};
    constexpr std::string_view webp[] = {".webp"};
    constexpr std::string_view svg[] = {".svg", ".svgz"};
    // The first entry, the one the picker starts with, offers every extension the conversion accepts.
    return {
        filter(Strings::FileTypeSupportedImages(), kSupportedImageExtensions),
        filter(Strings::FileTypePng(), png),
        filter(Strings::FileTypeJpeg(), jpeg),
        filter(Strings::FileTypeBmp(), bmp),
        filter(Strings::FileTypeWebp(), webp),
        filter(Strings::FileTypeSvg(), svg),
    };
}

// --- view model -----------------------------------------------------------------------

void MainWindow::ConnectViewModel()
{
    QPointer<MainWindow> self(this);
    viewModel_->RequestFolderPickAsync = [self]() -> QFuture<QString> {
        return self ? self->PickFolderAsync() : QtFuture::makeReadyFuture(QString());
    };
    viewModel_->RequestLanguageToggle = [self]() {
        if (self) {
            self->ToggleLanguage();
        }
    };
    viewModel_->RequestIconSavePathAsync = [self](const QString& suggestedPath) -> QFuture<QString> {
        return self ? self->PickIconSavePathAsync(suggestedPath) : QtFuture::makeReadyFuture(QString());
    };
}

// --- showing and closing ----------------------------------------------------------------

void MainWindow::Show()
{
    if (!manualStartupLocation_) {
        CenterOnScreen();
        centreFrameWhenShown_ = true;
    } else if (QScreen* screen = QGuiApplication::screenAt(Position() + QPoint(1, 1))) {
        SetContentScale(FitScale(LayoutSize(), screen->availableGeometry().size()));
    }
    window_->show();
    window_->requestActivate();
}

void MainWindow::Close()
{
    window_->close();
}

double MainWindow::FitScale(QSizeF logical, QSizeF available)
{
    const double width = available.width() - kFrameAllowance.width();
    const double height = available.height() - kFrameAllowance.height();
    if (logical.isEmpty() || width <= 0 || height <= 0) {
        return 1.0;
    }
    return std::min({1.0, width / logical.width(), height / logical.height()});
}

QSizeF MainWindow::LayoutSize() const
{
    return layout_->size();
}

void MainWindow::SetContentScale(double scale)
{
    if (scale == contentScale_) {
        return;
    }
    contentScale_ = scale;
    emit ContentScaleChanged();
}

void MainWindow::CenterOnScreen()
{
    QScreen* screen = QGuiApplication::screenAt(QCursor::pos());
    if (screen == nullptr) {
        screen = window_->screen() != nullptr ? window_->screen() : QGuiApplication::primaryScreen();
    }
    if (screen == nullptr) {
        return;
    }
    window_->setScreen(screen);
    const QRect available = screen->availableGeometry();
    SetContentScale(FitScale(LayoutSize(), available.size()));
    SetPosition(QPoint(available.x() + (available.width() - window_->width()) / 2,
                       available.y() + (available.height() - window_->height()) / 2));
}

void MainWindow::CentreFrame()
{
    // The window was centred by its own size; the frame the window manager has put around it
    // is known only now, and the whole of it is what a person sees centred.
    const QMargins margins = window_->frameMargins();
    QScreen* screen = window_->screen();
    if (margins.isNull() || screen == nullptr) {
        return;
    }
    const QRect available = screen->availableGeometry();
    const QSize frame = window_->frameGeometry().size();
    window_->setFramePosition(QPoint(available.x() + std::max(0, (available.width() - frame.width()) / 2),
                                     available.y() + std::max(0, (available.height() - frame.height()) / 2)));
}

QPoint MainWindow::Position() const
{
    return window_->position();
}

void MainWindow::SetPosition(QPoint position)
{
    window_->setPosition(position);
}

void MainWindow::OnClosed()
{
    if (closed_) {
        return;
    }
    closed_ = true;
    // A picker left open goes with its window, as a cancel.
    if (picker_) {
        picker_->reject();
    }
    if (MainWindowViewModel* viewModel = ViewModel()) {
        viewModel->Dispose();
    }
    emit Closed();
    deleteLater();
}

// --- language -----------------------------------------------------------------------

void MainWindow::ToggleLanguage()
{
    // Never while a conversion runs: its view model must not be replaced.
    if (MainWindowViewModel* viewModel = ViewModel(); viewModel != nullptr && viewModel->IsProcessing()) {
        return;
    }
    // From now on every text read from the table is in the other language, Qt's own too.
    Strings::SwitchLanguage();
    UseWindowLanguageForQtTexts();
    // Without the application's window lifetime nothing is rebuilt.
    App* app = App::Current();
    if (app == nullptr) {
        return;
    }
    QPointer<MainWindow> oldWindow = app->MainWindowHandle();
    QPointer<MainWindowViewModel> oldViewModel = oldWindow ? oldWindow->ViewModel() : nullptr;
    // A fresh view model reads the persisted choices again; of the old state only a
    // completed result with previews is carried over.
    MainWindowViewModel* current = oldViewModel ? oldViewModel.data() : ViewModel();
    auto* newViewModel = new MainWindowViewModel(current ? current->Settings() : SettingsService::Instance());
    if (oldViewModel && oldViewModel->HasPreview() && oldViewModel->LastOutputPath() &&
        !oldViewModel->LastOutputPath()->isEmpty()) {
        newViewModel->RestoreCompletedState(*oldViewModel->LastOutputPath());
    }
    // The new window opens where the old one is, becomes the main window and is on screen
    // before the old one closes: closing the last window would end the process.
    auto* newWindow = new MainWindow(app->Engine(), *newViewModel);
    newViewModel->setParent(newWindow);
    newWindow->SetStartupLocationManual();
    newWindow->SetPosition(oldWindow ? oldWindow->Position() : Position());
    app->SetMainWindow(newWindow);
    newWindow->Show();
    if (oldWindow) {
        oldWindow->Close();
    }
    // Disposal is idempotent; the old window's closing has done it already.
    if (oldViewModel) {
        oldViewModel->Dispose();
    }
}

// --- pickers --------------------------------------------------------------------------

QFileDialog* MainWindow::OpenPicker() const
{
    return picker_.data();
}

std::optional<QFuture<QString>> MainWindow::BeginPathPick()
{
    if (pathPick_) {
        return std::nullopt;  // one path picker at a time
    }
    pathPick_.emplace();
    pathPick_->start();
    return pathPick_->future();
}

QFuture<QString> MainWindow::PickFolderAsync()
{
    std::optional<QFuture<QString>> future = BeginPathPick();
    if (!future) {
        return QtFuture::makeReadyFuture(QString());
    }
    QPointer<MainWindow> self(this);
    picker_ = OpenFolderPicker(window_.get(), Text(Strings::SelectFolderDialogTitle()), [self](const QUrl& folder) {
        if (self) {
            self->OnPathPicked(folder);
        }
    });
    return *future;
}

QFuture<QString> MainWindow::PickIconSavePathAsync(const QString& suggestedPath)
{
    std::optional<QFuture<QString>> future = BeginPathPick();
    if (!future) {
        return QtFuture::makeReadyFuture(QString());
    }
    QPointer<MainWindow> self(this);
    picker_ = OpenIconSavePicker(window_.get(), Text(Strings::SavePastedIconTitle()),
                                 PickerFilter(Text(Strings::FileTypeIco()), {QStringLiteral("ico")}), suggestedPath,
                                 [self](const QUrl& file) {
                                     if (self) {
                                         self->OnPathPicked(file);
                                     }
                                 });
    return *future;
}

void MainWindow::OnPathPicked(const QUrl& chosen)
{
    if (!pathPick_) {
        return;
    }
    // A choice without a local path (a virtual location) counts as a cancel.
    pathPick_->addResult(chosen.isLocalFile() ? chosen.toLocalFile() : QString());
    pathPick_->finish();
    pathPick_.reset();
}

void MainWindow::OnDropZonePointerPressed(int button)
{
    if (button != Qt::LeftButton || filePickerOpen_) {
        return;
    }
    MainWindowViewModel* viewModel = ViewModel();
    if (viewModel == nullptr || viewModel->IsProcessing()) {
        return;
    }
    filePickerOpen_ = true;
    // The picker opens once the press (or key) that asked for it has been delivered, not from
    // inside its delivery. Shown there, the modal picker makes Qt send this window a Leave and
    // hover events at once; in Qt 6.4 those rewrite the state of the press still being delivered
    // (the event shares its point with the pointer's own record), and Qt Quick then gives the
    // drop zone's click area, which has taken the press, no pointer grab. Nothing ever ends that
    // press: its release reaches a blocked window and is dropped, and the window losing the
    // keyboard ends grabs only. The zone would ignore every later left press.
    QMetaObject::invokeMethod(this, &MainWindow::OpenFilePicker, Qt::QueuedConnection);
}

void MainWindow::OpenFilePicker()
{
    if (!filePickerOpen_) {
        return;  // settled meanwhile (OnFilesPicked)
    }
    QPointer<MainWindow> self(this);
    picker_ = OpenImageFilesPicker(window_.get(), Text(Strings::FilePickerTitle()), FilePickerFilters(),
                                   [self](const QList<QUrl>& files) {
                                       if (self) {
                                           self->OnFilesPicked(files);
                                       }
                                   });
}

void MainWindow::OnFilesPicked(const QList<QUrl>& files)
{
    filePickerOpen_ = false;
    QStringList paths;
    for (const QUrl& url : files) {
        const QString path = url.isLocalFile() ? url.toLocalFile() : QString();
        if (!path.isEmpty() && QFileInfo(path).isFile()) {
            paths.append(path);
        }
    }
    MainWindowViewModel* viewModel = ViewModel();
    if (viewModel != nullptr && !paths.isEmpty()) {
        StartRun(viewModel, paths);
    }
}

// --- drag and drop --------------------------------------------------------------------

void MainWindow::SetDragOver(bool value)
{
    if (dragOver_ != value) {
        dragOver_ = value;
        emit DragOverChanged();
    }
}

void MainWindow::OnDragOver(QDragMoveEvent* event)
{
    MainWindowViewModel* viewModel = ViewModel();
    if (viewModel != nullptr && viewModel->IsProcessing()) {
        event->setDropAction(Qt::IgnoreAction);
        event->ignore();
        SetDragOver(false);
        return;
    }
    // The contents are not examined here; unusable data is reported at drop time.
    event->setDropAction(Qt::CopyAction);
    event->accept();
    SetDragOver(true);
}

void MainWindow::OnDragLeave(QDragLeaveEvent* event)
{
    Q_UNUSED(event);
    SetDragOver(false);
}

void MainWindow::OnDrop(QDropEvent* event)
{
    SetDragOver(false);
    event->setDropAction(Qt::CopyAction);
    event->accept();
    MainWindowViewModel* viewModel = ViewModel();
    if (viewModel == nullptr || viewModel->IsProcessing()) {
        return;
    }
    QStringList paths;
    try {
        paths = DragDropFileExtractor::ExtractFilePaths(event);
    } catch (const std::exception& error) {
        viewModel->SetWarningState(Text(Strings::NoFilesFoundTitle()), QString::fromUtf8(error.what()));
        return;
    }
    if (paths.isEmpty()) {
        viewModel->SetWarningState(Text(Strings::NoFilesFoundTitle()), Text(Strings::NoFilesFoundDetail()));
        return;
    }
    StartRun(viewModel, paths);
}

// --- paste ----------------------------------------------------------------------------

void MainWindow::Paste()
{
    MainWindowViewModel* viewModel = ViewModel();
    if (viewModel == nullptr || viewModel->IsProcessing() || pathPick_) {
        return;
    }
    const QMimeData* data = QGuiApplication::clipboard()->mimeData();
    QStringList paths;
    std::optional<QImage> picture;
    try {
        if (data != nullptr) {
            paths = ClipboardFilePaths(*data);
            if (paths.isEmpty()) {
                picture = ClipboardPicture(*data);
            }
        }
    } catch (const std::exception& error) {
        viewModel->SetWarningState(Text(Strings::NoFilesFoundTitle()), QString::fromUtf8(error.what()));
        return;
    }
    if (!paths.isEmpty()) {
        StartRun(viewModel, paths);
    } else if (picture) {
        StartRun(viewModel, [viewModel, &picture] { return viewModel->ProcessPastedPictureAsync(*picture); });
    } else {
        viewModel->SetWarningState(Text(Strings::NoFilesFoundTitle()), Text(Strings::NoFilesFoundDetail()));
    }
}

// --- keys -----------------------------------------------------------------------------

bool MainWindow::OnKeyDown(QKeyEvent* event)
{
    if (event->matches(QKeySequence::Paste)) {
        event->accept();
        Paste();
        return true;
    }
    const bool languageKey = event->key() == Qt::Key_F2 ||
                             (event->key() == Qt::Key_L && event->modifiers().testFlag(Qt::ControlModifier));
    if (!languageKey) {
        return false;
    }
    event->accept();
    ToggleLanguage();
    return true;
}

bool MainWindow::eventFilter(QObject* watched, QEvent* event)
{
    if (watched != window_.get()) {
        return QObject::eventFilter(watched, event);
    }
    switch (event->type()) {
    case QEvent::DragEnter:
    case QEvent::DragMove:
        OnDragOver(static_cast<QDragMoveEvent*>(event));
        return true;
    case QEvent::DragLeave:
        OnDragLeave(static_cast<QDragLeaveEvent*>(event));
        return false;
    case QEvent::Drop:
        OnDrop(static_cast<QDropEvent*>(event));
        return true;
    case QEvent::Expose:
        if (centreFrameWhenShown_ && window_->isExposed()) {
            centreFrameWhenShown_ = false;
            CentreFrame();
        }
        return false;
    case QEvent::KeyPress:
        return OnKeyDown(static_cast<QKeyEvent*>(event));
    case QEvent::Close:
        OnClosed();
        return false;
    default:
        return QObject::eventFilter(watched, event);
    }
}

}  // namespace facetry
