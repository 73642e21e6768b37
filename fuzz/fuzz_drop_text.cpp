// Any bytes dropped as text or raw data: the path cleaning reads them as UTF-8, UTF-16 and
// file URIs, line by line, and keeps only names of files that exist.
#include <cstddef>
#include <cstdint>

#include <QByteArray>
#include <QString>
#include <QVariant>

#include "gui/drag_drop_file_extractor.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    facetry::FoundPaths paths;
    facetry::DragDropFileExtractor::UnpackAndAdd(QVariant(bytes), paths);
    facetry::DragDropFileExtractor::ExtractPathsFromString(QString::fromUtf8(bytes), paths);
    return 0;
}
