#include "engine/library_pixels.h"

#include <algorithm>
#include <exception>
#include <memory>
#include <stdexcept>

#include "engine/conversion_error.h"
#include "engine/parallel.h"
#include "engine/source_decoder.h"

namespace facetry {
namespace {

constexpr const char* kExportFailedMessage = "Failed to extract RGBA pixel buffer.";

// Carries what a RowsDone callback threw past the export's own failure message.
struct RowsDoneStopped {
    std::exception_ptr Reason;
};

}  // namespace

void EnsureSrgbRgba8(Magick::Image& image)
{
    if (!image.matte()) {
        image.alphaChannel(Magick::OpaqueAlphaChannel);
        image.matte(true);
    }
    image.colorSpace(Magick::sRGBColorspace);
    image.type(Magick::TrueColorMatteType);
    image.depth(8);
}

void ExportRgbaBuffer(const Magick::Image& image, std::span<std::uint8_t> rgba, const RowsDone& rowsDone)
{
    const std::size_t width = image.columns();
    const std::size_t height = image.rows();
    try {
        if (width == 0 || height == 0) {
            throw std::runtime_error("empty image");
        }
        if (rgba.size() < width * height * 4) {
            throw std::runtime_error("buffer too small");
        }
        // Bands of rows in parallel, each through its own handle on the shared pixels; the export
        // only reads them.
        constexpr std::size_t kExportRows = 64;
        ParallelFor((height + kExportRows - 1) / kExportRows, [&](std::size_t band) {
            const std::size_t y0 = band * kExportRows;
            const std::size_t rows = std::min(kExportRows, height - y0);
            Magick::Image view(image);
            view.write(0, static_cast<ssize_t>(y0), width, rows, "RGBA", Magick::CharPixel,
                       rgba.data() + y0 * width * 4);
            if (rowsDone) {
                try {
                    rowsDone(rows);
                } catch (...) {
                    throw RowsDoneStopped{std::current_exception()};
                }
            }
        });
    } catch (const RowsDoneStopped& stopped) {
        std::rethrow_exception(stopped.Reason);
    } catch (const Magick::Exception& error) {
        // Over the library's memory and disk bounds the picture is too large, and is said to
        // be; any other failure of the library is a failed export.
        ConversionError described = DescribeMagickError(error);
        if (described.Kind() == FailureKind::TooLarge) {
            throw described;
        }
        throw InvalidOperationError(kExportFailedMessage);
    } catch (const std::exception&) {
        throw InvalidOperationError(kExportFailedMessage);
    }
}

void ReadRgbaPixels(Magick::Image& image, std::size_t width, std::size_t height, const std::uint8_t* rgba)
{
    // The steps of the library's ConstituteImage, which goes on with the image it has just
    // destroyed when the pixel cache cannot be had, and so ends the process on an assertion.
    std::unique_ptr<MagickCore::ExceptionInfo, decltype(&MagickCore::DestroyExceptionInfo)> exception(
        MagickCore::AcquireExceptionInfo(), &MagickCore::DestroyExceptionInfo);
    MagickCore::Image* made = MagickCore::AcquireImage(nullptr);
    if (made == nullptr) {
        Magick::throwExceptionExplicit(MagickCore::ResourceLimitError, "Memory allocation failed");
    }
    made->depth = 8;
    made->matte = MagickCore::MagickTrue;
    const bool filled = MagickCore::SetImageExtent(made, width, height) != MagickCore::MagickFalse &&
                        MagickCore::ResetImagePixels(made, exception.get()) != MagickCore::MagickFalse &&
                        MagickCore::ImportImagePixels(made, 0, 0, width, height, "RGBA", MagickCore::CharPixel,
                                                      rgba) != MagickCore::MagickFalse;
    if (!filled) {
        MagickCore::InheritException(exception.get(), &made->exception);
        MagickCore::DestroyImage(made);
        if (exception->severity >= MagickCore::ErrorException) {
            // Magick++ destroys the exception it throws from.
            Magick::throwException(exception.release(), false);
        }
        Magick::throwExceptionExplicit(MagickCore::CacheError, "Unable to fill the pixel cache");
    }
    image.replaceImage(made);
}

}  // namespace facetry
