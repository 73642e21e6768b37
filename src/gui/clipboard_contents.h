#pragma once

// What a paste hands the window: the files and folders the clipboard names, or else the
// picture it holds. The names are found as in a drop (DragDropFileExtractor), from every
// format the clipboard offers except its pictures: a picture's bytes name no file. A picture's
// bytes are read by the engine as a picture file's are (DecodePictureBytes: the format their
// own leading bytes show), whatever format the clipboard says they are in.

#include <QImage>
#include <QStringList>

#include <optional>

class QMimeData;

namespace facetry {

// The paths of existing files and folders the clipboard names, in order and without
// duplicates; empty when it names none.
QStringList ClipboardFilePaths(const QMimeData& data);

// The picture on the clipboard, upright: the first offered picture whose bytes the engine
// takes as a picture. Where no picture bytes are offered, an image this program put on the
// clipboard itself (already an image, nothing to decode). Nothing otherwise.
std::optional<QImage> ClipboardPicture(const QMimeData& data);

}  // namespace facetry
