#pragma once

// The one window of the program. The layout lives in MainWindow.qml; this class loads it,
// gives it its data context (a MainWindowViewModel), and holds the window's input
// handlers: drag and drop, the click on the drop zone, the pickers and the language keys.
// When the window closes it disposes its data context and deletes itself later.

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
class QKeyEvent;
class QQmlEngine;
class QQmlPropertyMap;
class QQuickItem;
class QQuickWindow;

namespace facetry {

class MainWindowViewModel;

class MainWindow : public QObject {
    Q_OBJECT
    QML_NAMED_ELEMENT(MainWindowHost)
    QML_UNCREATABLE("The window is made in C++")

public:
    // Address of the layout inside the program's resources.
    static const QUrl kLayoutUrl;
    // Style class of the drop zone while a drag hovers over the window.
    static constexpr const char* kDragOverClass = "drag-over";

    explicit MainWindow(QQmlEngine& engine, QObject* parent = nullptr);
    ~MainWindow() override;

    QQuickWindow* Window() const { return window_.get(); }
    QQuickItem* DropZone() const { return dropZone_; }
    QStringList DropZoneClasses() const;

    QObject* DataContext() const { return dataContext_; }
    void SetDataContext(QObject* context);
    MainWindowViewModel* ViewModel() const;

    void Show();
    void Close();
    // First start: the centre of the screen. After a language switch: where the old one was.
    void CenterOnScreen();
    void SetStartupLocationManual() { manualStartupLocation_ = true; }
    QPoint Position() const;
    void SetPosition(QPoint position);

    // Rebuilds the window and a fresh view model in the other language.
    void ToggleLanguage();

    // Shows the folder picker; the result is the chosen local path, empty when cancelled.
    QFuture<QString> PickFolderAsync();
    bool IsFilePickerOpen() const { return filePickerOpen_; }

    // Input handlers. The drag and key handlers are fed by the window's event filter.
    void OnDragOver(QDragMoveEvent* event);
    void OnDragLeave(QDragLeaveEvent* event);
    void OnDrop(QDropEvent* event);
    bool OnKeyDown(QKeyEvent* event);
    // Pointer press on the drop zone that no button inside it took (`button` is a Qt::MouseButton).
    Q_INVOKABLE void OnDropZonePointerPressed(int button);

    // Called by the layout when its pickers close.
    Q_INVOKABLE void OnFilesPicked(const QList<QUrl>& files);
    Q_INVOKABLE void OnFolderPicked(const QUrl& folder);

signals:
    void Closed();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void InitializeComponent();
    void OnDataContextChanged();
    void OnClosed();
    void AddDropZoneClass(const QString& name);
    void RemoveDropZoneClass(const QString& name);
    QStringList FilePickerFilters() const;

    QQmlEngine& engine_;
    QQmlPropertyMap* texts_ = nullptr;
    std::unique_ptr<QQuickWindow> window_;
    QQuickItem* dropZone_ = nullptr;
    QPointer<QObject> dataContext_;
    std::optional<QPromise<QString>> folderPick_;
    bool filePickerOpen_ = false;
    bool manualStartupLocation_ = false;
    bool closed_ = false;
};

}  // namespace facetry
