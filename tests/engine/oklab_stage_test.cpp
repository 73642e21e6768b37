#include "engine/oklab_stage.h"

#include <cmath>
#include <cstdint>
#include <vector>

#include <gtest/gtest.h>

#include "engine/color.h"
#include "engine/parallel.h"
#include "engine/tier_engines.h"
#include "reference_engine.h"
#include "test_images.h"

namespace facetry {
namespace {

using testing::CountDiffering;
using testing::PlanesOf;

struct FastVsPlainCase {
    const char* name;
    int width, height;
    std::uint32_t n;
    bool noise;
};

TEST(OklabStage, FastFormMatchesThePlainFormOnManyInputs)
{
    const FastVsPlainCase cases[] = {
        {"icon 64 to 16", 64, 64, 16, false},   {"icon 100 to 7", 100, 100, 7, false},
        {"icon 97 to 32", 97, 97, 32, false},   {"icon 130 to 48", 130, 130, 48, false},
        {"noise 50 to 13", 50, 50, 13, true},   {"noise 48 to 48", 48, 48, 48, true},
        {"noise 61 to 20", 61, 61, 20, true},   {"strip 200 x 30 to 24", 200, 30, 24, false},
        {"noise 1 x 1 to 1", 1, 1, 1, true},    {"icon 256 to 72", 256, 256, 72, false},
    };
    const StageTuningProfile profiles[] = {CrispPreStageProfile(), CrispMainProfile(16), HighResProfile(32),
                                           HighResProfile(256)};
    for (const auto& c : cases) {
        const auto rgba = c.noise ? testing::MakeNoiseRgba(c.width, c.height, 7) : testing::MakeIconRgba(c.width, c.height, 7);
        const SourceOklabImage source = PlanesOf(rgba, c.width, c.height);
        for (const auto& profile : profiles) {
            const SourceOklabImage plain = reference::EvaluateOklabStage(source, c.n, profile);
            const SourceOklabImage fast = EvaluateOklabStage(source, c.n, profile);
            ASSERT_EQ(fast.Width, static_cast<int>(c.n));
            ASSERT_EQ(fast.Height, static_cast<int>(c.n));
            std::size_t planeDiffs = 0;
            for (std::size_t i = 0; i < plain.L.size(); ++i) {
                planeDiffs += std::fabs(plain.L[i] - fast.L[i]) > 1e-4f || std::fabs(plain.A[i] - fast.A[i]) > 1e-4f ||
                              std::fabs(plain.B[i] - fast.B[i]) > 1e-4f || std::fabs(plain.Alpha[i] - fast.Alpha[i]) > 1e-5f;
            }
            EXPECT_EQ(planeDiffs, 0u) << c.name << " sharpen " << profile.Sharpen;
            const auto plainPixels = reference::ConvertOklabStageToRgba(plain, profile.AlphaCurve);
            const auto fastPixels = ConvertOklabStageToRgba(fast, profile.AlphaCurve);
            EXPECT_EQ(CountDiffering(plainPixels, fastPixels, 1), 0u) << c.name << " sharpen " << profile.Sharpen;
        }
    }
}

}  // namespace
}  // namespace facetry
