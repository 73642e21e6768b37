/*
 * Checks the caller's bytes, copies them into a SourcePicture that owns them, and hands that to
 * the decoder, whose image is then normalised in place and exported as plain pixels.
 */
#include "engine/picture_bytes.h"

#include <Magick++.h>

#include <cstring>
#include <memory>
#include <string>
#include <utility>

#include "engine/conversion_error.h"
#include "engine/image_library.h"
#include "engine/image_limits.h"
#include "engine/source_decoder.h"
#include "engine/source_file.h"
#include "engine/library_pixels.h"

namespace facetry {

RgbaBuffer DecodePictureBytes(std::span<const std::uint8_t> bytes)
{
    EnsureImageLibraryInitialized();
    // A picture of exactly kMaxPictureFileBytes still passes; this and the format check come
    // before the allocation, so bytes they reject are never copied.
    if (bytes.size() > kMaxPictureFileBytes) {
        throw ConversionError(FailureKind::TooLarge, "The picture is too large: " + std::to_string(bytes.size()) +
                                                         " bytes; the largest picture accepted is 1 GiB.");
    }
    SourcePicture picture;
    picture.Format = CheckPictureBytes(bytes);
    picture.Bytes = std::make_unique<char[]>(bytes.size());
    std::memcpy(picture.Bytes.get(), bytes.data(), bytes.size());
    picture.Length = bytes.size();
    try {
        Magick::Image image = DecodeFirstFrame(std::move(picture));
        // Must come before the size is read below: a quarter turn swaps the sides, so a 400 x 300
        // picture becomes 300 x 400.
        image.autoOrient();
        EnsureSrgbRgba8(image);
        RgbaBuffer pixels;
        pixels.Width = static_cast<std::int32_t>(image.columns());
        pixels.Height = static_cast<std::int32_t>(image.rows());
        // Four channels a pixel: 300 x 400 needs 480000 entries.
        pixels.Pixels.resize(image.columns() * image.rows() * 4);
        ExportRgbaBuffer(image, pixels.Pixels, {});
        return pixels;
    } catch (const Magick::Exception& error) {
        throw DescribeMagickError(error);
    }
}

}  // namespace facetry
