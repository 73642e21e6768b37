// The drop's own CF_HDROP block (clipboard format 15), reached through a MIME converter that Qt
// consults with the drop's IDataObject; the public converter interface exists from Qt 6.6 on.
// With an older Qt the block is still read by Qt itself for QMimeData::urls(), which the
// extractor tries first.
#include "platform/native_drop.h"

#include <QtGlobal>

#if QT_VERSION >= QT_VERSION_CHECK(6, 6, 0)
#include <QGuiApplication>
#include <QtGui/qwindowsmimeconverter.h>

#include "platform/win32_text.h"

#include <objidl.h>
#include <ole2.h>

namespace facetry {
namespace {

// Answers kDropFilesFormat with the bytes of the drop's CF_HDROP block, read with the request
// FORMATETC{CF_HDROP, no target device, DVASPECT_CONTENT, all indexes, TYMED_HGLOBAL}. The
// medium is released as soon as the bytes are copied. Converts nothing in the other direction
// and adds no format to the drop's list.
class DropFilesMimeConverter final : public QWindowsMimeConverter {
public:
    bool canConvertFromMime(const FORMATETC&, const QMimeData*) const override { return false; }
    bool convertFromMime(const FORMATETC&, const QMimeData*, STGMEDIUM*) const override { return false; }
    QList<FORMATETC> formatsForMime(const QString&, const QMimeData*) const override { return {}; }
    QString mimeForFormat(const FORMATETC&) const override { return {}; }

    bool canConvertToMime(const QString& mimeType, IDataObject* dataObject) const override
    {
        if (mimeType != QLatin1String(kDropFilesFormat) || dataObject == nullptr)
            return false;
        FORMATETC request = Request();
        return dataObject->QueryGetData(&request) == S_OK;
    }

    QVariant convertToMime(const QString& mimeType, IDataObject* dataObject, QMetaType) const override
    {
        if (mimeType != QLatin1String(kDropFilesFormat) || dataObject == nullptr)
            return {};
        FORMATETC request = Request();
        STGMEDIUM medium{};
        if (FAILED(dataObject->GetData(&request, &medium)))
            return {};
        QByteArray bytes;
        if (medium.tymed == TYMED_HGLOBAL && medium.hGlobal != nullptr) {
            if (const void* block = GlobalLock(medium.hGlobal)) {
                bytes = QByteArray(static_cast<const char*>(block), static_cast<qsizetype>(GlobalSize(medium.hGlobal)));
                GlobalUnlock(medium.hGlobal);
            }
        }
        ReleaseStgMedium(&medium);
        return bytes;
    }

private:
    static FORMATETC Request()
    {
        FORMATETC request{};
        request.cfFormat = CF_HDROP;
        request.ptd = nullptr;
        request.dwAspect = DVASPECT_CONTENT;
        request.lindex = -1;
        request.tymed = TYMED_HGLOBAL;
        return request;
    }
};

}  // namespace

bool EnsureDropFilesReader()
{
    // Registered once, on first use with a running application; Qt owns and deletes it.
    static const bool registered = [] {
        if (qGuiApp == nullptr)
            return false;
        new DropFilesMimeConverter();
        return true;
    }();
    return registered;
}

}  // namespace facetry

#else

namespace facetry {

bool EnsureDropFilesReader()
{
    return false;
}

}  // namespace facetry

#endif
