#pragma once

// The program's own source readers against the image library's path they stand in for.
#include <cstdint>
#include <optional>
#include <string>

#include "engine/decoded_raster.h"
#include "engine/raster_format.h"

namespace facetry::test {

// The image library's path for a whole file of `format`: decoded, turned upright, made 8-bit
// sRGB with alpha, exported. nullopt when the library refuses the file.
std::optional<DecodedRaster> DecodeWithLibraryPath(const std::string& file, RasterFormat format);

// `own` (a reader's answer for `file`) is nullopt, or what the library's path gives, byte for
// byte; a difference is a test failure that names `what` and the first byte that differs. True
// when the reader took the file.
bool CheckTakenAlike(const std::optional<DecodedRaster>& own, const std::string& file, RasterFormat format,
                     const std::string& what);

// Four bytes, most significant first.
std::string Be32(std::uint32_t value);

// A TIFF-ordered Exif block (as a PNG's eXIf chunk holds it; a JPEG's APP1 block puts "Exif\0\0"
// in front) whose one tag is the orientation.
std::string ExifOrientation(int orientation);

}  // namespace facetry::test
