#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include <Magick++.h>

#include "engine/rgba_buffer.h"

namespace facetry {

// Planar Oklab + alpha copy of an image. Planes are row-major and never changed once filled.
struct SourceOklabImage {
    std::vector<float> L;
    std::vector<float> A;
    std::vector<float> B;
    std::vector<float> Alpha;
    std::int32_t Width = 0;
    std::int32_t Height = 0;
};

// The seven tuning values of one downsampling stage, in the order the profile tables list them.
struct StageTuningProfile {
    float CenterWeight;
    float DetailWeight;
    float Sharpen;
    float LocalContrast;
    float ToneCurve;
    float ChromaGain;
    float AlphaCurve;
};

// Gives the image an opaque alpha channel if it has none, then sRGB, true colour with alpha, depth 8.
void EnsureSrgbRgba8(Magick::Image& image);

// Replaces the colour of every pixel with alpha <= 12 by the truncated mean of its coloured
// 8-neighbours, ring by ring, at most 8 rings deep. Alpha bytes are never changed.
void BleedTransparentColors(std::span<std::uint8_t> rgba, std::size_t width, std::size_t height);

// Oklab L, a, b and alpha (A / 255) planes of an RGBA buffer.
void ConvertRgbaToPlanes(std::span<const std::uint8_t> rgba, std::size_t width, std::size_t height,
                         SourceOklabImage& planes);

// Exports the image as RGBA bytes, bleeds colour under (nearly) transparent pixels and
// fills `planes` from the bled buffer. The image itself is not changed.
std::vector<std::uint8_t> ExtractAndBleedRgbaBuffer(const Magick::Image& image, SourceOklabImage& planes);

// Replaces the image's pixels with `rgba` (exactly width * height * 4 bytes), then normalises it.
void ApplyRgbaBufferToImage(const std::vector<std::uint8_t>& rgba, Magick::Image& image);

// A new width x height image holding `rgba`.
Magick::Image CreateImageFromRgbaBuffer(const std::vector<std::uint8_t>& rgba, std::uint32_t width, std::uint32_t height);
Magick::Image CreateImageFromRgbaBuffer(const RgbaBuffer& buffer);

}  // namespace facetry
