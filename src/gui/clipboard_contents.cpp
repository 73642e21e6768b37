#include "gui/clipboard_contents.h"

#include <QBuffer>
#include <QByteArray>
#include <QImageReader>
#include <QMimeData>

#include <algorithm>
#include <cstdint>
#include <span>

#include "engine/image_limits.h"
#include "engine/raster_format.h"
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

// Qt's reader for a raster format the bytes showed.
QByteArray ReaderFormat(RasterFormat format)
{
    switch (format) {
    case RasterFormat::Png: return QByteArrayLiteral("png");
    case RasterFormat::Jpeg: return QByteArrayLiteral("jpeg");
    case RasterFormat::Bmp: return QByteArrayLiteral("bmp");
    case RasterFormat::WebP: return QByteArrayLiteral("webp");
    case RasterFormat::Gif: return QByteArrayLiteral("gif");
    case RasterFormat::Tiff: return QByteArrayLiteral("tiff");
    case RasterFormat::Pnm: return QByteArrayLiteral("ppm");
    }
    return {};
}

bool WithinLimits(const RasterDimensions& size)
{
    return size.Width > 0 && size.Height > 0 && size.Width <= kMaxImageSide && size.Height <= kMaxImageSide &&
           size.Width * size.Height <= kMaxImagePixels;
}

// The picture in `bytes`, read by the reader of the format the bytes themselves show.
std::optional<QImage> DecodePicture(const QByteArray& bytes)
{
    const std::optional<RasterFormat> format = IdentifyRasterFormat(AsBytes(bytes));
    if (!format) {
        return std::nullopt;  // not a raster picture: never handed to a decoder
    }
    const std::optional<RasterDimensions> size = ReadRasterDimensions(*format, AsBytes(bytes));
    if (!size || !WithinLimits(*size)) {
        return std::nullopt;
    }
    QBuffer buffer;
    buffer.setData(bytes);
    QImageReader reader(&buffer, ReaderFormat(*format));
    reader.setAutoDetectImageFormat(false);
    reader.setDecideFormatFromContent(false);
    reader.setAutoTransform(true);  // as a picture file is turned upright
    QImage picture = reader.read();
    if (picture.isNull()) {
        return std::nullopt;
    }
    return picture;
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
    const QImage picture = data.imageData().value<QImage>();
    const RasterDimensions size{static_cast<std::uint64_t>(std::max(0, picture.width())),
                                static_cast<std::uint64_t>(std::max(0, picture.height()))};
    if (picture.isNull() || !WithinLimits(size)) {
        return std::nullopt;
    }
    return picture;
}

}  // namespace facetry
