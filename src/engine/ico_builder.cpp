// The conversion pipeline: one source image file in, one ICO file out.
#include "engine/ico_builder.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "engine/conversion_error.h"
#include "engine/conversion_progress.h"
#include "engine/file_error.h"
#include "engine/ico_layout.h"
#include "engine/icon_bitmap_entry.h"
#include "engine/icon_file.h"
#include "engine/icon_png_entry.h"
#include "engine/icon_sizes.h"
#include "engine/image_library.h"
#include "engine/image_limits.h"
#include "engine/parallel.h"
#include "engine/shape_mask.h"
#include "engine/source_decoder.h"
#include "engine/source_file.h"
#include "engine/source_planes.h"
#include "engine/svg_drawing.h"
#include "engine/tier_engines.h"
#include "engine/upscaler.h"

namespace facetry {

namespace {

std::vector<std::uint32_t> NormalizeSizes(std::span<const std::uint32_t> targetSizes)
{
    std::vector<std::uint32_t> sizes(targetSizes.begin(), targetSizes.end());
    std::sort(sizes.begin(), sizes.end());
    sizes.erase(std::unique(sizes.begin(), sizes.end()), sizes.end());
    if (sizes.empty()) {
        throw InvalidOperationError("At least one size must be selected.");
    }
    if (!IsValidIconSize(sizes.front()) || !IsValidIconSize(sizes.back())) {
        throw ArgumentOutOfRangeError("ICO icon sizes must be between 1 and 256 pixels.", "targetSizes");
    }
    return sizes;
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

// One size x size frame's pixels from the planes of the normalised, bled master: the crisp
// engine up to 24 px, the high-resolution engine above, the upscaler for sizes larger than the
// source. (A frame of the master's own size is the master's pixels, which the caller holds.)
RgbaBuffer RenderTierOptimizedFrame(const SourceOklabImage& planes, std::uint32_t size)
{
    const auto width = static_cast<std::uint32_t>(planes.Width);
    const auto height = static_cast<std::uint32_t>(planes.Height);
    if (width >= size && height >= size) {
        return size <= kLargestCrispSize ? RenderCrispArtisanPixels(planes, size) : RenderHighResOklabPixels(planes, size);
    }
    return RenderUpscaledPixels(planes, size);
}

// One frame's entry data: a PNG stream at 256 px, a bitmap below. Every frame, the one copied
// from the master too, is a new sRGB image to the icon: no gAMA chunk, no resolution.
std::vector<std::uint8_t> EncodeFrameEntry(std::span<const std::uint8_t> rgba, std::uint32_t size)
{
    constexpr double kSrgbGamma = 1.0 / 2.2;
    if (size == kPngEntrySize) {
        return EncodeIconPngEntry(rgba, size, kSrgbGamma);
    }
    return EncodeIconBitmapEntry(rgba, size);
}

// The rough costs of the parts of the reading and preparing stages, in hundredths of a second
// for a 4096 x 4096 picture on an idle machine. They only share out each stage's count.
constexpr std::size_t kReadFileCost = 2;
constexpr std::size_t kDecodeCost = 45;
constexpr std::size_t kMaskCanvasCost = 4;
constexpr std::size_t kMaskDrawCost = 70;  // 50 for the rounded square, 90 for the circle
constexpr std::size_t kMaskCompositeCost = 6;
constexpr std::size_t kExportCost = 5;
constexpr std::size_t kBleedCost = 5;
constexpr std::size_t kPlanesCost = 16;

// The parts of the preparing stage of a shaped icon begin with the mask's three.
constexpr std::size_t kMaskCanvasPart = 0;
constexpr std::size_t kMaskDrawPart = 1;
constexpr std::size_t kMaskCompositePart = 2;

// The file's bytes, then its decoded first frame (or a drawing rendered at a side that serves
// the largest size and already shaped to a square), told as one stage.
Magick::Image ReadMaster(const std::filesystem::path& inputPath, std::uint32_t largestSize, IconShape shape,
                         ConversionTracker& tracker)
{
    const StageMeter reading(tracker, ConversionStage::Reading, {kReadFileCost, kDecodeCost});
    SourcePicture picture = ReadSourcePicture(inputPath, [&](std::size_t done, std::size_t total) {
        reading.Report(0, done, total);
        tracker.ThrowIfStopRequested();
    });
    reading.Begin(1);
    Magick::Image master =
        picture.Drawing
            ? RenderDrawingMaster({reinterpret_cast<const std::uint8_t*>(picture.Bytes.get()), picture.Length},
                                  DrawingMasterSide(largestSize), shape, ConversionDecodeTimeLimit(),
                                  [&] { return !tracker.StopRequested(); })
            : DecodeFirstFrame(std::move(picture), ConversionDecodeTimeLimit(), [&](std::size_t done, std::size_t total) {
                  reading.Report(1, done, total);
                  return !tracker.StopRequested();
              });
    reading.Finish();
    tracker.ThrowIfStopRequested();
    return master;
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
    return watch->Tracker->StopRequested() ? MagickCore::MagickFalse : MagickCore::MagickTrue;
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
            tracker.ThrowIfStopRequested();
        });
    } catch (...) {
        MagickCore::SetImageProgressMonitor(master.image(), nullptr, nullptr);
        throw;
    }
    // The watch ends here; later steps must not call back into it.
    MagickCore::SetImageProgressMonitor(master.image(), nullptr, nullptr);
    tracker.ThrowIfStopRequested();
}

// Counts the rows of a buffer pass into one part of the preparing stage; a stop request ends
// the pass.
RowsDone CountRows(const StageMeter& preparing, std::size_t part, std::size_t height, std::atomic<std::size_t>& rows,
                   const ConversionTracker& tracker)
{
    rows = 0;
    return [&preparing, part, height, &rows, &tracker](std::size_t band) {
        preparing.Report(part, rows += band, height);
        tracker.ThrowIfStopRequested();
    };
}

std::filesystem::path ConvertWithSizes(const std::filesystem::path& inputPath, const IconDestination& destination,
                                       const std::vector<std::uint32_t>& sizes, IconShape shape,
                                       ConversionTracker& tracker)
{
    Magick::Image master = ReadMaster(inputPath, sizes.back(), shape, tracker);

    const bool shaped = shape != IconShape::Square;
    std::vector<std::size_t> costs{kExportCost, kBleedCost, kPlanesCost};
    if (shaped) {
        costs.insert(costs.begin(), {kMaskCanvasCost, kMaskDrawCost, kMaskCompositeCost});
    }
    const StageMeter preparing(tracker, ConversionStage::Preparing, std::move(costs));
    const std::size_t exportPart = shaped ? kMaskCompositePart + 1 : 0;
    preparing.Begin(0);
    master.autoOrient();
    EnsureSrgbRgba8(master);
    if (shaped) {
        ApplyWatchedShapeMask(master, shape, preparing, tracker);
    } else {
        PadToSquare(master);
    }

    // A frame of the master's own size is a copy of its pixels once bled.
    const std::size_t width = master.columns();
    const std::size_t height = master.rows();
    const bool needsMasterCopy = std::any_of(sizes.begin(), sizes.end(), [&](std::uint32_t size) {
        return width == size && height == size;
    });
    std::atomic<std::size_t> rows{0};
    UninitializedVector<std::uint8_t> bled(width * height * 4);  // the export writes every byte
    preparing.Begin(exportPart);
    ExportRgbaBuffer(master, bled, CountRows(preparing, exportPart, height, rows, tracker));
    // The 16-bit pixels go before the planes are made; the frames read only the planes.
    master = Magick::Image();
    preparing.Begin(exportPart + 1);
    BleedTransparentColors(bled, width, height);
    tracker.ThrowIfStopRequested();
    preparing.Begin(exportPart + 2);
    SourceOklabImage planes;
    ConvertRgbaToPlanes(bled, width, height, planes, CountRows(preparing, exportPart + 2, height, rows, tracker));
    if (!needsMasterCopy) {
        bled = UninitializedVector<std::uint8_t>();
    }
    preparing.Finish();
    tracker.ThrowIfStopRequested();

    // The frames are independent: each is made and encoded concurrently by the one dispatch,
    // then listed in order.
    std::vector<std::vector<std::uint8_t>> encoded(sizes.size());
    std::mutex progressLock;
    std::size_t framesDone = 0;
    tracker.Report(ConversionStage::Rendering, 0, sizes.size());
    ParallelFor(sizes.size(), [&](std::size_t i) {
        tracker.ThrowIfStopRequested();
        const std::uint32_t size = sizes[i];
        if (width == size && height == size) {
            encoded[i] = EncodeFrameEntry(bled, size);
        } else {
            encoded[i] = EncodeFrameEntry(RenderTierOptimizedFrame(planes, size).Pixels, size);
        }
        const std::lock_guard<std::mutex> hold(progressLock);
        tracker.Report(ConversionStage::Rendering, ++framesDone, sizes.size());
    });
    planes = SourceOklabImage();
    bled = UninitializedVector<std::uint8_t>();

    std::vector<IcoEntryData> entries;
    entries.reserve(sizes.size());
    for (std::size_t i = 0; i < sizes.size(); ++i) {
        entries.push_back({sizes[i], encoded[i]});
    }
    // Same directory, same entry bytes; the PNG entry's data moves ahead (engine/ico_layout.h).
    const std::vector<std::uint8_t> icon = StorePngEntriesEarly(ComposeIcon(entries));
    tracker.ThrowIfStopRequested();
    // A stop requested while the icon goes to the disk still keeps it from being named.
    IconDestination watched = destination;
    watched.Stop = tracker.StopToken();
    return WriteIconFile(icon, watched);
}

}  // namespace

void IcoBuilder::ConvertImageToIco(const std::filesystem::path& inputPath, const std::filesystem::path& outputPath,
                                   std::span<const std::uint32_t> targetSizes, IconShape shape)
{
    ConvertImageToIcoFile(inputPath, IconDestination::Replacing(outputPath), targetSizes, shape, {});
}

std::filesystem::path IcoBuilder::ConvertImageToIcoFile(const std::filesystem::path& inputPath,
                                                        const IconDestination& destination,
                                                        std::span<const std::uint32_t> targetSizes, IconShape shape,
                                                        const ConversionProgress& progress, std::stop_token stop)
{
    const std::vector<std::uint32_t> sizes = NormalizeSizes(targetSizes);
    EnsureImageLibraryInitialized();
    const ImageLibraryWork work;
    ConversionTracker tracker(progress, std::move(stop));
    try {
        return ConvertWithSizes(inputPath, destination, sizes, shape, tracker);
    } catch (const Magick::Exception& error) {
        // The library's step that a stop request cut short reports a failure of its own.
        tracker.ThrowIfStopRequested();
        throw DescribeMagickError(error);
    }
}

void IcoBuilder::AbandonUnfinishedConversions()
{
    RemoveUnfinishedIconFiles();
    RemoveImageLibraryTemporaryFiles();
}

void IcoBuilder::StartWorkerThreads()
{
    StartParallelWorkers();
}

}  // namespace facetry
