#pragma once

// How much converting one picture holds at its peak, told from the picture's header before it
// is decoded, so that a batch can run as many pictures side by side as memory allows.
#include <cstdint>
#include <filesystem>

namespace facetry {

struct ConversionFootprint {
    std::uint64_t MemoryBytes = 0;      // the process's memory, all told
    std::uint64_t PixelCacheBytes = 0;  // of that, the image library's pixel cache

    // True when `other` added to this stays within `budget` on both counts.
    bool FitsWith(const ConversionFootprint& other, const ConversionFootprint& budget) const
    {
        return MemoryBytes + other.MemoryBytes <= budget.MemoryBytes &&
               PixelCacheBytes + other.PixelCacheBytes <= budget.PixelCacheBytes;
    }
    ConversionFootprint& operator+=(const ConversionFootprint& other)
    {
        MemoryBytes += other.MemoryBytes;
        PixelCacheBytes += other.PixelCacheBytes;
        return *this;
    }
    ConversionFootprint& operator-=(const ConversionFootprint& other)
    {
        MemoryBytes -= other.MemoryBytes;
        PixelCacheBytes -= other.PixelCacheBytes;
        return *this;
    }
};

// The footprint of converting a picture of `width` by `height` pixels: its padded square as
// 16-bit pixels in the image library (the master and a shape mask), as bytes and as planes in
// the engine, and a little for the frames.
ConversionFootprint FootprintOfPicture(std::uint64_t width, std::uint64_t height);

// The footprint of converting the picture at `path`, from its header alone (at most a few MiB
// of the file are read). A file that is refused before decoding (unreadable, not a picture,
// declared over the limits) costs no more than a small picture; a picture whose header does
// not tell its size is taken as the largest accepted one.
ConversionFootprint EstimateConversionFootprint(const std::filesystem::path& path);

// What the pictures converted side by side may hold together: half the memory the process may
// use, and the image library's in-memory pixel cache (beyond it the cache goes to disk, whose
// room is sized for one picture at a time). A picture over this budget runs alone.
ConversionFootprint ConcurrentFootprintBudget();

}  // namespace facetry
