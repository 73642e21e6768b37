#pragma once

// The master: the source's first frame (or a drawing) as a square of 8-bit RGBA pixels, shaped
// when a shape is asked for, from which every frame of the icon is made. Two ways lead to it:
// the program's own readers, for a plain PNG or JPEG made into a square icon, and the image
// library for everything else. Both tell their progress through the same stages and parts.
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "engine/conversion_progress.h"
#include "engine/icon_shape.h"
#include "engine/source_file.h"
#include "engine/source_oklab_image.h"

namespace facetry {

struct MasterPixels {
    std::size_t Side = 0;
    UninitializedVector<std::uint8_t> Rgba;  // Side x Side pixels, rows top down
};

// The rough costs of the parts of the reading and preparing stages, in hundredths of a second
// for a 4096 x 4096 picture on an idle machine. They only share out each stage's count.
inline constexpr std::size_t kReadFileCost = 2;
inline constexpr std::size_t kDecodeCost = 45;
inline constexpr std::size_t kMaskCanvasCost = 4;
inline constexpr std::size_t kMaskDrawCost = 70;  // 50 for the rounded square, 90 for the circle
inline constexpr std::size_t kMaskCompositeCost = 6;
inline constexpr std::size_t kExportCost = 5;
inline constexpr std::size_t kBleedCost = 5;
inline constexpr std::size_t kPlanesCost = 16;

// The reading stage's parts: the file's bytes, then the decoding.
inline constexpr std::size_t kReadFilePart = 0;
inline constexpr std::size_t kDecodePart = 1;

// The parts of the preparing stage: a shaped icon's begin with the mask's three; then the
// master's pixels are taken out, bled, and made into planes.
inline constexpr std::size_t kMaskCanvasPart = 0;
inline constexpr std::size_t kMaskDrawPart = 1;
inline constexpr std::size_t kMaskCompositePart = 2;
std::vector<std::size_t> PreparingCosts(IconShape shape);
std::size_t PreparingExportPart(IconShape shape);

// Counts the rows of a buffer pass into one part of a stage; a stop request ends the pass.
RowsDone CountRows(const StageMeter& meter, std::size_t part, std::size_t height, std::atomic<std::size_t>& rows,
                   const ConversionTracker& tracker);

// The master of a decoded picture of `width` x `height` pixels (8-bit RGBA rows, top down, in
// `rgba`, which it takes): a square picture as it is; any other centred on a square of
// transparent black, as the image library's extent lays it (the picture's top left corner at
// side / 2 - width / 2 across, likewise down), its fully transparent pixels black as the
// library's "over" leaves them.
MasterPixels PadToSquareMaster(std::size_t width, std::size_t height, UninitializedVector<std::uint8_t> rgba);

// The master of `picture` through the image library: decoded (or the drawing rendered at a side
// that serves `largestSize`), turned upright, made sRGB with alpha, shaped or padded to a square
// on transparent black, and its pixels taken out. Tells the decoding through `reading`'s decode
// part, then starts the preparing stage in `preparing` (PreparingCosts) and tells the parts up to
// the export. Throws ConversionError, ConversionCancelled, or the image library's exception.
MasterPixels PrepareMasterWithImageLibrary(SourcePicture picture, std::uint32_t largestSize, IconShape shape,
                                           ConversionTracker& tracker, const StageMeter& reading,
                                           std::optional<StageMeter>& preparing);

}  // namespace facetry
