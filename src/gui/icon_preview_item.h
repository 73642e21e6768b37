#pragma once

// One preview of a written icon frame. The item owns its bitmap; QML shows it through
// the image provider `facetry-preview` under the address in ImageSource.

#include <QImage>
#include <QObject>
#include <QQuickImageProvider>
#include <QString>
#include <QUrl>
#include <QtQml/qqmlregistration.h>

#include <cstdint>

namespace facetry {

class IconPreviewItem : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Previews are made by the view model")
    Q_PROPERTY(QImage Image READ Image CONSTANT)
    Q_PROPERTY(QUrl ImageSource READ ImageSource CONSTANT)
    Q_PROPERTY(uint Size READ Size CONSTANT)
    Q_PROPERTY(QString Label READ Label CONSTANT)
    Q_PROPERTY(double DisplaySize READ DisplaySize CONSTANT)

public:
    // Largest edge, in pixels, at which a preview is drawn.
    static constexpr double kMaxDisplaySize = 44.0;

    IconPreviewItem(QImage image, std::uint32_t size, QObject* parent = nullptr);
    ~IconPreviewItem() override;

    QImage Image() const { return image_; }
    QUrl ImageSource() const;
    std::uint32_t Size() const { return size_; }
    QString Label() const;
    double DisplaySize() const;

    // Releases the bitmap; later calls do nothing.
    void Dispose();
    bool IsDisposed() const { return disposed_; }

private:
    QImage image_;
    std::uint32_t size_;
    quint64 id_;
    bool disposed_ = false;
};

// Serves the bitmaps of live preview items to QML Image elements.
class PreviewImageProvider : public QQuickImageProvider {
public:
    static constexpr const char* kName = "facetry-preview";

    PreviewImageProvider();
    QImage requestImage(const QString& id, QSize* size, const QSize& requestedSize) override;
};

}  // namespace facetry
