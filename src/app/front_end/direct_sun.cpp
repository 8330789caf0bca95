#include "direct_sun.h"

#include <algorithm>
#include <cmath>

#include "perez_efficacy.h"
#include "sun_position.h"
#include "vorn/matrix.h"
#include "weather_data.h"

namespace cbdm {

namespace {

float seriesValue(const std::vector<float>& series, std::size_t j) {
    return j < series.size() ? series[j] : 0.0f;
}

float coefficientAt(const std::vector<float>& coefficients, std::size_t i) {
    return i < coefficients.size() ? coefficients[i] : 0.0f;
}

// The dew point of every hour, with an hour that has none (the weather file's missing code, read
// as NaN) or one outside the physical range filled from the last valid hour (hours before the
// first valid one take that one; a file without any takes the fixed dew point). The running mean
// would otherwise carry one missing hour into every later one.
std::vector<float> filledDewPoints(const std::vector<float>& dew, std::size_t n) {
    const auto valid = [](float v) { return v >= -70.0f && v <= 70.0f; };
    float last = 11.0f;
    for (std::size_t j = 0; j < n && j < dew.size(); ++j) {
        if (valid(dew[j])) {
            last = dew[j];
            break;
        }
    }
    std::vector<float> filled(n, 0.0f);
    for (std::size_t j = 0; j < n; ++j) {
        const float v = seriesValue(dew, j);
        if (valid(v)) last = v;
        filled[j] = last;
    }
    return filled;
}

}  // namespace

DirectSunPlan planDirectSun(const weather_data& weatherRecord, float latitude, float longitude,
                            float northAngle, const SphericalPointSet& sunPoints, bool useEfficacyModel,
                            bool interpolate, bool fixedDewPoint) {
    DirectSunPlan plan;
    plan.length = weatherRecord.time_stamps.size();
    const std::size_t n = plan.length;
    if (n == 0 || sunPoints.points.empty()) return plan;
    // The four-point blend needs four points; a smaller set falls back to the nearest one.
    const bool blend = interpolate && sunPoints.points.size() >= 4;
    const std::vector<float> dew = filledDewPoints(weatherRecord.dew_point_temperature, n);
    vornMatrix rotation;
    rotation.make_identity();
    rotation.rotate_deg(0.0, 0.0, northAngle);

    double runningDewPoint = seriesValue(dew, 0);
    for (std::size_t j = 0; j < n; ++j) {
        runningDewPoint += (seriesValue(dew, j) - seriesValue(dew, j >= 3 ? j - 3 : 0)) / 3.0;
        const float directNormal = seriesValue(weatherRecord.direct_normal_radiation, j);
        if (!(directNormal >= 1e-6f)) continue;

        const QDateTime when = weatherRecord.time_stamps[j].addSecs(1800).toUTC();
        const render::SunPosition position = render::sun_position(latitude, -longitude, when);
        vornVector sun;
        rotation.transform_dir(render::direction_from_azimuth_altitude(position), sun);
        if (sun.z < 0.0) continue;

        DirectSunHour hour;
        hour.hour = j;
        double zenithZ = sun.z;
        if (blend) {
            const auto nearest = sunPoints.fourNearestIndices(sun);
            // Inverse-distance weights, taken as shares of their sum: a blend of four equal
            // coefficients is that coefficient (dividing by four more than the sum read the sun
            // 0.3 to 1.7 % low).
            hour.count = 4;
            double weightSum = 0.0;
            for (int i = 0; i < 4; ++i) {
                const std::size_t k = nearest[i];
                const double w = 1.0 / (SphericalPointSet::distance(sunPoints.points[k], sun) + 0.002);
                hour.index[i] = k;
                hour.weight[i] = w;
                weightSum += w;
            }
            for (int i = 0; i < 4; ++i) hour.weight[i] /= weightSum;
            hour.weightSum = 1.0;
        } else {
            const std::size_t k = sunPoints.nearestIndex(sun);
            hour.count = 1;
            hour.index[0] = k;
            zenithZ = sunPoints.points[k].z;
        }
        if (useEfficacyModel) {
            const float zenith = static_cast<float>(std::acos(std::clamp(zenithZ, -1.0, 1.0)));
            const float dewPoint = fixedDewPoint ? 11.0f : static_cast<float>(runningDewPoint);
            hour.illuminance = render::perez_direct_normal_illuminance(
                zenith, seriesValue(weatherRecord.diffuse_horizontal_radiation, j), directNormal, dewPoint);
        } else {
            hour.illuminance = directNormal * 95.0f;
        }
        plan.hours.push_back(hour);
    }
    return plan;
}

std::vector<bool> usedSunPoints(const DirectSunPlan& plan, std::size_t count) {
    std::vector<bool> used(count, false);
    for (const DirectSunHour& hour : plan.hours)
        for (int i = 0; i < hour.count && i < 4; ++i)
            if (hour.index[i] < count) used[hour.index[i]] = true;
    return used;
}

void accumulateDirectSunIlluminance(std::vector<float>& series, const DirectSunPlan& plan,
                                    const std::vector<float>& coefficients) {
    for (const DirectSunHour& hour : plan.hours) {
        if (hour.hour >= series.size()) break;
        float coefficient = 0.0f;
        if (hour.count == 4) {
            double weighted = 0.0;
            for (int i = 0; i < 4; ++i)
                weighted += coefficientAt(coefficients, hour.index[i]) * hour.weight[i];
            coefficient = static_cast<float>(weighted / hour.weightSum);
        } else {
            coefficient = coefficientAt(coefficients, hour.index[0]);
        }
        series[hour.hour] += hour.illuminance * coefficient;
    }
}

std::vector<float> directSunIlluminance(const DirectSunPlan& plan, const std::vector<float>& coefficients) {
    std::vector<float> series(plan.length, 0.0f);
    accumulateDirectSunIlluminance(series, plan, coefficients);
    return series;
}

void accumulateDirectSunIlluminance(std::vector<float>& series, const weather_data& weatherRecord,
                                    float latitude, float longitude, float northAngle,
                                    const SphericalPointSet& sunPoints,
                                    const std::vector<float>& coefficients, bool useEfficacyModel,
                                    bool interpolate, bool fixedDewPoint) {
    if (series.empty()) return;
    accumulateDirectSunIlluminance(series,
                                   planDirectSun(weatherRecord, latitude, longitude, northAngle, sunPoints,
                                                 useEfficacyModel, interpolate, fixedDewPoint),
                                   coefficients);
}

std::vector<float> directSunIlluminance(const weather_data& weatherRecord, float latitude, float longitude,
                                        float northAngle, const SphericalPointSet& sunPoints,
                                        const std::vector<float>& coefficients, bool useEfficacyModel,
                                        bool interpolate, bool fixedDewPoint) {
    std::vector<float> series(weatherRecord.time_stamps.size(), 0.0f);
    accumulateDirectSunIlluminance(series, weatherRecord, latitude, longitude, northAngle, sunPoints,
                                   coefficients, useEfficacyModel, interpolate, fixedDewPoint);
    return series;
}

}  // namespace cbdm
