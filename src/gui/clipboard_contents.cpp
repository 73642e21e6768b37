#include "gui/clipboard_contents.h"

#include <QByteArray>
#include <QMimeData>

#include <cstdint>
#include <exception>
#include <span>

#include "engine/picture_bytes.h"
#include "engine/rgba_buffer.h"
#include "gui/drag_drop_file_extractor.h"

namespace facetry {
namespace {

// The format an image object travels in within one program; other programs offer image/*.
const QString kImageObjectFormat = QStringLiteral("application/x-qt-image");

bool IsPictureFormat(const QString& format)
{
    return format.startsWith(QStringLiteral("image/"), Qt::CaseInsensitive) ||
           format.compare(kImageObjectFormat, Qt::CaseInsensitive) == 0;
}

std::span<const std::uint8_t> AsBytes(const QByteArray& bytes)
{
    return {reinterpret_cast<const std::uint8_t*>(bytes.constData()), static_cast<std::size_t>(bytes.size())};
}

// The picture in `bytes`, read by the engine as a picture file's bytes are; nothing when they
// are not a picture it takes.
std::optional<QImage> DecodePicture(const QByteArray& bytes)
{
    RgbaBuffer pixels;
    try {
        pixels = DecodePictureBytes(AsBytes(bytes));
    } catch (const std::exception&) {
        return std::nullopt;
    }
    const QImage view(pixels.Pixels.data(), pixels.Width, pixels.Height, 4 * pixels.Width, QImage::Format_RGBA8888);
    return view.copy();
}

}  // namespace

QStringList ClipboardFilePaths(const QMimeData& data)
{
    QMimeData withoutPictures;
    for (const QString& format : data.formats()) {
        if (!IsPictureFormat(format)) {
            withoutPictures.setData(format, data.data(format));
        }
    }
    return DragDropFileExtractor::ExtractFilePaths(&withoutPictures);
}

std::optional<QImage> ClipboardPicture(const QMimeData& data)
{
    bool bytesOffered = false;
    for (const QString& format : data.formats()) {
        if (!format.startsWith(QStringLiteral("image/"), Qt::CaseInsensitive)) {
            continue;
        }
        bytesOffered = true;
        if (std::optional<QImage> picture = DecodePicture(data.data(format))) {
            return picture;
        }
    }
    // Only an image object has nothing to decode; offered bytes that are no picture are not
    // handed to Qt's own readers, which would guess their format.
    if (bytesOffered || !data.hasImage()) {
        return std::nullopt;
    }
    // Its size is checked where every picture's is: when the PNG written of it is converted.
    const QImage picture = data.imageData().value<QImage>();
    if (picture.isNull()) {
        return std::nullopt;
    }
    return picture;
}

}  // namespace facetry
