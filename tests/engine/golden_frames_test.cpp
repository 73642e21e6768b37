// Whole frames from small synthetic sources, pinned two ways: the plain implementation's bytes by
// fingerprint (so the plain form itself cannot drift), and the engine's frames against the plain
// ones to within one level per channel, as far as the lane kernels' other grouping of the sums
// may move a byte (so a faster engine cannot drift either).

#include <cstdint>
#include <vector>

#include <gtest/gtest.h>

#include "engine/tier_engines.h"
#include "engine/upscaler.h"
#include "reference_engine.h"
#include "support/test_images.h"

namespace facetry {
namespace {

using test::CountDiffering;
using test::Fingerprint;
using test::PlanesOf;

enum class Tier { Crisp, HighRes };

// The frame as the plain stage functions make it, following the engine's choice of stages.
RgbaBuffer PlainFrame(const SourceOklabImage& source, std::uint32_t size, Tier tier)
{
    if (tier == Tier::Crisp) {
        const StageTuningProfile& main = CrispMainProfile(size);
        if (CrispUsesPreStage(source, size)) {
            const SourceOklabImage working =
                reference::EvaluateOklabStage(source, kCrispPreStageFactor * size, CrispPreStageProfile());
            return reference::ConvertOklabStageToRgba(reference::EvaluateOklabStage(working, size, main), main.AlphaCurve);
        }
        return reference::ConvertOklabStageToRgba(reference::EvaluateOklabStage(source, size, main), main.AlphaCurve);
    }
    const StageTuningProfile& profile = HighResProfile(size);
    return reference::ConvertOklabStageToRgba(reference::EvaluateOklabStage(source, size, profile), profile.AlphaCurve);
}

RgbaBuffer EngineFrame(const SourceOklabImage& source, std::uint32_t size, Tier tier)
{
    return tier == Tier::Crisp ? RenderCrispArtisanPixels(source, size) : RenderHighResOklabPixels(source, size);
}

struct GoldenCase {
    const char* name;
    bool noise;
    int side;
    std::uint32_t size;
    Tier tier;
    std::uint64_t plainFingerprint;
};

TEST(GoldenFrames, EngineFramesMatchThePinnedPlainFrames)
{
    const GoldenCase cases[] = {
        {"icon 160 -> 16 (pre-stage)", false, 160, 16, Tier::Crisp, 0x654ec9f1d4bc4dbbull},
        {"icon 160 -> 20 (pre-stage)", false, 160, 20, Tier::Crisp, 0xa743d521b2c1b06bull},
        {"icon 70 -> 24 (no pre-stage)", false, 70, 24, Tier::Crisp, 0x3aadf1281cc75693ull},
        {"icon 160 -> 32", false, 160, 32, Tier::HighRes, 0x82a515f484e4ab7dull},
        {"icon 160 -> 48", false, 160, 48, Tier::HighRes, 0x1db52118536408d5ull},
        {"icon 200 -> 72", false, 200, 72, Tier::HighRes, 0xbad56d97f62c67c0ull},
        {"icon 300 -> 128", false, 300, 128, Tier::HighRes, 0xe26559722ab7727bull},
        {"noise 97 -> 16", true, 97, 16, Tier::Crisp, 0x7b1610201793c955ull},
        {"noise 97 -> 40", true, 97, 40, Tier::HighRes, 0xeb06202dce31a85cull},
    };
    for (const auto& c : cases) {
        const auto rgba = c.noise ? test::MakeNoiseRgba(c.side, c.side, 21) : test::MakeIconRgba(c.side, c.side, 21);
        const SourceOklabImage source = PlanesOf(rgba, c.side, c.side);
        const RgbaBuffer plain = PlainFrame(source, c.size, c.tier);
        const RgbaBuffer engine = EngineFrame(source, c.size, c.tier);
        EXPECT_EQ(Fingerprint(plain.Pixels), c.plainFingerprint)
            << c.name << ": plain frame now has fingerprint 0x" << std::hex << Fingerprint(plain.Pixels);
        EXPECT_EQ(CountDiffering(plain, engine, 1), 0u) << c.name;
    }
}

TEST(GoldenFrames, UpscaledFramesArePinned)
{
    const struct {
        const char* name;
        int side;
        std::uint32_t size;
        std::uint64_t fingerprint;
    } cases[] = {
        {"icon 20 -> 64", 20, 64, 0x3184144a4b382b89ull},
        {"icon 9 -> 32", 9, 32, 0x2e5598e501dab595ull},
        {"icon 100 -> 256", 100, 256, 0xceb5ec0bad7b86b9ull},
    };
    for (const auto& c : cases) {
        const SourceOklabImage source = PlanesOf(test::MakeIconRgba(c.side, c.side, 21), c.side, c.side);
        const RgbaBuffer frame = RenderUpscaledPixels(source, c.size);
        EXPECT_EQ(Fingerprint(frame.Pixels), c.fingerprint)
            << c.name << ": frame now has fingerprint 0x" << std::hex << Fingerprint(frame.Pixels);
    }
}

}  // namespace
}  // namespace facetry
