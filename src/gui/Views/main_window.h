#pragma once

// The one window of the program. The layout lives in MainWindow.qml; this class loads it
// with its data context (a MainWindowViewModel) and its fixed texts (WindowTexts) as required
// properties, and holds the window's input handlers: drag and drop, the click on the drop
// zone, the pickers and the language keys. It opens the pickers (gui/pickers.h) over its window and tells the layout
// about a drag through the DragOver property. When the window closes it disposes its data
// context and deletes itself later.

#include <QFuture>
#include <QObject>
#include <QPoint>
#include <QPointer>
#include <QPromise>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <QtQml/qqmlregistration.h>

#include <memory>
#include <optional>

class QDragLeaveEvent;
class QDragMoveEvent;
class QDropEvent;
class QFileDialog;
class QKeyEvent;
class QQmlEngine;
class QQuickItem;
class QQuickWindow;

namespace facetry {

class MainWindowViewModel;
class WindowTexts;

class MainWindow : public QObject {
    Q_OBJECT
    QML_NAMED_ELEMENT(MainWindowHost)
    QML_UNCREATABLE("The window is made in C++")
    // True while a drag hovers over the window and may be dropped.
    Q_PROPERTY(bool DragOver READ IsDragOver NOTIFY DragOverChanged)
    // The layout is drawn at this scale: 1 where the window fits its screen, less where it
    // would not (the window keeps its proportions and shrinks as a whole).
    Q_PROPERTY(double ContentScale READ ContentScale NOTIFY ContentScaleChanged)

public:
    // Address of the layout inside the program's resources.
    static const QUrl kLayoutUrl;
    // Loads the layout bound to `viewModel`, which must outlive the layout: making this
    // window the view model's parent does that (children go after the layout).
    MainWindow(QQmlEngine& engine, MainWindowViewModel& viewModel, QObject* parent = nullptr);
    ~MainWindow() override;

    QQuickWindow* Window() const { return window_.get(); }
    QQuickItem* DropZone() const { return dropZone_; }
    bool IsDragOver() const { return dragOver_; }

    // The view model the window was made with; null once it has been deleted.
    MainWindowViewModel* ViewModel() const { return viewModel_; }

    void Show();
    void Close();
    // First start: the centre of the screen that has the pointer. After a language switch:
    // where the old one was. Either way the window is scaled to fit its screen.
    void CenterOnScreen();

    // How far a layout of `logical` size (plus room for the window's frame) must shrink to fit
    // in `available`; 1 when it fits as it is.
    static double FitScale(QSizeF logical, QSizeF available);
    // The layout's own size, before the window's scale (Theme.qml defines it).
    QSizeF LayoutSize() const;
    double ContentScale() const { return contentScale_; }
    void SetContentScale(double scale);
    void SetStartupLocationManual() { manualStartupLocation_ = true; }
    QPoint Position() const;
    void SetPosition(QPoint position);

    // Rebuilds the window and a fresh view model in the other language.
    void ToggleLanguage();

    // Shows the folder picker; the result is the chosen local path, empty when cancelled.
    QFuture<QString> PickFolderAsync();
    // Shows the picker that asks where a pasted picture's icon goes, offering `suggestedPath`;
    // the result is the chosen local path, empty when cancelled.
    QFuture<QString> PickIconSavePathAsync(const QString& suggestedPath);
    bool IsFilePickerOpen() const { return filePickerOpen_; }
    // The picker on screen, file or folder; null when none is.
    QFileDialog* OpenPicker() const;

    // Input handlers. The drag and key handlers are fed by the window's event filter.
    void OnDragOver(QDragMoveEvent* event);
    void OnDragLeave(QDragLeaveEvent* event);
    void OnDrop(QDropEvent* event);
    bool OnKeyDown(QKeyEvent* event);
    // Pointer press on the drop zone that no button inside it took (`button` is a Qt::MouseButton).
    // A left press sets the picker-open flag at once; the picker itself comes up as soon as the
    // press has been delivered.
    Q_INVOKABLE void OnDropZonePointerPressed(int button);

    // Pastes what the clipboard holds (Ctrl+V, or Paste in the drop zone's menu): files and
    // folders it names go as a drop does, with the same messages; else a picture it holds is
    // converted into an icon whose name and folder the user chooses; else the drop's warning.
    // Nothing while a conversion runs.
    Q_INVOKABLE void Paste();

    // Called when the pickers close, with what was chosen (nothing when cancelled).
    void OnFilesPicked(const QList<QUrl>& files);
    void OnPathPicked(const QUrl& chosen);

signals:
    void Closed();
    void DragOverChanged();
    void ContentScaleChanged();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void InitializeComponent();
    void ConnectViewModel();
    void OnClosed();
    void SetDragOver(bool value);
    void CentreFrame();
    QStringList FilePickerFilters() const;
    void OpenFilePicker();
    // The future a path picker answers through OnPathPicked; none while one is open already.
    std::optional<QFuture<QString>> BeginPathPick();

    QQmlEngine& engine_;
    WindowTexts* texts_ = nullptr;
    std::unique_ptr<QQuickWindow> window_;
    QQuickItem* layout_ = nullptr;
    QQuickItem* dropZone_ = nullptr;
    QPointer<MainWindowViewModel> viewModel_;
    std::optional<QPromise<QString>> pathPick_;
    QPointer<QFileDialog> picker_;
    bool filePickerOpen_ = false;
    bool manualStartupLocation_ = false;
    bool centreFrameWhenShown_ = false;
    double contentScale_ = 1.0;
    bool closed_ = false;
    bool dragOver_ = false;
};

}  // namespace facetry
