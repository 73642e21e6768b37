#pragma once

// Synthetic pictures made by the tests themselves.

#include <cstdint>
#include <vector>

#include "engine/rgba_buffer.h"
#include "engine/source_planes.h"

namespace facetry::testing {

// An icon-like picture: a disc with an anti-aliased rim on a clear background, colour
// gradients, thin dark lines, a checker of small blocks, a half-transparent glow and
// pixel noise. Deterministic for a seed.
std::vector<std::uint8_t> MakeIconRgba(int width, int height, std::uint32_t seed);

// Every channel random; alpha drawn from {0, a few faint levels, random, 255}.
std::vector<std::uint8_t> MakeNoiseRgba(int width, int height, std::uint32_t seed);

// One colour everywhere.
std::vector<std::uint8_t> MakeUniformRgba(int width, int height, std::uint8_t r, std::uint8_t g, std::uint8_t b,
                                          std::uint8_t a);

// Planes of a buffer as the conversion makes them (bled first).
SourceOklabImage PlanesOf(std::vector<std::uint8_t> rgba, int width, int height);

// Pixels whose largest channel difference exceeds `levels`.
std::size_t CountDiffering(const RgbaBuffer& a, const RgbaBuffer& b, int levels);

// FNV-1a of the bytes, to pin whole frames.
std::uint64_t Fingerprint(const std::vector<std::uint8_t>& bytes);

}  // namespace facetry::testing
