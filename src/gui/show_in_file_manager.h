#pragma once

#include <QString>

#include <functional>

namespace facetry {

// Shows a written file in the desktop's file manager and returns at once. On Windows the
// explorer opens with the file selected. Elsewhere the file manager is asked over D-Bus
// (org.freedesktop.FileManager1.ShowItems) to select it; when no file manager answers,
// the folder that holds the file is opened with the desktop's default handler instead.
// No shell is involved: the path is passed as data. When neither can be started,
// `unreachable` is called (later, on this thread, when the bus was asked first).
void ShowFileInFileManager(const QString& path, std::function<void()> unreachable = {});

}  // namespace facetry
