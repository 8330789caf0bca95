#include "value_statistics.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <stdexcept>

namespace {

float lookup(const std::map<std::int32_t, float>& map, std::int32_t key) {
    const auto it = map.find(key);
    if (it == map.end()) throw std::out_of_range("invalid map<K, T> key");
    return it->second;
}

float reciprocal(float value) {
    return value == 0.0f ? std::numeric_limits<float>::infinity() : 1.0f / value;
}

// Linear interpolation between the closest ranks. Below the first rank (n f + 0.5 < 1) the
// first sample is taken, so that a lower level never gives a larger value than a higher one.
float percentile_of(const std::vector<float>& sorted, float fraction) {
    const size_t n = sorted.size();
    const double a = static_cast<float>(n) * fraction + 0.5;
    if (a < 1.0) return sorted.front();
    const double b = std::floor(a);
    const size_t lo = b >= 1.0 ? static_cast<size_t>(b) - 1 : 0;
    if (std::abs(a - b) < 1e-16) return sorted[std::min(lo, n - 1)];
    const double r = a - b;
    const size_t hi = std::min(n - 1, lo + 1);
    return static_cast<float>((1.0 - r) * sorted[lo] + r * sorted[hi]);
}

}  // namespace

value_statistics::value_statistics(std::vector<float>&& samples, const dovuvuda_metric::Metric& metric)
    : samples_(std::move(samples)), metric_(metric) {
    if (samples_.empty()) {
        for (const auto& [key, fraction] : quantile_levels) {
            percentiles_.emplace(key, 0.0f);
            fractions_.emplace(key, 0.0f);
        }
        return;
    }

    // Invalid samples go last instead of breaking the ordering the sort relies on.
    std::sort(samples_.begin(), samples_.end(), [](float a, float b) {
        if (std::isnan(a)) return false;
        return std::isnan(b) || a < b;
    });
    const size_t n = samples_.size();
    min_ = samples_.front();
    max_ = samples_.back();
    // Summed in double: a float sum of a whole picture's pixels stops taking their last digits (two
    // million pixels of 312 lux read 303.5).
    double sum = 0.0;
    for (float sample : samples_) sum += sample;
    mean_ = static_cast<float>(sum / static_cast<double>(n));

    if (std::abs(mean_) > 1e-6f) {
        uniformity1_ = min_ / mean_;
        uniformity1_ratio_ = reciprocal(uniformity1_);
    } else {
        uniformity1_ = 0.0f;
        uniformity1_ratio_ = 0.0f;
    }
    if (std::abs(max_) > 1e-6f) {
        uniformity2_ = min_ / max_;
        uniformity2_ratio_ = reciprocal(uniformity2_);
    } else {
        uniformity2_ = 0.0f;
        uniformity2_ratio_ = 0.0f;
    }

    const auto [low, high] = level_range();
    for (const auto& [key, fraction] : quantile_levels) {
        percentiles_.emplace(key, percentile_of(samples_, fraction));
        const float level = low + (high - low) * fraction;
        fractions_.emplace(key, static_cast<float>(count_at_or_above(level)) / static_cast<float>(n));
    }
    is_empty_ = false;
}

float value_statistics::percentile(std::int32_t key) const {
    return lookup(percentiles_, key);
}

float value_statistics::fraction_above(std::int32_t key) const {
    return lookup(fractions_, key);
}

float value_statistics::level_fraction(std::int32_t key) {
    return lookup(quantile_levels, key);
}

float value_statistics::fraction_at_or_above(float x) const {
    if (samples_.empty()) return 0.0f;
    const auto [low, high] = level_range();
    const float level = low + (high - low) * x;
    return static_cast<float>(count_at_or_above(level)) / static_cast<float>(samples_.size());
}

void value_statistics::set_target_fractions(std::vector<national_target_fraction>&& fractions) {
    target_fractions_ = std::move(fractions);
}

void value_statistics::set_half_dovuvuda_fractions(float at100lx, float at300lx, float at500lx,
                                                   float at750lx) {
    half_dovuvuda_fractions_.fractions = {at100lx, at300lx, at500lx, at750lx};
    half_dovuvuda_fractions_.present = true;
}

std::pair<float, float> value_statistics::level_range() const {
    const bool ownRange = std::holds_alternative<dovuvuda_metric::Luminance>(metric_) ||
                          std::holds_alternative<dovuvuda_metric::Illuminance>(metric_) ||
                          std::holds_alternative<dovuvuda_metric::TotalAnnualIlluminance>(metric_);
    if (ownRange) return {min_, max_};
    return {0.0f, 1.0f};
}

size_t value_statistics::count_at_or_above(float level) const {
    // Four running counts let the compiler vectorise the comparison.
    const float* data = samples_.data();
    const size_t n = samples_.size();
    size_t c0 = 0, c1 = 0, c2 = 0, c3 = 0;
    size_t i = 0;
    for (; i + 4 <= n; i += 4) {
        c0 += data[i] >= level;
        c1 += data[i + 1] >= level;
        c2 += data[i + 2] >= level;
        c3 += data[i + 3] >= level;
    }
    for (; i < n; ++i) c0 += data[i] >= level;
    return c0 + c1 + c2 + c3;
}
