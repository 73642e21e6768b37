/*
 * Fills transparent pixels with nearby colour, shrinks Oklab planes to a square, turns such planes
 * into RGBA bytes and enlarges small sources, all with plain scalar loops. The reduction runs in
 * two sweeps: the first gathers averages and dark and light bounds for the cells, the second
 * sharpens from those finished values. Its planes fit the byte conversion directly, while the
 * enlargement goes from source planes to bytes in one call. No state is kept between calls; apart
 * from the bleed, which edits its buffer in place, results are returned in new buffers. Colour
 * conversion, tone curve, Pow, Exp and Catmull-Rom weights come from the engine's headers, so a
 * change there moves these results too.
 */
#include "reference_engine.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "engine/color.h"
#include "engine/portable_math.h"

// The numbers here are literal copies of the engine's tuning (stage_tuning.h) on purpose: an independent reading.

namespace facetry::reference {

// Pixels with alpha of 12 or less take the mean colour of their coloured neighbours, one ring per
// pass and at most eight rings out. Alpha bytes are never written. The buffer must hold 4 * width
// * height bytes.
void Bleed(std::vector<std::uint8_t>& rgba, int width, int height)
{
    const int n = width * height;
    std::vector<std::uint8_t> current(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i) {
        current[static_cast<std::size_t>(i)] = rgba[static_cast<std::size_t>(4 * i + 3)] > 12 ? 1 : 0;
    }
    // Pixels filled during a pass are marked here and not in current, so they cannot feed others
    // until the next pass. Without the second mask, colour would run along the scan direction
    // within one pass.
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
                    // Reading rgba while writing it is sound because reads go to pixels marked in
                    // current and writes go to unmarked ones.
                    if (current[static_cast<std::size_t>(j)] == 0) {
                        continue;
                    }
                    sr += rgba[static_cast<std::size_t>(4 * j)];
                    sg += rgba[static_cast<std::size_t>(4 * j + 1)];
                    sb += rgba[static_cast<std::size_t>(4 * j + 2)];
                    ++count;
                }
                // Integer division truncates: red values 255 and 0 give 127. With no coloured
                // neighbour the pixel keeps its colour and waits for a later pass.
                if (count > 0) {
                    rgba[static_cast<std::size_t>(4 * i)] = static_cast<std::uint8_t>(sr / count);
                    rgba[static_cast<std::size_t>(4 * i + 1)] = static_cast<std::uint8_t>(sg / count);
                    rgba[static_cast<std::size_t>(4 * i + 2)] = static_cast<std::uint8_t>(sb / count);
                    next[static_cast<std::size_t>(i)] = 1;
                    wrote = true;
                }
            }
        }
        // A pass that fills nothing leaves the mask as it was, so further passes would do nothing
        // either. This covers both a full image and one with no coloured pixel.
        if (!wrote) {
            break;
        }
        current = next;
    }
}

// Every output cell averages the source rectangle it covers, weighting edge pixels by their
// overlap. Source sides and size must be at least 1: size is a divisor, and the index clamps need
// an upper bound of zero or more.
SourceOklabImage EvaluateOklabStage(const SourceOklabImage& source, std::uint32_t size, const StageTuningProfile& profile)
{
    const int W = source.Width;
    const int H = source.Height;
    const int n = static_cast<int>(size);
    // Source pixels per output cell, often fractional. A width of 10 reduced to 4 gives 2.5, so
    // cell 1 spans 2.5 to 5.0 and takes half of column 2 and the whole of columns 3 and 4.
    const double sx = static_cast<double>(W) / n;
    const double sy = static_cast<double>(H) / n;
    const std::size_t nn = static_cast<std::size_t>(n) * static_cast<std::size_t>(n);

    std::vector<float> stageL(nn), stageA(nn), stageB(nn), coverage(nn);
    std::vector<float> darkL(nn), darkA(nn), darkB(nn), lightL(nn), lightA(nn), lightB(nn);

    for (int i = 0; i < n; ++i) {
        for (int j = 0; j < n; ++j) {
            const std::size_t o = static_cast<std::size_t>(i * n + j);
            const double x0 = j * sx, x1 = (j + 1) * sx;
            const double y0 = i * sy, y1 = (i + 1) * sy;
            // The end is exclusive, hence ceil minus one: a span ending at exactly 5.0 stops at
            // pixel 4. The clamps keep a rounding error in the products from indexing past the
            // last row or column.
            const int kBegin = std::clamp(static_cast<int>(std::floor(y0)), 0, H - 1);
            const int kEnd = std::clamp(static_cast<int>(std::ceil(y1)) - 1, 0, H - 1);
            const int mBegin = std::clamp(static_cast<int>(std::floor(x0)), 0, W - 1);
            const int mEnd = std::clamp(static_cast<int>(std::ceil(x1)) - 1, 0, W - 1);

            // Calls f(area, l, a, b, alpha, k, m) for every source pixel with a positive overlap.
            auto forFootprint = [&](auto&& f) {
                for (int k = kBegin; k <= kEnd; ++k) {
                    const double oy = std::min(y1, k + 1.0) - std::max(y0, static_cast<double>(k));
                    if (oy <= 0) continue;
                    for (int m = mBegin; m <= mEnd; ++m) {
                        const double ox = std::min(x1, m + 1.0) - std::max(x0, static_cast<double>(m));
                        if (ox <= 0) continue;
                        const float area = static_cast<float>(ox) * static_cast<float>(oy);
                        const std::size_t s = static_cast<std::size_t>(k) * W + m;
                        f(area, source.L[s], source.A[s], source.B[s], source.Alpha[s], k, m);
                    }
                }
            };

            float sumArea = 0, sumAlphaArea = 0;
            // The range starts inverted, so Lmin > Lmax afterwards means that no pixel had alpha
            // above 0.12.
            float Lmin = std::numeric_limits<float>::max(), Lmax = -std::numeric_limits<float>::max();
            float sW1 = 0, sW1L = 0, sW1A = 0, sW1B = 0;
            forFootprint([&](float area, float l, float a, float b, float alpha, int, int) {
                sumArea += area;
                sumAlphaArea += alpha * area;
                if (alpha > 0.12f) {
                    Lmin = std::min(Lmin, l);
                    Lmax = std::max(Lmax, l);
                }
                // The power lowers the say of half-transparent pixels: alpha 0.5 counts for about
                // 0.39 of its area. The resulting mean is the reference that the detail weight
                // below measures against.
                const float w1 = portable_math::Pow(alpha, 1.35f) * area;
                if (w1 > 0.000001f) {
                    sW1L += w1 * l;
                    sW1A += w1 * a;
                    sW1B += w1 * b;
                    sW1 += w1;
                }
            });
            const float cov = sumArea > 0 ? sumAlphaArea / sumArea : 0.0f;
            coverage[o] = cov;
            // Coverage is stored before this exit, so a cell without usable colour still reports
            // its alpha while its colour and bounds stay zero.
            if (sW1 <= 0.000001f || Lmin > Lmax) continue;
            const float mL = sW1L / sW1, ma = sW1A / sW1, mb = sW1B / sW1;

            // T splits the cell into a dark and a light group. It starts halfway and moves twice
            // to the midpoint of the two group means: equal weights at 0.2, 0.3 and 0.9 start at
            // 0.55 and settle at (0.25 + 0.9) / 2 = 0.575.
            float T = (Lmin + Lmax) / 2;
            if (Lmax - Lmin >= 0.03f) {
                for (int round = 0; round < 2; ++round) {
                    float dW = 0, dWL = 0, lW = 0, lWL = 0;
                    forFootprint([&](float area, float l, float, float, float alpha, int, int) {
                        const float w = area * alpha;
                        if (w <= 0.000001f) return;
                        if (l <= T) {
                            dW += w;
                            dWL += w * l;
                        } else {
                            lW += w;
                            lWL += w * l;
                        }
                    });
                    // An empty group has no mean, so T then stays where it was.
                    if (dW > 0.00001f && lW > 0.00001f) T = (dWL / dW + lWL / lW) / 2;
                }
            }

            // Well covered cells get stronger centre and detail weighting. h is 0.25 up to a
            // coverage of about 0.22 and 1 from about 0.87, which puts the alpha exponent e
            // between 1.3125 and 1.5.
            const float h = std::clamp(cov * 1.15f, 0.25f, 1.0f);
            const float e = 0.25f * h + 1.25f;
            float sw = 0, swl = 0, swc = 0, swca = 0, swcb = 0;
            float dO = 0, dOL = 0, dOA = 0, dOB = 0, lO = 0, lOL = 0, lOA = 0, lOB = 0;
            forFootprint([&](float area, float l, float a, float b, float alpha, int k, int m) {
                if (alpha <= 0.001f) return;
                // Offsets from the cell centre are measured in cell sizes, so the falloff is the
                // same at any scale. With 2.5 pixels per cell, column 2 in cell 1 gives (2.5 -
                // 3.75) / 2.5 = -0.5.
                const float dx = static_cast<float>(((m + 0.5) - (j + 0.5) * sx) / sx);
                const float dy = static_cast<float>(((k + 0.5) - (i + 0.5) * sy) / sy);
                const float g = portable_math::Exp(-(dx * dx + dy * dy) / 0.22f);
                // Distance from the cell's mean colour; pixels that stand out gain weight, so
                // small features survive the averaging.
                const float d = std::sqrt((l - mL) * (l - mL) + 1.5f * ((a - ma) * (a - ma) + (b - mb) * (b - mb)));
                const float w = area * portable_math::Pow(alpha, e) * (1 + h * profile.CenterWeight * g) *
                                (1 + d * h * profile.DetailWeight * g * alpha);
                swl += w * l;
                sw += w;
                const float c = std::sqrt(a * a + b * b);
                // Colour is averaged apart from lightness with a bonus for chroma: a pixel with
                // chroma 0.1 counts 1.2 times, which keeps grey pixels from washing out a tint.
                const float wc = w * (2 * c + 1);
                swca += wc * a;
                swcb += wc * b;
                swc += wc;
                // Pixels far from the threshold shape their group's mean most: a lightness
                // distance of 0.3 gives a factor of 1.4, against 0.2 right at T.
                const float ow = area * alpha * (4 * std::fabs(l - T) + 0.2f) * (1.6f * c + 1);
                if (T >= l) {
                    dOL += ow * l;
                    dOA += ow * a;
                    dOB += ow * b;
                    dO += ow;
                } else {
                    lOL += ow * l;
                    lOA += ow * a;
                    lOB += ow * b;
                    lO += ow;
                }
            });
            const float L = sw > 0.000001f ? swl / sw : mL;
            const float A = swc > 0.000001f ? swca / swc : ma;
            const float B = swc > 0.000001f ? swcb / swc : mb;
            stageL[o] = L;
            stageA[o] = A;
            stageB[o] = B;
            // Defaults for a group that received no weight: the extreme lightness and the cell's
            // own colour.
            float dL = Lmin, da = A, db = B, lL = Lmax, la = A, lb = B;
            if (dO > 0.000001f) {
                dL = dOL / dO;
                da = dOA / dO;
                db = dOB / dO;
            }
            if (lO > 0.000001f) {
                lL = lOL / lO;
                la = lOA / lO;
                lb = lOB / lO;
            }
            // Bounds lean a quarter towards the extreme. The min here and the max for the light
            // side guarantee dark <= L <= light, which the second sweep needs because std::clamp
            // is undefined when its bounds are reversed.
            darkL[o] = std::min(L, 0.75f * dL + 0.25f * Lmin);
            darkA[o] = da;
            darkB[o] = db;
            lightL[o] = std::max(L, 0.75f * lL + 0.25f * Lmax);
            lightA[o] = la;
            lightB[o] = lb;
        }
    }

    SourceOklabImage out;
    out.Width = n;
    out.Height = n;
    out.L.assign(nn, 0.0f);
    out.A.assign(nn, 0.0f);
    out.B.assign(nn, 0.0f);
    // Neighbours on all sides are read, so this sweep can start only when the first has finished.
    // Writing to out keeps already sharpened values from feeding the next cell.
    for (int i = 0; i < n; ++i) {
        for (int j = 0; j < n; ++j) {
            const std::size_t o = static_cast<std::size_t>(i * n + j);
            if (coverage[o] <= 0.001f) continue;
            float v = stageL[o], va = stageA[o], vb = stageB[o];
            const float lo = darkL[o], hi = lightL[o];
            float nw = 0, nL = 0, nA = 0, nB = 0;
            for (int di = -1; di <= 1; ++di) {
                for (int dj = -1; dj <= 1; ++dj) {
                    if (di == 0 && dj == 0) continue;
                    const int ni = i + di, nj = j + dj;
                    if (ni < 0 || nj < 0 || ni >= n || nj >= n) continue;
                    const std::size_t q = static_cast<std::size_t>(ni * n + nj);
                    // Nearly empty neighbours are left out, so the background does not count as
                    // contrast along a silhouette. Those kept count by coverage, diagonal ones at
                    // half weight.
                    if (coverage[q] <= 0.1f) continue;
                    const float w = coverage[q] * ((di == 0 || dj == 0) ? 1.0f : 0.5f);
                    nw += w;
                    nL += w * stageL[q];
                    nA += w * stageA[q];
                    nB += w * stageB[q];
                }
            }
            float vertical = 0, horizontal = 0;
            // How far the cell stands out from the mean of the two cells on opposite sides, which
            // picks up thin lines. Both must exist and be covered, otherwise the term stays zero.
            if (i > 0 && i < n - 1 && coverage[o - n] > 0.15f && coverage[o + n] > 0.15f) {
                vertical = v - (stageL[o - n] + stageL[o + n]) / 2;
            }
            if (j > 0 && j < n - 1 && coverage[o - 1] > 0.15f && coverage[o + 1] > 0.15f) {
                horizontal = v - (stageL[o - 1] + stageL[o + 1]) / 2;
            }
            // The stronger direction wins with its sign kept; a tie goes to vertical.
            const float q = std::fabs(horizontal) > std::fabs(vertical) ? horizontal : vertical;
            if (nw > 0.00001f) {
                nL /= nw;
                nA /= nw;
                nB /= nw;
                // The clamp holds sharpening within the lightness found in the cell itself, which
                // prevents halos.
                v = std::clamp(v + (v - nL) * profile.Sharpen + q * profile.LocalContrast, lo, hi);
                // Colour is sharpened at 0.38 of the lightness strength. The dark group's value
                // may be the larger one, so the bounds are ordered before clamping.
                va = std::clamp(va + (va - nA) * profile.Sharpen * 0.38f, std::min(darkA[o], lightA[o]),
                                std::max(darkA[o], lightA[o]));
                vb = std::clamp(vb + (vb - nB) * profile.Sharpen * 0.38f, std::min(darkB[o], lightB[o]),
                                std::max(darkB[o], lightB[o]));
            }
            // The curve works on the position between the bounds. The range test also keeps the
            // division away from zero, and a curve of about 1 is skipped.
            if (hi - lo > 0.04f && profile.ToneCurve > 1.001f) {
                const float t = std::clamp((v - lo) / (hi - lo), 0.0f, 1.0f);
                v = lo + ApplySymmetricSCurve(t, profile.ToneCurve) * (hi - lo);
            }
            // When lightness moved towards a bound, colour follows half as far. Going from 0.6 to
            // 0.5 with a dark bound of 0.4 is t = 0.5, so the colour moves a quarter of the way to
            // the dark group's colour.
            const float u = stageL[o];
            if (u > v && u > lo + 0.0001f) {
                const float t = (u - v) / (u - lo);
                va = va + (darkA[o] - va) * t * 0.5f;
                vb = vb + (darkB[o] - vb) * t * 0.5f;
            } else if (v > u && hi > u + 0.0001f) {
                const float t = (v - u) / (hi - u);
                va = va + (lightA[o] - va) * t * 0.5f;
                vb = vb + (lightB[o] - vb) * t * 0.5f;
            }
            out.L[o] = v;
            // The gain comes after all clamping, so the final colour may exceed the group bounds.
            out.A[o] = va * profile.ChromaGain;
            out.B[o] = vb * profile.ChromaGain;
        }
    }
    // Alpha is the plain area coverage for all cells, including those skipped above with zero
    // colour.
    out.Alpha.assign(coverage.begin(), coverage.end());
    return out;
}

// Cells whose alpha is below 6 on the 0 to 255 scale stay as four zero bytes; the rest have their
// alpha stretched and curved before rounding.
RgbaBuffer ConvertOklabStageToRgba(const SourceOklabImage& stage, float alphaCurve)
{
    RgbaBuffer out;
    out.Width = stage.Width;
    out.Height = stage.Height;
    out.Pixels.assign(static_cast<std::size_t>(stage.Width) * stage.Height * 4, 0);
    for (std::size_t i = 0; i < static_cast<std::size_t>(stage.Width) * stage.Height; ++i) {
        const float s = 255 * stage.Alpha[i];
        if (s < 6) continue;
        std::uint8_t r, g, b;
        OklabToRgb(stage.L[i], stage.A[i], stage.B[i], r, g, b);
        // Maps 5 to 0 and 249 to 1, so nearly solid cells become fully opaque before the curve:
        // 127 gives 122 / 244 = 0.5.
        float t = std::clamp((s - 5) / 244, 0.0f, 1.0f);
        t = ApplySymmetricSCurve(t, alphaCurve);
        const float alpha = std::clamp(std::nearbyint(t * 255), 0.0f, 255.0f);
        out.Pixels[4 * i] = r;
        out.Pixels[4 * i + 1] = g;
        out.Pixels[4 * i + 2] = b;
        out.Pixels[4 * i + 3] = static_cast<std::uint8_t>(alpha);
    }
    return out;
}

namespace {

// Sampling positions for one output coordinate along one axis: the two surrounding source pixels,
// the four cubic taps with their weights, and the fraction between the two. Rows and columns use
// the same form.
struct UpscaleAxisSample {
    int nearest[2];
    int taps[4];
    float frac;
    float weights[4];
};

UpscaleAxisSample SampleUpscaleAxis(int index, int sourceLength, std::uint32_t size)
{
    UpscaleAxisSample s{};
    // Aligns pixel centres, not corners. Going from 4 to 8, index 3 lands at 1.25 (base 1,
    // fraction 0.25), while index 0 lands at -0.25 (base -1, fraction 0.75).
    const float pos = (static_cast<float>(index) + 0.5f) * static_cast<float>(sourceLength) / static_cast<float>(size) - 0.5f;
    const float floorPos = std::floor(pos);
    const int base = static_cast<int>(floorPos);
    s.frac = pos - floorPos;
    ComputeCatmullRomWeights(s.frac, s.weights);
    const int last = sourceLength - 1;
    // Indices past an edge repeat the edge pixel, while the fraction keeps its unclamped value.
    // For base -1 both nearest entries are 0 and the taps are 0, 0, 0, 1.
    s.nearest[0] = std::clamp(base, 0, last);
    s.nearest[1] = std::clamp(base + 1, 0, last);
    for (int t = 0; t < 4; ++t) {
        s.taps[t] = std::clamp(base - 1 + t, 0, last);
    }
    return s;
}

// Pushes v through the S-curve within lo and hi. hi must be greater than lo; both callers check
// the spread first.
float UpscaleCurveBetween(float v, float lo, float hi, float p)
{
    const float t = std::clamp((v - lo) / (hi - lo), 0.0f, 1.0f);
    return lo + ApplySymmetricSCurve(t, p) * (hi - lo);
}

}  // namespace

RgbaBuffer RenderUpscaledPixels(const SourceOklabImage& source, std::uint32_t size)
{
    const int W = source.Width;
    const int H = source.Height;
    const auto n = static_cast<std::size_t>(size);
    RgbaBuffer out;
    out.Width = static_cast<std::int32_t>(size);
    out.Height = static_cast<std::int32_t>(size);
    out.Pixels.assign(n * n * 4, 0);
    // Enlargement beyond 1:1, taken from the shorter side. From 128 to 256 it is 1, giving powers
    // of 1.14 and 1.16 and a chroma gain of 1.02; the clamps keep extreme ratios in check. The
    // inner max avoids dividing by zero for an empty source.
    const float r = static_cast<float>(size) / static_cast<float>(std::max(1, std::min(W, H))) - 1.0f;
    const float lightnessPower = std::clamp(1.0f + 0.14f * r, 1.05f, 1.38f);
    const float alphaPower = std::clamp(1.0f + 0.16f * r, 1.06f, 1.42f);
    const float chromaGain = std::clamp(1.0f + 0.02f * r, 1.01f, 1.08f);
    // An empty source yields a fully transparent square. This must precede the sampling, whose
    // clamps need at least one source pixel.
    if (W <= 0 || H <= 0) {
        return out;
    }
    auto at = [W](int x, int y) { return static_cast<std::size_t>(y) * static_cast<std::size_t>(W) + static_cast<std::size_t>(x); };
    auto min4 = [](float a, float b, float c, float d) { return std::min(std::min(a, b), std::min(c, d)); };
    auto max4 = [](float a, float b, float c, float d) { return std::max(std::max(a, b), std::max(c, d)); };
    const float* Lp = source.L.data();
    const float* Ap = source.A.data();
    const float* Bp = source.B.data();
    const float* Alp = source.Alpha.data();
    for (std::size_t y = 0; y < n; ++y) {
        const UpscaleAxisSample row = SampleUpscaleAxis(static_cast<int>(y), H, size);
        const float fy = row.frac;
        for (std::size_t x = 0; x < n; ++x) {
            const UpscaleAxisSample col = SampleUpscaleAxis(static_cast<int>(x), W, size);
            const float fx = col.frac;
            const std::size_t i00 = at(col.nearest[0], row.nearest[0]);
            const std::size_t i10 = at(col.nearest[1], row.nearest[0]);
            const std::size_t i01 = at(col.nearest[0], row.nearest[1]);
            const std::size_t i11 = at(col.nearest[1], row.nearest[1]);
            const float a00 = Alp[i00], a10 = Alp[i10], a01 = Alp[i01], a11 = Alp[i11];
            const float aMin = min4(a00, a10, a01, a11);
            const float aMax = max4(a00, a10, a01, a11);
            // The four nearest pixels decide alone: if they are all practically clear the output
            // stays zero, even when an outer tap has alpha.
            if (aMax <= 0.01f) {
                continue;
            }
            const float L00 = Lp[i00], L10 = Lp[i10], L01 = Lp[i01], L11 = Lp[i11];
            const float A00 = Ap[i00], A10 = Ap[i10], A01 = Ap[i01], A11 = Ap[i11];
            const float B00 = Bp[i00], B10 = Bp[i10], B01 = Bp[i01], B11 = Bp[i11];
            const float Lmin = min4(L00, L10, L01, L11), Lmax = max4(L00, L10, L01, L11);
            const float Amin = min4(A00, A10, A01, A11), Amax = max4(A00, A10, A01, A11);
            const float Bmin = min4(B00, B10, B01, B11), Bmax = max4(B00, B10, B01, B11);

            float alphaSum = 0, sumWc = 0, sumL = 0, sumA = 0, sumB = 0;
            for (int ty = 0; ty < 4; ++ty) {
                for (int tx = 0; tx < 4; ++tx) {
                    const std::size_t t = at(col.taps[tx], row.taps[ty]);
                    const float w = row.weights[ty] * col.weights[tx];
                    const float alpha = Alp[t];
                    alphaSum += alpha * w;
                    // Colour is weighted by alpha so clear pixels hardly tint the edge; the floor
                    // of 0.05 still gives a colour where the taps are clear.
                    const float wc = w * std::max(0.05f, alpha);
                    sumL += wc * Lp[t];
                    sumA += wc * Ap[t];
                    sumB += wc * Bp[t];
                    sumWc += wc;
                }
            }
            float L, a, b;
            // Cubic weights can be negative, so the alpha-weighted sum may come out near or below
            // zero. The plain mean of the four nearest then replaces an unstable division.
            if (sumWc > 0.00001f) {
                L = sumL / sumWc;
                a = sumA / sumWc;
                b = sumB / sumWc;
            } else {
                L = (L00 + L10 + L01 + L11) / 4;
                a = (A00 + A10 + A01 + A11) / 4;
                b = (B00 + B10 + B01 + B11) / 4;
            }
            // alphaSum needs no division because Catmull-Rom weights add up to 1. Clamping to the
            // four nearest pixels removes the overshoot that the negative weights cause.
            float alpha = std::clamp(alphaSum, aMin, aMax);
            L = std::clamp(L, Lmin, Lmax);
            a = std::clamp(a, Amin, Amax);
            b = std::clamp(b, Bmin, Bmax);

            // A small difference along a diagonal means its two pixels belong together and an edge
            // probably runs that way. The gap between the two differences tells how clear the
            // direction is.
            const float dMain = std::fabs(L00 - L11) + 0.8f * std::fabs(a00 - a11);
            const float dAnti = std::fabs(L10 - L01) + 0.8f * std::fabs(a10 - a01);
            const float diagonal = std::fabs(dMain - dAnti);
            if (diagonal > 0.04f) {
                // Strength of the directional blend: a gap of 0.2 gives 0.256, and from about 0.32
                // it stays at 0.45.
                const float k = std::clamp((diagonal - 0.04f) * 1.6f, 0.0f, 0.45f);
                float w00 = (1 - fx) * (1 - fy), w10 = fx * (1 - fy), w01 = (1 - fx) * fy, w11 = fx * fy;
                // The 00 and 11 pixels are alike here, so they gain weight, most on the line fx =
                // fy and divided by the position along it. The other branch does the same for 10
                // and 01 around fx + fy = 1.
                if (dAnti > dMain) {
                    const float G = portable_math::Exp(-((fx - fy) * (fx - fy)) / 0.18f) * k;
                    const float mid = (fx + fy) / 2;
                    w00 += (1 - mid) * G;
                    w11 += mid * G;
                } else {
                    const float G = portable_math::Exp(-((fx + fy - 1) * (fx + fy - 1)) / 0.18f) * k;
                    w10 += (fx + 1 - fy) / 2 * G;
                    w01 += (fy + 1 - fx) / 2 * G;
                }
                // The bilinear weights add up to 1 and the boost adds G, so the sum has to be
                // divided out.
                const float dirAlpha = (a00 * w00 + a10 * w10 + a01 * w01 + a11 * w11) / (w00 + w10 + w01 + w11);
                const float p00 = std::max(0.05f, a00) * w00;
                const float p10 = std::max(0.05f, a10) * w10;
                const float p01 = std::max(0.05f, a01) * w01;
                const float p11 = std::max(0.05f, a11) * w11;
                const float sumP = p00 + p10 + p01 + p11;
                const float dirL = (L00 * p00 + L10 * p10 + L01 * p01 + L11 * p11) / sumP;
                const float dirA = (A00 * p00 + A10 * p10 + A01 * p01 + A11 * p11) / sumP;
                const float dirB = (B00 * p00 + B10 * p10 + B01 * p01 + B11 * p11) / sumP;
                // Both ends of the blend lie within the range of the four nearest pixels, so the
                // result does too and needs no second clamp.
                alpha = alpha + (dirAlpha - alpha) * k;
                L = L + (dirL - L) * k;
                a = a + (dirA - a) * k;
                b = b + (dirB - b) * k;
            }

            // Steepens the transition that interpolation has softened. Flat areas are skipped,
            // which also keeps hi - lo away from zero in the helper.
            if (Lmax - Lmin > 0.03f) {
                L = UpscaleCurveBetween(L, Lmin, Lmax, lightnessPower);
            }
            if (aMax - aMin > 0.05f) {
                alpha = UpscaleCurveBetween(alpha, aMin, aMax, alphaPower);
            }

            const float alphaByte = std::clamp(std::nearbyint(alpha * 255.0f), 0.0f, 255.0f);
            // Very faint pixels are dropped whole, leaving colour and alpha at the zeros written
            // at the start.
            if (alphaByte <= 10.0f) {
                continue;
            }
            std::uint8_t* px = out.Pixels.data() + 4 * (y * n + x);
            OklabToRgb(L, a * chromaGain, b * chromaGain, px[0], px[1], px[2]);
            px[3] = static_cast<std::uint8_t>(alphaByte);
        }
    }
    return out;
}

}  // namespace facetry::reference
