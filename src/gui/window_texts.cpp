/*
 * Copies each text into the slot numbered by its key, where At finds it.
 */
#include "gui/window_texts.h"

namespace facetry {

WindowTexts::WindowTexts(QObject* parent) : QObject(parent)
{
    for (std::size_t key = 0; key < kStringKeyCount; ++key) {
        texts_[key] = QString::fromStdString(Strings::Text(static_cast<StringKey>(key)));
    }
}

}  // namespace facetry
