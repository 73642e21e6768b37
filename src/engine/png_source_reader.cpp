#include "engine/png_source_reader.h"

#include <png.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <csetjmp>
#include <cstring>
#include <memory>
#include <new>
#include <string_view>

#include "engine/image_limits.h"

// What is taken follows the image library's PNG decoder (ImageMagick 6.9.11, Q16) step by step:
// libpng is set up as that decoder sets it up, so the same chunks are read, skipped and refused;
// the samples become the library's 16-bit quanta and then bytes as its export makes them. A gray
// picture becomes sRGB by a weighted sum of three equal channels, which gives the same quanta
// back; a picture whose gamma is above 0.75 the library holds as linear and converts, and such a
// picture is declined, as is everything else that would make the library change or turn the
// pixels in a way not followed here (the frames of an icon keep nothing else of the master).

namespace facetry {

namespace {

constexpr std::array<std::uint8_t, 8> kSignature = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};

// The image library refuses a shorter PNG file before it reads a chunk.
constexpr std::size_t kSmallestFile = 61;

// As many ancillary chunks as the image library's decoder keeps; more make libpng warn.
constexpr png_uint_32 kChunkCacheMax = 32767;
// The largest chunk libpng holds (and the most a compressed chunk inflates to). The image
// library never allows less than 16 MiB, so every file read here fits within its bounds too.
constexpr png_alloc_size_t kChunkMallocMax = png_alloc_size_t{8} << 20;

// The chunks the image library's decoder tells libpng to skip, and the two it reads itself.
constexpr png_byte kSkippedChunks[] = {'h', 'I', 'S', 'T', '\0', 'i', 'T', 'X', 't', '\0', 'p', 'C', 'A', 'L', '\0',
                                       's', 'C', 'A', 'L', '\0', 's', 'P', 'L', 'T', '\0'};
constexpr png_byte kCanvasChunk[] = {'c', 'a', 'N', 'v', '\0'};
constexpr png_byte kOldCanvasChunk[] = {'v', 'p', 'A', 'g', '\0'};

// Above this gamma the library holds the picture's samples as linear light and converts them.
constexpr double kLinearGamma = 0.75;

// What libpng's callbacks share with the reader. Plain data only: an error jumps back past
// every destructor on the way.
struct ReadState {
    const std::uint8_t* Data = nullptr;
    std::size_t Size = 0;
    std::size_t Offset = 0;
    bool Warned = false;    // libpng complained and went on
    bool Declined = false;  // a chunk the library acts on in a way not followed here
};

void ReadFileBytes(png_structp png, png_bytep out, png_size_t length)
{
    auto* state = static_cast<ReadState*>(png_get_io_ptr(png));
    if (length > state->Size - state->Offset) {
        png_error(png, "unexpected end of file");
    }
    std::memcpy(out, state->Data + state->Offset, length);
    state->Offset += length;
}

void OnError(png_structp png, png_const_charp)
{
    png_longjmp(png, 1);
}

void OnWarning(png_structp png, png_const_charp)
{
    static_cast<ReadState*>(png_get_error_ptr(png))->Warned = true;
}

// The image library's decoder reads an Exif profile (and with it an orientation and a
// resolution) from an exIf chunk, which libpng does not know, and refuses a malformed canvas
// chunk. Its answers for the other chunks, which change no pixel, are the same here.
int OnUnknownChunk(png_structp png, png_unknown_chunkp chunk)
{
    const std::string_view name(reinterpret_cast<const char*>(chunk->name), 4);
    if (name == "exIf" || name == "eXIf") {
        static_cast<ReadState*>(png_get_user_chunk_ptr(png))->Declined = true;
        return 1;
    }
    if (name == "vpAg") {
        if (chunk->size != 9) {
            return -1;
        }
        return chunk->data[8] != 0 ? 0 : 1;
    }
    if (name == "caNv") {
        return chunk->size == 16 ? 1 : -1;
    }
    return 0;
}

// The image library makes a property of every tEXt and zTXt chunk (iTXt is skipped). These
// keys set more than a property: its colour space, gamma, depth, type or resolution, an
// orientation read from Exif or TIFF tags, a profile.
bool TextActsOnPicture(const png_text& text)
{
    static constexpr std::string_view kActingKeys[] = {
        "background", "bias",  "colorspace",  "compose", "compress", "delay",   "density",
        "depth",      "dispose", "gamma",     "gravity", "intensity", "interpolate", "loop",
        "page",       "profile", "rendering-intent", "tile-offset", "type", "units"};
    static constexpr std::string_view kActingPrefixes[] = {"exif:", "tiff:", "raw profile type "};
    if (text.key == nullptr) {
        return true;
    }
    const std::string_view key(text.key);
    const auto sameLetters = [](std::string_view a, std::string_view b) {
        return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
                   return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
               });
    };
    return std::any_of(std::begin(kActingKeys), std::end(kActingKeys),
                       [&](std::string_view acting) { return sameLetters(key, acting); }) ||
           std::any_of(std::begin(kActingPrefixes), std::end(kActingPrefixes), [&](std::string_view prefix) {
               return key.size() >= prefix.size() && sameLetters(key.substr(0, prefix.size()), prefix);
           });
}

bool AnyTextActsOnPicture(png_const_textp texts, int count)
{
    for (int i = 0; i < count; ++i) {
        if (TextActsOnPicture(texts[i])) {
            return true;
        }
    }
    return false;
}

// What the header and the chunks before the pixels say, as libpng holds it (its pointers live as
// long as the libpng reader).
struct PngHeader {
    png_uint_32 Width = 0;
    png_uint_32 Height = 0;
    int BitDepth = 0;
    int ColorType = 0;
    int Interlace = 0;
    bool HasGamma = false;
    double FileGamma = 0.0;
    png_colorp Palette = nullptr;
    int PaletteSize = 0;
    bool HasTransparency = false;
    png_bytep TransparentAlpha = nullptr;
    int TransparentCount = 0;
    png_color_16 TransparentColor{};
    png_textp Texts = nullptr;
    int TextCount = 0;
    int Passes = 1;
    std::size_t RowBytes = 0;
};

// The steps that call libpng, each its own jump target. Nothing in them has a destructor, and
// libpng is called nowhere else once reading has begun. True on success.

// The image library's decoder's settings, then everything up to the first pixels.
bool ReadHeader(png_structp png, png_infop info, ReadState* state, PngHeader* header)
{
    if (setjmp(png_jmpbuf(png))) {
        return false;
    }
    png_set_read_fn(png, state, ReadFileBytes);
    png_set_sig_bytes(png, static_cast<int>(kSignature.size()));
#ifdef PNG_BENIGN_ERRORS_SUPPORTED
    png_set_benign_errors(png, 1);
#endif
    png_set_user_limits(png, static_cast<png_uint_32>(kMaxImageSide), static_cast<png_uint_32>(kMaxImageSide));
    png_set_chunk_cache_max(png, kChunkCacheMax);
    png_set_chunk_malloc_max(png, kChunkMallocMax);
#if defined(PNG_SKIP_sRGB_CHECK_PROFILE) && defined(PNG_SET_OPTION_SUPPORTED)
    png_set_option(png, PNG_SKIP_sRGB_CHECK_PROFILE, PNG_OPTION_ON);
#endif
    png_set_keep_unknown_chunks(png, PNG_HANDLE_CHUNK_IF_SAFE, nullptr, 0);
    png_set_keep_unknown_chunks(png, PNG_HANDLE_CHUNK_IF_SAFE, kCanvasChunk, 1);
    png_set_keep_unknown_chunks(png, PNG_HANDLE_CHUNK_IF_SAFE, kOldCanvasChunk, 1);
    png_set_keep_unknown_chunks(png, PNG_HANDLE_CHUNK_NEVER, kSkippedChunks, sizeof kSkippedChunks / 5);
    png_set_read_user_chunk_fn(png, state, OnUnknownChunk);
#ifdef PNG_READ_CHECK_FOR_INVALID_INDEX_SUPPORTED
    png_set_check_for_invalid_index(png, 0);  // every index is checked against the palette below
#endif
    png_read_info(png, info);

    int compression = 0;
    int filter = 0;
    png_get_IHDR(png, info, &header->Width, &header->Height, &header->BitDepth, &header->ColorType,
                 &header->Interlace, &compression, &filter);
    header->HasGamma = png_get_gAMA(png, info, &header->FileGamma) != 0;
    if (png_get_PLTE(png, info, &header->Palette, &header->PaletteSize) == 0) {
        header->Palette = nullptr;
        header->PaletteSize = 0;
    }
    png_color_16p transparentColor = nullptr;
    header->HasTransparency = png_get_tRNS(png, info, &header->TransparentAlpha, &header->TransparentCount,
                                           &transparentColor) != 0;
    if (header->HasTransparency && transparentColor != nullptr) {
        header->TransparentColor = *transparentColor;
    }
    if (png_get_text(png, info, &header->Texts, &header->TextCount) == 0) {
        header->Texts = nullptr;
        header->TextCount = 0;
    }
    if (header->BitDepth < 8) {
        png_set_packing(png);  // one byte a sample, as the samples stand
    }
    header->Passes = png_set_interlace_handling(png);
    png_read_update_info(png, info);
    header->RowBytes = png_get_rowbytes(png, info);
    return true;
}

// One row of one pass into `row` (a whole row: an interlaced pass fills in its own pixels).
bool ReadRow(png_structp png, png_bytep row)
{
    if (setjmp(png_jmpbuf(png))) {
        return false;
    }
    png_read_row(png, row, nullptr);
    return true;
}

// The chunks after the pixels, up to IEND, as the image library reads them too.
bool ReadEnd(png_structp png, png_infop endInfo, png_textp* texts, int* textCount)
{
    if (setjmp(png_jmpbuf(png))) {
        return false;
    }
    png_read_end(png, endInfo);
    if (png_get_text(png, endInfo, texts, textCount) == 0) {
        *texts = nullptr;
        *textCount = 0;
    }
    return true;
}

// libpng's reader and its two info blocks, freed together.
class PngReadStruct {
public:
    explicit PngReadStruct(ReadState* state)
        : png_(png_create_read_struct(PNG_LIBPNG_VER_STRING, state, OnError, OnWarning))
    {
        if (png_ != nullptr) {
            info_ = png_create_info_struct(png_);
            endInfo_ = png_create_info_struct(png_);
        }
    }
    ~PngReadStruct() { png_destroy_read_struct(&png_, &info_, &endInfo_); }
    PngReadStruct(const PngReadStruct&) = delete;
    PngReadStruct& operator=(const PngReadStruct&) = delete;

    bool Valid() const { return png_ != nullptr && info_ != nullptr && endInfo_ != nullptr; }
    png_structp Png() const { return png_; }
    png_infop Info() const { return info_; }
    png_infop EndInfo() const { return endInfo_; }

private:
    png_structp png_ = nullptr;
    png_infop info_ = nullptr;
    png_infop endInfo_ = nullptr;
};

// The library's 16-bit quantum as its export writes it in a byte.
constexpr std::uint8_t QuantumToByte(std::uint32_t quantum)
{
    return static_cast<std::uint8_t>(((quantum + 128U) - ((quantum + 128U) >> 8)) >> 8);
}

std::uint32_t Sample16(const std::uint8_t* p)
{
    return (std::uint32_t{p[0]} << 8) | p[1];
}

// Turns the decoded rows (after libpng's unpacking of samples under 8 bits) into RGBA bytes.
class RowConverter {
public:
    explicit RowConverter(const PngHeader& header) : header_(header)
    {
        if (header.BitDepth < 16) {
            // A gray level is a colour-map entry of the library: level * (65535 / (levels - 1)).
            const std::uint32_t step = 65535U / ((1U << header.BitDepth) - 1U);
            for (std::uint32_t level = 0; level < 256; ++level) {
                grayLevels_[level] = QuantumToByte(std::min<std::uint32_t>(level * step, 65535U));
            }
        }
    }

    // False for a palette index outside the palette, which the library reports as damage.
    bool Convert(const std::uint8_t* in, std::uint8_t* out) const
    {
        const std::size_t width = header_.Width;
        const bool wide = header_.BitDepth == 16;
        const png_color_16& key = header_.TransparentColor;
        const bool keyed = header_.HasTransparency;
        switch (header_.ColorType) {
        case PNG_COLOR_TYPE_GRAY:
            for (std::size_t x = 0; x < width; ++x, out += 4) {
                const std::uint32_t level = wide ? Sample16(in + 2 * x) : in[x];
                const std::uint8_t value = wide ? QuantumToByte(level) : grayLevels_[level];
                out[0] = out[1] = out[2] = value;
                out[3] = keyed && level == key.gray ? 0 : 255;
            }
            return true;
        case PNG_COLOR_TYPE_GRAY_ALPHA:
            for (std::size_t x = 0; x < width; ++x, out += 4) {
                const std::uint8_t value = wide ? QuantumToByte(Sample16(in + 4 * x)) : in[2 * x];
                out[0] = out[1] = out[2] = value;
                out[3] = wide ? QuantumToByte(Sample16(in + 4 * x + 2)) : in[2 * x + 1];
            }
            return true;
        case PNG_COLOR_TYPE_RGB:
            for (std::size_t x = 0; x < width; ++x, out += 4) {
                std::uint32_t rgb[3];
                for (int c = 0; c < 3; ++c) {
                    rgb[c] = wide ? Sample16(in + 6 * x + 2 * c) : in[3 * x + c];
                    out[c] = wide ? QuantumToByte(rgb[c]) : static_cast<std::uint8_t>(rgb[c]);
                }
                out[3] = keyed && rgb[0] == key.red && rgb[1] == key.green && rgb[2] == key.blue ? 0 : 255;
            }
            return true;
        case PNG_COLOR_TYPE_RGB_ALPHA:
            if (!wide) {
                std::memcpy(out, in, width * 4);
                return true;
            }
            for (std::size_t x = 0; x < 4 * width; ++x) {
                out[x] = QuantumToByte(Sample16(in + 2 * x));
            }
            return true;
        case PNG_COLOR_TYPE_PALETTE:
            for (std::size_t x = 0; x < width; ++x, out += 4) {
                const int index = in[x];
                if (index >= header_.PaletteSize) {
                    return false;
                }
                const png_color& colour = header_.Palette[index];
                out[0] = colour.red;
                out[1] = colour.green;
                out[2] = colour.blue;
                out[3] = index < header_.TransparentCount ? header_.TransparentAlpha[index] : 255;
            }
            return true;
        default:
            return false;
        }
    }

private:
    const PngHeader& header_;
    std::array<std::uint8_t, 256> grayLevels_{};
};

// The kinds of PNG whose pixels come out here as the library's path makes them.
bool Reproducible(const PngHeader& header)
{
    const std::uint64_t pixels = std::uint64_t{header.Width} * header.Height;
    if (header.Width == 0 || header.Height == 0 || header.Width > kMaxImageSide || header.Height > kMaxImageSide ||
        pixels > kMaxImagePixels) {
        return false;
    }
    if (header.HasGamma && static_cast<double>(static_cast<float>(header.FileGamma)) > kLinearGamma) {
        return false;
    }
    const bool palette = header.ColorType == PNG_COLOR_TYPE_PALETTE;
    if (palette && (header.Palette == nullptr || header.PaletteSize <= 0 ||
                    (header.HasTransparency && (header.TransparentAlpha == nullptr ||
                                                header.TransparentCount > header.PaletteSize)))) {
        return false;
    }
    if (header.HasTransparency && !palette) {
        // The library ignores a key colour outside the samples' range; libpng warns of it.
        const std::uint32_t largest = (1U << header.BitDepth) - 1U;
        const png_color_16& key = header.TransparentColor;
        const bool gray = header.ColorType == PNG_COLOR_TYPE_GRAY;
        if ((gray && key.gray > largest) ||
            (!gray && (key.red > largest || key.green > largest || key.blue > largest))) {
            return false;
        }
    }
    // One byte a sample, or two: libpng unpacks smaller samples and changes nothing else.
    const std::size_t samples = header.ColorType == PNG_COLOR_TYPE_RGB_ALPHA   ? 4
                                : header.ColorType == PNG_COLOR_TYPE_RGB       ? 3
                                : header.ColorType == PNG_COLOR_TYPE_GRAY_ALPHA ? 2
                                                                               : 1;
    return header.RowBytes == std::size_t{header.Width} * samples * (header.BitDepth == 16 ? 2 : 1) &&
           !AnyTextActsOnPicture(header.Texts, header.TextCount);
}

// Appends one decoded row to the raster's pixels. False for a row the library reads as damaged.
bool AppendRow(const RowConverter& converter, const std::uint8_t* row, UninitializedVector<std::uint8_t>& rgba,
               std::size_t rgbaStride)
{
    const std::size_t at = rgba.size();
    rgba.resize(at + rgbaStride);
    return converter.Convert(row, rgba.data() + at);
}

// The rows, told as the library's decoder tells them: each row of a picture read at once, each
// pass of an interlaced one. The processor time is asked after every kBytesBetweenClockLooks
// and at the end of every pass. Memory is taken as the rows come in, not for the size a header
// claims.
std::optional<DecodedRaster> ReadPixels(const PngReadStruct& reader, const ReadState& state, const PngHeader& header,
                                        DecodeDeadline& deadline)
{
    DecodedRaster raster;
    raster.Width = header.Width;
    raster.Height = header.Height;
    const std::size_t rgbaStride = std::size_t{header.Width} * 4;
    raster.Rgba.reserve(rgbaStride * header.Height);
    const RowConverter converter(header);
    const bool interlaced = header.Passes > 1;
    // An interlaced picture is whole only after its last pass. Left uninitialised: each pass
    // writes its own pixels, and all of them together every byte.
    const std::unique_ptr<std::uint8_t[]> decoded(new std::uint8_t[header.RowBytes * (interlaced ? header.Height : 1)]);
    for (int pass = 0; pass < header.Passes; ++pass) {
        for (std::size_t y = 0; y < header.Height; ++y) {
            std::uint8_t* row = decoded.get() + (interlaced ? y * header.RowBytes : 0);
            if (!ReadRow(reader.Png(), row) || state.Warned || state.Declined) {
                return std::nullopt;
            }
            if (!interlaced && !AppendRow(converter, row, raster.Rgba, rgbaStride)) {
                return std::nullopt;
            }
            if (!deadline.TimeLeftAfter(header.RowBytes, y + 1 == header.Height) ||
                (!interlaced && !deadline.Report(y + 1, header.Height))) {
                deadline.ThrowIfEnded();
            }
        }
        if (interlaced && !deadline.Report(static_cast<std::size_t>(pass) + 1, static_cast<std::size_t>(header.Passes))) {
            deadline.ThrowIfEnded();
        }
    }
    for (std::size_t y = 0; interlaced && y < header.Height; ++y) {
        if (!AppendRow(converter, decoded.get() + y * header.RowBytes, raster.Rgba, rgbaStride)) {
            return std::nullopt;
        }
    }
    return raster;
}

}  // namespace

std::optional<DecodedRaster> ReadPngSource(std::span<const std::uint8_t> file,
                                           std::chrono::nanoseconds processorTimeLimit,
                                           const RowsDecoded& rowsDecoded)
{
    DecodeDeadline deadline(processorTimeLimit, rowsDecoded);
    if (file.size() < kSmallestFile || !std::equal(kSignature.begin(), kSignature.end(), file.begin())) {
        return std::nullopt;
    }
    ReadState state;
    state.Data = file.data();
    state.Size = file.size();
    state.Offset = kSignature.size();
    try {
        const PngReadStruct reader(&state);
        PngHeader header;
        if (!reader.Valid() || !ReadHeader(reader.Png(), reader.Info(), &state, &header) || state.Warned ||
            state.Declined || !Reproducible(header)) {
            return std::nullopt;
        }
        std::optional<DecodedRaster> raster = ReadPixels(reader, state, header, deadline);
        png_textp endTexts = nullptr;
        int endTextCount = 0;
        if (!raster || !ReadEnd(reader.Png(), reader.EndInfo(), &endTexts, &endTextCount) || state.Warned ||
            state.Declined || AnyTextActsOnPicture(endTexts, endTextCount)) {
            return std::nullopt;
        }
        return raster;
    } catch (const std::bad_alloc&) {
        return std::nullopt;
    }
}

}  // namespace facetry
