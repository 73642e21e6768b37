#include "gui/pickers.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QHeaderView>
#include <QIdentityProxyModel>
#include <QLibraryInfo>
#include <QListView>
#include <QLocale>
#include <QPalette>
#include <QPointer>
#include <QScreen>
#include <QSplitter>
#include <QStyle>
#include <QTimer>
#include <QTranslator>
#include <QTreeView>
#include <QWindow>

#include <algorithm>
#include <memory>
#include <utility>

#include "platform/path_identity.h"
#include "resources/strings.h"

namespace facetry {
namespace {

// The widget dialog's size where the screen has room for it.
constexpr QSize kPreferredDialogSize(760, 500);
// The widest the widget dialog's list of places ("Computer", a home folder) is made, and
// the narrowest dialog that still shows it beside the files (a narrower one gives the files
// all its width; the list can be dragged out again).
constexpr int kPlacesWidth = 150;
constexpr int kNarrowestDialogWithPlaces = 480;
// The room kept between the dialog's frame and the edges of the screen's free area.
constexpr int kScreenGap = 8;
// The frame a window manager is assumed to give the dialog while its main window has none
// to go by (the main window is framed alike once it is on screen).
constexpr QMargins kAssumedFrame(4, 28, 4, 4);
// A name of ordinary length: the name column is never narrower than it.
constexpr char16_t kTypicalName[] = u"holiday-photo.png";

// Where the last picker was left, so that the next one opens there (for this run only).
QString& LastFolder()
{
    static QString folder;
    return folder;
}

// The window's language as a locale for dates and sizes. Where the system's own locale is
// in that language its regional formats are kept (a British date stays day-first).
QLocale WindowLocale()
{
    const QLocale::Language language = Strings::IsJapanese() ? QLocale::Japanese : QLocale::English;
    const QLocale system = QLocale::system();
    if (system.language() == language) {
        return system;
    }
    return QLocale(language, language == QLocale::Japanese ? QLocale::Japan : QLocale::UnitedStates);
}

// Shows the file model's dates, sizes and folder type in the window's language. The file
// model itself formats dates and sizes in the system's locale, whatever language the window
// is in, and names a folder's type with a word that Qt's translations leave in English.
class WindowLanguageColumns : public QIdentityProxyModel {
public:
    using QIdentityProxyModel::QIdentityProxyModel;

    QVariant data(const QModelIndex& index, int role) const override
    {
        auto* files = qobject_cast<QFileSystemModel*>(sourceModel());
        const int column = index.column();
        const bool ours = column == kSizeColumn || column == kTypeColumn || column == kDateColumn;
        if (role != Qt::DisplayRole || files == nullptr || !ours) {
            return QIdentityProxyModel::data(index, role);
        }
        const QFileInfo info = files->fileInfo(mapToSource(index));
        switch (column) {
        case kDateColumn:
            return locale_.toString(info.lastModified(), QLocale::ShortFormat);
        case kSizeColumn:
            return info.isDir() ? QString() : locale_.formattedDataSize(info.size());
        default:
            return info.isDir() ? QString::fromStdString(Strings::FileTypeFolder())
                                : QIdentityProxyModel::data(index, role);
        }
    }

private:
    static constexpr int kSizeColumn = 1;
    static constexpr int kTypeColumn = 2;
    static constexpr int kDateColumn = 3;
    QLocale locale_ = WindowLocale();
};

// The window's Theme (Theme.qml), as the main window's layout offers it; null for a window
// without one.
QObject* WindowTheme(const QWindow* owner)
{
    return owner != nullptr ? owner->property("theme").value<QObject*>() : nullptr;
}

// The window's colours (Theme.qml) in the roles a widget style paints with.
QPalette PickerPalette(const QObject& theme)
{
    const auto colour = [&theme](const char* role) { return theme.property(role).value<QColor>(); };
    QPalette palette;
    palette.setColor(QPalette::Window, colour("panel"));
    palette.setColor(QPalette::WindowText, colour("textPrimary"));
    palette.setColor(QPalette::Base, colour("windowBackground"));
    palette.setColor(QPalette::AlternateBase, colour("previewFrame"));
    palette.setColor(QPalette::Text, colour("textPrimary"));
    palette.setColor(QPalette::PlaceholderText, colour("textMuted"));
    palette.setColor(QPalette::Button, colour("pill"));
    palette.setColor(QPalette::ButtonText, colour("textPrimary"));
    palette.setColor(QPalette::BrightText, colour("textOnAccent"));
    palette.setColor(QPalette::Light, colour("pillHoverBorder"));
    palette.setColor(QPalette::Midlight, colour("pillBorder"));
    palette.setColor(QPalette::Mid, colour("panelBorder"));
    palette.setColor(QPalette::Dark, colour("strip"));
    palette.setColor(QPalette::Shadow, colour("windowBackground"));
    palette.setColor(QPalette::Highlight, colour("accentStrong"));
    palette.setColor(QPalette::HighlightedText, colour("textOnAccent"));
    palette.setColor(QPalette::Link, colour("accentLight"));
    palette.setColor(QPalette::LinkVisited, colour("accentText"));
    palette.setColor(QPalette::ToolTipBase, colour("toolTip"));
    palette.setColor(QPalette::ToolTipText, colour("toolTipText"));
    for (const QPalette::ColorRole role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText}) {
        palette.setColor(QPalette::Disabled, role, colour("textMuted"));
    }
    palette.setColor(QPalette::Disabled, QPalette::Highlight, colour("hint"));
    return palette;
}

// The window's dark colours and its detail type size (Theme.qml) for the widget dialog. The
// desktop's own dialog draws itself and is left alone.
void DressLikeTheWindow(QFileDialog* dialog, QWindow* owner)
{
    const QObject* theme = WindowTheme(owner);
    if (theme == nullptr || dialog->findChild<QTreeView*>(QStringLiteral("treeView")) == nullptr) {
        return;
    }
    dialog->setPalette(PickerPalette(*theme));
    QFont font = dialog->font();
    font.setPointSizeF(theme->property("fontDetail").toReal());
    dialog->setFont(font);
}

// Keeps the details view readable at any size: the name column takes the room the others
// leave (they are as wide as their contents), and never less than a name of ordinary length;
// where that leaves too little room, the list scrolls sideways instead.
class ReadableColumns : public QObject {
public:
    explicit ReadableColumns(QTreeView* view) : QObject(view), view_(view)
    {
        QHeaderView* header = view->header();
        header->setStretchLastSection(false);
        header->setSectionResizeMode(QHeaderView::ResizeToContents);
        header->setSectionResizeMode(0, QHeaderView::Stretch);
        view->viewport()->installEventFilter(this);
        // The other columns grow as their contents arrive; the name column is fitted again
        // once their sizes are settled.
        connect(header, &QHeaderView::sectionResized, this, [this](int section) {
            if (section != 0) {
                FitLater();
            }
        });
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Resize) {
            FitLater();
        }
        return QObject::eventFilter(watched, event);
    }

private:
    void FitLater()
    {
        if (!pending_) {
            pending_ = true;
            QTimer::singleShot(0, this, [this] {
                pending_ = false;
                Fit();
            });
        }
    }

    void Fit()
    {
        QHeaderView* header = view_->header();
        int others = 0;
        for (int section = 1; section < header->count(); ++section) {
            if (!header->isSectionHidden(section)) {
                others += header->sectionSize(section);
            }
        }
        const int needed = ReadableNameWidth();
        if (view_->viewport()->width() - others >= needed) {
            header->setSectionResizeMode(0, QHeaderView::Stretch);
        } else {
            header->setSectionResizeMode(0, QHeaderView::Interactive);
            header->resizeSection(0, needed);
        }
    }

    // A name of ordinary length with its icon and the view's margins around them.
    int ReadableNameWidth() const
    {
        const int text = view_->fontMetrics().horizontalAdvance(QString::fromUtf16(kTypicalName));
        return text + view_->iconSize().width() + 4 * view_->style()->pixelMetric(QStyle::PM_FocusFrameHMargin) + 8;
    }

    QTreeView* view_;
    bool pending_ = false;
};

// Gives the widget dialog readable columns (ReadableColumns) and a list of places as wide as
// its names, or none where the dialog is too narrow to spare the room. The desktop's own
// dialog has no such parts and is left alone.
void LayOutForReading(QFileDialog* dialog)
{
    if (auto* view = dialog->findChild<QTreeView*>(QStringLiteral("treeView"))) {
        new ReadableColumns(view);
    }
    auto* splitter = dialog->findChild<QSplitter*>(QStringLiteral("splitter"));
    auto* places = dialog->findChild<QListView*>(QStringLiteral("sidebar"));
    if (splitter != nullptr && places != nullptr) {
        const int wanted = places->sizeHintForColumn(0) + 2 * places->frameWidth() +
                           places->style()->pixelMetric(QStyle::PM_ScrollBarExtent);
        const int width = dialog->width() < kNarrowestDialogWithPlaces ? 0 : std::min(kPlacesWidth, wanted);
        if (width == 0) {
            splitter->setCollapsible(0, true);
        }
        splitter->setSizes({width, std::max(1, dialog->width() - width)});
    }
}

// Where a frame of `frame` size sits centred on `owner`'s frame, kept inside `area`.
QPoint CentredFramePosition(const QWindow* owner, QSize frame, const QRect& area)
{
    const QPoint topLeft = owner->frameGeometry().center() - QPoint(frame.width() / 2, frame.height() / 2);
    return {std::clamp(topLeft.x(), area.left(), std::max(area.left(), area.right() + 1 - frame.width())),
            std::clamp(topLeft.y(), area.top(), std::max(area.top(), area.bottom() + 1 - frame.height()))};
}

// The room a dialog framed by `frame` has inside `area`, a gap kept to every edge.
QSize RoomInside(const QRect& area, const QMargins& frame)
{
    return area.size() - QSize(frame.left() + frame.right() + 2 * kScreenGap,
                               frame.top() + frame.bottom() + 2 * kScreenGap);
}

// Once the widget dialog is on screen with its frame, shrinks it where its real frame leaves
// it too large for the screen's free area, and moves the whole frame to the middle of the main
// window's (the window manager decorates it only when it is shown).
class CentreFrameOnFirstShow : public QObject {
public:
    CentreFrameOnFirstShow(QWindow* dialog, QWindow* owner) : QObject(dialog), dialog_(dialog), owner_(owner) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() != QEvent::Expose || !dialog_->isExposed()) {
            return QObject::eventFilter(watched, event);
        }
        // Once only: moving the frame may expose the dialog again.
        dialog_->removeEventFilter(this);
        deleteLater();
        if (owner_ && owner_->screen() != nullptr && !dialog_->frameMargins().isNull()) {
            const QRect area = owner_->screen()->availableGeometry();
            const QSize room = RoomInside(area, dialog_->frameMargins());
            if (dialog_->width() > room.width() || dialog_->height() > room.height()) {
                dialog_->resize(dialog_->size().boundedTo(room));
            }
            const QSize frame = dialog_->size().grownBy(dialog_->frameMargins());
            dialog_->setFramePosition(CentredFramePosition(owner_, frame, area));
        }
        return false;
    }

private:
    QWindow* dialog_;
    QPointer<QWindow> owner_;
};

// Modal over `owner`, centred on it and sized to fit inside its screen's free area.
void PlaceOver(QFileDialog* dialog, QWindow* owner)
{
    dialog->setWindowModality(Qt::WindowModal);
    if (owner == nullptr) {
        return;
    }
    dialog->winId();  // the dialog needs its own window to be given a parent window
    QWindow* handle = dialog->windowHandle();
    if (handle == nullptr) {
        return;
    }
    handle->setTransientParent(owner);
    const QScreen* screen = owner->screen();
    const QRect area = screen != nullptr ? screen->availableGeometry() : QRect(QPoint(0, 0), kPreferredDialogSize);
    const QMargins frame = owner->frameMargins().isNull() ? kAssumedFrame : owner->frameMargins();
    const QSize size = kPreferredDialogSize.boundedTo(RoomInside(area, frame)).expandedTo(QSize(1, 1));
    dialog->resize(size);
    // Until it is shown, the dialog is placed by its own size; then by its frame.
    dialog->move(CentredFramePosition(owner, dialog->size().grownBy(frame), area));
    handle->installEventFilter(new CentreFrameOnFirstShow(handle, owner));
}

QFileDialog* MakeDialog(QWindow* owner, const QString& title)
{
    UseWindowLanguageForQtTexts();
    auto* dialog = new QFileDialog(nullptr, title);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setAcceptMode(QFileDialog::AcceptOpen);
    dialog->setViewMode(QFileDialog::Detail);
    dialog->setProxyModel(new WindowLanguageColumns(dialog));
    if (!LastFolder().isEmpty() && QDir(LastFolder()).exists()) {
        dialog->setDirectory(LastFolder());
    }
    DressLikeTheWindow(dialog, owner);
    PlaceOver(dialog, owner);
    LayOutForReading(dialog);
    return dialog;
}

void RememberFolder(const QString& folder)
{
    if (!folder.isEmpty()) {
        LastFolder() = folder;
    }
}

// Opens a dialog that chooses one entry; `done` runs once it has closed, with the entry, or an
// empty address when cancelled. The folder it was chosen in is where the next picker opens.
void OpenForOne(QFileDialog* dialog, std::function<void(const QUrl&)> done)
{
    QObject::connect(dialog, &QDialog::finished, dialog, [dialog, done = std::move(done)](int result) {
        QUrl chosen;
        if (result == QDialog::Accepted && !dialog->selectedUrls().isEmpty()) {
            chosen = dialog->selectedUrls().front();
            if (chosen.isLocalFile()) {
                RememberFolder(QFileInfo(chosen.toLocalFile()).absolutePath());
            }
        }
        done(chosen);
    });
    dialog->open();
}

}  // namespace

QString PickerFilter(const QString& label, const QStringList& extensions)
{
    // The dialog reads the patterns from the last parentheses, separated by blanks, and shows
    // only what comes before them. Where the desktop's dialog matches patterns case by case,
    // each letter is given both ways, so that a camera's "IMG_0001.JPG" is listed too.
    const bool spellBothCases = FileNamePatternsMatchCase();
    QStringList patterns;
    for (const QString& extension : extensions) {
        QString pattern = QStringLiteral("*.");
        for (const QChar letter : extension) {
            if (spellBothCases && letter.toLower() != letter.toUpper()) {
                pattern += u'[' + letter.toLower() + letter.toUpper() + u']';
            } else {
                pattern += letter;
            }
        }
        patterns.append(pattern);
    }
    return label + QStringLiteral(" (") + patterns.join(u' ') + u')';
}

void UseWindowLanguageForQtTexts()
{
    // The default locale names the file types in the list (the desktop's type database has
    // their names in many languages). It is set here, between dialogs, while no file list
    // reads it from its own thread.
    const QLocale locale = WindowLocale();
    if (QLocale() != locale) {
        QLocale::setDefault(locale);
    }
    static QTranslator* installed = nullptr;
    const bool japanese = Strings::IsJapanese();
    if (japanese == (installed != nullptr)) {
        return;
    }
    if (!japanese) {
        QCoreApplication::removeTranslator(installed);
        delete installed;
        installed = nullptr;
        return;
    }
    auto translator = std::make_unique<QTranslator>();
    if (translator->load(QLocale(QLocale::Japanese, QLocale::Japan), QStringLiteral("qtbase"), QStringLiteral("_"),
                         QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        installed = translator.release();
        QCoreApplication::installTranslator(installed);
    }
}

QFileDialog* OpenImageFilesPicker(QWindow* owner, const QString& title, const QStringList& nameFilters,
                                  std::function<void(const QList<QUrl>&)> done)
{
    QFileDialog* dialog = MakeDialog(owner, title);
    dialog->setFileMode(QFileDialog::ExistingFiles);
    dialog->setOption(QFileDialog::HideNameFilterDetails);
    dialog->setNameFilters(nameFilters);
    if (!nameFilters.isEmpty()) {
        dialog->selectNameFilter(nameFilters.front());
    }
    QObject::connect(dialog, &QDialog::finished, dialog, [dialog, done = std::move(done)](int result) {
        QList<QUrl> files;
        if (result == QDialog::Accepted) {
            files = dialog->selectedUrls();
            RememberFolder(dialog->directory().absolutePath());
        }
        done(files);
    });
    dialog->open();
    return dialog;
}

QFileDialog* OpenFolderPicker(QWindow* owner, const QString& title, std::function<void(const QUrl&)> done)
{
    QFileDialog* dialog = MakeDialog(owner, title);
    dialog->setFileMode(QFileDialog::Directory);
    dialog->setOption(QFileDialog::ShowDirsOnly);
    OpenForOne(dialog, std::move(done));
    return dialog;
}

QFileDialog* OpenIconSavePicker(QWindow* owner, const QString& title, const QString& nameFilter,
                                const QString& suggestedPath, std::function<void(const QUrl&)> done)
{
    QFileDialog* dialog = MakeDialog(owner, title);
    dialog->setAcceptMode(QFileDialog::AcceptSave);
    dialog->setFileMode(QFileDialog::AnyFile);
    dialog->setOption(QFileDialog::HideNameFilterDetails);
    dialog->setNameFilter(nameFilter);
    dialog->setDefaultSuffix(QStringLiteral("ico"));
    const QFileInfo suggested(suggestedPath);
    dialog->setDirectory(suggested.absolutePath());
    dialog->selectFile(suggested.fileName());
    OpenForOne(dialog, std::move(done));
    return dialog;
}

}  // namespace facetry
