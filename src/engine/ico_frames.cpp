#include "engine/ico_frames.h"

#include <Magick++.h>

#include <cerrno>
#include <stdexcept>
#include <string>

#include "engine/conversion_error.h"
#include "engine/image_library.h"
#include "engine/source_file.h"
#include "platform/input_file.h"

namespace facetry {
namespace {

std::string PathText(const std::filesystem::path& path)
{
    const std::u8string text = path.u8string();
    return std::string(text.begin(), text.end());
}

// Every byte of the file, so that ImageMagick reads from memory: the path is never taken as
// an ImageMagick file name with a format prefix or a frame range. A file that cannot be opened
// or read says why, in the words of any other file the program reads.
Magick::Blob ReadFileBytes(const std::filesystem::path& path)
{
    InputFile file(path);
    ThrowUnlessRegularFile(file, path);
    std::string bytes(static_cast<std::size_t>(file.Size()), '\0');
    std::size_t filled = 0;
    while (filled < bytes.size()) {
        const std::ptrdiff_t got = file.Read(bytes.data() + filled, bytes.size() - filled);
        if (got == 0) {
            break;  // the file was cut short meanwhile: the icon reader judges what is there
        }
        if (got > 0) {
            filled += static_cast<std::size_t>(got);
        } else if (errno != EINTR) {
            throw FileError(errno, path, true);
        }
    }
    return Magick::Blob(bytes.data(), filled);
}

RgbaBuffer ToRgba(const Magick::Image& frame)
{
    RgbaBuffer buffer;
    buffer.Width = static_cast<std::int32_t>(frame.columns());
    buffer.Height = static_cast<std::int32_t>(frame.rows());
    buffer.Pixels.resize(static_cast<std::size_t>(buffer.Width) * static_cast<std::size_t>(buffer.Height) * 4);
    // A frame without an alpha channel exports as opaque.
    const_cast<Magick::Image&>(frame).write(0, 0, frame.columns(), frame.rows(), "RGBA", Magick::CharPixel,
                                            buffer.Pixels.data());
    return buffer;
}

}  // namespace

std::vector<RgbaBuffer> ReadIcoFrames(const std::filesystem::path& path)
{
    EnsureImageLibraryInitialized();
    std::vector<Magick::Image> frames;
    {
        const Magick::Blob bytes = ReadFileBytes(path);
        Magick::ReadOptions options;
        options.quiet(true);  // decoder warnings do not stop frames that were read
        // An icon has no signature ImageMagick recognises in memory: name the format.
        MagickCore::CopyMagickString(options.imageInfo()->magick, "ICO", MaxTextExtent);
        Magick::readImages(&frames, bytes, options);
    }
    if (frames.empty()) {
        throw std::runtime_error("The icon file '" + PathText(path) + "' holds no image.");
    }
    std::vector<RgbaBuffer> buffers;
    buffers.reserve(frames.size());
    for (const Magick::Image& frame : frames) {
        buffers.push_back(ToRgba(frame));
    }
    return buffers;
}

}  // namespace facetry
