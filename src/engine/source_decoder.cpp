#include "engine/source_decoder.h"

#include <algorithm>
#include <memory>
#include <string>
#include <string_view>

#include <webp/demux.h>

#include "engine/png_chunks.h"
#include "engine/raster_format.h"
#include "engine/library_pixels.h"

namespace facetry {

namespace {

// ImageMagick's texts carry the client name in front and the source location behind
// ("Magick: improper image header `' @ error/png.c/ReadPNGImage/4092"); keep the reason only,
// as a sentence. Empty when the text holds no reason.
std::string CleanMagickText(const std::string& text)
{
    std::string reason = text;
    if (const auto colon = reason.find(": "); colon != std::string::npos && colon < 40) {
        reason.erase(0, colon + 2);
    }
    if (const auto at = reason.find(" @ "); at != std::string::npos) {
        reason.erase(at);
    }
    if (const auto emptyName = reason.find(" `'"); emptyName != std::string::npos) {
        reason.erase(emptyName, 3);
    }
    const auto first = reason.find_first_not_of(' ');
    if (first == std::string::npos) {
        return {};
    }
    reason = reason.substr(first, reason.find_last_not_of(' ') + 1 - first);
    if (reason.front() >= 'a' && reason.front() <= 'z') {
        reason.front() = static_cast<char>(reason.front() - 'a' + 'A');
    }
    if (reason.back() != '.') {
        reason.push_back('.');
    }
    return reason;
}

// The tag the decoders report their rows under; the library's other work reports its own.
bool IsLoadTag(const char* tag)
{
    constexpr std::string_view kLoadTag = "Load/Image";
    return tag != nullptr && std::string_view(tag).substr(0, kLoadTag.size()) == kLoadTag;
}

// The library's decoders ask after every row or so whether to go on.
MagickCore::MagickBooleanType ContinueBeforeDeadline(const char* tag, const MagickCore::MagickOffsetType offset,
                                                     const MagickCore::MagickSizeType span, void* clientData)
{
    auto* deadline = static_cast<DecodeDeadline*>(clientData);
    if (!deadline->TimeLeft()) {
        return MagickCore::MagickFalse;
    }
    if (IsLoadTag(tag) && offset >= 0 && span > 0) {
        // A row's number arrives when it is done.
        const auto total = static_cast<std::size_t>(span);
        if (!deadline->Report(std::min(static_cast<std::size_t>(offset) + 1, total), total)) {
            return MagickCore::MagickFalse;
        }
    }
    return MagickCore::MagickTrue;
}

ConversionError NotDecoded()
{
    // ImageMagick's decoders often report only "No image was loaded" here.
    return ConversionError(
        FailureKind::Damaged,
        "The image could not be decoded: the file is damaged, incomplete or larger than the image library allows.");
}

// The first frame of an animated WebP, composed on its canvas the way a viewer shows it. The
// image library's WebP decoder would decode every frame of the animation before handing back
// the first, so libwebp's own animation decoder is asked for one frame; it holds no more than
// the canvas and the frame being decoded.
Magick::Image DecodeFirstWebPAnimationFrame(const SourcePicture& picture)
{
    WebPData data{reinterpret_cast<const std::uint8_t*>(picture.Bytes.get()), picture.Length};
    WebPAnimDecoderOptions options;
    if (!WebPAnimDecoderOptionsInit(&options)) {
        throw NotDecoded();
    }
    options.color_mode = MODE_RGBA;
    options.use_threads = 0;
    const std::unique_ptr<WebPAnimDecoder, decltype(&WebPAnimDecoderDelete)> decoder(
        WebPAnimDecoderNew(&data, &options), &WebPAnimDecoderDelete);
    WebPAnimInfo info{};
    if (!decoder || !WebPAnimDecoderGetInfo(decoder.get(), &info) || info.frame_count == 0) {
        throw NotDecoded();
    }
    std::uint8_t* canvas = nullptr;
    int timestamp = 0;
    if (!WebPAnimDecoderGetNext(decoder.get(), &canvas, &timestamp) || canvas == nullptr) {
        throw NotDecoded();
    }
    Magick::Image image;
    ReadRgbaPixels(image, info.canvas_width, info.canvas_height, canvas);
    return image;
}

}  // namespace


// A failed read reports "No image was loaded" on top and the decoder's own reason beneath it.
// Over the library's limits, or out of room for its pixel cache, the picture is too large; any
// other complaint of the library is about a picture it could not decode.
ConversionError DescribeMagickError(const Magick::Exception& error)
{
    const Magick::Exception* cause = &error;
    while (cause->nested() != nullptr && std::string(cause->what()).find("No image was loaded") != std::string::npos) {
        cause = cause->nested();
    }
    const std::string text = cause->what();
    // A cache error is the pixel cache failing to grow: out of memory, or a temporary folder
    // too full to hold it on disk.
    const bool overLimits = dynamic_cast<const Magick::ErrorResourceLimit*>(cause) != nullptr ||
                            dynamic_cast<const Magick::ErrorCache*>(cause) != nullptr ||
                            text.find("resources exhausted") != std::string::npos ||
                            text.find("exceeds limit") != std::string::npos ||
                            text.find("ExceedsLimit") != std::string::npos;
    if (overLimits) {
        return ConversionError(FailureKind::TooLarge, kOverResourceLimitsMessage);
    }
    const std::string reason = CleanMagickText(text);
    return reason.empty() ? NotDecoded() : ConversionError(FailureKind::Damaged, reason);
}

// First frame only. The file has shown what it is, and the decoder for exactly that format
// reads it: nothing is guessed from the content, nothing else is opened.
Magick::Image DecodeFirstFrame(SourcePicture picture, std::chrono::nanoseconds processorTimeLimit,
                               const RowsDecoded& rowsDecoded)
{
    const std::span<std::uint8_t> bytes(reinterpret_cast<std::uint8_t*>(picture.Bytes.get()), picture.Length);
    if (picture.Format == RasterFormat::Png) {
        picture.Length = DropUnboundedPngMetadata(bytes);
    }
    if (picture.Format == RasterFormat::WebP && IsAnimatedWebP(bytes)) {
        Magick::Image frame = DecodeFirstWebPAnimationFrame(picture);
        if (rowsDecoded && !rowsDecoded(frame.rows(), frame.rows())) {
            throw ConversionCancelled();
        }
        return frame;
    }

    Magick::Blob blob;
    blob.updateNoCopy(picture.Bytes.release(), picture.Length, Magick::Blob::NewAllocator);
    Magick::Image image;
    image.magick(std::string(RasterFormatCoderName(picture.Format)));
    image.subImage(0);
    image.subRange(1);
    DecodeDeadline deadline(processorTimeLimit, rowsDecoded);
    MagickCore::SetImageInfoProgressMonitor(image.imageInfo(), ContinueBeforeDeadline, &deadline);
    try {
        image.read(blob);
    } catch (const Magick::Warning&) {
        // Decoder warnings (a truncated JPEG, say) do not stop a picture that was read.
    } catch (const Magick::Error&) {
        if (!deadline.Passed() && !deadline.Stopped()) {
            throw;
        }
    }
    // The deadline ends here; later steps must not call back into it.
    MagickCore::SetImageInfoProgressMonitor(image.imageInfo(), nullptr, nullptr);
    if (image.isValid()) {
        MagickCore::SetImageProgressMonitor(image.image(), nullptr, nullptr);
    }
    deadline.ThrowIfEnded();
    if (image.columns() == 0 || image.rows() == 0) {
        throw NotDecoded();
    }
    return image;
}

}  // namespace facetry
