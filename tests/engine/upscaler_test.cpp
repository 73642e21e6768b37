#include "engine/upscaler.h"

#include <algorithm>
#include <cstdint>
#include <vector>

#include <gtest/gtest.h>

#include "engine/color.h"
#include "engine/parallel.h"
#include "reference_engine.h"
#include "support/test_images.h"

namespace facetry {
namespace {

using test::MakeUniformRgba;
using test::PlanesOf;

std::array<std::uint8_t, 4> PixelAt(const RgbaBuffer& b, int x, int y)
{
    const std::size_t i = 4 * (static_cast<std::size_t>(y) * static_cast<std::size_t>(b.Width) + static_cast<std::size_t>(x));
    return {b.Pixels[i], b.Pixels[i + 1], b.Pixels[i + 2], b.Pixels[i + 3]};
}

struct UniformCase {
    const char* name;
    int width, height;
    std::uint32_t size;
    std::uint8_t r, g, b;
    float chromaGain;  // expected kC for this enlargement
};

// A uniform opaque source keeps its lightness everywhere; only its chroma grows, by kC.
TEST(Upscaler, UniformSourcesKeepLightnessAndGainChromaByEnlargement)
{
    const UniformCase cases[] = {
        {"1x1 grey to 32", 1, 1, 32, 128, 128, 128, 1.08f},
        {"1x1 colour to 32 saturates at 1.08", 1, 1, 32, 200, 60, 20, 1.08f},
        {"20 to 24: r = 0.2 keeps the floor 1.01", 20, 20, 24, 30, 90, 220, 1.01f},
        {"10 to 20: r = 1 gives 1.02", 10, 10, 20, 30, 90, 220, 1.02f},
        {"16 to 80: r = 4 gives 1.08", 16, 16, 80, 200, 60, 20, 1.08f},
        {"strip 1 x 40 to 16", 1, 40, 16, 10, 200, 90, 1.08f},
        {"strip 40 x 1 to 64", 40, 1, 64, 10, 200, 90, 1.08f},
    };
    for (const auto& c : cases) {
        const SourceOklabImage source = PlanesOf(MakeUniformRgba(c.width, c.height, c.r, c.g, c.b, 255), c.width, c.height);
        const RgbaBuffer out = RenderUpscaledPixels(source, c.size);
        ASSERT_EQ(out.Width, static_cast<int>(c.size)) << c.name;
        ASSERT_EQ(out.Height, static_cast<int>(c.size)) << c.name;
        float L, a, b;
        RgbToOklab(c.r, c.g, c.b, L, a, b);
        std::uint8_t er, eg, eb;
        OklabToRgb(L, a * c.chromaGain, b * c.chromaGain, er, eg, eb);
        const std::array<std::uint8_t, 4> expected{er, eg, eb, 255};
        for (int y = 0; y < out.Height; ++y) {
            for (int x = 0; x < out.Width; ++x) {
                ASSERT_EQ(PixelAt(out, x, y), expected) << c.name << " at " << x << "," << y;
            }
        }
    }
}

TEST(Upscaler, HardEdgeHasNoOvershoot)
{
    // 8 x 8: left half dark red, right half light blue; enlarged 4 times.
    std::vector<std::uint8_t> rgba;
    for (int y = 0; y < 8; ++y) {
        for (int x = 0; x < 8; ++x) {
            const std::array<std::uint8_t, 4> px = x < 4 ? std::array<std::uint8_t, 4>{90, 10, 10, 255}
                                                         : std::array<std::uint8_t, 4>{150, 200, 250, 255};
            rgba.insert(rgba.end(), px.begin(), px.end());
        }
    }
    const RgbaBuffer out = RenderUpscaledPixels(PlanesOf(rgba, 8, 8), 32);
    // Chroma gain may push the saturated ends a little; lightness order must hold and nothing may
    // ring beyond the two colours' own channel ranges widened by that gain.
    for (int y = 0; y < 32; ++y) {
        int previousGreen = -1;
        for (int x = 0; x < 32; ++x) {
            const auto p = PixelAt(out, x, y);
            EXPECT_EQ(p[3], 255);
            EXPECT_GE(p[1], previousGreen) << x << "," << y;  // green rises monotonically across the edge
            previousGreen = p[1];
            if (x < 12) {
                EXPECT_EQ(p, PixelAt(out, 0, y)) << "flat left side at " << x;
            }
            if (x >= 20) {
                EXPECT_EQ(p, PixelAt(out, 31, y)) << "flat right side at " << x;
            }
        }
    }
}

TEST(Upscaler, ClearNearestPixelsGiveTransparentBlackEvenNextToOpaqueTaps)
{
    // 4 x 4 clear, except an opaque column at x = 0.
    std::vector<std::uint8_t> rgba = MakeUniformRgba(4, 4, 50, 60, 70, 0);
    for (int y = 0; y < 4; ++y) {
        rgba[static_cast<std::size_t>(4 * (y * 4) + 3)] = 255;
    }
    const RgbaBuffer out = RenderUpscaledPixels(PlanesOf(rgba, 4, 4), 16);
    // Output column 10 samples source x = 2.0: nearest columns 2 and 3 (clear), taps reach column 1 only.
    // Output column 7 samples x = 1.25: nearest 1 and 2 are clear, the tap at column 0 is opaque.
    for (int y = 0; y < 16; ++y) {
        EXPECT_EQ(PixelAt(out, 7, y), (std::array<std::uint8_t, 4>{0, 0, 0, 0})) << y;
        EXPECT_EQ(PixelAt(out, 10, y), (std::array<std::uint8_t, 4>{0, 0, 0, 0})) << y;
        EXPECT_GT(PixelAt(out, 1, y)[3], 200) << y;
    }
}

TEST(Upscaler, FaintResultsAreWrittenAsTransparentBlack)
{
    struct Case {
        std::uint8_t alpha;
        bool visible;
    };
    const Case cases[] = {{3, false}, {10, false}, {11, true}, {200, true}};
    for (const auto& c : cases) {
        const RgbaBuffer out = RenderUpscaledPixels(PlanesOf(MakeUniformRgba(2, 2, 200, 100, 50, c.alpha), 2, 2), 8);
        const auto p = PixelAt(out, 3, 3);
        if (c.visible) {
            EXPECT_EQ(p[3], c.alpha);
            EXPECT_GT(p[0], 0);
        } else {
            EXPECT_EQ(p, (std::array<std::uint8_t, 4>{0, 0, 0, 0})) << int(c.alpha);
        }
    }
}

TEST(Upscaler, AlphaEdgeIsSteepenedAndBounded)
{
    // Opaque left, clear right: alpha falls across the edge, stays in 0..255 and keeps its order.
    std::vector<std::uint8_t> rgba;
    for (int y = 0; y < 6; ++y) {
        for (int x = 0; x < 6; ++x) {
            const std::array<std::uint8_t, 4> px{120, 120, 120, static_cast<std::uint8_t>(x < 3 ? 255 : 0)};
            rgba.insert(rgba.end(), px.begin(), px.end());
        }
    }
    const RgbaBuffer out = RenderUpscaledPixels(PlanesOf(rgba, 6, 6), 30);
    for (int y = 0; y < 30; ++y) {
        int previous = 256;
        for (int x = 0; x < 30; ++x) {
            const int alpha = PixelAt(out, x, y)[3];
            EXPECT_LE(alpha, previous) << x << "," << y;
            previous = alpha;
        }
        EXPECT_EQ(PixelAt(out, 0, y)[3], 255);
        EXPECT_EQ(PixelAt(out, 29, y)[3], 0);
    }
}

// Diagonal bands of two colours, and of clear and opaque, running both ways: every output pixel
// near a band's edge takes the diagonal blend, along one diagonal or the other.
std::vector<std::uint8_t> MakeDiagonalBandsRgba(int width, int height)
{
    std::vector<std::uint8_t> rgba;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const bool light = ((x + y) / 3) % 2 == 0;
            const bool opaque = ((x - y + 64) / 4) % 3 != 0;
            const std::array<std::uint8_t, 4> px{static_cast<std::uint8_t>(light ? 240 : 30), static_cast<std::uint8_t>(light ? 200 : 60),
                                                 static_cast<std::uint8_t>(light ? 40 : 150), static_cast<std::uint8_t>(opaque ? 255 : (x % 2) * 20)};
            rgba.insert(rgba.end(), px.begin(), px.end());
        }
    }
    return rgba;
}

struct SourceCase {
    const char* name;
    std::vector<std::uint8_t> rgba;
    int width, height;
};

std::vector<SourceCase> SourcesOfEveryKind()
{
    std::vector<SourceCase> sources;
    for (int side : {1, 2, 3, 5, 9, 16, 33, 64, 100, 255}) {
        sources.push_back({"icon", test::MakeIconRgba(side, side, static_cast<std::uint32_t>(side)), side, side});
    }
    for (int side : {3, 7, 40, 90, 150}) {
        sources.push_back({"noise", test::MakeNoiseRgba(side, side, static_cast<std::uint32_t>(side)), side, side});
    }
    sources.push_back({"diagonal bands", MakeDiagonalBandsRgba(21, 21), 21, 21});
    sources.push_back({"diagonal bands", MakeDiagonalBandsRgba(64, 64), 64, 64});
    sources.push_back({"strip", test::MakeIconRgba(300, 7, 8), 300, 7});
    sources.push_back({"strip", test::MakeIconRgba(1, 40, 9), 1, 40});
    sources.push_back({"strip", test::MakeNoiseRgba(40, 3, 10), 40, 3});
    sources.push_back({"faint", test::MakeUniformRgba(6, 6, 200, 100, 50, 3), 6, 6});
    return sources;
}

// The frame is computed in lanes of eight output pixels, in plain loops or SSE2 or AVX registers,
// and spread over threads; every pixel must still be the byte the one-pixel-at-a-time form gives,
// at every size above the source's shorter side, with every kernel, on one thread and on many.
TEST(Upscaler, EveryKernelEqualsThePlainFormByteForByte)
{
    const std::uint32_t sizes[] = {2, 7, 8, 9, 16, 17, 24, 31, 48, 64, 72, 96, 101, 128, 200, 255, 256};
    const std::size_t threadLimit = ParallelThreadLimit();
    int compared = 0;
    for (const SourceCase& c : SourcesOfEveryKind()) {
        const SourceOklabImage source = PlanesOf(c.rgba, c.width, c.height);
        for (const std::uint32_t size : sizes) {
            if (size <= static_cast<std::uint32_t>(std::min(c.width, c.height))) {
                continue;
            }
            const RgbaBuffer expected = reference::RenderUpscaledPixels(source, size);
            for (const UpscaleKernel kernel :
                 {UpscaleKernel::Auto, UpscaleKernel::Avx, UpscaleKernel::Sse2, UpscaleKernel::Portable}) {
                if (!IsUpscaleKernelAvailable(kernel)) {
                    continue;
                }
                for (const std::size_t threads : {std::size_t{1}, threadLimit}) {
                    SetParallelThreadLimit(threads);
                    const RgbaBuffer actual = RenderUpscaledPixels(source, size, kernel);
                    SetParallelThreadLimit(threadLimit);
                    ASSERT_EQ(actual.Width, expected.Width);
                    ASSERT_EQ(actual.Height, expected.Height);
                    ASSERT_EQ(actual.Pixels, expected.Pixels) << c.name << " " << c.width << "x" << c.height << " to "
                                                              << size << ", kernel " << static_cast<int>(kernel)
                                                              << ", threads " << threads;
                    ++compared;
                }
            }
        }
    }
    EXPECT_GT(compared, 400);
}

}  // namespace
}  // namespace facetry
