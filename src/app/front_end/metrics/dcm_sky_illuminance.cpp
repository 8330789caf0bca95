#include "dcm_sky_illuminance.h"

#include <algorithm>
#include <array>
#include <cstddef>

#include "weather/sky_division.h"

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

constexpr std::size_t lanes = 8;
constexpr std::size_t hourBlock = 64;
constexpr std::size_t listBlock = 4;

// The illuminance of `lists` coefficient lists (each padded to the stride) against one row, in
// eight lanes each, summed last: the compiler keeps the lanes in vector registers.
template <std::size_t lists>
void rowDots(const float* row, const float (*d)[SkyLuminanceMatrix::stride], float* out) {
    float sum[lists][lanes] = {};
    for (std::size_t j = 0; j < SkyLuminanceMatrix::stride; j += lanes)
        for (std::size_t k = 0; k < lists; ++k)
            for (std::size_t l = 0; l < lanes; ++l) sum[k][l] += d[k][j + l] * row[j + l];
    for (std::size_t k = 0; k < lists; ++k) {
        float e = 0.0f;
        for (std::size_t l = 0; l < lanes; ++l) e += sum[k][l];
        out[k] = e;
    }
}

}  // namespace

SkyLuminanceMatrix::SkyLuminanceMatrix(const std::vector<sky_matrix::Column>& skyMatrix,
                                       const weather_data& weather)
    : hours_(std::min(skyMatrix.size(), weather.diffuse_horizontal_illuminance.size())),
      values_(hours_ * stride, 0.0f) {
    const auto omega = solidAngles();
    for (std::size_t h = 0; h < hours_; ++h) {
        float* r = values_.data() + h * stride;
        r[0] = static_cast<float>(omega[0] * static_cast<double>(groundLuminance(skyMatrix[h])));
        for (int j = 1; j < patchCount; ++j)
            r[j] = static_cast<float>(omega[j] * static_cast<double>(patchLuminance(skyMatrix[h], j)));
    }
}

void accumulateSkyIlluminance(const SkyLuminanceMatrix& matrix, const float* const* coefficients,
                              float* const* outputs, std::size_t count, std::size_t hours) {
    hours = std::min(hours, matrix.hours());
    if (count == 0 || hours == 0) return;
    // The coefficients padded with zeros like the rows.
    using Padded = float[SkyLuminanceMatrix::stride];
    std::vector<float> padded(count * SkyLuminanceMatrix::stride, 0.0f);
    for (std::size_t k = 0; k < count; ++k)
        std::copy_n(coefficients[k], patchCount, padded.data() + k * SkyLuminanceMatrix::stride);
    const auto* d = reinterpret_cast<const Padded*>(padded.data());
    // A block of rows stays in the cache while every list passes over it.
    for (std::size_t h0 = 0; h0 < hours; h0 += hourBlock) {
        const std::size_t h1 = std::min(hours, h0 + hourBlock);
        for (std::size_t k0 = 0; k0 < count; k0 += listBlock) {
            const std::size_t lists = std::min(listBlock, count - k0);
            for (std::size_t h = h0; h < h1; ++h) {
                float e[listBlock];
                switch (lists) {
                    case 1:
                        rowDots<1>(matrix.row(h), d + k0, e);
                        break;
                    case 2:
                        rowDots<2>(matrix.row(h), d + k0, e);
                        break;
                    case 3:
                        rowDots<3>(matrix.row(h), d + k0, e);
                        break;
                    default:
                        rowDots<4>(matrix.row(h), d + k0, e);
                        break;
                }
                for (std::size_t k = 0; k < lists; ++k) outputs[k0 + k][h] += e[k];
            }
        }
    }
}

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
