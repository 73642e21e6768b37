#pragma once

#include <QString>

#include "shared/showable_text.h"

namespace facetry {

// A file name, path or message from outside as the window shows it: control characters
// written out as escapes (ShowableText), so that no name breaks a line or the layout.
inline QString Showable(const QString& text)
{
    return QString::fromStdString(ShowableText(text.toStdString()));
}

}  // namespace facetry
