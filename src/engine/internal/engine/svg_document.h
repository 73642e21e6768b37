#pragma once

// SVG documents, told and checked from their own bytes before the renderer sees them. A drawing
// comes from anywhere, so it is read by a small parser of this program's first: the document
// must be self-contained (nothing it names outside itself is ever fetched: no file, address,
// style sheet, included document, external entity or embedded picture), and its size, its
// number of elements, their nesting and the growth of its entities are bounded.
#include <cstddef>
#include <cstdint>
#include <span>

namespace facetry {

// The largest SVG document accepted, as a file and, for a compressed .svgz, once inflated; the
// text its entities expand to counts against the same bound.
inline constexpr std::size_t kMaxSvgDocumentBytes = std::size_t{16} << 20;
// The most elements one document may hold, and how deep they may nest (as the XML parser
// beneath the renderer allows by default).
inline constexpr std::size_t kMaxSvgElements = 100'000;
inline constexpr std::size_t kMaxSvgNesting = 256;

// Whether the bytes hold an SVG document: after an optional UTF-8 byte-order mark, white space,
// the XML declaration, comments, processing instructions and a document type declaration, the
// first element is named svg (with or without a namespace prefix). Only that start is read.
bool IsSvgDocument(std::span<const std::uint8_t> bytes);

// Whether the bytes begin with the gzip signature.
bool IsGzipData(std::span<const std::uint8_t> bytes);

// Reads the whole document and throws a ConversionError with a readable message when it is not
// well-formed as far as this parser follows it, is over a bound, declares entities other than
// plain text (external, parameter or nested ones, which could fetch files or multiply), declares
// attribute defaults, names an encoding that does not keep the markup in ASCII, embeds a
// picture (image, feImage), includes another document (XInclude), sets an xml:base, links a
// style sheet, imports one in CSS, or refers outside itself through an href or a CSS url()
// (a reference to the document's own elements, "#id", is fine; a link's href is never
// followed by the renderer and is not judged).
void CheckSvgDocument(std::span<const std::uint8_t> bytes);

}  // namespace facetry
