#pragma once

// What a picture file is, told from its own bytes before any decoder sees them. Only pixel
// rasters are recognised; everything else (vector drawings, scripts, page descriptions, text,
// unknown bytes) is refused by the caller without being handed to the image library.
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

namespace facetry {

enum class RasterFormat { Png, Jpeg, Bmp, WebP, Gif, Tiff, Pnm };

struct RasterDimensions {
    std::uint64_t Width = 0;
    std::uint64_t Height = 0;
};

// The raster format whose signature starts `leadingBytes`, or nothing. Sixteen bytes are
// enough for every format; fewer simply fail to match.
std::optional<RasterFormat> IdentifyRasterFormat(std::span<const std::uint8_t> leadingBytes);

// The image library's coder name for `format`, handed to it explicitly so that it never
// guesses a format from the content.
std::string_view RasterFormatCoderName(RasterFormat format);

// The picture's size as its header declares it (for GIF the logical screen the frames are
// placed on, for TIFF the first image), read from the whole file or as much of its start as
// is at hand. Nothing when the header is cut short or does not say; the decoder's own limits
// still hold then.
std::optional<RasterDimensions> ReadRasterDimensions(RasterFormat format, std::span<const std::uint8_t> bytes);

// Whether a WebP file's extended header declares an animation: frames composed on a canvas,
// which the still decoder cannot read alone.
bool IsAnimatedWebP(std::span<const std::uint8_t> bytes);

}  // namespace facetry
