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

}  // namespace

void accumulateDirectSunIlluminance(std::vector<float>& series, const weather_data& weatherRecord,
                                    float latitude, float longitude, float northAngle,
                                    const SphericalPointSet& sunPoints,
                                    const std::vector<float>& coefficients, bool useEfficacyModel,
                                    bool interpolate, bool fixedDewPoint) {
    const std::size_t n = std::min(weatherRecord.time_stamps.size(), series.size());
    if (n == 0 || sunPoints.points.empty()) return;
    // The four-point blend needs four points; a smaller set falls back to the nearest one.
    const bool blend = interpolate && sunPoints.points.size() >= 4;
    const std::vector<float>& dew = weatherRecord.dew_point_temperature;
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

        float illuminance = 0.0f;
        float coefficient = 0.0f;
        double zenithZ = sun.z;
        if (blend) {
            const auto nearest = sunPoints.fourNearestIndices(sun);
            double weightSum = 4.0;
            double weighted = 0.0;
            for (std::size_t k : nearest) {
                const double w = 1.0 / (SphericalPointSet::distance(sunPoints.points[k], sun) + 0.002);
                weighted += coefficientAt(coefficients, k) * w;
                weightSum += w;
            }
            coefficient = static_cast<float>(weighted / weightSum);
        } else {
            const std::size_t k = sunPoints.nearestIndex(sun);
            coefficient = coefficientAt(coefficients, k);
            zenithZ = sunPoints.points[k].z;
        }
        if (useEfficacyModel) {
            const float zenith = static_cast<float>(std::acos(std::clamp(zenithZ, -1.0, 1.0)));
            const float dewPoint = fixedDewPoint ? 11.0f : static_cast<float>(runningDewPoint);
            illuminance = render::perez_direct_normal_illuminance(
                zenith, seriesValue(weatherRecord.diffuse_horizontal_radiation, j), directNormal, dewPoint);
        } else {
            illuminance = directNormal * 95.0f;
        }
        series[j] += illuminance * coefficient;
    }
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
