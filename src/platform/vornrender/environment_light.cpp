#include "environment_light.h"

#include <algorithm>
#include <cmath>

#include "vorn/camera.h"
#include "vorn/ray.h"
#include "vorn/shader.h"

namespace vorn::core {

namespace {

constexpr double kTwoPi = 2.0 * M_PI;
// Share of the mean weight every cell gets on top of its own.
constexpr double kFloorShare = 0.02;

vornVector direction_of(double z, double phi) {
    z = std::clamp(z, -1.0, 1.0);
    const double s = std::sqrt(std::max(0.0, 1.0 - z * z));
    return {s * std::cos(phi), s * std::sin(phi), z};
}

// The cosines and sines of the columns' bounds, 2 pi c / columns.
template <int columns>
struct ColumnBounds {
    double c[columns + 1], s[columns + 1];
    ColumnBounds() {
        for (int k = 0; k <= columns; ++k) {
            c[k] = std::cos(kTwoPi * k / columns);
            s[k] = std::sin(kTwoPi * k / columns);
        }
    }
};

// The direction at z and azimuth 2 pi (column + within) / columns: the bound's cosine and sine
// turned by the angle within the column (under 0.05 rad, where a few terms of the series are exact
// to 1e-12), without a sine and cosine of its own for every draw.
template <int columns>
vornVector direction_in_column(double z, int column, double within) {
    static const ColumnBounds<columns> bounds;
    const double a = kTwoPi * within / columns, a2 = a * a;
    const double ca = 1.0 - a2 * (0.5 - a2 * (1.0 / 24.0 - a2 / 720.0));
    const double sa = a * (1.0 - a2 * (1.0 / 6.0 - a2 * (1.0 / 120.0 - a2 / 5040.0)));
    z = std::clamp(z, -1.0, 1.0);
    const double r = std::sqrt(std::max(0.0, 1.0 - z * z));
    const double c = bounds.c[column], s = bounds.s[column];
    return {r * (c * ca - s * sa), r * (s * ca + c * sa), z};
}

// atan(z) for z in [0, 1] within 2e-6.
double atan_unit(double z) {
    const double z2 = z * z;
    return z * (0.99997726 +
                z2 * (-0.33262347 +
                      z2 * (0.19354346 + z2 * (-0.11643287 + z2 * (0.05265332 + z2 * -0.01172120)))));
}

// The column of the azimuth atan2(y, x) in [0, 2 pi) among `columns`, as std::atan2 gives it:
// the polynomial's column unless the azimuth lies within a thousandth of a column (25 times its
// error) of a bound, or the direction is the pole.
int azimuth_column(double x, double y, int columns) {
    const double ax = std::fabs(x), ay = std::fabs(y);
    if (ax + ay > 1e-9) {
        double a = ax >= ay ? atan_unit(ay / ax) : 0.5 * M_PI - atan_unit(ax / ay);
        if (x < 0.0) a = M_PI - a;
        if (y < 0.0) a = kTwoPi - a;
        const double t = a / kTwoPi * columns;
        const double f = t - std::floor(t);
        if (f > 1e-3 && f < 1.0 - 1e-3) return std::clamp(static_cast<int>(t), 0, columns - 1);
    }
    double phi = std::atan2(y, x);
    if (phi < 0.0) phi += kTwoPi;
    return std::clamp(static_cast<int>(phi / kTwoPi * columns), 0, columns - 1);
}

}  // namespace

// The bin of `sums` (running sums, sums[0] = 0) that holds `target`, as the first sum above it
// gives it (the last bin for the total and above), and the target's position within that bin in
// [0, 1).
int EnvironmentLight::find_bin(const double* sums, int bins, const std::uint8_t* guide, double target,
                               double& within) {
    const double total = sums[bins];
    const int step = total > 0.0 ? std::clamp(static_cast<int>(target / total * kGuides), 0, kGuides - 1) : 0;
    int bin = guide[step];
    while (bin < bins - 1 && !(sums[bin + 1] > target)) ++bin;
    while (bin > 0 && sums[bin] > target) --bin;
    const double width = sums[bin + 1] - sums[bin];
    within = width > 0.0 ? std::clamp((target - sums[bin]) / width, 0.0, 1.0 - 1e-12) : 0.5;
    return bin;
}

void EnvironmentLight::make_guide(const double* sums, int bins, std::uint8_t* guide) {
    const double total = sums[bins];
    int bin = 0;
    for (int k = 0; k < kGuides; ++k) {
        const double target = total * k / kGuides;
        while (bin < bins - 1 && !(sums[bin + 1] > target)) ++bin;
        guide[k] = static_cast<std::uint8_t>(bin);
    }
}

void EnvironmentLight::clear() {
    shader_ = nullptr;
    rows_.clear();
    columns_.clear();
    density_.clear();
    row_guide_.clear();
    column_guide_.clear();
    total_ = 0.0;
}

void EnvironmentLight::measure_row(vornShader* shader, vornRay& probe, int row, float* weights) {
    probe.reset();
    probe.type = VORN_RAY_DIFFUSE;
    constexpr double kLooks[3] = {1.0 / 6.0, 0.5, 5.0 / 6.0};
    for (int c = 0; c < kColumns; ++c) {
        float brightest = 0.0f;
        for (double a : kLooks)
            for (double b : kLooks) {
                probe.direction = direction_of(-1.0 + 2.0 * (row + a) / kRows, kTwoPi * (c + b) / kColumns);
                vornColor L;
                shader->evaluate(L, probe);
                const float m = L.max_component();
                if (std::isfinite(m)) brightest = std::max(brightest, m);
            }
        weights[c] = brightest;
    }
}

void EnvironmentLight::build(vornShader* shader, vornRay& probe) {
    clear();
    if (!shader) return;
    std::vector<float> weights(static_cast<size_t>(kRows) * kColumns, 0.0f);
    for (int r = 0; r < kRows; ++r)
        measure_row(shader, probe, r, &weights[static_cast<size_t>(r) * kColumns]);
    build(shader, std::move(weights));
}

void EnvironmentLight::build(vornShader* shader, std::vector<float> weights) {
    clear();
    if (!shader || weights.size() != static_cast<size_t>(kRows) * kColumns) return;
    double sum = 0.0;
    for (float w : weights) sum += w;
    if (!(sum > 0.0)) return;
    const auto floor = static_cast<float>(kFloorShare * sum / (kRows * kColumns));
    rows_.assign(kRows + 1, 0.0);
    columns_.assign(static_cast<size_t>(kRows) * (kColumns + 1), 0.0);
    for (int r = 0; r < kRows; ++r) {
        double* row = &columns_[static_cast<size_t>(r) * (kColumns + 1)];
        for (int c = 0; c < kColumns; ++c) {
            float& w = weights[static_cast<size_t>(r) * kColumns + c];
            w += floor;
            row[c + 1] = row[c] + w;
        }
        rows_[r + 1] = rows_[r] + row[kColumns];
    }
    total_ = rows_[kRows];
    density_.resize(weights.size());
    for (size_t i = 0; i < weights.size(); ++i)
        density_[i] = weights[i] / total_ * (kRows * kColumns) / (4.0 * M_PI);
    row_guide_.resize(kGuides);
    make_guide(rows_.data(), kRows, row_guide_.data());
    column_guide_.resize(static_cast<size_t>(kRows) * kGuides);
    for (int r = 0; r < kRows; ++r)
        make_guide(&columns_[static_cast<size_t>(r) * (kColumns + 1)], kColumns,
                   &column_guide_[static_cast<size_t>(r) * kGuides]);
    shader_ = shader;
}

vornVector EnvironmentLight::sample(double u0, double u1, double& pdf) const {
    pdf = 0.0;
    if (!ready()) return {0.0, 0.0, 1.0};
    double fz = 0.0, fphi = 0.0;
    const int r = find_bin(rows_.data(), kRows, row_guide_.data(), u0 * total_, fz);
    const double* row = &columns_[static_cast<size_t>(r) * (kColumns + 1)];
    const int c =
        find_bin(row, kColumns, &column_guide_[static_cast<size_t>(r) * kGuides], u1 * row[kColumns], fphi);
    pdf = density_[static_cast<size_t>(r) * kColumns + c];
    return direction_in_column<kColumns>(-1.0 + 2.0 * (r + fz) / kRows, c, fphi);
}

double EnvironmentLight::pdf(const vornVector& d) const {
    if (!ready()) return 0.0;
    const int r =
        std::clamp(static_cast<int>((std::clamp(d.z, -1.0, 1.0) + 1.0) * 0.5 * kRows), 0, kRows - 1);
    return density_[static_cast<size_t>(r) * kColumns + azimuth_column(d.x, d.y, kColumns)];
}

}  // namespace vorn::core
