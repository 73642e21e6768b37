#include "engine/icon_png_entry.h"

#include <png.h>

#include <csetjmp>
#include <new>
#include <stdexcept>

namespace facetry {

namespace {

// ImageMagick's settings for an icon's PNG entry: its default quality 75 means zlib level 7
// and adaptive filtering; it asks for a 32 KiB compression buffer and memory level 9, and
// writes no ancillary chunk but gAMA.
constexpr int kZlibLevel = 7;
constexpr int kZlibMemoryLevel = 9;
constexpr std::size_t kCompressionBufferBytes = 32768;

struct Output {
    std::vector<std::uint8_t>* bytes;
};

void AppendData(png_structp png, png_bytep data, png_size_t length)
{
    auto* output = static_cast<Output*>(png_get_io_ptr(png));
    try {
        output->bytes->insert(output->bytes->end(), data, data + length);
    } catch (const std::bad_alloc&) {
        png_error(png, "out of memory");
    }
}

void NoFlush(png_structp) {}

// Reports libpng's error text by jumping back to the writer's set-up point.
void OnError(png_structp png, png_const_charp)
{
    png_longjmp(png, 1);
}

void OnWarning(png_structp, png_const_charp) {}

// The libpng calls alone, with nothing whose destructor a jump back could skip. True on success.
bool WritePng(png_structp png, png_infop info, png_bytepp rows, std::uint32_t side, double gamma)
{
    if (setjmp(png_jmpbuf(png))) {
        return false;
    }
    png_set_compression_buffer_size(png, kCompressionBufferBytes);
    png_set_compression_mem_level(png, kZlibMemoryLevel);
    png_set_compression_level(png, kZlibLevel);
    png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_ALL_FILTERS);
    png_set_IHDR(png, info, side, side, 8, PNG_COLOR_TYPE_RGB_ALPHA, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_BASE,
                 PNG_FILTER_TYPE_BASE);
    if (gamma != 0.0 && (gamma < 0.45 || gamma > 0.46)) {
        png_set_gAMA(png, info, gamma);
    }
    png_write_info(png, info);
    png_write_image(png, rows);
    png_write_end(png, info);
    return true;
}

}  // namespace

std::vector<std::uint8_t> EncodeIconPngEntry(std::span<const std::uint8_t> rgba, std::uint32_t side, double gamma)
{
    const std::size_t stride = std::size_t{side} * 4;
    if (side == 0 || rgba.size() != stride * side) {
        throw std::invalid_argument("EncodeIconPngEntry: the pixels do not make a square of that side");
    }
    std::vector<std::uint8_t> bytes;
    bytes.reserve(rgba.size() / 2);
    Output output{&bytes};
    std::vector<png_bytep> rows(side);
    for (std::uint32_t y = 0; y < side; ++y) {
        rows[y] = const_cast<png_bytep>(rgba.data() + y * stride);  // libpng only reads them
    }

    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, &OnError, &OnWarning);
    if (png == nullptr) {
        throw std::runtime_error("The PNG encoder could not start.");
    }
    png_infop info = png_create_info_struct(png);
    bool written = false;
    if (info != nullptr) {
        png_set_write_fn(png, &output, &AppendData, &NoFlush);
        written = WritePng(png, info, rows.data(), side, gamma);
    }
    png_destroy_write_struct(&png, &info);
    if (!written) {
        throw std::runtime_error("The 256 px frame could not be encoded as PNG.");
    }
    return bytes;
}

}  // namespace facetry
