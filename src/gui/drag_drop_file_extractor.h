#pragma once

#include <optional>

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QVariant>

class QDropEvent;
class QMimeData;
class QObject;

namespace facetry {

// What a drop offers in the Windows drop-file formats, as raw bytes (empty when not offered).
struct NativeDropData {
    QByteArray HDrop;      // a DROPFILES block (CF_HDROP): header, then the list of names
    QByteArray FileNameW;  // one NUL-terminated UTF-16LE name (the shell's "FileNameW")
    QByteArray FileNameA;  // one NUL-terminated name in the ANSI code page (the shell's "FileName")
};

// Turns the data of a drop into the paths of existing files and folders, in the order offered
// and without duplicates. The sources are tried in a fixed order and the search stops at the
// first that yields anything: the toolkit's file list (QMimeData::urls), the Windows drop-file
// formats, then every offered format's bytes read as text. Every candidate is cleaned and kept
// only if a file or folder of that name exists.
//
// The operations return their result directly although their names carry Async: Qt hands over
// drag data synchronously (QMimeData::data; any wait for another program's data happens inside
// the platform plugin), so there is nothing to wait for here. A drop handler, in C++ or through
// a Q_INVOKABLE called from QML, simply calls ExtractFilePathsAsync and uses the list.
class DragDropFileExtractor {
public:
    // The drop's paths; empty (never absent) when nothing usable was offered. Accepts the drop
    // event of a window or item, the drag data itself, or the `drop` argument of a QML
    // DropArea's onDropped handler (a DragEvent, read through its formats, urls and
    // getDataAsArrayBuffer). A null argument gives an empty list.
    static QStringList ExtractFilePathsAsync(const QDropEvent* event);
    static QStringList ExtractFilePathsAsync(const QMimeData* data);
    static QStringList ExtractFilePathsAsync(QObject* quickDragEvent);

    // The Windows drop-file data of the drop, or nothing when it offers none of those formats.
    static std::optional<NativeDropData> FindComDataObject(const QMimeData* data);

    // Appends the cleaned, new paths of the drop-file list, then of the two single-name formats.
    static void ExtractPathsFromCom(const NativeDropData& native, QStringList& list);

    // Appends the paths a value stands for: bytes (read as UTF-8 and again as UTF-16LE text),
    // text, file URLs, and sequences of these (element by element). Other values add nothing.
    static void UnpackAndAddAsync(const QVariant& value, QStringList& list);

    // Appends the paths named by the lines of the text (split at every CR and LF).
    static void ExtractPathsFromString(const QString& text, QStringList& list);

    // Appends the cleaned path unless it names nothing or is already in the list.
    static void AddCleanedPathIfValid(const QString& path, QStringList& list);

    // The candidate with NULs, quotes, apostrophes, spaces, CRs and LFs trimmed from both ends,
    // and a file URI (any letter case) turned into its local path, if that path exists as a
    // file or folder; otherwise nothing. The path is returned as spelled, not normalised.
    static std::optional<QString> CleanPath(const QString& text);
};

}  // namespace facetry
