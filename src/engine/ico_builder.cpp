// The conversion pipeline: one source image file in, one ICO file out.
#include "engine/ico_builder.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <list>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "engine/conversion_error.h"
#include "engine/conversion_progress.h"
#include "engine/file_error.h"
#include "engine/ico_layout.h"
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

// The planes have the master's dimensions, so they tell whether a size is the master's own.
bool IsExactCopySize(const SourceOklabImage& planes, std::uint32_t size)
{
    return planes.Width == static_cast<std::int64_t>(size) && planes.Height == static_cast<std::int64_t>(size);
}

// One size x size frame from the normalised, bled master image and its planes: the master
// itself at its own size, the crisp engine up to 24 px, the high-resolution engine above,
// the upscaler for sizes larger than the source. The engines read only the planes, so the
// master is read only for its own size (it may be empty when no size equals it).
Magick::Image CreateTierOptimizedFrame(const Magick::Image& master, const SourceOklabImage& planes,
                                       std::uint32_t size)
{
    const auto width = static_cast<std::uint32_t>(planes.Width);
    const auto height = static_cast<std::uint32_t>(planes.Height);
    if (IsExactCopySize(planes, size)) {
        return master;  // Magick++ copies on write: the frame never changes the master
    }
    if (width >= size && height >= size) {
        return CreateImageFromRgbaBuffer(size <= kLargestCrispSize ? RenderCrispArtisanPixels(planes, size)
                                                                   : RenderHighResOklabPixels(planes, size));
    }
    return CreateImageFromRgbaBuffer(RenderUpscaledPixels(planes, size));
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

// The file's bytes, then its decoded first frame, told as one stage.
Magick::Image ReadMaster(const std::filesystem::path& inputPath, ConversionTracker& tracker)
{
    const StageMeter reading(tracker, ConversionStage::Reading, {kReadFileCost, kDecodeCost});
    SourcePicture picture = ReadSourcePicture(inputPath, [&](std::size_t done, std::size_t total) {
        reading.Report(0, done, total);
        tracker.ThrowIfStopRequested();
    });
    reading.Begin(1);
    Magick::Image master =
        DecodeFirstFrame(std::move(picture), ConversionDecodeTimeLimit(), [&](std::size_t done, std::size_t total) {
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
    Magick::Image master = ReadMaster(inputPath, tracker);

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

    // The master is needed again only when one size is its own: that frame is a copy of it.
    const std::size_t width = master.columns();
    const std::size_t height = master.rows();
    const bool needsMasterCopy = std::any_of(sizes.begin(), sizes.end(), [&](std::uint32_t size) {
        return width == size && height == size;
    });
    std::atomic<std::size_t> rows{0};
    UninitializedVector<std::uint8_t> bled(width * height * 4);  // the export writes every byte
    preparing.Begin(exportPart);
    ExportRgbaBuffer(master, bled, CountRows(preparing, exportPart, height, rows, tracker));
    if (!needsMasterCopy) {
        // The 16-bit pixels go before the planes are made; the frames read only the planes.
        master = Magick::Image();
    }
    preparing.Begin(exportPart + 1);
    BleedTransparentColors(bled, width, height);
    tracker.ThrowIfStopRequested();
    preparing.Begin(exportPart + 2);
    SourceOklabImage planes;
    ConvertRgbaToPlanes(bled, width, height, planes, CountRows(preparing, exportPart + 2, height, rows, tracker));
    if (needsMasterCopy) {
        // Only a frame copied from the master shows these colours; larger masters skip the write-back.
        ApplyRgbaBufferToImage(bled, master);
    }
    bled = UninitializedVector<std::uint8_t>();
    preparing.Finish();
    tracker.ThrowIfStopRequested();

    // The frames are independent: each is made concurrently by the one dispatch, then listed in
    // order. The 256 px frame, stored as PNG, is also compressed there, beside the others.
    std::vector<Magick::Image> rendered(sizes.size());
    std::vector<std::uint8_t> pngEntry;
    std::mutex progressLock;
    std::size_t framesDone = 0;
    tracker.Report(ConversionStage::Rendering, 0, sizes.size());
    ParallelFor(sizes.size(), [&](std::size_t i) {
        tracker.ThrowIfStopRequested();
        rendered[i] = CreateTierOptimizedFrame(master, planes, sizes[i]);
        EnsureSrgbRgba8(rendered[i]);
        if (sizes[i] == kPngEntrySize) {
            std::vector<std::uint8_t> rgba(std::size_t{kPngEntrySize} * kPngEntrySize * 4);
            ExportRgbaBuffer(rendered[i], rgba);
            pngEntry = EncodeIconPngEntry(rgba, kPngEntrySize, rendered[i].gamma());
            rendered[i] = Magick::Image();
        }
        const std::lock_guard<std::mutex> hold(progressLock);
        tracker.Report(ConversionStage::Rendering, ++framesDone, sizes.size());
    });
    planes = SourceOklabImage();
    master = Magick::Image();

    // The bitmaps go through the image library's icon writer; the PNG entry joins them after.
    std::vector<std::uint8_t> icon;
    std::list<Magick::Image> frames;
    for (Magick::Image& frame : rendered) {
        if (frame.isValid()) {
            frame.magick("ICO");
            frames.push_back(std::move(frame));
        }
    }
    rendered.clear();
    if (!frames.empty()) {
        Magick::Blob encoded;
        Magick::writeImages(frames.begin(), frames.end(), &encoded, true);
        frames.clear();
        const auto* data = static_cast<const std::uint8_t*>(encoded.data());
        icon.assign(data, data + encoded.length());
    }
    if (!pngEntry.empty()) {
        icon = AppendPngEntry(icon, pngEntry);
    }
    // Same directory, same entry bytes; the PNG entry's data moves ahead (engine/ico_layout.h).
    icon = StorePngEntriesEarly(icon);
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
