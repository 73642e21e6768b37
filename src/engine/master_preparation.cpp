#include "engine/master_preparation.h"

namespace facetry {

std::vector<std::size_t> PreparingCosts(IconShape shape)
{
    std::vector<std::size_t> costs{kExportCost, kBleedCost, kPlanesCost};
    if (shape != IconShape::Square) {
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
    return [&meter, part, height, &rows, &tracker](std::size_t band) {
        meter.Report(part, rows += band, height);
        tracker.ThrowIfStopRequested();
    };
}

}  // namespace facetry
