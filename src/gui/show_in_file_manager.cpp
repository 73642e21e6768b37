#include "gui/show_in_file_manager.h"

#include <QUrl>

#include <utility>

#include "platform/file_manager.h"
#include "platform/path_text.h"

#if defined(FACETRY_HAVE_QTDBUS)
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCall>
#include <QDBusPendingCallWatcher>
#include <QStringList>
#endif

namespace facetry {
namespace {

void OpenContainingFolder(const QString& path, const std::function<void()>& unreachable)
{
    if (!ShowInFileManager(PathFromUtf8(path.toStdString())) && unreachable) {
        unreachable();
    }
}

}  // namespace

void ShowFileInFileManager(const QString& path, std::function<void()> unreachable)
{
    ShowFileInFileManager(path, std::move(unreachable), QString());
}

void ShowFileInFileManager(const QString& path, std::function<void()> unreachable, const QString& busConnection)
{
#if defined(FACETRY_HAVE_QTDBUS)
    QDBusConnection bus = busConnection.isEmpty() ? QDBusConnection::sessionBus() : QDBusConnection(busConnection);
    if (bus.isConnected()) {
        QDBusMessage call = QDBusMessage::createMethodCall(
            QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("/org/freedesktop/FileManager1"),
            QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("ShowItems"));
        call << QStringList{QUrl::fromLocalFile(path).toString(QUrl::FullyEncoded)} << QString();
        // Asynchronous: the window never waits for the file manager. The bus starts a file
        // manager that is installed but not running; where there is none it answers with an
        // error at once, and the folder is opened instead.
        auto* watcher = new QDBusPendingCallWatcher(bus.asyncCall(call));
        QObject::connect(watcher, &QDBusPendingCallWatcher::finished, watcher,
                         [path, unreachable](QDBusPendingCallWatcher* finished) {
                             if (finished->isError()) {
                                 OpenContainingFolder(path, unreachable);
                             }
                             finished->deleteLater();
                         });
        return;
    }
#else
    Q_UNUSED(busConnection);
#endif
    OpenContainingFolder(path, unreachable);
}

}  // namespace facetry
