#include "reference_engine.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "engine/color.h"

namespace facetry::reference {

void Bleed(std::vector<std::uint8_t>& rgba, int width, int height)
{
    const int n = width * height;
    std::vector<std::uint8_t> current(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i) {
        current[static_cast<std::size_t>(i)] = rgba[static_cast<std::size_t>(4 * i + 3)] > 12 ? 1 : 0;
    }
    std::vector<std::uint8_t> next = current;
    const int offsets[8][2] = {{-1, 0}, {1, 0}, {0, -1}, {0, 1}, {-1, -1}, {1, -1}, {-1, 1}, {1, 1}};
    for (int pass = 0; pass < 8; ++pass) {
        bool wrote = false;
        for (int y = 0; y < height; ++y) {
            for (int x = 0; x < width; ++x) {
                const int i = y * width + x;
                if (current[static_cast<std::size_t>(i)] != 0) {
                    continue;
                }
                int sr = 0, sg = 0, sb = 0, count = 0;
                for (const auto& d : offsets) {
                    const int nx = x + d[0];
                    const int ny = y + d[1];
                    if (nx < 0 || ny < 0 || nx >= width || ny >= height) {
                        continue;
                    }
                    const int j = ny * width + nx;
                    if (current[static_cast<std::size_t>(j)] == 0) {
                        continue;
                    }
                    sr += rgba[static_cast<std::size_t>(4 * j)];
                    sg += rgba[static_cast<std::size_t>(4 * j + 1)];
                    sb += rgba[static_cast<std::size_t>(4 * j + 2)];
                    ++count;
                }
                if (count > 0) {
                    rgba[static_cast<std::size_t>(4 * i)] = static_cast<std::uint8_t>(sr / count);
                    rgba[static_cast<std::size_t>(4 * i + 1)] = static_cast<std::uint8_t>(sg / count);
                    rgba[static_cast<std::size_t>(4 * i + 2)] = static_cast<std::uint8_t>(sb / count);
                    next[static_cast<std::size_t>(i)] = 1;
                    wrote = true;
                }
            }
        }
        if (!wrote) {
            break;
        }
        current = next;
    }
}

SourceOklabImage EvaluateOklabStage(const SourceOklabImage&, std::uint32_t, const StageTuningProfile&)
{
    return {};
}

RgbaBuffer ConvertOklabStageToRgba(const SourceOklabImage&, float)
{
    return {};
}

RgbaBuffer RenderUpscaled(const SourceOklabImage&, std::uint32_t)
{
    return {};
}

}  // namespace facetry::reference
