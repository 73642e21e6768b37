/*
 * Keeps preview bitmaps reachable by number for QML's image loading. An item registers its bitmap
 * under a fresh id when it is made and takes it out again in Dispose, which the destructor also
 * calls. The provider looks up the id that ImageSource puts at the end of the address.
 */
#include "gui/icon_preview_item.h"

#include <QHash>

#include <algorithm>
#include <mutex>
#include <utility>

namespace facetry {
namespace {

// Bitmaps of the preview items that are alive, by item number. The image provider may
// be asked from a loader thread, hence the lock.
struct PreviewRegistry {
    std::mutex lock;
    QHash<quint64, QImage> images;
    // Counting starts at 1, so 0, which toULongLong returns for text that is no number, finds no
    // bitmap.
    quint64 nextId = 1;
};

PreviewRegistry& Registry()
{
    static PreviewRegistry registry;
    return registry;
}

}  // namespace

IconPreviewItem::IconPreviewItem(QImage image, std::uint32_t size, QObject* parent)
    : QObject(parent), image_(std::move(image)), size_(size)
{
    PreviewRegistry& registry = Registry();
    std::lock_guard guard(registry.lock);
    id_ = registry.nextId++;
    registry.images.insert(id_, image_);
}

IconPreviewItem::~IconPreviewItem()
{
    Dispose();
}

QUrl IconPreviewItem::ImageSource() const
{
    return QUrl(QStringLiteral("image://%1/%2").arg(QString::fromLatin1(PreviewImageProvider::kName)).arg(id_));
}

QString IconPreviewItem::Label() const
{
    return QString::number(size_) + QStringLiteral("px");
}

double IconPreviewItem::DisplaySize() const
{
    // A 256 px frame is drawn at 44, a 16 px frame at 16.
    return std::min(static_cast<double>(size_), kMaxDisplaySize);
}

void IconPreviewItem::Dispose()
{
    if (disposed_) {
        return;
    }
    disposed_ = true;
    image_ = QImage();
    PreviewRegistry& registry = Registry();
    std::lock_guard guard(registry.lock);
    registry.images.remove(id_);
}

PreviewImageProvider::PreviewImageProvider() : QQuickImageProvider(QQuickImageProvider::Image) {}

QImage PreviewImageProvider::requestImage(const QString& id, QSize* size, const QSize& requestedSize)
{
    Q_UNUSED(requestedSize);
    QImage image;
    {
        PreviewRegistry& registry = Registry();
        std::lock_guard guard(registry.lock);
        // An unknown or disposed id gives a null image. The copy shares its pixels, so it stays
        // usable after the item is gone.
        image = registry.images.value(id.toULongLong());
    }
    if (size != nullptr) {
        *size = image.size();
    }
    return image;
}

}  // namespace facetry
