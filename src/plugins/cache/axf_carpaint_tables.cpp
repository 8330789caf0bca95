/*
 * Answers colour and flake lookups for car paint and draws half vectors that favour bright flakes.
 * Flake data must be set up in order: setSliceLut stores the table that says which slices belong
 * to which row, the colours are filled through data(), and init then sums their brightness into
 * one cumulative row per texel. cdf_lookup finds that row for importance and sample_h, while the
 * flake lookups go through at, which turns an offset and a row into a slice. Changing the slice
 * table discards the sampling table, so init has to run again. Small helpers keep NaN and huge
 * coordinates from reaching a float-to-int conversion, which would be undefined.
 */
#include "axf_carpaint_tables.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "vorn/messages.h"

namespace vorn {

namespace {

constexpr float kPi = 3.14159265358979f;

// floor(f) as an index clamped into [0, n - 1]; NaN gives 0.
int clampIndex(float f, int n) {
    // Both limits are tested before the cast, since converting an out-of-range float to int is
    // undefined. Written as a negated comparison so that NaN also lands here.
    if (!(f > 0.0f)) return 0;
    if (f >= static_cast<float>(n - 1)) return n - 1;
    return static_cast<int>(f);
}

// floor(f) as an int that stays far from overflow; NaN gives 0.
int floorToInt(float f) {
    if (!(f == f)) return 0;
    f = std::floor(f);
    // The limits are 2^30 in magnitude, which leaves room for callers to form i + 1 and k + 1
    // without overflow.
    if (f < -1073741824.0f) return -1073741824;
    if (f > 1073741824.0f) return 1073741824;
    return static_cast<int>(f);
}

// The fraction of a texture coordinate; magnitudes of 2^31 or more (and NaN) count as whole.
float fraction(float u) {
    if (!(std::fabs(u) < 2147483648.0f)) return 0.0f;
    // -0.25 gives 0.75. A tiny negative such as -1e-9 gives exactly 1 after rounding, so the texel
    // index derived from it can equal the table size, and users of texelX and texelY have to wrap
    // it to 0.
    return u - std::floor(u);
}

// cos on [-pi/2, pi/2]: an even polynomial in x^2.
inline float cosPoly(float x) {
    const float x2 = x * x;
    return 0.99999994f +
           x2 * (-0.49999905f + x2 * (0.041663583f + x2 * (-0.0013853704f + x2 * 2.3153932e-5f)));
}

// cos of any angle: reduced to [-pi, pi], then by the half-turn symmetry to [-pi/2, pi/2].
inline float fastCos(float x) {
    constexpr float twoPi = 2.0f * kPi, halfPi = 0.5f * kPi;
    // Subtracts the nearest whole number of turns. For x = 5, 5 / 6.283 = 0.796 rounds to 1 and
    // leaves -1.283. For x = 2 nothing is subtracted, and as 2 exceeds pi/2 the result is
    // -cosPoly(1.142), about -0.416.
    x -= twoPi * std::nearbyint(x * (1.0f / twoPi));
    const float a = std::fabs(x);
    return a > halfPi ? -cosPoly(kPi - a) : cosPoly(a);
}

// Uses sin x = cos(pi/2 - x), so it shares the range reduction of fastCos.
inline float fastSin(float x) {
    return fastCos(0.5f * kPi - x);
}

}  // namespace

// ---- colour table -------------------------------------------------------------------------------

axfColorTable::axfColorTable(int columns_, int rows_)
    : colors(static_cast<size_t>(std::max(columns_, 0)) * static_cast<size_t>(std::max(rows_, 0))),
      columns(std::max(columns_, 0)),
      rows(std::max(rows_, 0)) {}

// Needs a table of at least one column and one row, because std::clamp is undefined when the upper
// limit is below the lower. Both lookups return early on an empty table for this reason.
vornColor axfColorTable::at(int x, int y) const {
    x = std::clamp(x, 0, columns - 1);
    y = std::clamp(y, 0, rows - 1);
    return colors[static_cast<size_t>(x) + static_cast<size_t>(columns) * static_cast<size_t>(y)];
}

vornColor axfColorTable::lookup(float u, float v) const {
    if (colors.empty()) return {};
    // With 5 columns, u = 0.6 gives floor(2.4) = 2, and the last column is reached only from u = 1
    // upwards.
    const float fx = std::floor(static_cast<float>(columns - 1) * u);
    const float fy = std::floor(static_cast<float>(rows - 1) * v);
    return at(clampIndex(fx, columns), clampIndex(fy, rows));
}

vornColor axfColorTable::lookup_bilinear(float u, float v) const {
    if (colors.empty()) return {};
    // Infinite or NaN coordinates are replaced by 0 here, because infinity minus its own floor
    // would make the blend weight NaN.
    const float fx = std::isfinite(u) ? static_cast<float>(columns - 1) * u : 0.0f;
    const float fy = std::isfinite(v) ? static_cast<float>(rows - 1) * v : 0.0f;
    const float x0f = std::floor(fx), y0f = std::floor(fy);
    const float tx = fx - x0f, ty = fy - y0f;
    // With 5 columns, u = 0.6 gives 2.4: columns 2 and 3, with weight 0.4 on the latter. At u = 1
    // both indices clamp to 4, so the edge entry is blended with itself.
    const int x0 = clampIndex(x0f, columns), x1 = clampIndex(x0f + 1.0f, columns);
    const int y0 = clampIndex(y0f, rows), y1 = clampIndex(y0f + 1.0f, rows);
    const vornColor c00 = at(x0, y0), c01 = at(x0, y1), c10 = at(x1, y0), c11 = at(x1, y1);
    const vornColor a = c00 + (c01 - c00) * ty;
    const vornColor b = c10 + (c11 - c10) * ty;
    return a + (b - a) * tx;
}

// ---- flake table --------------------------------------------------------------------------------

axfFlakes::axfFlakes(int columns_, int rows_, int slices_)
    : colors(static_cast<size_t>(std::max(columns_, 0)) * static_cast<size_t>(std::max(rows_, 0)) *
             static_cast<size_t>(std::max(slices_, 0))),
      columns(std::max(columns_, 0)),
      rows(std::max(rows_, 0)),
      slices(std::max(slices_, 0)) {}

bool axfFlakes::setSliceLut(int thetaF, int thetaI, const int32_t* entries, int count) {
    sliceLut.assign(entries && count > 0 ? entries : nullptr,
                    entries && count > 0 ? entries + count : nullptr);
    thetaFCount = thetaF;
    thetaICount = thetaI;
    // An entry may equal slices because it can be the end of a row. With 7 slices, the entries 0,
    // 4, 7 give row 0 four slices and row 1 three.
    bool usable = sliceLut.size() >= 2 && thetaF >= 1 && thetaI >= 1;
    for (size_t k = 0; usable && k < sliceLut.size(); ++k) {
        if (sliceLut[k] < 0 || sliceLut[k] > slices) usable = false;
        if (k > 0 && sliceLut[k] < sliceLut[k - 1]) usable = false;
    }
    // The cumulative rows depend on the slice table, so the old ones are dropped even when the new
    // table is not usable.
    samples.clear();
    return usable;
}

vornColor axfFlakes::at(int x, int y, int offset, int row) const {
    const int L = static_cast<int>(sliceLut.size());
    if (L < 2) return {};
    const int k = std::clamp(row, 0, L - 2);
    // With entries 0, 4, 7, row 1 and offset 2 give slice 6, while offset 3 gives 7, the end of
    // the row, and so black. The sum is 64-bit because offsets can be as large as 2^30. The test
    // against slices stays necessary since setSliceLut keeps unusable tables too.
    const int64_t s = int64_t(sliceLut[static_cast<size_t>(k)]) + offset;
    if (s >= sliceLut[static_cast<size_t>(k) + 1] || s < 0 || s >= slices) return {};
    if (x >= columns) x -= columns;
    if (y >= rows) y -= rows;
    if (x < 0 || x >= columns || y < 0 || y >= rows) return {};
    return colors[static_cast<size_t>(x) +
                  static_cast<size_t>(columns) * (static_cast<size_t>(y) + static_cast<size_t>(rows) * s)];
}

bool axfFlakes::init() {
    vorn_vnote("Computing flake sampling lookup table\n");
    samples.clear();
    const int T = thetaFCount;
    const int L = static_cast<int>(sliceLut.size());
    if (T < 1 || L < 2 || columns <= 0 || rows <= 0) return false;
    const int64_t total = int64_t(columns) * rows * (int64_t(T) + 1);
    // Caps the table at 2^31 floats before anything is allocated.
    if (total > (int64_t(1) << 31)) return false;
    samples.assign(static_cast<size_t>(total), 0.0f);

    // Offsets past the longest row are black in every row, and rows past L - 2 repeat row L - 2.
    int longest = 0;
    for (int k = 0; k + 1 < L; ++k) longest = std::max(longest, sliceLut[k + 1] - sliceLut[k]);
    // Saves repeated lookups, as at() clamps high rows. With T = 5 and 3 slice entries, rows 0 and
    // 1 are read directly and row 1 is added 3 more times, the same sum as reading rows 0 to 4.
    const int directRows = std::min(T, L - 1);
    const int repeatedRows = T - directRows;
    auto brightness = [](const vornColor& c) { return std::max(0.0f, c.max_component()); };

    float* out = samples.data();
    for (int y = 0; y < rows; ++y) {
        for (int x = 0; x < columns; ++x, out += T + 1) {
            out[0] = 0.0f;
            for (int i = 0; i < T; ++i) {
                float w = 0.0f;
                if (i < longest) {
                    for (int k = 0; k < directRows; ++k) w += brightness(at(x, y, i, k));
                    if (repeatedRows > 0)
                        w += static_cast<float>(repeatedRows) * brightness(at(x, y, i, L - 2));
                }
                // A bin with any brightness gets at least 0.05, so dim flakes can still be drawn;
                // a fully black bin keeps weight 0.
                const float weight = w > 0.0f ? std::max(0.05f, w) : 0.0f;
                out[i + 1] = out[i] + weight;
            }
        }
    }
    return true;
}

int axfFlakes::texelX(float u) const {
    return static_cast<int>(fraction(u) * static_cast<float>(columns));
}

int axfFlakes::texelY(float v) const {
    return static_cast<int>(fraction(v) * static_cast<float>(rows));
}

// Needs a table built by init. With 4 columns and T = 3, texel (2, 1) starts at (1 * 4 + 2) * 4 =
// 24.
const float* axfFlakes::cdf_lookup(const vornVector2f& position) const {
    int x = texelX(position.x), y = texelY(position.y);
    if (x >= columns) x = 0;
    if (y >= rows) y = 0;
    return samples.data() + (static_cast<size_t>(y) * static_cast<size_t>(columns) + static_cast<size_t>(x)) *
                                (static_cast<size_t>(thetaFCount) + 1);
}

float axfFlakes::importance(const vornVector2f& position) const {
    if (samples.empty()) return 0.0f;
    return cdf_lookup(position)[thetaFCount];
}

vornColor axfFlakes::lookup(const vornVector2f& position, const vornVector2f& angles) const {
    const float T = static_cast<float>(thetaFCount);
    // With T = 10, an angle of 0.27 gives floor(3.2) = 3.
    return at(texelX(position.x), texelY(position.y), floorToInt(T * angles.x + 0.5f),
              floorToInt(T * angles.y + 0.5f));
}

vornColor axfFlakes::lookup_bilinear(const vornVector2f& position, const vornVector2f& angles) const {
    const int x = texelX(position.x), y = texelY(position.y);
    const float T = static_cast<float>(thetaFCount);
    const float fi = T * angles.x + 0.5f, fk = T * angles.y + 0.5f;
    const int i = floorToInt(fi), k = floorToInt(fk);
    // The same 0.27 with T = 10 blends offset 3 at 0.8 with offset 4 at 0.2. A neighbour past the
    // end of its row is black, so the colour fades out there.
    const float ti = fi - static_cast<float>(i), tk = fk - static_cast<float>(k);
    const vornColor aik = at(x, y, i, k), aik1 = at(x, y, i, k + 1);
    const vornColor ai1k = at(x, y, i + 1, k), ai1k1 = at(x, y, i + 1, k + 1);
    const vornColor a = aik + (aik1 - aik) * tk;
    const vornColor b = ai1k + (ai1k1 - ai1k) * tk;
    return a + (b - a) * ti;
}

axfFlakeSample axfFlakes::sample_h(const vornVector2f& position, float u1, float u2) const {
    axfFlakeSample s;
    const int T = thetaFCount;
    // Below two bins the angle step further down would divide by zero.
    if (samples.empty() || T < 2) return s;
    const float* row = cdf_lookup(position);
    const float total = row[T];
    const float target = u1 * total;
    if (!(total > 0.0f) || !std::isfinite(target)) return s;
    // The smallest i in 1 .. T - 1 with target <= row[i]; the last bin is never drawn.
    const float* found = std::lower_bound(row + 1, row + T, target);
    // The target lies beyond the bins that can be drawn, so the sample keeps its pdf of -1 and
    // callers must test for that.
    if (found == row + T) return s;
    const int i = static_cast<int>(found - row);
    const float width = row[i] - row[i - 1];
    // Guards the division below: with u1 = 0 and an empty first bin, the search stops on a bin of
    // zero width.
    if (!(width > 0.0f)) return s;
    const float delta = (0.5f * kPi) / static_cast<float>(T - 1);
    // Places the angle linearly inside the bin. With T = 4, a row of 0, 1, 1, 3, 4 and u1 = 0.5,
    // the target is 2, i is 3 and theta is (0.5 + 2) * pi/6 = 1.309.
    const float theta = ((target - row[i - 1]) / width + static_cast<float>(i - 1)) * delta;
    const float phi = 2.0f * kPi * u2;
    const float sinTheta = fastSin(theta), cosTheta = fastCos(theta);
    s.x = sinTheta * fastCos(phi);
    s.y = sinTheta * fastSin(phi);
    s.z = cosTheta;
    // The probability of the bin, divided by its angular step and by the circumference 2 pi
    // sin(theta), gives a density per solid angle. The small constant keeps it finite at theta =
    // 0. The example above yields about 0.157.
    s.pdf = width / (total * delta * (2.0f * kPi * sinTheta + 1e-5f));
    return s;
}

// Changes the colours only; a sampling table built earlier keeps the weights of the old ones.
bool axfFlakes::ensurePositive() {
    bool found = false;
    for (vornColor& c : colors) {
        for (int i = 0; i < 3; ++i) {
            // The negated test also catches NaN, which fails each comparison.
            if (!(std::isfinite(c[i]) && c[i] > 0.0f)) {
                c[i] = 0.0f;
                found = true;
            }
        }
    }
    return found;
}

}  // namespace vorn
