#pragma once

// The program's own reader of JPEG sources, on libjpeg. It takes only the JPEGs whose pixels it
// makes exactly as the image library's path makes them (its JPEG decoder, on the same libjpeg
// with the same settings, then the master turned upright and made 8-bit sRGB with alpha), and
// declines every other one, which the image library then decodes as before.
#include <chrono>
#include <cstdint>
#include <optional>
#include <span>

#include "engine/decode_deadline.h"
#include "engine/decoded_raster.h"

namespace facetry {

// `file`: a whole JPEG file as DecodeFirstFrame hands it to the image library.
// nullopt: this reader does not take this JPEG, and the image library decodes it (and gives every
// failure its message): CMYK and YCCK pictures, more than 8 bits a sample, arithmetic coding,
// an Exif or XMP block (which may turn the picture) or a Photoshop block, any complaint of
// libjpeg (an error or a warning, such as damaged data or a file cut short), more scans than the
// library allows, a picture over kMaxImageSide or kMaxImagePixels, or memory that cannot be had.
// Reports the rows through `rowsDecoded` as the image library's decoder does; throws
// ConversionCancelled when it answers false, and the decoder's TookTooLong failure once the
// thread has used `processorTimeLimit` of processor time.
// Thread-safe: every call has a libjpeg decompressor of its own.
std::optional<DecodedRaster> ReadJpegSource(std::span<const std::uint8_t> file,
                                            std::chrono::nanoseconds processorTimeLimit,
                                            const RowsDecoded& rowsDecoded = {});

}  // namespace facetry
