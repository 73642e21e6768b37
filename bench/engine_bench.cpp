// Micro-benchmarks of the rendering engine on synthetic icon-like sources.
//
//   engine_bench --benchmark_filter=Stage
//
// The last argument of every benchmark is the thread limit (1 = the caller alone).

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <map>
#include <random>
#include <vector>

#include <benchmark/benchmark.h>

#include "engine/oklab_stage.h"
#include "engine/parallel.h"
#include "engine/source_planes.h"
#include "engine/tier_engines.h"
#include "engine/upscaler.h"
#include "support/test_images.h"

namespace {

using namespace facetry;

constexpr std::uint32_t kStandardSizes[] = {16, 20, 24, 32, 40, 48, 64, 72, 96, 128, 256};

const std::vector<std::uint8_t>& IconRgba(int side)
{
    static std::map<int, std::vector<std::uint8_t>> cache;
    auto it = cache.find(side);
    if (it == cache.end()) {
        it = cache.emplace(side, test::MakeIconRgba(side, side, 42)).first;
    }
    return it->second;
}

const SourceOklabImage& IconPlanes(int side)
{
    static std::map<int, SourceOklabImage> cache;
    auto it = cache.find(side);
    if (it == cache.end()) {
        std::vector<std::uint8_t> rgba = IconRgba(side);
        BleedTransparentColors(rgba, static_cast<std::size_t>(side), static_cast<std::size_t>(side));
        SourceOklabImage planes;
        ConvertRgbaToPlanes(rgba, static_cast<std::size_t>(side), static_cast<std::size_t>(side), planes);
        it = cache.emplace(side, std::move(planes)).first;
    }
    return it->second;
}

class ThreadLimit {
public:
    explicit ThreadLimit(std::int64_t threads) : saved_(ParallelThreadLimit())
    {
        SetParallelThreadLimit(static_cast<std::size_t>(threads));
    }
    ~ThreadLimit() { SetParallelThreadLimit(saved_); }

private:
    std::size_t saved_;
};

void RunStage(benchmark::State& state, StageKernel kernel)
{
    const int side = static_cast<int>(state.range(0));
    const auto n = static_cast<std::uint32_t>(state.range(1));
    const SourceOklabImage& source = IconPlanes(side);
    const StageTuningProfile profile = n > 24 && n % 3 == 0 && n <= 72 ? CrispPreStageProfile()
                                       : n <= 24                          ? CrispMainProfile(n)
                                                                          : HighResProfile(n);
    ThreadLimit limit(state.range(2));
    for (auto _ : state) {
        benchmark::DoNotOptimize(EvaluateOklabStage(source, n, profile, kernel));
    }
    state.counters["Msrcpx/s"] =
        benchmark::Counter(static_cast<double>(side) * side * 1e-6, benchmark::Counter::kIsIterationInvariantRate);
}

// args: source side, stage size, thread limit. Pre-stage profile for 3 * s sizes, band profile otherwise.
void BM_EvaluateOklabStage(benchmark::State& state)
{
    RunStage(state, StageKernel::Auto);
}
BENCHMARK(BM_EvaluateOklabStage)
    ->ArgsProduct({{1024, 4096}, {48, 256}, {1, 8}})
    ->Args({4096, 72, 1})
    ->Args({4096, 72, 8})
    ->Args({4096, 16, 8})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// The same stage on each instruction set, one thread. args: source side, stage size, thread limit,
// kernel (1 portable, 2 SSE2, 3 AVX).
void BM_StageKernel(benchmark::State& state)
{
    RunStage(state, static_cast<StageKernel>(state.range(3)));
}
BENCHMARK(BM_StageKernel)->ArgsProduct({{1024}, {48, 256}, {1}, {1, 2, 3}})->Unit(benchmark::kMillisecond)->UseRealTime();

// Every standard size from one source, frame after frame (each stage parallel inside).
// args: source side, thread limit.
void BM_AllStandardFrames(benchmark::State& state)
{
    const int side = static_cast<int>(state.range(0));
    const SourceOklabImage& source = IconPlanes(side);
    ThreadLimit limit(state.range(1));
    for (auto _ : state) {
        for (std::uint32_t s : kStandardSizes) {
            benchmark::DoNotOptimize(s <= 24 ? RenderCrispArtisanPixels(source, s) : RenderHighResOklabPixels(source, s));
        }
    }
}
BENCHMARK(BM_AllStandardFrames)->ArgsProduct({{1024, 4096}, {1, 8}})->Unit(benchmark::kMillisecond)->UseRealTime();

// The same, the frames themselves spread over the pool.
void BM_AllStandardFramesConcurrent(benchmark::State& state)
{
    const int side = static_cast<int>(state.range(0));
    const SourceOklabImage& source = IconPlanes(side);
    ThreadLimit limit(state.range(1));
    for (auto _ : state) {
        std::vector<RgbaBuffer> frames(std::size(kStandardSizes));
        ParallelFor(frames.size(), [&](std::size_t i) {
            const std::uint32_t s = kStandardSizes[i];
            frames[i] = s <= 24 ? RenderCrispArtisanPixels(source, s) : RenderHighResOklabPixels(source, s);
        });
        benchmark::DoNotOptimize(frames);
    }
}
BENCHMARK(BM_AllStandardFramesConcurrent)->ArgsProduct({{1024, 4096}, {8}})->Unit(benchmark::kMillisecond)->UseRealTime();

// A frame larger than its source. args: source side, frame size, thread limit.
void BM_RenderUpscaledFrame(benchmark::State& state)
{
    const int side = static_cast<int>(state.range(0));
    const auto size = static_cast<std::uint32_t>(state.range(1));
    const SourceOklabImage& source = IconPlanes(side);
    ThreadLimit limit(state.range(2));
    for (auto _ : state) {
        benchmark::DoNotOptimize(RenderUpscaledPixels(source, size));
    }
}
BENCHMARK(BM_RenderUpscaledFrame)
    ->ArgsProduct({{16, 100}, {256}, {1, 8}})
    ->Args({200, 256, 1})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// Bleed and plane conversion of a whole source. args: source side, thread limit.
void BM_BleedAndPlanes(benchmark::State& state)
{
    const int side = static_cast<int>(state.range(0));
    const std::vector<std::uint8_t>& original = IconRgba(side);
    ThreadLimit limit(state.range(1));
    for (auto _ : state) {
        std::vector<std::uint8_t> rgba = original;
        BleedTransparentColors(rgba, static_cast<std::size_t>(side), static_cast<std::size_t>(side));
        SourceOklabImage planes;
        ConvertRgbaToPlanes(rgba, static_cast<std::size_t>(side), static_cast<std::size_t>(side), planes);
        benchmark::DoNotOptimize(planes);
    }
}
BENCHMARK(BM_BleedAndPlanes)->ArgsProduct({{1024, 4096}, {1, 8}})->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
