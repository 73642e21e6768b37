// The conversion pipeline: one source image file in, one ICO file out.
#include "engine/ico_builder.h"

#include <algorithm>
#include <chrono>
#include <list>
#include <mutex>
#include <string>
#include <vector>

#include "engine/conversion_error.h"
#include "engine/file_error.h"
#include "engine/ico_layout.h"
#include "engine/icon_file.h"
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

std::filesystem::path ConvertWithSizes(const std::filesystem::path& inputPath, const IconDestination& destination,
                                       const std::vector<std::uint32_t>& sizes, IconShape shape,
                                       const IcoBuilder::FrameProgress& progress)
{
    Magick::Image master = ReadFirstFrame(inputPath);
    master.autoOrient();
    EnsureSrgbRgba8(master);
    if (shape != IconShape::Square) {
        ApplyShapeMask(master, shape);
    } else {
        PadToSquare(master);
    }

    // The master is needed again only when one size is its own: that frame is a copy of it.
    const std::size_t width = master.columns();
    const std::size_t height = master.rows();
    const bool needsMasterCopy = std::any_of(sizes.begin(), sizes.end(), [&](std::uint32_t size) {
        return width == size && height == size;
    });
    UninitializedVector<std::uint8_t> bled(width * height * 4);  // the export writes every byte
    ExportRgbaBuffer(master, bled);
    if (!needsMasterCopy) {
        // The 16-bit pixels go before the planes are made; the frames read only the planes.
        master = Magick::Image();
    }
    SourceOklabImage planes;
    BleedAndConvertToPlanes(bled, width, height, planes);
    if (needsMasterCopy) {
        // Only a frame copied from the master shows these colours; larger masters skip the write-back.
        ApplyRgbaBufferToImage(bled, master);
    }
    bled = UninitializedVector<std::uint8_t>();

    // The frames are independent: each is made concurrently by the one dispatch, then listed in order.
    std::vector<Magick::Image> rendered(sizes.size());
    std::mutex progressLock;
    std::size_t framesDone = 0;
    ParallelFor(sizes.size(), [&](std::size_t i) {
        rendered[i] = IcoBuilder::CreateTierOptimizedFrame(master, planes, sizes[i]);
        if (progress) {
            const std::lock_guard<std::mutex> hold(progressLock);
            progress(++framesDone, sizes.size());
        }
    });
    planes = SourceOklabImage();
    master = Magick::Image();

    std::list<Magick::Image> frames;
    for (Magick::Image& frame : rendered) {
        EnsureSrgbRgba8(frame);
        frame.magick("ICO");
        frames.push_back(std::move(frame));
    }
    rendered.clear();

    // The 256 px entry is stored as PNG; keep it 8-bit RGBA like every other entry instead of
    // letting the PNG encoder shrink an opaque or few-coloured frame to a palette without alpha.
    frames.front().defineValue("png", "format", "png32");
    Magick::Blob encoded;
    Magick::writeImages(frames.begin(), frames.end(), &encoded, true);
    frames.clear();
    // Same directory, same entry bytes; the PNG entry's data moves ahead (engine/ico_layout.h).
    const std::vector<std::uint8_t> icon =
        StorePngEntriesEarly({static_cast<const std::uint8_t*>(encoded.data()), encoded.length()});
    return WriteIconFile(icon, destination);
}

}  // namespace

ArgumentOutOfRangeError::ArgumentOutOfRangeError(const std::string& message, const std::string& paramName)
    : std::out_of_range(message + " (Parameter '" + paramName + "')"), message_(message), paramName_(paramName)
{
}

Magick::Image IcoBuilder::CreateTierOptimizedFrame(const Magick::Image& master, const SourceOklabImage& planes,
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

void IcoBuilder::ConvertImageToIco(const std::filesystem::path& inputPath, const std::filesystem::path& outputPath,
                                   std::span<const std::uint32_t> targetSizes, IconShape shape)
{
    ConvertImageToIcoFile(inputPath, IconDestination::Replacing(outputPath), targetSizes, shape, {});
}

std::filesystem::path IcoBuilder::ConvertImageToIcoFile(const std::filesystem::path& inputPath,
                                                        const IconDestination& destination,
                                                        std::span<const std::uint32_t> targetSizes, IconShape shape,
                                                        const FrameProgress& progress)
{
    const std::vector<std::uint32_t> sizes = NormalizeSizes(targetSizes);
    EnsureImageLibraryInitialized();
    const ImageLibraryWork work;
    try {
        return ConvertWithSizes(inputPath, destination, sizes, shape, progress);
    } catch (const Magick::Exception& error) {
        throw DescribeMagickError(error);
    }
}

void IcoBuilder::AbandonUnfinishedConversions()
{
    RemoveUnfinishedIconFiles();
    RemoveImageLibraryTemporaryFiles();
}

}  // namespace facetry
