#pragma once

// The tuning of the stage downsampler (EvaluateOklabStage), in one place: the record of the
// values that vary with the icon size (StageTuningProfile; its tables by size are in
// tier_engines.cpp), and the fixed numbers that every form of the footprint loop (the eight-lane
// kernels and the sequential one), the refinement and the conversion to bytes read, so a tuning
// change is one edit.
//
// Data only: this header is read by units compiled for different instruction sets, which must
// not share inline code.

namespace facetry {

// The seven tuning values of one downsampling stage, in the order the profile tables list them.
struct StageTuningProfile {
    float CenterWeight;
    float DetailWeight;
    float Sharpen;
    float LocalContrast;
    float ToneCurve;
    float ChromaGain;
    float AlphaCurve;
};

}  // namespace facetry

namespace facetry::stage_tuning {

// --- Footprint statistics --------------------------------------------------------------------

// Weights at or below these count as nothing.
inline constexpr float kMinWeight = 0.000001f;
inline constexpr float kMinClusterWeight = 0.00001f;  // each side of a dark/light split needs this much

// Only pixels more opaque than this set a footprint's darkest and lightest levels.
inline constexpr float kLevelAlpha = 0.12f;

// The first pass weighs each pixel by alpha^kFirstPassAlphaPower: faint pixels count for less
// in the footprint's mean colour than their share of the area.
inline constexpr float kFirstPassAlphaPower = 1.35f;

// The dark/light threshold starts midway between the levels and is refined by this many rounds
// of two-cluster splitting, when the levels are at least kMinSplitRange apart.
inline constexpr int kClusterRounds = 2;
inline constexpr float kMinSplitRange = 0.03f;

// Strength h of the main pass: the footprint's coverage times kStrengthPerCoverage, clamped to
// [kMinStrength, kMaxStrength]. Mostly clear footprints weigh centre and detail less.
inline constexpr float kStrengthPerCoverage = 1.15f;
inline constexpr float kMinStrength = 0.25f;
inline constexpr float kMaxStrength = 1.0f;

// The main pass weighs each pixel by alpha^e, e = kAlphaPowerPerStrength * h + kAlphaPowerBase:
// the fuller the footprint, the more a faint pixel is held back.
inline constexpr float kAlphaPowerPerStrength = 0.25f;
inline constexpr float kAlphaPowerBase = 1.25f;
// e at full strength: the power most footprints take, so its byte-alpha powers are tabled.
inline constexpr float kFullCoverageAlphaPower = kAlphaPowerPerStrength * kMaxStrength + kAlphaPowerBase;

// Pixels this clear or clearer take no part in the main pass.
inline constexpr float kMainPassMinAlpha = 0.001f;

// Centre weight exp(-(dx^2 + dy^2) / kGaussDenominator), offsets in output-pixel units.
inline constexpr float kGaussDenominator = 0.22f;

// A pixel's distance from the footprint's first-pass mean, sqrt(dL^2 + w (da^2 + db^2)), counts
// chroma this much more than lightness: the detail weight grows with it.
inline constexpr float kDetailChromaWeight = 1.5f;

// The mean chroma weighs each pixel by (kChromaEmphasis * chroma + 1), so that a few saturated
// pixels keep their colour against a greyish majority.
inline constexpr float kChromaEmphasis = 2.0f;

// The dark and light cluster colours weigh each pixel by
// (kClusterDistanceWeight |L - T| + kClusterBaseWeight) (kClusterChromaWeight chroma + 1):
// pixels far from the threshold T and saturated pixels define their side best.
inline constexpr float kClusterDistanceWeight = 4.0f;
inline constexpr float kClusterBaseWeight = 0.2f;
inline constexpr float kClusterChromaWeight = 1.6f;

// The dark (light) level is this share of its cluster's mean lightness, the rest the footprint's
// darkest (lightest) level; never lighter (darker) than the stage result itself.
inline constexpr float kClusterLevelShare = 0.75f;
inline constexpr float kExtremeLevelShare = 1.0f - kClusterLevelShare;

// --- Refinement: sharpening, one-axis contrast, tone curve, chroma pull ----------------------

// Output pixels this clear or clearer are left as the footprint pass made them.
inline constexpr float kMinRefineCoverage = 0.001f;
// Sharpening pushes away from the mean of the eight neighbours, each weighted by its coverage,
// the diagonal ones by kDiagonalNeighbourWeight times theirs; neighbours this clear or clearer
// are not read.
inline constexpr float kNeighbourCoverage = 0.1f;
inline constexpr float kDiagonalNeighbourWeight = 0.5f;
// Sharpening and the contrast term need this much neighbour weight.
inline constexpr float kMinNeighbourWeight = 0.00001f;
// The contrast term along an axis needs both neighbours on it more opaque than this.
inline constexpr float kContrastCoverage = 0.15f;
// Chroma is sharpened by this share of the profile's amount.
inline constexpr float kChromaSharpenShare = 0.38f;
// The tone curve needs the dark and light levels at least this far apart.
inline constexpr float kMinToneRange = 0.04f;
// When refinement moved the lightness a fraction t of the way towards the dark (light) level,
// a and b move t * kChromaPullShare of the way towards the dark (light) cluster's colour; only
// when that level lies more than kMinChromaPullGap from the unrefined lightness.
inline constexpr float kChromaPullShare = 0.5f;
inline constexpr float kMinChromaPullGap = 0.0001f;

// --- To bytes: coverage to alpha -------------------------------------------------------------

// Coverage below kFaintestAlphaLevel / 255 gives a transparent black pixel; above it, the levels
// kAlphaRampStart .. kAlphaRampStart + kAlphaRampLength are stretched over 0 .. 1 and shaped by
// the profile's alpha curve, so near-clear and near-opaque edges snap to the ends.
inline constexpr float kFaintestAlphaLevel = 6.0f;
inline constexpr float kAlphaRampStart = 5.0f;
inline constexpr float kAlphaRampLength = 244.0f;

}  // namespace facetry::stage_tuning
