#pragma once

// The largest picture the program accepts, and how long decoding one may take. Pictures
// come from anywhere, so every bound is checked before the decoder commits memory or time.
#include <chrono>
#include <cstdint>

namespace facetry {

// Stricter than Debian's ImageMagick policy (16000 pixels per side, 128 megapixels): every
// picture up to 64 megapixels converts in every shape within the pixel-cache bounds below,
// where a 128-megapixel one would need more than they allow for its shape mask. A picture
// whose padded square would not fit (a very long strip) fails on those bounds.
inline constexpr std::uint64_t kMaxImageSide = 16000;
inline constexpr std::uint64_t kMaxImagePixels = 64'000'000;

// The largest file that can hold an accepted picture: 64 megapixels of 16-bit RGBA,
// uncompressed, with generous room for a header and metadata.
inline constexpr std::uint64_t kMaxPictureFileBytes = 1ULL << 30;

// The image library's pixel cache (16 bits per channel, so 8 bytes a pixel): in memory up to
// 256 MiB (no program can raise this over a policy file of Debian's), and beyond that on disk
// only as far as the largest accepted picture needs for the master and its shape mask (two
// 64-megapixel images, 1 GiB). A cache file is never memory-mapped: a mapped file on a full
// temporary folder (a tmpfs, say) kills the process with SIGBUS on a page that cannot be
// stored, where a file that is read and written reports the full disk as an error.
inline constexpr std::uint64_t kPixelCacheMemoryBytes = 256ULL << 20;
inline constexpr std::uint64_t kPixelCacheMapBytes = 0;
inline constexpr std::uint64_t kPixelCacheDiskBytes = 1ULL << 30;

// Decoding one picture stops once it has used this much processor time; time spent waiting
// (for a processor, for the image library's locks) does not count.
inline constexpr std::chrono::seconds kDecodeTimeLimit{60};

}  // namespace facetry
