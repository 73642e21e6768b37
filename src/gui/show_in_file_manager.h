#pragma once

#include <QString>

#include <functional>

namespace facetry {

// Shows a written file in the desktop's file manager and returns at once. On Windows the
// explorer opens with the file selected. Elsewhere the file manager is asked over D-Bus
// (org.freedesktop.FileManager1.ShowItems, with the file's file:// address) to show the
// folder with the file selected; when no file manager is on the session bus (running, or one
// the bus can start), the folder that holds the file is opened with the desktop's folder
// opener instead (never a web browser: platform/folder_opener.h). No shell is involved: the
// path is passed as data. When neither can be done, `unreachable` is called (later, on this
// thread, when the bus was asked first).
void ShowFileInFileManager(const QString& path, std::function<void()> unreachable = {});

// The same, asking over the D-Bus connection called `busConnection` (the name given to
// QDBusConnection::connectToBus) instead of the session bus; with no D-Bus in this build,
// the folder is opened at once.
void ShowFileInFileManager(const QString& path, std::function<void()> unreachable, const QString& busConnection);

}  // namespace facetry
