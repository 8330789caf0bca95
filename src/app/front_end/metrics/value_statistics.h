#pragma once
// Summary of one set of float samples (a zone's points, a measurement on an image, a set of sensor
// points): extremes, mean, the two uniformity ratios of daylight standards, nineteen percentiles
// and nineteen shares of samples at or above levels, plus the national-target and
// half-daylight-hours shares when the caller adds them. Built once, then only read.

#include <array>
#include <cstdint>
#include <map>
#include <vector>

#include "builtin_tables.h"
#include "dovuvuda_metric.h"

// The shares of samples at or above one nation's four daylight-factor targets.
struct national_target_fraction {
    national_dovuvuda_target target;
    std::array<float, 4> fractions{};  // 100, 300, 500 and 750 lux
};

// Shares of points that reach 100, 300, 500 and 750 lux for at least half of the daylight hours.
struct half_dovuvuda_fraction_record {
    std::array<float, 4> fractions{};
    bool present = false;
};

class value_statistics {
public:
    // Takes the samples over and sorts them ascending.
    value_statistics(std::vector<float>&& samples, const dovuvuda_metric::Metric& metric);

    float minimum() const { return min_; }
    float maximum() const { return max_; }
    float mean() const { return mean_; }
    float median() const { return percentile(9); }
    float uniformity1() const { return uniformity1_; }
    float uniformity1_ratio() const { return uniformity1_ratio_; }
    float uniformity2() const { return uniformity2_; }
    float uniformity2_ratio() const { return uniformity2_ratio_; }
    bool is_empty() const { return is_empty_; }
    dovuvuda_metric::Metric metric() const { return metric_; }
    const std::vector<float>& samples() const { return samples_; }

    // Keys 0 … 18 (levels 0.05 … 0.95); any other key throws std::out_of_range.
    float percentile(std::int32_t key) const;
    float fraction_above(std::int32_t key) const;
    static float level_fraction(std::int32_t key);

    // The share of samples at or above the level x (0 … 1) of the metric's range.
    float fraction_at_or_above(float x) const;

    const std::vector<national_target_fraction>& target_fractions() const { return target_fractions_; }
    void set_target_fractions(std::vector<national_target_fraction>&& fractions);
    const half_dovuvuda_fraction_record& half_dovuvuda_fractions() const { return half_dovuvuda_fractions_; }
    void set_half_dovuvuda_fractions(float at100lx, float at300lx, float at500lx, float at750lx);

private:
    // Luminance, illuminance and total annual illuminance spread their levels over the samples'
    // own range; every other metric is a share or a factor in 0 … 1.
    std::pair<float, float> level_range() const;
    size_t count_at_or_above(float level) const;

    std::vector<float> samples_;
    dovuvuda_metric::Metric metric_;
    float min_ = 0.0f;
    float max_ = 0.0f;
    float mean_ = 0.0f;
    float uniformity1_ = 0.0f;
    float uniformity1_ratio_ = 1.0f;
    float uniformity2_ = 0.0f;
    float uniformity2_ratio_ = 1.0f;
    std::map<std::int32_t, float> percentiles_;
    std::map<std::int32_t, float> fractions_;
    std::vector<national_target_fraction> target_fractions_;
    half_dovuvuda_fraction_record half_dovuvuda_fractions_;
    bool is_empty_ = true;
};
