#pragma once

// How far one conversion has come, told to whoever waits for it, and that caller's request to
// stop it. The stages report as they go and look for a stop request where they can end early
// without leaving anything behind.
#include <cstddef>
#include <functional>
#include <mutex>
#include <stop_token>
#include <vector>

namespace facetry {

// The stages of a conversion, in the order they come.
enum class ConversionStage {
    Reading,    // the file read into memory and its picture decoded
    Preparing,  // the shape mask, the pixels exported, colour bled and turned into Oklab planes
    Rendering,  // the frames, one step each
};

// Told that `done` of `total` steps of `stage` are finished. Called from whichever thread of
// the conversion gets there, one call at a time; within a stage `done` only rises. Must not
// throw.
using ConversionProgress = std::function<void(ConversionStage stage, std::size_t done, std::size_t total)>;

// Told after each band of rows a pass over a picture has finished, with the number of rows in
// it. Bands finish on several threads at once, in any order. Whatever it throws ends the pass
// (the bands already begun are finished first) and is thrown on.
using RowsDone = std::function<void(std::size_t rows)>;

// One conversion's reports and its caller's stop request, shared by every thread working on it.
class ConversionTracker {
public:
    ConversionTracker(ConversionProgress progress, std::stop_token stop);
    ConversionTracker(const ConversionTracker&) = delete;
    ConversionTracker& operator=(const ConversionTracker&) = delete;

    // Passes the report on, unless it is no further than one already told for that stage
    // (threads finishing parts of one loop may arrive out of order). Never throws.
    void Report(ConversionStage stage, std::size_t done, std::size_t total) noexcept;

    bool StopRequested() const noexcept { return stop_.stop_requested(); }
    // Throws ConversionCancelled once the caller has asked the conversion to stop.
    void ThrowIfStopRequested() const;
    const std::stop_token& StopToken() const noexcept { return stop_; }

private:
    ConversionProgress progress_;
    std::stop_token stop_;
    std::mutex lock_;
    bool reported_ = false;
    ConversionStage stage_ = ConversionStage::Reading;
    std::size_t done_ = 0;
};

// A stage made of parts of known relative cost, reported as one count: each part's own steps
// are scaled into its share of the stage. The costs only share out the count; they change
// nothing the conversion makes.
class StageMeter {
public:
    StageMeter(ConversionTracker& tracker, ConversionStage stage, std::vector<std::size_t> costs);

    // `done` of `total` steps of part `part` (counted from 0) are finished.
    void Report(std::size_t part, std::size_t done, std::size_t total) const noexcept;
    // Part `part` begins: every part before it is finished.
    void Begin(std::size_t part) const noexcept { Report(part, 0, 1); }
    // Every part is finished.
    void Finish() const noexcept
    {
        if (!costs_.empty()) {
            Report(costs_.size() - 1, 1, 1);
        }
    }

private:
    ConversionTracker& tracker_;
    ConversionStage stage_;
    std::vector<std::size_t> costs_;
    std::vector<std::size_t> starts_;  // where each part's share begins, in steps
    std::size_t total_ = 0;
};

}  // namespace facetry
