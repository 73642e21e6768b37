#include "engine/svg_render.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <optional>
#include <string>

#include <cairo.h>
#include <gio/gio.h>
#include <librsvg/rsvg.h>

#include "engine/conversion_error.h"

namespace facetry {

namespace {

struct GObjectUnref {
    void operator()(gpointer object) const { g_object_unref(object); }
};
using Handle = std::unique_ptr<RsvgHandle, GObjectUnref>;
using Stream = std::unique_ptr<GInputStream, GObjectUnref>;

struct SurfaceDestroy {
    void operator()(cairo_surface_t* surface) const { cairo_surface_destroy(surface); }
};
struct ContextDestroy {
    void operator()(cairo_t* context) const { cairo_destroy(context); }
};

// Frees a GError when the scope ends, whether or not a call set it.
class ErrorSlot {
public:
    ErrorSlot() = default;
    ErrorSlot(const ErrorSlot&) = delete;
    ErrorSlot& operator=(const ErrorSlot&) = delete;
    ~ErrorSlot()
    {
        if (error_ != nullptr) {
            g_error_free(error_);
        }
    }
    GError** Out() { return &error_; }
    std::string Text() const
    {
        std::string text = error_ != nullptr && error_->message != nullptr ? error_->message : "no reason given";
        while (!text.empty() && (text.back() == '\n' || text.back() == '.' || text.back() == ' ')) {
            text.pop_back();
        }
        return text;
    }

private:
    GError* error_ = nullptr;
};

// The proportions the document asks for: its size in pixels when it gives one in absolute
// units, else its viewBox; nothing when it gives neither.
std::optional<double> DeclaredAspect(RsvgHandle* handle)
{
    double width = 0;
    double height = 0;
    if (rsvg_handle_get_intrinsic_size_in_pixels(handle, &width, &height) && width > 0 && height > 0) {
        return width / height;
    }
    gboolean hasWidth = FALSE;
    gboolean hasHeight = FALSE;
    gboolean hasViewBox = FALSE;
    RsvgLength lengthWidth{};
    RsvgLength lengthHeight{};
    RsvgRectangle viewBox{};
    rsvg_handle_get_intrinsic_dimensions(handle, &hasWidth, &lengthWidth, &hasHeight, &lengthHeight, &hasViewBox,
                                         &viewBox);
    if (hasViewBox && viewBox.width > 0 && viewBox.height > 0) {
        return viewBox.width / viewBox.height;
    }
    return std::nullopt;
}

// The rectangle, centred in the side x side square, that a drawing of `aspect` (width over
// height) takes when it is fitted whole or made to fill the square.
RsvgRectangle Placement(double aspect, double side, DrawingFit fit)
{
    const bool wide = aspect >= 1.0;
    const bool scaleByLongSide = fit == DrawingFit::Whole;
    double width = side;
    double height = side;
    if (wide == scaleByLongSide) {
        height = side / aspect;
    } else {
        width = side * aspect;
    }
    return {(side - width) / 2, (side - height) / 2, width, height};
}

// Out of the memory its process may take, cairo reports "NoMemory" through librsvg.
[[noreturn]] void NotDrawn(const char* step, const ErrorSlot& error)
{
    const std::string reason = error.Text();
    if (reason.find("NoMemory") != std::string::npos || reason.find("out of memory") != std::string::npos) {
        throw ConversionError(FailureKind::TooLarge, "The drawing needs more memory than its renderer may take.");
    }
    throw ConversionError(FailureKind::Damaged, std::string("The drawing could not be ") + step + ": " + reason + ".");
}

// Cairo's premultiplied native-endian ARGB to straight RGBA, rounding to the nearest level.
void Unpremultiply(cairo_surface_t* surface, std::uint32_t side, RgbaBuffer& out)
{
    const unsigned char* data = cairo_image_surface_get_data(surface);
    const int stride = cairo_image_surface_get_stride(surface);
    out.Pixels.resize(std::size_t{side} * side * 4);
    std::uint8_t* target = out.Pixels.data();
    for (std::uint32_t y = 0; y < side; ++y) {
        const unsigned char* row = data + static_cast<std::ptrdiff_t>(y) * stride;
        for (std::uint32_t x = 0; x < side; ++x, target += 4) {
            std::uint32_t pixel = 0;
            std::memcpy(&pixel, row + std::size_t{x} * 4, 4);
            const std::uint32_t a = pixel >> 24;
            const std::uint32_t channels[3] = {(pixel >> 16) & 0xFF, (pixel >> 8) & 0xFF, pixel & 0xFF};
            for (int c = 0; c < 3; ++c) {
                target[c] = a == 0 ? 0 : static_cast<std::uint8_t>(std::min<std::uint32_t>(255, (channels[c] * 255 + a / 2) / a));
            }
            target[3] = static_cast<std::uint8_t>(a);
        }
    }
}

}  // namespace

RgbaBuffer RenderSvgDocument(std::span<const std::uint8_t> document, std::uint32_t side, DrawingFit fit)
{
    // From memory, with no base file and without RSVG_HANDLE_FLAG_UNLIMITED: librsvg then
    // resolves no reference outside the document and keeps its own limits on the XML it reads.
    const Stream stream(g_memory_input_stream_new_from_data(document.data(), static_cast<gssize>(document.size()),
                                                            nullptr));
    ErrorSlot loadError;
    const Handle handle(
        rsvg_handle_new_from_stream_sync(stream.get(), nullptr, RSVG_HANDLE_FLAGS_NONE, nullptr, loadError.Out()));
    if (!handle) {
        NotDrawn("read", loadError);
    }
    rsvg_handle_set_dpi(handle.get(), 96.0);

    const std::unique_ptr<cairo_surface_t, SurfaceDestroy> surface(
        cairo_image_surface_create(CAIRO_FORMAT_ARGB32, static_cast<int>(side), static_cast<int>(side)));
    const std::unique_ptr<cairo_t, ContextDestroy> context(cairo_create(surface.get()));
    if (cairo_status(context.get()) != CAIRO_STATUS_SUCCESS) {
        throw ConversionError(FailureKind::TooLarge, "The drawing needs more memory than its renderer may take.");
    }

    ErrorSlot renderError;
    if (const auto aspect = DeclaredAspect(handle.get())) {
        const RsvgRectangle viewport = Placement(*aspect, side, fit);
        if (!rsvg_handle_render_document(handle.get(), context.get(), &viewport, renderError.Out())) {
            NotDrawn("drawn", renderError);
        }
    } else {
        // Neither a size nor a viewBox: what it draws decides its extent, as a viewer sizes it.
        ErrorSlot measureError;
        RsvgRectangle ink{};
        if (!rsvg_handle_get_geometry_for_element(handle.get(), nullptr, &ink, nullptr, measureError.Out())) {
            NotDrawn("measured", measureError);
        }
        if (!(ink.width > 0 && ink.height > 0 && std::isfinite(ink.width) && std::isfinite(ink.height))) {
            throw ConversionError(FailureKind::Damaged,
                                  "The drawing gives no size or viewBox and draws nothing to take one from.");
        }
        const RsvgRectangle viewport = Placement(ink.width / ink.height, side, fit);
        if (!rsvg_handle_render_element(handle.get(), context.get(), nullptr, &viewport, renderError.Out())) {
            NotDrawn("drawn", renderError);
        }
    }
    cairo_surface_flush(surface.get());

    RgbaBuffer pixels;
    pixels.Width = static_cast<std::int32_t>(side);
    pixels.Height = static_cast<std::int32_t>(side);
    Unpremultiply(surface.get(), side, pixels);
    return pixels;
}

}  // namespace facetry
