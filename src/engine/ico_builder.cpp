// The conversion pipeline: one source image file in, one ICO file out.
#include "engine/ico_builder.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <mutex>
#include <optional>
#include <span>
#include <vector>

#include "engine/conversion_error.h"
#include "engine/file_error.h"
#include "engine/ico_layout.h"
#include "engine/icon_bitmap_entry.h"
#include "engine/icon_file.h"
#include "engine/icon_png_entry.h"
#include "engine/icon_sizes.h"
#include "engine/image_library.h"
#include "engine/jpeg_source_reader.h"
#include "engine/master_preparation.h"
#include "engine/parallel.h"
#include "engine/png_chunks.h"
#include "engine/png_source_reader.h"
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

// The picture decoded by the program's own reader of its format, when there is one and it takes
// the picture (png_source_reader.h, jpeg_source_reader.h); nullopt otherwise.
std::optional<DecodedRaster> ReadWithOwnDecoder(SourcePicture& picture, const RowsDecoded& rowsDecoded)
{
    const std::span<std::uint8_t> bytes(reinterpret_cast<std::uint8_t*>(picture.Bytes.get()), picture.Length);
    switch (picture.Format) {
    case RasterFormat::Png:
        picture.Length = DropUnboundedPngMetadata(bytes);
        return ReadPngSource(bytes.first(picture.Length), ConversionDecodeTimeLimit(), rowsDecoded);
    case RasterFormat::Jpeg:
        return ReadJpegSource(bytes, ConversionDecodeTimeLimit(), rowsDecoded);
    default:
        return std::nullopt;
    }
}

// The master of a plain PNG or JPEG made into a square icon, through the program's own reader,
// which needs nothing of the image library; nullopt for any other picture, and for one the reader
// leaves to the library.
std::optional<MasterPixels> PrepareMasterWithOwnReader(SourcePicture& picture, IconShape shape,
                                                       ConversionTracker& tracker, const StageMeter& reading,
                                                       std::optional<StageMeter>& preparing)
{
    if (picture.Drawing || shape != IconShape::Square) {
        return std::nullopt;
    }
    std::optional<DecodedRaster> raster = ReadWithOwnDecoder(picture, [&](std::size_t done, std::size_t total) {
        reading.Report(kDecodePart, done, total);
        return !tracker.StopRequested();
    });
    if (!raster) {
        return std::nullopt;
    }
    reading.Finish();
    tracker.ThrowIfStopRequested();
    preparing.emplace(tracker, ConversionStage::Preparing, PreparingCosts(shape));
    preparing->Begin(PreparingExportPart(shape));
    return PadToSquareMaster(raster->Width, raster->Height, std::move(raster->Rgba));
}

// The file's bytes, then the master made of them (master_preparation.h): the reading stage and
// the preparing stage's first parts, which `preparing` is left holding.
MasterPixels PrepareMaster(const std::filesystem::path& inputPath, std::uint32_t largestSize, IconShape shape,
                           ConversionTracker& tracker, std::optional<StageMeter>& preparing)
{
    const StageMeter reading(tracker, ConversionStage::Reading, {kReadFileCost, kDecodeCost});
    SourcePicture picture = ReadSourcePicture(inputPath, [&](std::size_t done, std::size_t total) {
        reading.Report(kReadFilePart, done, total);
        tracker.ThrowIfStopRequested();
    });
    reading.Begin(kDecodePart);
    if (std::optional<MasterPixels> master = PrepareMasterWithOwnReader(picture, shape, tracker, reading, preparing)) {
        return std::move(*master);
    }
    return PrepareMasterWithImageLibrary(std::move(picture), largestSize, shape, tracker, reading, preparing);
}

std::filesystem::path ConvertWithSizes(const std::filesystem::path& inputPath, const IconDestination& destination,
                                       const std::vector<std::uint32_t>& sizes, IconShape shape,
                                       ConversionTracker& tracker)
{
    std::optional<StageMeter> preparing;
    MasterPixels master = PrepareMaster(inputPath, sizes.back(), shape, tracker, preparing);
    const std::size_t exportPart = PreparingExportPart(shape);

    // A frame of the master's own size is a copy of its pixels once bled.
    const std::size_t width = master.Side;
    const std::size_t height = master.Side;
    UninitializedVector<std::uint8_t>& bled = master.Rgba;
    const bool needsMasterCopy = std::any_of(sizes.begin(), sizes.end(), [&](std::uint32_t size) {
        return width == size && height == size;
    });
    std::atomic<std::size_t> rows{0};
    preparing->Begin(exportPart + 1);
    BleedTransparentColors(bled, width, height);
    tracker.ThrowIfStopRequested();
    preparing->Begin(exportPart + 2);
    SourceOklabImage planes;
    ConvertRgbaToPlanes(bled, width, height, planes, CountRows(*preparing, exportPart + 2, height, rows, tracker));
    if (!needsMasterCopy) {
        bled = UninitializedVector<std::uint8_t>();
    }
    preparing->Finish();
    tracker.ThrowIfStopRequested();

    // The frames are independent: each is made and encoded concurrently by the one dispatch,
    // then listed in order.
    std::vector<std::vector<std::uint8_t>> encoded(sizes.size());
    std::mutex progressLock;
    std::size_t framesDone = 0;
    tracker.Report(ConversionStage::Rendering, 0, sizes.size());
    ParallelFor(sizes.size(), [&](std::size_t item) {
        tracker.ThrowIfStopRequested();
        // Largest first: the frames are taken in turn, and the largest (with the PNG entry's
        // compression) takes the longest, so it goes first, beside all the others.
        const std::size_t i = sizes.size() - 1 - item;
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
    ConversionTracker tracker(progress, std::move(stop));
    return ConvertWithSizes(inputPath, destination, sizes, shape, tracker);
}

void IcoBuilder::AbandonUnfinishedConversions()
{
    RemoveUnfinishedIconFiles();
    AbandonImageLibraryWork();
}

void IcoBuilder::StartWorkerThreads()
{
    StartParallelWorkers();
}

}  // namespace facetry
