#pragma once

// The largest picture the program accepts, and how long decoding one may take. Pictures
// come from anywhere, so every bound is checked before the decoder commits memory or time.
#include <chrono>
#include <cstdint>

namespace facetry {

// As strict as Debian's ImageMagick policy: 16000 pixels per side, 128 megapixels in all.
inline constexpr std::uint64_t kMaxImageSide = 16000;
inline constexpr std::uint64_t kMaxImagePixels = 128'000'000;

// The largest file that can hold such a picture: 128 megapixels of 16-bit RGBA, uncompressed,
// with room for a header and metadata.
inline constexpr std::uint64_t kMaxPictureFileBytes = 1ULL << 30;

// The image library's pixel cache: in memory up to 256 MiB (the most a system policy of
// Debian's lets a program ask for), memory-mapped up to 512 MiB, and on disk only as far as
// the largest accepted picture needs (128 megapixels at 16 bits per channel, 1 GiB).
inline constexpr std::uint64_t kPixelCacheMemoryBytes = 256ULL << 20;
inline constexpr std::uint64_t kPixelCacheMapBytes = 512ULL << 20;
inline constexpr std::uint64_t kPixelCacheDiskBytes = 1ULL << 30;

// Decoding one picture stops after this long.
inline constexpr std::chrono::seconds kDecodeTimeLimit{60};

}  // namespace facetry
