/*
 * Turns the bytes of a picked file into a plain SVG document, or reports that they hold none.
 * ReadSvgDocument inflates gzip data when the name allows it, and plain and inflated bytes then
 * pass the same content test and check. An empty result means the content is not SVG, while a
 * compressed stream that is broken or too large throws ConversionError.
 */
#include "engine/svg_source.h"

#include <algorithm>
#include <string>

#include <zlib.h>

#include "engine/conversion_error.h"
#include "engine/svg_document.h"
#include "platform/path_text.h"
#include "platform/text_case.h"

namespace facetry {

namespace {

// The suffix from the last dot, dot included: "a.svg.gz" gives ".gz", and a file named just
// ".svgz" gives ".svgz", where path::extension() would give nothing.
std::string Extension(const std::filesystem::path& path)
{
    const std::string name = PathToUtf8(path.filename());
    const auto dot = name.rfind('.');
    return dot == std::string::npos ? std::string() : name.substr(dot);
}

ConversionError CompressionDamaged()
{
    return ConversionError(FailureKind::Damaged, "The compressed drawing is damaged or incomplete.");
}

}  // namespace

bool IsSvgFileName(const std::filesystem::path& path)
{
    const std::string extension = Extension(path);
    return EqualsIgnoreAsciiCase(extension, ".svg") || EqualsIgnoreAsciiCase(extension, ".svgz");
}

std::vector<std::uint8_t> InflateGzip(std::span<const std::uint8_t> compressed, std::size_t limit)
{
    z_stream z{};
    // Adding 16 makes zlib accept only a gzip wrapper and verify its checksum and length.
    if (inflateInit2(&z, 16 + MAX_WBITS) != Z_OK) {
        throw CompressionDamaged();
    }
    struct End {
        z_stream* Stream;
        ~End() { inflateEnd(Stream); }
    } end{&z};
    constexpr std::size_t kBlock = 64 * 1024;
    std::vector<std::uint8_t> inflated;
    std::size_t fed = 0;
    for (;;) {
        if (z.avail_in == 0 && fed < compressed.size()) {
            // avail_in is a 32-bit count, so larger input goes in by pieces of at most 1 GiB.
            const std::size_t piece = std::min<std::size_t>(compressed.size() - fed, 1U << 30);
            z.next_in = const_cast<Bytef*>(compressed.data() + fed);
            z.avail_in = static_cast<uInt>(piece);
            fed += piece;
        }
        // Never more room than the limit and one block: a bomb stops at the first block past it.
        const std::size_t have = inflated.size();
        // Growing may move the storage, so next_out is set again on every turn.
        inflated.resize(have + kBlock);
        z.next_out = inflated.data() + have;
        z.avail_out = static_cast<uInt>(kBlock);
        const int status = inflate(&z, Z_NO_FLUSH);
        // Keeps only what was written: with 1000 bytes of room left, the block adds 64536.
        inflated.resize(have + kBlock - z.avail_out);
        if (inflated.size() > limit) {
            throw ConversionError(FailureKind::TooLarge, "The drawing is too large: it inflates to more than " +
                                                             std::to_string(limit >> 20) +
                                                             " MiB; the largest SVG document accepted is " +
                                                             std::to_string(limit >> 20) + " MiB.");
        }
        if (status == Z_STREAM_END) {
            return inflated;
        }
        // Truncated or empty input ends here: with nothing left to feed, inflate reports
        // Z_BUF_ERROR and the loop throws instead of spinning.
        const bool needsInput = status == Z_BUF_ERROR && z.avail_in == 0 && fed < compressed.size();
        if (status != Z_OK && !needsInput) {
            throw CompressionDamaged();  // damaged, or the data ends before the stream does
        }
    }
}

std::optional<std::vector<std::uint8_t>> ReadSvgDocument(std::span<const std::uint8_t> file,
                                                         const std::filesystem::path& path)
{
    std::vector<std::uint8_t> document;
    // Only a name that says "compressed" lets compressed bytes in.
    if (IsGzipData(file) && EqualsIgnoreAsciiCase(Extension(path), ".svgz")) {
        document = InflateGzip(file, kMaxSvgDocumentBytes);
    } else {
        document.assign(file.begin(), file.end());
    }
    if (!IsSvgDocument(document)) {
        return std::nullopt;
    }
    CheckSvgDocument(document);
    return document;
}

}  // namespace facetry
