#pragma once

// Reading a source picture file, which may come from anywhere: only a regular file of a
// bounded size, whose leading bytes show a supported raster and whose header declares a size
// within the program's limits, is read whole and handed to the decoder.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <span>

#include "engine/raster_format.h"

namespace facetry {

class InputFile;

struct SourcePicture {
    RasterFormat Format = RasterFormat::Png;
    std::unique_ptr<char[]> Bytes;
    std::size_t Length = 0;
};

// Throws with a readable message when the path is not a regular file, the file is larger than
// any accepted picture, it is not a supported raster, or its header declares a picture over
// the limits. Nothing else is opened. `bytesRead`, when given, is told how many of the file's
// bytes are in as the reading goes on; whatever it throws ends the reading.
SourcePicture ReadSourcePicture(const std::filesystem::path& path,
                                const std::function<void(std::size_t done, std::size_t total)>& bytesRead = {});

// Throws with the program's message unless `file`, opened from `path`, is an open regular
// file: the system's reason it could not be opened, a folder, or something else that is not
// a file.
void ThrowUnlessRegularFile(const InputFile& file, const std::filesystem::path& path);

// The checks on the file's bytes alone: the raster format, or a throw with the message for a
// file that is not a supported raster or that declares a picture over the limits.
RasterFormat CheckPictureBytes(std::span<const std::uint8_t> bytes);

// The message for a picture of `width` by `height` pixels that is over the limits.
std::string ImageTooLargeMessage(std::uint64_t width, std::uint64_t height);

inline constexpr const char* kNotARasterMessage = "The file is not a PNG, JPEG, BMP, WebP, GIF or TIFF image.";

}  // namespace facetry
