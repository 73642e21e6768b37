// Which master side serves a drawing's icon frames best: each test drawing is rendered by
// librsvg at a candidate master side, its frames are made from that master by the engine as any
// picture's are, and each frame is compared with librsvg's own rendering of the drawing at the
// frame's size. Prints the mean difference per frame size (premultiplied RGBA, levels of 255)
// for each candidate, and the mean over the small sizes (16 to 48) and over all.
//
//   build/tests/drawing_master_fidelity
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "engine/icon_sizes.h"
#include "engine/source_planes.h"
#include "engine/svg_render.h"
#include "engine/tier_engines.h"
#include "engine/upscaler.h"

namespace {

using namespace facetry;

// Document owns its text because some drawings are put together at run time.
struct Drawing {
    const char* Name;
    std::string Document;
};

std::vector<Drawing> Drawings()
{
    std::string grid = "<svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"0 0 64 64\">"
                       "<rect x=\"2\" y=\"2\" width=\"60\" height=\"60\" rx=\"10\" fill=\"#1e293b\"/>";
    // Nine steps, 8 to 56, each drawing one vertical and one horizontal line. At 0.75 of 64 units
    // a line is about 0.19 pixels wide in a 16-pixel frame, so this drawing tests detail finer
    // than a pixel.
    for (int i = 8; i < 60; i += 6) {
        grid += "<path d=\"M" + std::to_string(i) + " 8 V56 M8 " + std::to_string(i) +
                " H56\" stroke=\"#e2e8f0\" stroke-width=\"0.75\"/>";
    }
    grid += "<circle cx=\"32\" cy=\"32\" r=\"9\" fill=\"none\" stroke=\"#f43f5e\" stroke-width=\"2\"/></svg>";

    std::string gear = "<svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"-50 -50 100 100\"><g fill=\"#0f766e\">";
    // Twelve teeth, 30 degrees apart. The viewBox is centred on the origin, so rotate needs no
    // centre of its own. Teeth reach inwards to radius 30 and the disc of radius 34 covers their
    // inner ends.
    for (int i = 0; i < 12; ++i) {
        gear += "<rect x=\"-5\" y=\"-46\" width=\"10\" height=\"16\" rx=\"2\" transform=\"rotate(" +
                std::to_string(i * 30) + ")\"/>";
    }
    gear += "<circle r=\"34\"/></g><circle r=\"14\" fill=\"#f0fdfa\"/></svg>";

    return {
        {"logo", R"svg(<svg xmlns="http://www.w3.org/2000/svg" width="240" height="160" viewBox="0 0 240 160">
  <defs><linearGradient id="sky" x1="0" y1="0" x2="1" y2="1">
    <stop offset="0" stop-color="#38bdf8"/><stop offset="1" stop-color="#4338ca"/></linearGradient></defs>
  <rect x="12" y="12" width="216" height="136" rx="32" fill="url(#sky)"/>
  <circle cx="120" cy="80" r="44" fill="none" stroke="#f8fafc" stroke-width="10"/>
  <path d="M96 80 L114 98 L146 62" fill="none" stroke="#facc15" stroke-width="12" stroke-linecap="round"/>
</svg>)svg"},
        {"fine lines", grid},
        {"gear", gear},
        {"lettering", R"svg(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 100 100">
  <circle cx="50" cy="50" r="48" fill="#fde68a"/>
  <text x="50" y="66" font-size="46" font-family="sans-serif" font-weight="bold" text-anchor="middle"
        fill="#7c2d12">Aa</text>
</svg>)svg"},
    };
}

// Picks the route by comparing the master's width with the frame: equal returns the master itself,
// a larger master is reduced by one of two renderers depending on kLargestCrispSize, and a smaller
// one is enlarged. Planes must come from the same master.
RgbaBuffer Frame(const SourceOklabImage& planes, const RgbaBuffer& master, std::uint32_t size)
{
    if (master.Width == static_cast<std::int32_t>(size)) {
        return master;
    }
    if (master.Width > static_cast<std::int32_t>(size)) {
        return size <= kLargestCrispSize ? RenderCrispArtisanPixels(planes, size) : RenderHighResOklabPixels(planes, size);
    }
    return RenderUpscaledPixels(planes, size);
}

// Mean absolute difference of premultiplied RGBA channels, in levels.
double MeanDifference(const RgbaBuffer& a, const RgbaBuffer& b)
{
    // Both buffers must have the same size, and not be empty. Weighting colour by alpha keeps
    // hidden colour under clear pixels out of the result. For one pixel, (200, 100, 0, 255)
    // against (200, 100, 0, 0) adds 200 + 100 + 0 + 255 = 555, and over four channels the mean is
    // 138.75.
    double total = 0;
    for (std::size_t i = 0; i < a.Pixels.size(); i += 4) {
        const double alphaA = a.Pixels[i + 3] / 255.0;
        const double alphaB = b.Pixels[i + 3] / 255.0;
        for (int c = 0; c < 3; ++c) {
            total += std::abs(a.Pixels[i + c] * alphaA - b.Pixels[i + c] * alphaB);
        }
        total += std::abs(static_cast<double>(a.Pixels[i + 3]) - b.Pixels[i + 3]);
    }
    return total / static_cast<double>(a.Pixels.size());
}

}  // namespace

// Prints one table per size list, with a row per candidate and a column per size. It only reports
// figures and sets no pass mark.
int main()
{
    struct Candidate {
        const char* Name;
        // Turns the largest icon size of a run into the master side to render.
        std::function<std::uint32_t(std::uint32_t)> Side;
    };
    // For a largest size of 48 the sides are 48, 96, 192, 384 and 1024; the last ignores its
    // argument.
    const std::vector<Candidate> candidates = {
        {"largest", [](std::uint32_t largest) { return largest; }},
        {"2 x largest", [](std::uint32_t largest) { return 2 * largest; }},
        {"4 x largest", [](std::uint32_t largest) { return 4 * largest; }},
        {"8 x largest", [](std::uint32_t largest) { return 8 * largest; }},
        {"1024", [](std::uint32_t) { return 1024U; }},
    };
    const std::vector<std::vector<std::uint32_t>> sizeLists = {
        std::vector<std::uint32_t>(kStandardIconSizes.begin(), kStandardIconSizes.end()),
        {16, 20, 24, 32, 48},
    };
    for (const auto& sizes : sizeLists) {
        // Takes the last entry as the largest, so each list has to be in ascending order.
        const std::uint32_t largest = sizes.back();
        std::printf("\nSizes up to %u: mean difference from librsvg at each size (levels)\n%-20s", largest, "master");
        for (const std::uint32_t size : sizes) {
            std::printf("%6u", size);
        }
        std::printf("  16-48    all\n");
        for (const Candidate& candidate : candidates) {
            const std::uint32_t side = candidate.Side(largest);
            std::vector<double> sums(sizes.size(), 0.0);
            for (const Drawing& drawing : Drawings()) {
                // A view into the drawing's own string, valid for this pass of the loop.
                const std::span<const std::uint8_t> bytes(reinterpret_cast<const std::uint8_t*>(drawing.Document.data()),
                                                          drawing.Document.size());
                RgbaBuffer master = RenderSvgDocument(bytes, side, DrawingFit::Whole);
                // Has to come before the conversion, so that the planes are made from the bled
                // colours. It changes the master in place, and Frame may return that same master.
                BleedTransparentColors(master.Pixels, side, side);
                SourceOklabImage planes;
                ConvertRgbaToPlanes(master.Pixels, side, side, planes);
                for (std::size_t i = 0; i < sizes.size(); ++i) {
                    const RgbaBuffer frame = Frame(planes, master, sizes[i]);
                    // The reference is rendered with the same fit as the master, so that the 240 x
                    // 160 logo is placed alike in both.
                    const RgbaBuffer direct = RenderSvgDocument(bytes, sizes[i], DrawingFit::Whole);
                    // Dividing every addend by the number of drawings leaves the mean in sums;
                    // with four drawings each contributes a quarter of its difference.
                    sums[i] += MeanDifference(frame, direct) / static_cast<double>(Drawings().size());
                }
            }
            char label[32];
            std::snprintf(label, sizeof label, "%s (%u)", candidate.Name, side);
            std::printf("%-20s", label);
            double small = 0;
            double all = 0;
            int smallCount = 0;
            for (std::size_t i = 0; i < sizes.size(); ++i) {
                std::printf("%6.2f", sums[i]);
                all += sums[i];
                // Each list needs at least one size up to 48, as smallCount is a divisor below. In
                // the second list every size qualifies, so its two means are equal.
                if (sizes[i] <= 48) {
                    small += sums[i];
                    ++smallCount;
                }
            }
            std::printf("  %5.2f  %5.2f\n", small / smallCount, all / static_cast<double>(sizes.size()));
        }
    }
    return 0;
}
