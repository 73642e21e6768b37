/*
 * Recognises a picture's format from its leading bytes and reads its width and height from the
 * header fields, without decoding a pixel. IdentifyRasterFormat matches signatures, and
 * ReadRasterDimensions then takes the format it is given and passes the bytes to that format's
 * parser, which does not check the whole signature again. The parsers fetch multi-byte fields
 * through bounds-checked readers, so a header cut short gives an empty result instead of a read
 * past the end. Nothing is kept between calls. The sizes come out as the file claims them, zero
 * included for several formats, so limits are left to the caller.
 */
#include "engine/raster_format.h"

#include <algorithm>
#include <cstring>

namespace facetry {

namespace {

using Bytes = std::span<const std::uint8_t>;

// The length comes from the string_view, so a signature holding a zero byte must be passed with an
// explicit size. Input shorter than offset plus signature is a plain mismatch.
bool StartsWith(Bytes bytes, std::string_view signature, std::size_t offset = 0)
{
    return bytes.size() >= offset + signature.size() &&
           std::memcmp(bytes.data() + offset, signature.data(), signature.size()) == 0;
}

// Readers that answer nothing when the bytes run out.
std::optional<std::uint64_t> ReadLittle(Bytes bytes, std::size_t offset, std::size_t width)
{
    // The order of the two tests matters: once offset is known to lie within the data, the
    // subtraction cannot wrap, and no sum of offset and width is formed that could overflow.
    if (offset > bytes.size() || bytes.size() - offset < width) {
        return std::nullopt;
    }
    std::uint64_t value = 0;
    for (std::size_t i = 0; i < width; ++i) {
        // The first byte is the lowest: 80 02 gives 0x80 + (0x02 << 8) = 640. A width above 8
        // would shift past the 64-bit value; callers ask for 8 at most.
        value |= static_cast<std::uint64_t>(bytes[offset + i]) << (8 * i);
    }
    return value;
}

std::optional<std::uint64_t> ReadBig(Bytes bytes, std::size_t offset, std::size_t width)
{
    if (offset > bytes.size() || bytes.size() - offset < width) {
        return std::nullopt;
    }
    std::uint64_t value = 0;
    for (std::size_t i = 0; i < width; ++i) {
        // The first byte ends up highest: 02 80 gives (0x02 << 8) | 0x80 = 640.
        value = (value << 8) | bytes[offset + i];
    }
    return value;
}

std::optional<std::uint64_t> ReadOrdered(Bytes bytes, std::size_t offset, std::size_t width, bool bigEndian)
{
    return bigEndian ? ReadBig(bytes, offset, width) : ReadLittle(bytes, offset, width);
}

std::optional<RasterDimensions> Dimensions(std::optional<std::uint64_t> width, std::optional<std::uint64_t> height)
{
    if (!width || !height) {
        return std::nullopt;
    }
    return RasterDimensions{*width, *height};
}

bool IsPnmWhiteSpace(std::uint8_t c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

std::optional<RasterDimensions> ReadPngDimensions(Bytes bytes)
{
    // The 8 signature bytes and the 4-byte chunk length put the chunk type at 12, so width follows
    // at 16 and height at 20. All 24 bytes are needed for an answer.
    if (!StartsWith(bytes, "IHDR", 12)) {
        return std::nullopt;
    }
    return Dimensions(ReadBig(bytes, 16, 4), ReadBig(bytes, 20, 4));
}

// Walks the marker segments up to the first start-of-frame; EXIF and other application
// segments may come first and be large.
std::optional<RasterDimensions> ReadJpegDimensions(Bytes bytes)
{
    // Starts past the two-byte start-of-image marker.
    std::size_t offset = 2;
    while (offset + 1 < bytes.size()) {
        if (bytes[offset] != 0xFF) {
            return std::nullopt;
        }
        const std::uint8_t marker = bytes[offset + 1];
        if (marker == 0xFF) {
            // Moves one byte only, so the last 0xFF of a run is still there to pair with the
            // marker code after it.
            ++offset;  // fill byte
            continue;
        }
        offset += 2;
        // These markers carry no length field, so reading one would take the next marker's bytes
        // for a length.
        const bool standalone = marker == 0x01 || (marker >= 0xD0 && marker <= 0xD8);
        if (standalone) {
            continue;
        }
        if (marker == 0xD9 || marker == 0xDA) {
            return std::nullopt;  // end of image or scan data before any frame header
        }
        // The length counts its own two bytes, so a value below 2 is malformed. Refusing it also
        // means that stepping over a segment moves past at least its length field.
        const auto length = ReadBig(bytes, offset, 2);
        if (!length || *length < 2) {
            return std::nullopt;
        }
        // C4, C8 and CC lie within the frame range but are not frame headers: they stand for
        // Huffman tables, a reserved extension and arithmetic-coding conditioning.
        const bool startOfFrame = marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 &&
                                  marker != 0xCC;
        if (startOfFrame) {
            // offset still points at the length field: two bytes of length and one of sample
            // precision come first, then height before width.
            const auto height = ReadBig(bytes, offset + 3, 2);
            const auto width = ReadBig(bytes, offset + 5, 2);
            if (height && *height == 0) {
                return std::nullopt;  // the height follows the first scan; the decoder's limits apply
            }
            return Dimensions(width, height);
        }
        offset += static_cast<std::size_t>(*length);
    }
    return std::nullopt;
}

std::optional<RasterDimensions> ReadBmpDimensions(Bytes bytes)
{
    const auto headerSize = ReadLittle(bytes, 14, 4);
    if (!headerSize) {
        return std::nullopt;
    }
    if (*headerSize == 12) {  // the old core header with 16-bit sizes
        return Dimensions(ReadLittle(bytes, 18, 2), ReadLittle(bytes, 20, 2));
    }
    const auto width = ReadLittle(bytes, 18, 4);
    const auto height = ReadLittle(bytes, 22, 4);
    if (!width || !height) {
        return std::nullopt;
    }
    // Signed fields: a negative height means rows stored top down.
    const auto magnitude = [](std::uint64_t field) {
        // Goes through 32 bits to recover the sign, then widens before negating: 0xFFFFFF9C
        // becomes -100 and then 100, and even the lowest 32-bit value has a magnitude that fits.
        const auto value = static_cast<std::int64_t>(static_cast<std::int32_t>(static_cast<std::uint32_t>(field)));
        return static_cast<std::uint64_t>(value < 0 ? -value : value);
    };
    return RasterDimensions{magnitude(*width), magnitude(*height)};
}

std::optional<RasterDimensions> ReadWebPDimensions(Bytes bytes)
{
    if (StartsWith(bytes, "VP8X", 12)) {
        // The extended header stores each canvas side less one in 24 bits: FF 03 00 is 1023,
        // meaning 1024.
        const auto width = ReadLittle(bytes, 24, 3);
        const auto height = ReadLittle(bytes, 27, 3);
        return width && height ? std::optional(RasterDimensions{*width + 1, *height + 1}) : std::nullopt;
    }
    if (StartsWith(bytes, "VP8L", 12)) {
        // Reading up to byte 24 succeeds only if byte 20 exists too, so the signature byte may be
        // indexed after this check. The four bytes pack two 14-bit sides, each less one, width in
        // the low bits.
        const auto bits = ReadLittle(bytes, 21, 4);
        if (!bits || bytes[20] != 0x2F) {
            return std::nullopt;
        }
        return RasterDimensions{(*bits & 0x3FFF) + 1, ((*bits >> 14) & 0x3FFF) + 1};
    }
    if (StartsWith(bytes, "VP8 ", 12)) {
        // The low 14 bits are the size as it stands, with nothing added; the upper two hold a
        // scaling hint and are masked off.
        const auto width = ReadLittle(bytes, 26, 2);
        const auto height = ReadLittle(bytes, 28, 2);
        return width && height ? std::optional(RasterDimensions{*width & 0x3FFF, *height & 0x3FFF}) : std::nullopt;
    }
    return std::nullopt;
}

std::optional<RasterDimensions> ReadGifDimensions(Bytes bytes)
{
    return Dimensions(ReadLittle(bytes, 6, 2), ReadLittle(bytes, 8, 2));
}

// Width and length from the first image directory, classic or big TIFF.
std::optional<RasterDimensions> ReadTiffDimensions(Bytes bytes)
{
    const bool bigEndian = bytes.size() >= 2 && bytes[0] == 'M';
    const auto version = ReadOrdered(bytes, 2, 2, bigEndian);
    if (!version) {
        return std::nullopt;
    }
    const bool big = *version == 43;
    const auto directory = big ? ReadOrdered(bytes, 8, 8, bigEndian) : ReadOrdered(bytes, 4, 4, bigEndian);
    // Compared as 64 bits before the cast to size_t, so a huge big-TIFF offset cannot be shortened
    // into a plausible one.
    if (!directory || *directory > bytes.size()) {
        return std::nullopt;
    }
    const std::size_t start = static_cast<std::size_t>(*directory);
    const std::size_t countWidth = big ? 8 : 2;
    const std::size_t entryWidth = big ? 20 : 12;
    const std::size_t valueOffset = big ? 12 : 8;
    const auto count = ReadOrdered(bytes, start, countWidth, bigEndian);
    if (!count) {
        return std::nullopt;
    }
    std::optional<std::uint64_t> width;
    std::optional<std::uint64_t> height;
    // The count was read successfully, so the subtraction cannot wrap. The loop is bounded by
    // whole entries present, whatever count the file claims: 100 bytes with a classic directory at
    // 8 leave (100 - 8 - 2) / 12 = 7.
    const std::uint64_t available = (bytes.size() - start - countWidth) / entryWidth;
    for (std::uint64_t i = 0; i < std::min(*count, available); ++i) {
        const std::size_t entry = start + countWidth + static_cast<std::size_t>(i) * entryWidth;
        const auto tag = ReadOrdered(bytes, entry, 2, bigEndian);
        const auto type = ReadOrdered(bytes, entry + 2, 2, bigEndian);
        if (!tag || !type || (*tag != 256 && *tag != 257)) {
            continue;
        }
        // SHORT, LONG or LONG8 values sit in the entry itself.
        const std::size_t valueWidth = *type == 3 ? 2 : (*type == 4 ? 4 : (*type == 16 ? 8 : 0));
        if (valueWidth == 0) {
            continue;
        }
        // Short values are stored at the start of the value field in either byte order, so reading
        // just valueWidth bytes suits both. If a tag is repeated, the last usable entry wins.
        const auto value = ReadOrdered(bytes, entry + valueOffset, valueWidth, bigEndian);
        (*tag == 256 ? width : height) = value;
    }
    return Dimensions(width, height);
}

// Decimal number after white space and comments, as the P1 to P6 headers write their sizes.
std::optional<std::uint64_t> ReadPnmNumber(Bytes bytes, std::size_t& offset)
{
    while (offset < bytes.size()) {
        if (bytes[offset] == '#') {
            // Stops on the line end itself, which the outer loop then skips as white space.
            while (offset < bytes.size() && bytes[offset] != '\n' && bytes[offset] != '\r') {
                ++offset;
            }
        } else if (IsPnmWhiteSpace(bytes[offset])) {
            ++offset;
        } else {
            break;
        }
    }
    std::uint64_t value = 0;
    std::size_t digits = 0;
    // Nineteen digits stay below 10^19, which fits in 64 unsigned bits; a twentieth could
    // overflow.
    while (offset < bytes.size() && bytes[offset] >= '0' && bytes[offset] <= '9' && digits < 19) {
        value = value * 10 + (bytes[offset] - '0');
        ++offset;
        ++digits;
    }
    return digits == 0 ? std::nullopt : std::optional(value);
}

// P7 writes "WIDTH n" and "HEIGHT n" lines before ENDHDR.
std::optional<RasterDimensions> ReadPamDimensions(Bytes bytes)
{
    std::optional<std::uint64_t> width;
    std::optional<std::uint64_t> height;
    std::size_t offset = 3;
    while (offset < bytes.size() && !(width && height)) {
        std::size_t end = offset;
        while (end < bytes.size() && bytes[end] != '\n') {
            ++end;
        }
        const std::string_view line(reinterpret_cast<const char*>(bytes.data() + offset), end - offset);
        if (line.starts_with("ENDHDR")) {
            break;
        }
        const bool isWidth = line.starts_with("WIDTH");
        if (isWidth || line.starts_with("HEIGHT")) {
            // Cutting the view at the line's end keeps the number search from running on into the
            // next line when a keyword has no value.
            std::size_t numberAt = offset + (isWidth ? 5 : 6);
            (isWidth ? width : height) = ReadPnmNumber(bytes.first(end), numberAt);
        }
        offset = end + 1;
    }
    return Dimensions(width, height);
}

std::optional<RasterDimensions> ReadPnmDimensions(Bytes bytes)
{
    // Indexing byte 1 relies on ReadRasterDimensions having checked for at least three bytes.
    if (bytes[1] == '7') {
        return ReadPamDimensions(bytes);
    }
    // Both reads share offset: for "P6 640 480" the first leaves it just after 640, where the
    // second goes on to 480.
    std::size_t offset = 2;
    const auto width = ReadPnmNumber(bytes, offset);
    const auto height = ReadPnmNumber(bytes, offset);
    return Dimensions(width, height);
}

}  // namespace

std::optional<RasterFormat> IdentifyRasterFormat(std::span<const std::uint8_t> leadingBytes)
{
    const Bytes bytes = leadingBytes;
    if (StartsWith(bytes, "\x89PNG\r\n\x1A\n")) {
        return RasterFormat::Png;
    }
    if (StartsWith(bytes, "\xFF\xD8\xFF")) {
        return RasterFormat::Jpeg;
    }
    // Eighteen bytes are what it takes to hold the size field at 14 to 17. Two letters alone are
    // weak evidence, so the size must be plausible as well.
    if (StartsWith(bytes, "BM") && bytes.size() >= 18) {
        // A Windows bitmap names its info header's size next; the known ones are 12 to 124 bytes.
        const auto headerSize = ReadLittle(bytes, 14, 4);
        if (headerSize && *headerSize >= 12 && *headerSize <= 124) {
            return RasterFormat::Bmp;
        }
        return std::nullopt;
    }
    // The shared prefix admits all three first chunks that ReadWebPDimensions tells apart by their
    // fourth letter.
    if (StartsWith(bytes, "RIFF") && StartsWith(bytes, "WEBPVP8", 8)) {
        return RasterFormat::WebP;
    }
    if (StartsWith(bytes, "GIF87a") || StartsWith(bytes, "GIF89a")) {
        return RasterFormat::Gif;
    }
    // The explicit length of 4 keeps the zero bytes in the comparison; without it "MM\0*" would
    // shrink to "MM".
    if (StartsWith(bytes, std::string_view("II*\0", 4)) || StartsWith(bytes, std::string_view("MM\0*", 4)) ||
        StartsWith(bytes, std::string_view("II+\0", 4)) || StartsWith(bytes, std::string_view("MM\0+", 4))) {
        return RasterFormat::Tiff;
    }
    // White space after the digit is required, so ordinary text such as "P1a" does not match.
    if (bytes.size() >= 3 && bytes[0] == 'P' && bytes[1] >= '1' && bytes[1] <= '7' && IsPnmWhiteSpace(bytes[2])) {
        return RasterFormat::Pnm;
    }
    return std::nullopt;
}

std::string_view RasterFormatCoderName(RasterFormat format)
{
    switch (format) {
    case RasterFormat::Png:
        return "PNG";
    case RasterFormat::Jpeg:
        return "JPEG";
    case RasterFormat::Bmp:
        return "BMP";
    case RasterFormat::WebP:
        return "WEBP";
    case RasterFormat::Gif:
        return "GIF";
    case RasterFormat::Tiff:
        return "TIFF";
    case RasterFormat::Pnm:
        return "PNM";
    }
    return "";
}

bool IsAnimatedWebP(std::span<const std::uint8_t> bytes)
{
    // Only the extended header has a flags byte, at 20; its presence is checked before it is
    // indexed.
    constexpr std::uint8_t kAnimationFlag = 0x02;
    return StartsWith(bytes, "RIFF") && StartsWith(bytes, "WEBPVP8X", 8) && bytes.size() > 20 &&
           (bytes[20] & kAnimationFlag) != 0;
}

std::optional<RasterDimensions> ReadRasterDimensions(RasterFormat format, std::span<const std::uint8_t> bytes)
{
    switch (format) {
    case RasterFormat::Png:
        return ReadPngDimensions(bytes);
    case RasterFormat::Jpeg:
        return ReadJpegDimensions(bytes);
    case RasterFormat::Bmp:
        return ReadBmpDimensions(bytes);
    case RasterFormat::WebP:
        return ReadWebPDimensions(bytes);
    case RasterFormat::Gif:
        return ReadGifDimensions(bytes);
    case RasterFormat::Tiff:
        return ReadTiffDimensions(bytes);
    case RasterFormat::Pnm:
        return bytes.size() >= 3 ? ReadPnmDimensions(bytes) : std::nullopt;
    }
    return std::nullopt;
}

}  // namespace facetry
