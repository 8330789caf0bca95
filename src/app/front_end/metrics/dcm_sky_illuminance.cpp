#include "dcm_sky_illuminance.h"

#include <algorithm>
#include <array>

#include "model/geometry/sky_division.h"

namespace sensor_point_evaluation {

namespace {

constexpr int patchCount = sky_matrix::PatchCount;
constexpr double groundSolidAngle = 6.283185307179586;

std::array<double, patchCount> solidAngles() {
    std::array<double, patchCount> omega{};
    omega[0] = groundSolidAngle;
    for (int j = 1; j < patchCount; ++j)
        omega[j] = sky_division::patch_solid_angle(j, sky_division::patches_145_dc);
    return omega;
}

float patchLuminance(const sky_matrix::Column& column, int j) {
    return (column[3 * j] * 0.299f + column[3 * j + 1] * 0.587f) + column[3 * j + 2] * 0.114f;
}

float hourIlluminance(const sky_matrix::Column& column, const float* d,
                      const std::array<double, patchCount>& omega) {
    const double ground = static_cast<double>(d[0]) * omega[0] * static_cast<double>(groundLuminance(column));
    float e = 0.0f + static_cast<float>(ground);
    for (int j = 1; j < patchCount; ++j)
        e += static_cast<float>(static_cast<double>(patchLuminance(column, j)) *
                                (static_cast<double>(d[j]) * omega[j]));
    return e;
}

}  // namespace

float groundLuminance(const sky_matrix::Column& column) {
    return patchLuminance(column, 0);
}

std::vector<float> skyIlluminanceSeries(const std::vector<sky_matrix::Column>& skyMatrix,
                                        const weather_data& weather, const float coefficients[146]) {
    std::vector<float> series(skyMatrix.size(), 0.0f);
    accumulateSkyIlluminance(series, skyMatrix, weather, coefficients);
    return series;
}

void accumulateSkyIlluminance(std::vector<float>& output, const std::vector<sky_matrix::Column>& skyMatrix,
                              const weather_data& weather, const float coefficients[146]) {
    const size_t hours =
        std::min({skyMatrix.size(), weather.diffuse_horizontal_illuminance.size(), output.size()});
    if (hours == 0) return;
    const auto omega = solidAngles();
    for (size_t h = 0; h < hours; ++h) output[h] += hourIlluminance(skyMatrix[h], coefficients, omega);
}

}  // namespace sensor_point_evaluation
