#pragma once

// Files that hold SVG drawings. A drawing is taken only from a file whose name says so (.svg,
// or .svgz for a compressed one) and whose content then shows an SVG document: a picture named
// .png that holds SVG text stays refused, so no file becomes a drawing unless its owner named it
// one. The bytes are read whole by the source reader (source_file.h) and judged here.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <vector>

namespace facetry {

// Whether the file's name ends in .svg or .svgz, in any letter case.
bool IsSvgFileName(const std::filesystem::path& path);

// The SVG document that the bytes of a file named .svg or .svgz hold: the bytes themselves, or,
// when a .svgz is gzip-compressed, what they inflate to (never more than kMaxSvgDocumentBytes).
// Nothing when they hold no SVG document. Throws a ConversionError for compressed bytes that
// inflate too far or cannot be inflated, and for a document that CheckSvgDocument refuses.
std::optional<std::vector<std::uint8_t>> ReadSvgDocument(std::span<const std::uint8_t> file,
                                                         const std::filesystem::path& path);

// Inflates one gzip member, a block at a time; throws a ConversionError once it would pass
// `limit` bytes (without holding more than that) or when the data is damaged or cut short.
std::vector<std::uint8_t> InflateGzip(std::span<const std::uint8_t> compressed, std::size_t limit);

// The message for a file named as a drawing that holds neither a drawing nor a picture.
inline constexpr const char* kNotADrawingMessage =
    "The file is not an SVG drawing or a PNG, JPEG, BMP, WebP, GIF or TIFF image.";

}  // namespace facetry
