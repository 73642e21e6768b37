/*
 * Lists the preparing stage's costs, counts exported rows and centres a picture on a transparent
 * square. The cost order and the export's part index both depend on the shape and must change
 * together, since progress is reported by position.
 */
#include "engine/master_preparation.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>

namespace facetry {

std::vector<std::size_t> PreparingCosts(IconShape shape)
{
    std::vector<std::size_t> costs{kExportCost, kBleedCost, kPlanesCost};
    if (shape != IconShape::Square) {
        // Mask costs go in front, moving the export from part 0 to just after the composite.
        costs.insert(costs.begin(), {kMaskCanvasCost, kMaskDrawCost, kMaskCompositeCost});
    }
    return costs;
}

std::size_t PreparingExportPart(IconShape shape)
{
    return shape != IconShape::Square ? kMaskCompositePart + 1 : 0;
}

RowsDone CountRows(const StageMeter& meter, std::size_t part, std::size_t height, std::atomic<std::size_t>& rows,
                   const ConversionTracker& tracker)
{
    rows = 0;
    // Meter, rows and tracker are held by reference and must outlive the callback; the atomic sum
    // gives parallel bands distinct running totals.
    return [&meter, part, height, &rows, &tracker](std::size_t band) {
        meter.Report(part, rows += band, height);
        tracker.ThrowIfStopRequested();
    };
}

MasterPixels PadToSquareMaster(std::size_t width, std::size_t height, UninitializedVector<std::uint8_t> rgba)
{
    if (width == 0 || height == 0 || rgba.size() < width * height * 4) {
        throw std::invalid_argument("The picture's pixels do not fill the picture.");
    }
    MasterPixels master;
    master.Side = std::max(width, height);
    if (width == height) {
        master.Rgba = std::move(rgba);
        return master;
    }
    const std::size_t side = master.Side;
    master.Rgba.assign(side * side * 4, 0);
    // Halved before subtracting: width 5 in side 8 gives 4 - 2 = 2, leaving one column on the
    // right.
    const std::size_t left = side / 2 - width / 2;
    const std::size_t top = side / 2 - height / 2;
    for (std::size_t y = 0; y < height; ++y) {
        const std::uint8_t* from = rgba.data() + y * width * 4;
        std::uint8_t* to = master.Rgba.data() + ((top + y) * side + left) * 4;
        std::memcpy(to, from, width * 4);
        for (std::size_t x = 0; x < width; ++x, to += 4) {
            // Fully transparent pixels lose their colour, matching the zeroed padding.
            if (to[3] == 0) {
                to[0] = to[1] = to[2] = 0;
            }
        }
    }
    return master;
}

}  // namespace facetry
