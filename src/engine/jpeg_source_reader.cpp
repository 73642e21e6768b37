#include "engine/jpeg_source_reader.h"

// libjpeg's header needs size_t and FILE declared first.
#include <cstddef>
#include <cstdio>

#include <jpeglib.h>

#include <csetjmp>
#include <new>
#include <type_traits>

#include "engine/image_limits.h"

// What is taken follows the image library's JPEG decoder (ImageMagick 6.9.11, Q16): it leaves
// libjpeg's settings as libjpeg makes them (accurate integer transform, smooth upsampling, block
// smoothing, RGB or gray out), and makes each 8-bit sample a 16-bit quantum that its export
// gives back as the same byte; a gray picture is a colour map of every level, which becomes sRGB
// unchanged. The library takes an orientation from an Exif or XMP block (APP1), and a Photoshop
// block (APP13) can make it read the samples as Lab: such files are declined, as are CMYK and
// YCCK pictures, whose samples it inverts and converts. Arithmetic coding is declined too (see
// Reproducible).

namespace facetry {

namespace {

// The image library refuses a shorter JPEG file before it reads a marker.
constexpr std::size_t kSmallestFile = 107;
// The image library stops at this many scans.
constexpr int kMostScans = 1024;
// How many of libjpeg's progress calls (one for each row of blocks it reads, one for each row
// it gives) go between two looks at the thread's processor time.
constexpr unsigned kProgressCallsBetweenClockLooks = 16;

// libjpeg's error manager and what its callbacks share with the reader. Plain data only: an
// error jumps back past every destructor on the way.
struct ReadState {
    jpeg_error_mgr Errors{};  // first, so that libjpeg's pointer to it is one to the state
    jpeg_progress_mgr Progress{};
    std::jmp_buf Jump{};
    DecodeDeadline* Deadline = nullptr;
    unsigned ProgressCalls = 0;
};
static_assert(std::is_standard_layout_v<ReadState>, "libjpeg's error manager must start the state");

ReadState* StateOf(j_common_ptr common)
{
    return reinterpret_cast<ReadState*>(common->err);
}

[[noreturn]] void OnError(j_common_ptr common)
{
    std::longjmp(StateOf(common)->Jump, 1);
}

// Level -1 is a warning (damaged data, a file cut short), on which the image library goes on in
// its own way: the reader stops at once, before libjpeg fills in the rest of a picture that is
// not in the file. The other levels are traces.
void OnMessage(j_common_ptr common, int level)
{
    if (level < 0) {
        std::longjmp(StateOf(common)->Jump, 1);
    }
}

// Stops a decoding past its processor time or past the library's number of scans.
void OnProgress(j_common_ptr common)
{
    ReadState* state = StateOf(common);
    if (common->is_decompressor && reinterpret_cast<j_decompress_ptr>(common)->input_scan_number >= kMostScans) {
        std::longjmp(state->Jump, 1);
    }
    if (++state->ProgressCalls % kProgressCallsBetweenClockLooks == 0 && !state->Deadline->TimeLeft()) {
        std::longjmp(state->Jump, 1);
    }
}

// libjpeg's decompressor, set up with the reader's error manager and freed at the end.
class JpegDecompressor {
public:
    explicit JpegDecompressor(ReadState* state)
    {
        info_.err = jpeg_std_error(&state->Errors);
        state->Errors.error_exit = OnError;
        state->Errors.emit_message = OnMessage;
        state->Progress.progress_monitor = OnProgress;
        created_ = Create(&info_, state);
    }
    ~JpegDecompressor()
    {
        if (created_) {
            jpeg_destroy_decompress(&info_);
        }
    }
    JpegDecompressor(const JpegDecompressor&) = delete;
    JpegDecompressor& operator=(const JpegDecompressor&) = delete;

    bool Valid() const { return created_; }
    j_decompress_ptr Info() { return &info_; }

private:
    static bool Create(j_decompress_ptr info, ReadState* state)
    {
        if (setjmp(state->Jump)) {
            return false;
        }
        jpeg_create_decompress(info);
        return true;
    }

    jpeg_decompress_struct info_{};
    bool created_ = false;
};

// The steps that call libjpeg, each its own jump target. Nothing in them has a destructor, and
// libjpeg is called nowhere else once reading has begun. True on success.

// The markers up to the first scan, with the two application blocks that decide a decline kept
// (their first byte only).
bool ReadHeader(j_decompress_ptr info, ReadState* state, const std::uint8_t* data, std::size_t size)
{
    if (setjmp(state->Jump)) {
        return false;
    }
    info->progress = &state->Progress;
    jpeg_mem_src(info, data, static_cast<unsigned long>(size));
    jpeg_save_markers(info, JPEG_APP0 + 1, 1);
    jpeg_save_markers(info, JPEG_APP0 + 13, 1);
    return jpeg_read_header(info, TRUE) == JPEG_HEADER_OK;
}

// Reads every scan of a progressive picture; sets up the rows of the others.
bool StartDecompress(j_decompress_ptr info, ReadState* state)
{
    if (setjmp(state->Jump)) {
        return false;
    }
    return jpeg_start_decompress(info) != FALSE;
}

bool ReadRow(j_decompress_ptr info, ReadState* state, JSAMPROW row)
{
    if (setjmp(state->Jump)) {
        return false;
    }
    return jpeg_read_scanlines(info, &row, 1) == 1;
}

bool FinishDecompress(j_decompress_ptr info, ReadState* state)
{
    if (setjmp(state->Jump)) {
        return false;
    }
    return jpeg_finish_decompress(info) != FALSE;
}

// The kinds of JPEG whose pixels come out here as the library's path makes them.
bool Reproducible(j_decompress_ptr info)
{
    for (jpeg_saved_marker_ptr marker = info->marker_list; marker != nullptr; marker = marker->next) {
        if (marker->marker == JPEG_APP0 + 1 || marker->marker == JPEG_APP0 + 13) {
            return false;
        }
    }
    const std::uint64_t pixels = std::uint64_t{info->image_width} * info->image_height;
    if (info->image_width == 0 || info->image_height == 0 || info->image_width > kMaxImageSide ||
        info->image_height > kMaxImageSide || pixels > kMaxImagePixels || info->data_precision != 8) {
        return false;
    }
    // Arithmetic coding reads past the end of its data as zeros without a warning: a file of a
    // few hundred bytes makes a whole picture of any size. Such files are rare, and declined.
    if (info->arith_code) {
        return false;
    }
    const bool colour = info->num_components == 3 && (info->jpeg_color_space == JCS_YCbCr ||
                                                       info->jpeg_color_space == JCS_RGB) &&
                        info->out_color_space == JCS_RGB;
    const bool gray = info->num_components == 1 && info->jpeg_color_space == JCS_GRAYSCALE &&
                      info->out_color_space == JCS_GRAYSCALE;
    return colour || gray;
}


// The rows, told as the library's decoder tells them, one by one. Memory is taken as the rows
// come in, not for the size a header claims.
std::optional<DecodedRaster> ReadPixels(JpegDecompressor& decompressor, ReadState& state, DecodeDeadline& deadline)
{
    j_decompress_ptr info = decompressor.Info();
    if (!StartDecompress(info, &state)) {
        return std::nullopt;
    }
    const std::size_t width = info->output_width;
    const std::size_t height = info->output_height;
    const int components = info->output_components;
    if (width != info->image_width || height != info->image_height || (components != 3 && components != 1)) {
        return std::nullopt;
    }
    DecodedRaster raster;
    raster.Width = static_cast<std::uint32_t>(width);
    raster.Height = static_cast<std::uint32_t>(height);
    const std::size_t rgbaStride = width * 4;
    raster.Rgba.reserve(rgbaStride * height);
    UninitializedVector<JSAMPLE> row(width * static_cast<std::size_t>(components));
    for (std::size_t y = 0; y < height; ++y) {
        if (!ReadRow(info, &state, row.data())) {
            return std::nullopt;
        }
        const std::size_t at = raster.Rgba.size();
        raster.Rgba.resize(at + rgbaStride);
        std::uint8_t* out = raster.Rgba.data() + at;
        const JSAMPLE* in = row.data();
        if (components == 3) {
            for (std::size_t x = 0; x < width; ++x, in += 3, out += 4) {
                out[0] = in[0];
                out[1] = in[1];
                out[2] = in[2];
                out[3] = 255;
            }
        } else {
            for (std::size_t x = 0; x < width; ++x, ++in, out += 4) {
                out[0] = out[1] = out[2] = *in;
                out[3] = 255;
            }
        }
        if (!deadline.TimeLeftAfter(row.size(), y + 1 == height) || !deadline.Report(y + 1, height)) {
            deadline.ThrowIfEnded();
        }
    }
    if (!FinishDecompress(info, &state)) {
        return std::nullopt;
    }
    return raster;
}

}  // namespace

std::optional<DecodedRaster> ReadJpegSource(std::span<const std::uint8_t> file,
                                            std::chrono::nanoseconds processorTimeLimit,
                                            const RowsDecoded& rowsDecoded)
{
    DecodeDeadline deadline(processorTimeLimit, rowsDecoded);
    if (file.size() < kSmallestFile || file[0] != 0xFF || file[1] != 0xD8) {
        return std::nullopt;
    }
    ReadState state;
    state.Deadline = &deadline;
    try {
        JpegDecompressor decompressor(&state);
        if (!decompressor.Valid() || !ReadHeader(decompressor.Info(), &state, file.data(), file.size()) ||
            !Reproducible(decompressor.Info())) {
            deadline.ThrowIfEnded();
            return std::nullopt;
        }
        std::optional<DecodedRaster> raster = ReadPixels(decompressor, state, deadline);
        deadline.ThrowIfEnded();
        return raster;
    } catch (const std::bad_alloc&) {
        return std::nullopt;
    }
}

}  // namespace facetry
