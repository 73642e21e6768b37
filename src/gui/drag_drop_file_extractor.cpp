#include "gui/drag_drop_file_extractor.h"

#include <filesystem>
#include <span>
#include <string>
#include <system_error>

#include <QDir>
#include <QDropEvent>
#include <QFile>
#include <QFileInfo>
#include <QList>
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

std::filesystem::path ToPath(const QString& path)
{
    return PathFromUtf16(
        std::u16string_view(reinterpret_cast<const char16_t*>(path.utf16()), static_cast<std::size_t>(path.size())));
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
    FoundPaths paths;

    // The toolkit's file list: a file manager's drop is answered here alone.
    try {
        for (const QUrl& url : data.FileList())
            DragDropFileExtractor::UnpackAndAdd(url, paths);
    } catch (...) {
        // A failing source only means the next one is tried; what was found stays.
    }
    if (!paths.IsEmpty())
        return paths.List();

    try {
        if (const auto native = FindNativeData(data))
            DragDropFileExtractor::ExtractPathsFromCom(*native, paths);
    } catch (...) {
    }
    if (!paths.IsEmpty())
        return paths.List();

    // Every offered format, read as text. The Windows formats among them were already read above
    // and named nothing; as text they are probed like any other format.
    for (const QString& format : data.Formats()) {
        try {
            DragDropFileExtractor::UnpackAndAdd(data.Bytes(format), paths);
        } catch (...) {
        }
    }
    return paths.List();
}

}  // namespace

FoundPaths::FoundPaths()
{
    std::error_code ignored;  // no working folder: relative paths are completed one by one
    currentDirectory_ = std::filesystem::current_path(ignored);
}

bool FoundPaths::Add(const QString& path)
{
    const std::filesystem::path native = ToPath(path);
    const std::string identity =
        currentDirectory_.empty() ? PathIdentityKey(native) : PathIdentityKey(native, currentDirectory_);
    if (!identities_.insert(identity).second)
        return false;
    list_.append(path);
    return true;
}

QStringList DragDropFileExtractor::ExtractFilePaths(const QDropEvent* event)
{
    if (event == nullptr)
        return {};
    return ExtractFilePaths(event->mimeData());
}

QStringList DragDropFileExtractor::ExtractFilePaths(const QMimeData* data)
{
    if (data == nullptr)
        return {};
    return ExtractFrom(MimeDragData(*data));
}

std::optional<NativeDropData> DragDropFileExtractor::FindComDataObject(const QMimeData* data)
{
    if (data == nullptr)
        return std::nullopt;
    return FindNativeData(MimeDragData(*data));
}

void DragDropFileExtractor::ExtractPathsFromCom(const NativeDropData& native, FoundPaths& paths)
{
    // ANSI names are in the system's code page: the local 8-bit encoding, which Qt takes from
    // the ANSI code page on Windows.
    if (const auto dropFiles = ParseDropFiles(AsBytes(native.HDrop))) {
        for (const std::u16string& name : dropFiles->WideNames)
            AddCleanedPathIfValid(QString::fromUtf16(name.data(), static_cast<qsizetype>(name.size())), paths);
        for (const std::string& name : dropFiles->AnsiNames)
            AddCleanedPathIfValid(QString::fromLocal8Bit(name.data(), static_cast<qsizetype>(name.size())), paths);
    }
    const std::u16string wideName = ReadUtf16FileName(AsBytes(native.FileNameW));
    if (!wideName.empty())
        AddCleanedPathIfValid(QString::fromUtf16(wideName.data(), static_cast<qsizetype>(wideName.size())), paths);
    const std::string ansiName = ReadAnsiFileName(AsBytes(native.FileNameA));
    if (!ansiName.empty())
        AddCleanedPathIfValid(QString::fromLocal8Bit(ansiName.data(), static_cast<qsizetype>(ansiName.size())), paths);
}

void DragDropFileExtractor::UnpackAndAdd(const QVariant& value, FoundPaths& paths)
{
    if (!value.isValid())
        return;
    const int type = value.metaType().id();
    if (type == QMetaType::QByteArray) {
        // Which of the two readings is right is not known; the wrong one names nothing.
        const QByteArray bytes = value.toByteArray();
        ExtractPathsFromString(DecodeBytes(bytes, QStringDecoder::Utf8), paths);
        ExtractPathsFromString(DecodeBytes(bytes, QStringDecoder::Utf16LE), paths);
        return;
    }
    if (type == QMetaType::QString) {
        ExtractPathsFromString(value.toString(), paths);
        return;
    }
    if (type == QMetaType::QUrl) {
        const QUrl url = value.toUrl();
        if (url.isLocalFile())
            AddCleanedPathIfValid(LocalPathOf(url), paths);
        return;
    }
    if (value.canConvert<QSequentialIterable>()) {
        const auto sequence = value.value<QSequentialIterable>();
        for (const QVariant& element : sequence)
            UnpackAndAdd(element, paths);
    }
}

void DragDropFileExtractor::ExtractPathsFromString(const QString& text, FoundPaths& paths)
{
    if (text.trimmed().isEmpty())
        return;
    qsizetype start = 0;
    for (qsizetype i = 0; i <= text.size(); ++i) {
        if (i < text.size() && text[i] != u'\r' && text[i] != u'\n')
            continue;
        if (i > start)
            AddCleanedPathIfValid(text.mid(start, i - start), paths);
        start = i + 1;
    }
}

void DragDropFileExtractor::AddCleanedPathIfValid(const QString& path, FoundPaths& paths)
{
    if (const auto cleaned = CleanPath(path))
        paths.Add(*cleaned);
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
