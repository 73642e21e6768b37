#include "gui/drag_drop_file_extractor.h"

#include <filesystem>
#include <span>
#include <string>

#include <QDir>
#include <QDropEvent>
#include <QFile>
#include <QFileInfo>
#include <QList>
#include <QMetaObject>
#include <QMimeData>
#include <QSequentialIterable>
#include <QStringDecoder>
#include <QUrl>

#include "gui/dropfiles_parser.h"
#include "platform/native_drop.h"
#include "platform/path_identity.h"
#include "platform/path_text.h"

namespace facetry {
namespace {

// How the Windows drop-file formats appear among a drop's formats. Qt names a Windows clipboard
// format that has no MIME type of its own application/x-qt-windows-mime;value="<name>", so the
// shell's single-name formats arrive as "FileNameW" and "FileName" on Windows and from any
// program elsewhere that offers them under those names. The CF_HDROP block has a name of its own
// in the platform layer (kDropFilesFormat); on Windows it is answered with the drop's real
// block, elsewhere it is read from whoever offers a format of that name (holding DROPFILES bytes).
const QString kHDropFormat = QString::fromLatin1(kDropFilesFormat);
const QString kFileNameWFormat = QStringLiteral("application/x-qt-windows-mime;value=\"FileNameW\"");
const QString kFileNameAFormat = QStringLiteral("application/x-qt-windows-mime;value=\"FileName\"");

std::span<const std::uint8_t> AsBytes(const QByteArray& bytes)
{
    return {reinterpret_cast<const std::uint8_t*>(bytes.constData()), static_cast<std::size_t>(bytes.size())};
}

// The program's one notion of "the same file": full paths, exact on POSIX, case-blind on Windows.
std::string IdentityOf(const QString& path)
{
    return PathIdentityKey(PathFromUtf16(std::u16string_view(reinterpret_cast<const char16_t*>(path.utf16()),
                                                             static_cast<std::size_t>(path.size()))));
}

bool ContainsPath(const QStringList& list, const QString& path)
{
    const std::string identity = IdentityOf(path);
    for (const QString& entry : list) {
        if (IdentityOf(entry) == identity)
            return true;
    }
    return false;
}

bool IsTrimmedFromPath(QChar c)
{
    return c == u'\0' || c == u'"' || c == u'\'' || c == u' ' || c == u'\r' || c == u'\n';
}

QString LocalPathOf(const QUrl& url)
{
    return QDir::toNativeSeparators(url.toLocalFile());
}

QString DecodeBytes(const QByteArray& bytes, QStringDecoder::Encoding encoding)
{
    QStringDecoder decoder(encoding);
    return decoder.decode(bytes);
}

// The drag data as the extractor needs it, whoever holds it.
class DragData {
public:
    virtual ~DragData() = default;
    virtual QList<QUrl> FileList() const = 0;
    virtual QStringList Formats() const = 0;
    virtual QByteArray Bytes(const QString& format) const = 0;
};

class MimeDragData final : public DragData {
public:
    explicit MimeDragData(const QMimeData& data) : data_(data) {}
    QList<QUrl> FileList() const override { return data_.urls(); }
    QStringList Formats() const override { return data_.formats(); }
    QByteArray Bytes(const QString& format) const override { return data_.data(format); }

private:
    const QMimeData& data_;
};

// The DragEvent that a QML DropArea passes to onDropped. Its drag data is not public, but its
// meta-object offers the formats, the URL list and each format's bytes.
class QuickDragEventData final : public DragData {
public:
    explicit QuickDragEventData(QObject& event) : event_(event) {}

    QList<QUrl> FileList() const override
    {
        const QVariant urls = event_.property("urls");
        if (urls.canConvert<QList<QUrl>>())
            return urls.value<QList<QUrl>>();
        QList<QUrl> result;
        for (const QVariant& url : urls.toList())
            result.append(url.toUrl());
        return result;
    }

    QStringList Formats() const override { return event_.property("formats").toStringList(); }

    QByteArray Bytes(const QString& format) const override
    {
        QByteArray bytes;
        QMetaObject::invokeMethod(&event_, "getDataAsArrayBuffer", Qt::DirectConnection,
                                  Q_RETURN_ARG(QByteArray, bytes), Q_ARG(QString, format));
        return bytes;
    }

private:
    QObject& event_;
};

std::optional<NativeDropData> FindNativeData(const DragData& data)
{
    const QStringList formats = data.Formats();
    const auto read = [&](const QString& format) {
        return formats.contains(format, Qt::CaseInsensitive) ? data.Bytes(format) : QByteArray();
    };
    NativeDropData native;
    // Where the system's reader is in place the block is not among the listed formats: it is
    // answered only when asked for.
    native.HDrop = EnsureDropFilesReader() ? data.Bytes(kHDropFormat) : read(kHDropFormat);
    native.FileNameW = read(kFileNameWFormat);
    native.FileNameA = read(kFileNameAFormat);
    if (native.HDrop.isEmpty() && native.FileNameW.isEmpty() && native.FileNameA.isEmpty())
        return std::nullopt;
    return native;
}

QStringList ExtractFrom(const DragData& data)
{
    QStringList list;

    // The toolkit's file list: a file manager's drop is answered here alone.
    try {
        for (const QUrl& url : data.FileList())
            DragDropFileExtractor::UnpackAndAddAsync(url, list);
    } catch (...) {
        // A failing source only means the next one is tried; what was found stays.
    }
    if (!list.isEmpty())
        return list;

    try {
        if (const auto native = FindNativeData(data))
            DragDropFileExtractor::ExtractPathsFromCom(*native, list);
    } catch (...) {
    }
    if (!list.isEmpty())
        return list;

    // Every offered format, read as text. The Windows formats among them were already read above
    // and named nothing; as text they are probed like any other format.
    for (const QString& format : data.Formats()) {
        try {
            DragDropFileExtractor::UnpackAndAddAsync(data.Bytes(format), list);
        } catch (...) {
        }
    }
    return list;
}

}  // namespace

QStringList DragDropFileExtractor::ExtractFilePathsAsync(const QDropEvent* event)
{
    if (event == nullptr)
        return {};
    return ExtractFilePathsAsync(event->mimeData());
}

QStringList DragDropFileExtractor::ExtractFilePathsAsync(const QMimeData* data)
{
    if (data == nullptr)
        return {};
    return ExtractFrom(MimeDragData(*data));
}

QStringList DragDropFileExtractor::ExtractFilePathsAsync(QObject* quickDragEvent)
{
    if (quickDragEvent == nullptr)
        return {};
    if (const auto* data = qobject_cast<const QMimeData*>(quickDragEvent))
        return ExtractFilePathsAsync(data);
    return ExtractFrom(QuickDragEventData(*quickDragEvent));
}

std::optional<NativeDropData> DragDropFileExtractor::FindComDataObject(const QMimeData* data)
{
    if (data == nullptr)
        return std::nullopt;
    return FindNativeData(MimeDragData(*data));
}

void DragDropFileExtractor::ExtractPathsFromCom(const NativeDropData& native, QStringList& list)
{
    // ANSI names are in the system's code page: the local 8-bit encoding, which Qt takes from
    // the ANSI code page on Windows.
    if (const auto dropFiles = ParseDropFiles(AsBytes(native.HDrop))) {
        for (const std::u16string& name : dropFiles->WideNames)
            AddCleanedPathIfValid(QString::fromUtf16(name.data(), static_cast<qsizetype>(name.size())), list);
        for (const std::string& name : dropFiles->AnsiNames)
            AddCleanedPathIfValid(QString::fromLocal8Bit(name.data(), static_cast<qsizetype>(name.size())), list);
    }
    const std::u16string wideName = ReadUtf16FileName(AsBytes(native.FileNameW));
    if (!wideName.empty())
        AddCleanedPathIfValid(QString::fromUtf16(wideName.data(), static_cast<qsizetype>(wideName.size())), list);
    const std::string ansiName = ReadAnsiFileName(AsBytes(native.FileNameA));
    if (!ansiName.empty())
        AddCleanedPathIfValid(QString::fromLocal8Bit(ansiName.data(), static_cast<qsizetype>(ansiName.size())), list);
}

void DragDropFileExtractor::UnpackAndAddAsync(const QVariant& value, QStringList& list)
{
    // Values that arrive later have no counterpart here: QMimeData hands over every value
    // directly.
    if (!value.isValid())
        return;
    const int type = value.metaType().id();
    if (type == QMetaType::QByteArray) {
        // Which of the two readings is right is not known; the wrong one names nothing.
        const QByteArray bytes = value.toByteArray();
        ExtractPathsFromString(DecodeBytes(bytes, QStringDecoder::Utf8), list);
        ExtractPathsFromString(DecodeBytes(bytes, QStringDecoder::Utf16LE), list);
        return;
    }
    if (type == QMetaType::QString) {
        ExtractPathsFromString(value.toString(), list);
        return;
    }
    if (type == QMetaType::QUrl) {
        const QUrl url = value.toUrl();
        if (url.isLocalFile())
            AddCleanedPathIfValid(LocalPathOf(url), list);
        return;
    }
    if (value.canConvert<QSequentialIterable>()) {
        const auto sequence = value.value<QSequentialIterable>();
        for (const QVariant& element : sequence)
            UnpackAndAddAsync(element, list);
    }
}

void DragDropFileExtractor::ExtractPathsFromString(const QString& text, QStringList& list)
{
    if (text.trimmed().isEmpty())
        return;
    qsizetype start = 0;
    for (qsizetype i = 0; i <= text.size(); ++i) {
        if (i < text.size() && text[i] != u'\r' && text[i] != u'\n')
            continue;
        if (i > start)
            AddCleanedPathIfValid(text.mid(start, i - start), list);
        start = i + 1;
    }
}

void DragDropFileExtractor::AddCleanedPathIfValid(const QString& path, QStringList& list)
{
    const auto cleaned = CleanPath(path);
    if (cleaned && !ContainsPath(list, *cleaned))
        list.append(*cleaned);
}

std::optional<QString> DragDropFileExtractor::CleanPath(const QString& text)
{
    if (text.trimmed().isEmpty())
        return std::nullopt;

    // Only this set: a tab or other white space may be part of a real name.
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && IsTrimmedFromPath(text[begin]))
        ++begin;
    while (end > begin && IsTrimmedFromPath(text[end - 1]))
        --end;
    QString path = text.mid(begin, end - begin);

    if (path.size() >= 7 && path.startsWith(QStringLiteral("file://"), Qt::CaseInsensitive)) {
        const QUrl url(path, QUrl::TolerantMode);
        if (url.isValid() && !url.isRelative())
            path = LocalPathOf(url);
    }

    // No name holds a NUL; such text (often bytes read in the wrong encoding) names nothing.
    if (path.isEmpty() || path.contains(QChar(u'\0')))
        return std::nullopt;
    const QFileInfo info(path);
    if (info.isFile() || info.isDir())
        return path;
    return std::nullopt;
}

}  // namespace facetry
