// The master's way through the image library (master_preparation.h).
#include <algorithm>
#include <atomic>
#include <string_view>

#include "engine/conversion_error.h"
#include "engine/image_library.h"
#include "engine/library_pixels.h"
#include "engine/master_preparation.h"
#include "engine/shape_mask.h"
#include "engine/source_decoder.h"
#include "engine/svg_drawing.h"

namespace facetry {

namespace {

// The conversion's caller asked it to stop, or the process is about to end
// (AbandonImageLibraryWork).
bool StopAsked(const ConversionTracker& tracker)
{
    return tracker.StopRequested() || ImageLibraryWorkAbandoned();
}

void ThrowIfStopAsked(const ConversionTracker& tracker)
{
    if (StopAsked(tracker)) {
        throw ConversionCancelled();
    }
}

// A non-square picture becomes a square on fully transparent black; nothing is stretched or cut.
void PadToSquare(Magick::Image& image)
{
    const std::size_t width = image.columns();
    const std::size_t height = image.rows();
    if (width == height) {
        return;
    }
    const Magick::Color transparent("rgba(0,0,0,0)");
    image.backgroundColor(transparent);
    const std::size_t side = std::max(width, height);
    image.extent(Magick::Geometry(side, side), transparent, MagickCore::CenterGravity);
    image.repage();
}

// Told the rows of the mask's composite while the shape is put on the master, and asked
// whether to go on.
struct MaskWatch {
    const StageMeter* Meter;
    std::size_t CompositePart;
    const ConversionTracker* Tracker;
};

MagickCore::MagickBooleanType WatchMaskRows(const char* tag, const MagickCore::MagickOffsetType offset,
                                            const MagickCore::MagickSizeType span, void* clientData)
{
    const auto* watch = static_cast<const MaskWatch*>(clientData);
    constexpr std::string_view kCompositeTag = "Composite/Image";
    if (tag != nullptr && std::string_view(tag).substr(0, kCompositeTag.size()) == kCompositeTag && offset >= 0 &&
        span > 0) {
        watch->Meter->Report(watch->CompositePart, static_cast<std::size_t>(offset) + 1, static_cast<std::size_t>(span));
    }
    return StopAsked(*watch->Tracker) ? MagickCore::MagickFalse : MagickCore::MagickTrue;
}

void ApplyWatchedShapeMask(Magick::Image& master, IconShape shape, const StageMeter& preparing,
                           ConversionTracker& tracker)
{
    MaskWatch watch{&preparing, kMaskCompositePart, &tracker};
    preparing.Begin(kMaskCanvasPart);
    MagickCore::SetImageProgressMonitor(master.image(), WatchMaskRows, &watch);
    try {
        ApplyShapeMask(master, shape, [&](MaskStep step) {
            preparing.Begin(step == MaskStep::CanvasReady ? kMaskDrawPart : kMaskCompositePart);
            ThrowIfStopAsked(tracker);
        });
    } catch (...) {
        MagickCore::SetImageProgressMonitor(master.image(), nullptr, nullptr);
        throw;
    }
    // The watch ends here; later steps must not call back into it.
    MagickCore::SetImageProgressMonitor(master.image(), nullptr, nullptr);
    ThrowIfStopAsked(tracker);
}

// The file's decoded first frame, or a drawing rendered at a side that serves the largest size
// and already shaped to a square.
Magick::Image DecodeMaster(SourcePicture picture, std::uint32_t largestSize, IconShape shape,
                           const ConversionTracker& tracker, const StageMeter& reading)
{
    if (picture.Drawing) {
        return RenderDrawingMaster({reinterpret_cast<const std::uint8_t*>(picture.Bytes.get()), picture.Length},
                                   DrawingMasterSide(largestSize), shape, ConversionDecodeTimeLimit(),
                                   [&] { return !StopAsked(tracker); });
    }
    return DecodeFirstFrame(std::move(picture), ConversionDecodeTimeLimit(), [&](std::size_t done, std::size_t total) {
        reading.Report(kDecodePart, done, total);
        return !StopAsked(tracker);
    });
}

MasterPixels PrepareThroughLibrary(SourcePicture picture, std::uint32_t largestSize, IconShape shape,
                                   ConversionTracker& tracker, const StageMeter& reading,
                                   std::optional<StageMeter>& preparing)
{
    Magick::Image master = DecodeMaster(std::move(picture), largestSize, shape, tracker, reading);
    reading.Finish();
    ThrowIfStopAsked(tracker);

    preparing.emplace(tracker, ConversionStage::Preparing, PreparingCosts(shape));
    preparing->Begin(0);
    master.autoOrient();
    EnsureSrgbRgba8(master);
    if (shape != IconShape::Square) {
        ApplyWatchedShapeMask(master, shape, *preparing, tracker);
    } else {
        PadToSquare(master);
    }

    const std::size_t exportPart = PreparingExportPart(shape);
    MasterPixels pixels;
    pixels.Side = master.columns();
    pixels.Rgba = UninitializedVector<std::uint8_t>(pixels.Side * pixels.Side * 4);  // the export writes every byte
    std::atomic<std::size_t> rows{0};
    preparing->Begin(exportPart);
    ExportRgbaBuffer(master, pixels.Rgba, CountRows(*preparing, exportPart, pixels.Side, rows, tracker));
    return pixels;
}

}  // namespace

MasterPixels PrepareMasterWithImageLibrary(SourcePicture picture, std::uint32_t largestSize, IconShape shape,
                                           ConversionTracker& tracker, const StageMeter& reading,
                                           std::optional<StageMeter>& preparing)
{
    EnsureImageLibraryInitialized();
    const ImageLibraryWork work;
    try {
        return PrepareThroughLibrary(std::move(picture), largestSize, shape, tracker, reading, preparing);
    } catch (const Magick::Exception& error) {
        // The library's step that a stop request cut short reports a failure of its own.
        ThrowIfStopAsked(tracker);
        throw DescribeMagickError(error);
    }
}

}  // namespace facetry
