#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <unordered_set>

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QVariant>

class QDropEvent;
class QMimeData;

namespace facetry {

// What a drop offers in the Windows drop-file formats, as raw bytes (empty when not offered).
struct NativeDropData {
    QByteArray HDrop;      // a DROPFILES block (CF_HDROP): header, then the list of names
    QByteArray FileNameW;  // one NUL-terminated UTF-16LE name (the shell's "FileNameW")
    QByteArray FileNameA;  // one NUL-terminated name in the ANSI code page (the shell's "FileName")
};

// The paths found in a drop so far, in the order found, each entry once: a path that names the
// same file or folder as one already there (PathIdentityKey) is not added again. Relative paths
// are completed against the working folder as it was when the list was made, read that once.
class FoundPaths {
public:
    FoundPaths();

    // Adds `path` unless the list already names its entry; says whether it was added.
    bool Add(const QString& path);
    const QStringList& List() const { return list_; }
    bool IsEmpty() const { return list_.isEmpty(); }

private:
    std::filesystem::path currentDirectory_;
    std::unordered_set<std::string> identities_;
    QStringList list_;
};

// Turns the data of a drop into the paths of existing files and folders, in the order offered
// and without duplicates. The sources are tried in a fixed order and the search stops at the
// first that yields anything: the toolkit's file list (QMimeData::urls), the Windows drop-file
// formats, then every offered format's bytes read as text. Every candidate is cleaned and kept
// only if a file or folder of that name exists.
//
// Qt hands over drag data synchronously (QMimeData::data; any wait for another program's data
// happens inside the platform plugin), so every operation here returns its result directly.
class DragDropFileExtractor {
public:
    // The drop's paths; empty (never absent) when nothing usable was offered. A null argument
    // gives an empty list.
    static QStringList ExtractFilePaths(const QDropEvent* event);
    static QStringList ExtractFilePaths(const QMimeData* data);

    // The Windows drop-file data of the drop, or nothing when it offers none of those formats.
    static std::optional<NativeDropData> FindComDataObject(const QMimeData* data);

    // Adds the cleaned paths of the drop-file list, then of the two single-name formats.
    static void ExtractPathsFromCom(const NativeDropData& native, FoundPaths& paths);

    // Adds the paths a value stands for: bytes (read as UTF-8 and again as UTF-16LE text),
    // text, file URLs, and sequences of these (element by element). Other values add nothing.
    static void UnpackAndAdd(const QVariant& value, FoundPaths& paths);

    // Adds the paths named by the lines of the text (split at every CR and LF).
    static void ExtractPathsFromString(const QString& text, FoundPaths& paths);

    // Adds the cleaned path unless it names nothing.
    static void AddCleanedPathIfValid(const QString& path, FoundPaths& paths);

    // The candidate with NULs, quotes, apostrophes, spaces, CRs and LFs trimmed from both ends,
    // and a file URI (any letter case) turned into its local path, if that path exists as a
    // file or folder; otherwise nothing. The path is returned as spelled, not normalised.
    static std::optional<QString> CleanPath(const QString& text);
};

}  // namespace facetry
