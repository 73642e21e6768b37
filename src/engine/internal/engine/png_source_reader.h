#pragma once

// The program's own reader of PNG sources, on libpng. It takes only the PNGs whose pixels it
// makes exactly as the image library's path makes them (its PNG decoder, then the master turned
// upright and made 8-bit sRGB with alpha), and declines every other one, which the image library
// then decodes as before. It does not need the image library: small pictures skip the library's
// start, its PNG module and the lock it holds around every PNG it reads.
#include <chrono>
#include <cstdint>
#include <optional>
#include <span>

#include "engine/decode_deadline.h"
#include "engine/decoded_raster.h"

namespace facetry {

// `file`: a whole PNG file as DecodeFirstFrame hands it to the image library, that is after
// DropUnboundedPngMetadata (the caller drops the unbounded metadata, once, before either reader
// sees the bytes).
// nullopt: this reader does not take this PNG, and the image library decodes it (and gives every
// failure its message): a kind of PNG the reader does not reproduce exactly, any complaint of
// libpng (an error or a warning), a picture over kMaxImageSide or kMaxImagePixels, or memory
// that cannot be had.
// Reports the rows (for an interlaced picture, the passes) through `rowsDecoded` as the image
// library's decoder does; throws ConversionCancelled when it answers false, and the decoder's
// TookTooLong failure once the thread has used `processorTimeLimit` of processor time.
// Thread-safe: every call has a libpng reader of its own.
std::optional<DecodedRaster> ReadPngSource(std::span<const std::uint8_t> file,
                                           std::chrono::nanoseconds processorTimeLimit,
                                           const RowsDecoded& rowsDecoded = {});

}  // namespace facetry
