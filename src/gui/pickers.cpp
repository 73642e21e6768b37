#include "gui/pickers.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QHeaderView>
#include <QIdentityProxyModel>
#include <QLibraryInfo>
#include <QLocale>
#include <QPointer>
#include <QScreen>
#include <QSplitter>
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
// The width of the widget dialog's list of places ("Computer", a home folder).
constexpr int kPlacesWidth = 150;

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

// Shows the file model's dates and sizes in the window's language. The file model itself
// formats them in the system's locale, whatever language the window is in.
class WindowLanguageColumns : public QIdentityProxyModel {
public:
    using QIdentityProxyModel::QIdentityProxyModel;

    QVariant data(const QModelIndex& index, int role) const override
    {
        auto* files = qobject_cast<QFileSystemModel*>(sourceModel());
        const bool formatted = index.column() == kSizeColumn || index.column() == kDateColumn;
        if (role != Qt::DisplayRole || files == nullptr || !formatted) {
            return QIdentityProxyModel::data(index, role);
        }
        const QFileInfo info = files->fileInfo(mapToSource(index));
        if (index.column() == kDateColumn) {
            return locale_.toString(info.lastModified(), QLocale::ShortFormat);
        }
        return info.isDir() ? QString() : locale_.formattedDataSize(info.size());
    }

private:
    static constexpr int kSizeColumn = 1;
    static constexpr int kDateColumn = 3;
    QLocale locale_ = WindowLocale();
};

// Gives the widget dialog readable columns: the name takes the room that is left, the others
// are as wide as their contents, and the places beside them keep room for their names. The
// desktop's own dialog has no such parts and is left alone.
void LayOutForReading(QFileDialog* dialog)
{
    if (auto* view = dialog->findChild<QTreeView*>(QStringLiteral("treeView"))) {
        QHeaderView* header = view->header();
        header->setStretchLastSection(false);
        header->setSectionResizeMode(QHeaderView::ResizeToContents);
        header->setSectionResizeMode(0, QHeaderView::Stretch);
    }
    if (auto* splitter = dialog->findChild<QSplitter*>(QStringLiteral("splitter"))) {
        splitter->setSizes({kPlacesWidth, std::max(kPlacesWidth, dialog->width() - kPlacesWidth)});
    }
}

// Where a frame of `frame` size sits centred on `owner`'s frame, kept inside `area`.
QPoint CentredFramePosition(const QWindow* owner, QSize frame, const QRect& area)
{
    const QPoint topLeft = owner->frameGeometry().center() - QPoint(frame.width() / 2, frame.height() / 2);
    return {std::clamp(topLeft.x(), area.left(), std::max(area.left(), area.right() + 1 - frame.width())),
            std::clamp(topLeft.y(), area.top(), std::max(area.top(), area.bottom() + 1 - frame.height()))};
}

// Once the widget dialog is on screen with its frame, moves the whole frame to the middle of
// the main window's (the window manager decorates it only when it is shown).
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
            dialog_->setFramePosition(CentredFramePosition(owner_, dialog_->frameGeometry().size(),
                                                           owner_->screen()->availableGeometry()));
        }
        return false;
    }

private:
    QWindow* dialog_;
    QPointer<QWindow> owner_;
};

// Modal over `owner`, centred on it and kept inside its screen.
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
    const QSize size = kPreferredDialogSize.boundedTo(area.size() - QSize(48, 64));
    dialog->resize(size);
    // Until it is shown, the dialog is placed by its own size; then by its frame.
    dialog->move(CentredFramePosition(owner, size, area));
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
    QObject::connect(dialog, &QDialog::finished, dialog, [dialog, done = std::move(done)](int result) {
        QUrl folder;
        if (result == QDialog::Accepted && !dialog->selectedUrls().isEmpty()) {
            folder = dialog->selectedUrls().front();
            if (folder.isLocalFile()) {
                RememberFolder(QFileInfo(folder.toLocalFile()).absolutePath());
            }
        }
        done(folder);
    });
    dialog->open();
    return dialog;
}

}  // namespace facetry
