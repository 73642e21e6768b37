#include "engine/png_chunks.h"

#include <algorithm>
#include <memory>
#include <cstring>
#include <optional>

#include <zlib.h>

namespace facetry {

namespace {

constexpr std::size_t kSignatureLength = 8;
constexpr std::size_t kChunkFrameLength = 12;  // length, type, checksum
constexpr std::size_t kKeywordLimit = 80;      // 79 bytes and its terminating zero

std::uint32_t ReadBig32(const std::uint8_t* bytes)
{
    return (std::uint32_t{bytes[0]} << 24) | (std::uint32_t{bytes[1]} << 16) | (std::uint32_t{bytes[2]} << 8) |
           std::uint32_t{bytes[3]};
}

// Where the zlib stream of a compressed chunk starts within its data, or nothing for a chunk
// that carries none (an uncompressed iTXt). Malformed is set for data that the decoder could
// not read as such a chunk either.
struct CompressedStream {
    bool Compressed = false;
    bool Malformed = false;
    std::size_t Offset = 0;
};

// Where the zero that ends the field starting at `from` lies, looking at most `limit` bytes.
std::optional<std::size_t> FieldEnd(std::span<const std::uint8_t> data, std::size_t from, std::size_t limit)
{
    if (from >= data.size()) {
        return std::nullopt;
    }
    const std::size_t length = std::min(limit, data.size() - from);
    const void* zero = std::memchr(data.data() + from, 0, length);
    if (zero == nullptr) {
        return std::nullopt;
    }
    return static_cast<std::size_t>(static_cast<const std::uint8_t*>(zero) - data.data());
}

CompressedStream FindCompressedStream(const char* type, std::span<const std::uint8_t> data)
{
    CompressedStream stream;
    const auto keywordEnd = FieldEnd(data, 0, kKeywordLimit);
    if (std::memcmp(type, "iTXt", 4) == 0) {
        // keyword, 0, compression flag, method, language tag, 0, translated keyword, 0, text
        if (!keywordEnd || data.size() < *keywordEnd + 3 || data[*keywordEnd + 1] == 0) {
            return stream;  // nothing compressed in it, as far as it goes; the decoder judges the rest
        }
        stream.Compressed = true;
        const auto languageEnd = FieldEnd(data, *keywordEnd + 3, data.size());
        const auto translatedEnd = languageEnd ? FieldEnd(data, *languageEnd + 1, data.size()) : std::nullopt;
        stream.Malformed = !translatedEnd;
        stream.Offset = translatedEnd ? *translatedEnd + 1 : 0;
        return stream;
    }
    // zTXt and iCCP: keyword, 0, method, data
    stream.Compressed = true;
    stream.Malformed = !keywordEnd || *keywordEnd + 2 > data.size();
    stream.Offset = stream.Malformed ? 0 : *keywordEnd + 2;
    return stream;
}

// How many bytes the zlib stream inflates to, or nothing when it is damaged or would inflate
// past `limit`. Inflates a block at a time into one small buffer and stops as soon as the
// limit is passed, so neither memory nor time grows with what the stream claims.
constexpr std::size_t kSinkLength = 64 * 1024;

std::optional<std::size_t> InflatedLength(std::span<const std::uint8_t> stream, std::size_t limit,
                                          std::span<unsigned char, kSinkLength> sink)
{
    z_stream z{};
    if (inflateInit(&z) != Z_OK) {
        return std::nullopt;
    }
    z.next_in = const_cast<Bytef*>(stream.data());
    std::size_t fed = 0;
    std::size_t total = 0;
    std::optional<std::size_t> result;
    for (;;) {
        if (z.avail_in == 0 && fed < stream.size()) {
            const std::size_t piece = std::min<std::size_t>(stream.size() - fed, 1U << 30);
            z.next_in = const_cast<Bytef*>(stream.data() + fed);
            z.avail_in = static_cast<uInt>(piece);
            fed += piece;
        }
        z.next_out = sink.data();
        z.avail_out = static_cast<uInt>(sink.size());
        const int status = inflate(&z, Z_NO_FLUSH);
        total += sink.size() - z.avail_out;
        if (total > limit) {
            break;
        }
        if (status == Z_STREAM_END) {
            result = total;
            break;
        }
        if (status != Z_OK && !(status == Z_BUF_ERROR && z.avail_in == 0 && fed < stream.size())) {
            break;  // damaged, or the data ends before the stream does
        }
    }
    inflateEnd(&z);
    return result;
}

}  // namespace

std::size_t DropUnboundedPngMetadata(std::span<std::uint8_t> file)
{
    if (file.size() < kSignatureLength) {
        return file.size();
    }
    std::size_t budget = kPngInflatedMetadataBytes;
    std::unique_ptr<unsigned char[]> sink;
    std::size_t read = kSignatureLength;
    std::size_t write = kSignatureLength;
    while (file.size() - read >= kChunkFrameLength) {
        const std::uint64_t dataLength = ReadBig32(file.data() + read);
        const std::uint64_t chunkLength = dataLength + kChunkFrameLength;
        if (chunkLength > file.size() - read) {
            break;  // cut short: the rest goes to the decoder as it is
        }
        const char* type = reinterpret_cast<const char*>(file.data() + read + 4);
        bool keep = true;
        const bool metadata =
            std::memcmp(type, "zTXt", 4) == 0 || std::memcmp(type, "iTXt", 4) == 0 || std::memcmp(type, "iCCP", 4) == 0;
        if (metadata) {
            const std::span<const std::uint8_t> data(file.data() + read + 8, static_cast<std::size_t>(dataLength));
            const CompressedStream stream = FindCompressedStream(type, data);
            if (stream.Compressed) {
                if (!sink) {
                    sink.reset(new unsigned char[kSinkLength]);
                }
                const std::span<unsigned char, kSinkLength> buffer(sink.get(), kSinkLength);
                const auto inflated = stream.Malformed || budget == 0
                                          ? std::nullopt
                                          : InflatedLength(data.subspan(stream.Offset), budget, buffer);
                keep = inflated.has_value();
                if (keep) {
                    budget -= *inflated;
                }
            }
        }
        if (keep) {
            if (write != read) {
                std::memmove(file.data() + write, file.data() + read, static_cast<std::size_t>(chunkLength));
            }
            write += static_cast<std::size_t>(chunkLength);
        }
        read += static_cast<std::size_t>(chunkLength);
        if (std::memcmp(type, "IEND", 4) == 0) {
            break;
        }
    }
    // Whatever follows (trailing bytes, a chunk cut short) stays as it was.
    const std::size_t rest = file.size() - read;
    if (write != read && rest > 0) {
        std::memmove(file.data() + write, file.data() + read, rest);
    }
    return write + rest;
}

}  // namespace facetry
