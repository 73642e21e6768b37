#include "engine/conversion_progress.h"

#include <algorithm>
#include <utility>

#include "engine/conversion_error.h"

namespace facetry {

namespace {

// Steps per unit of a part's cost: enough for a whole percent of the stage to be told apart
// even when one part holds a small share of it.
constexpr std::size_t kStepsPerCost = 100;

}  // namespace

ConversionTracker::ConversionTracker(ConversionProgress progress, std::stop_token stop)
    : progress_(std::move(progress)), stop_(std::move(stop))
{
}

void ConversionTracker::Report(ConversionStage stage, std::size_t done, std::size_t total) noexcept
{
    if (!progress_) {
        return;
    }
    const std::lock_guard hold(lock_);
    if (reported_ && stage == stage_ && done <= done_) {
        return;
    }
    reported_ = true;
    stage_ = stage;
    done_ = done;
    progress_(stage, done, total);
}

void ConversionTracker::ThrowIfStopRequested() const
{
    if (StopRequested()) {
        throw ConversionCancelled();
    }
}

StageMeter::StageMeter(ConversionTracker& tracker, ConversionStage stage, std::vector<std::size_t> costs)
    : tracker_(tracker), stage_(stage), costs_(std::move(costs))
{
    for (const std::size_t cost : costs_) {
        starts_.push_back(total_);
        total_ += cost * kStepsPerCost;
    }
}

void StageMeter::Report(std::size_t part, std::size_t done, std::size_t total) const noexcept
{
    if (part >= costs_.size() || total == 0) {
        return;
    }
    const std::size_t share = costs_[part] * kStepsPerCost;
    tracker_.Report(stage_, starts_[part] + share * std::min(done, total) / total, total_);
}

}  // namespace facetry
