#pragma once

// The fixed texts of the window, read from the string table once, when the window is built: a
// window shows one language for its whole life (a language switch builds a new one). There is
// one property per text the layout shows, named like its key, so the layout's reads are typed:
// a name that is no key does not compile here, and a name the layout misspells is no property
// of this type, reads as nothing, and stops the window from loading (LoadLayout).

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <array>

#include "resources/strings.h"

// A constant text property named like its string-table key.
#define FACETRY_WINDOW_TEXT(Key)                \
    Q_PROPERTY(QString Key READ Key CONSTANT)   \
public:                                         \
    QString Key() const { return At(StringKey::Key); }

namespace facetry {

class WindowTexts : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The window is given its texts")

    // The header.
    FACETRY_WINDOW_TEXT(WindowTitleText)
    FACETRY_WINDOW_TEXT(AppSubtitle)
    FACETRY_WINDOW_TEXT(LanguageToggleTooltip)
    // The drop zone and its menu.
    FACETRY_WINDOW_TEXT(DropAnotherPrompt)
    FACETRY_WINDOW_TEXT(Paste)
    // The sizes.
    FACETRY_WINDOW_TEXT(IncludedSizesHeader)
    FACETRY_WINDOW_TEXT(PresetAll)
    FACETRY_WINDOW_TEXT(PresetStandard)
    FACETRY_WINDOW_TEXT(PresetStandardTooltip)
    FACETRY_WINDOW_TEXT(PresetCompact)
    FACETRY_WINDOW_TEXT(PresetCompactTooltip)
    // The shape.
    FACETRY_WINDOW_TEXT(ShapeHeader)
    FACETRY_WINDOW_TEXT(ShapeSquare)
    FACETRY_WINDOW_TEXT(ShapeSquareTooltip)
    FACETRY_WINDOW_TEXT(ShapeRounded)
    FACETRY_WINDOW_TEXT(ShapeRoundedTooltip)
    FACETRY_WINDOW_TEXT(ShapeCircle)
    FACETRY_WINDOW_TEXT(ShapeCircleTooltip)
    // Where the icons go.
    FACETRY_WINDOW_TEXT(OutputToHeader)
    FACETRY_WINDOW_TEXT(OutputSameFolder)
    FACETRY_WINDOW_TEXT(OutputSameFolderTooltip)
    FACETRY_WINDOW_TEXT(OutputIconsSubfolder)
    FACETRY_WINDOW_TEXT(OutputIconsSubfolderTooltip)
    FACETRY_WINDOW_TEXT(OutputResetTooltip)

public:
    // Reads every text in the current language.
    explicit WindowTexts(QObject* parent = nullptr);

private:
    QString At(StringKey key) const { return texts_[static_cast<std::size_t>(key)]; }

    std::array<QString, kStringKeyCount> texts_;
};

}  // namespace facetry
