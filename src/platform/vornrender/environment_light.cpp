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

// Index of the bin of `sums` (running sums, sums[0] = 0) that holds `target`, and the position
// of the target within that bin in [0, 1).
int find_bin(const double* sums, int bins, double target, double& within) {
    const double* end = sums + bins + 1;
    const double* it = std::upper_bound(sums + 1, end, target);
    int bin = static_cast<int>(it - sums) - 1;
    bin = std::clamp(bin, 0, bins - 1);
    const double width = sums[bin + 1] - sums[bin];
    within = width > 0.0 ? std::clamp((target - sums[bin]) / width, 0.0, 1.0 - 1e-12) : 0.5;
    return bin;
}

}  // namespace

void EnvironmentLight::clear() {
    shader_ = nullptr;
    rows_.clear();
    columns_.clear();
    weights_.clear();
    total_ = 0.0;
}

void EnvironmentLight::build(vornShader* shader, vornRay& probe) {
    clear();
    if (!shader) return;
    weights_.assign(static_cast<size_t>(kRows) * kColumns, 0.0f);
    probe.reset();
    probe.type = VORN_RAY_DIFFUSE;
    double sum = 0.0;
    constexpr double kLooks[3] = {1.0 / 6.0, 0.5, 5.0 / 6.0};
    for (int r = 0; r < kRows; ++r)
        for (int c = 0; c < kColumns; ++c) {
            float brightest = 0.0f;
            for (double a : kLooks)
                for (double b : kLooks) {
                    probe.direction = direction_of(-1.0 + 2.0 * (r + a) / kRows, kTwoPi * (c + b) / kColumns);
                    vornColor L;
                    shader->evaluate(L, probe);
                    const float m = L.max_component();
                    if (std::isfinite(m)) brightest = std::max(brightest, m);
                }
            weights_[static_cast<size_t>(r) * kColumns + c] = brightest;
            sum += brightest;
        }
    if (!(sum > 0.0)) {
        weights_.clear();
        return;
    }
    const auto floor = static_cast<float>(kFloorShare * sum / (kRows * kColumns));
    rows_.assign(kRows + 1, 0.0);
    columns_.assign(static_cast<size_t>(kRows) * (kColumns + 1), 0.0);
    for (int r = 0; r < kRows; ++r) {
        double* row = &columns_[static_cast<size_t>(r) * (kColumns + 1)];
        for (int c = 0; c < kColumns; ++c) {
            float& w = weights_[static_cast<size_t>(r) * kColumns + c];
            w += floor;
            row[c + 1] = row[c] + w;
        }
        rows_[r + 1] = rows_[r] + row[kColumns];
    }
    total_ = rows_[kRows];
    shader_ = shader;
}

vornVector EnvironmentLight::sample(double u0, double u1, double& pdf) const {
    pdf = 0.0;
    if (!ready()) return {0.0, 0.0, 1.0};
    double fz = 0.0, fphi = 0.0;
    const int r = find_bin(rows_.data(), kRows, u0 * total_, fz);
    const double* row = &columns_[static_cast<size_t>(r) * (kColumns + 1)];
    const int c = find_bin(row, kColumns, u1 * row[kColumns], fphi);
    pdf = weights_[static_cast<size_t>(r) * kColumns + c] / total_ * (kRows * kColumns) / (4.0 * M_PI);
    return direction_of(-1.0 + 2.0 * (r + fz) / kRows, kTwoPi * (c + fphi) / kColumns);
}

double EnvironmentLight::pdf(const vornVector& d) const {
    if (!ready()) return 0.0;
    const int r =
        std::clamp(static_cast<int>((std::clamp(d.z, -1.0, 1.0) + 1.0) * 0.5 * kRows), 0, kRows - 1);
    double phi = std::atan2(d.y, d.x);
    if (phi < 0.0) phi += kTwoPi;
    const int c = std::clamp(static_cast<int>(phi / kTwoPi * kColumns), 0, kColumns - 1);
    return weights_[static_cast<size_t>(r) * kColumns + c] / total_ * (kRows * kColumns) / (4.0 * M_PI);
}

}  // namespace vorn::core
