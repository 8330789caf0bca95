#pragma once
// Hourly illuminance of the direct or the indirect sky at one point: the point's daylight
// coefficients for the 146 patches of the daylight-coefficient sky division (patch 0 the ground)
// combined hour by hour with the annual sky matrix, whose ground row gives the ground's luminance.

#include <cstddef>
#include <vector>

#include "sky_matrix.h"
#include "weather_data.h"

namespace sensor_point_evaluation {

// The luminance of the ground in one hour of the matrix: a diffuse ground of reflectance 0.2 lit by
// the whole global horizontal illuminance, diffuse plus direct normal times the sine of the sun's
// altitude, as gendaymtx writes it into the ground row (the sky-only matrix keeps it, since the
// scene holds no ground that the sun could light). Every combination of coefficients with the
// weather takes the ground from here.
float groundLuminance(const sky_matrix::Column& column);

// The sky matrix as the combination reads it, made once per run: per hour the luminance of each
// patch times its solid angle, then the patches' luminance gradients in altitude times their
// solid angles (all but the zenith cap's), all scaled as the source tells (the matrix read as the
// sky it stands for; the ground's luminance from groundLuminance), so that an hour's illuminance
// is the dot product of a point's 146 coefficients, followed by its 144 first moments in altitude
// where it has them, with the hour's row. Rows are padded with zeros to a multiple of 8 values. Hours
// beyond the weather's records are not made.
class SkyLuminanceMatrix {
public:
    static constexpr std::size_t momentPatches = 144;
    static constexpr std::size_t stride = 296;

    SkyLuminanceMatrix() = default;
    SkyLuminanceMatrix(const std::vector<sky_matrix::Column>& skyMatrix, const weather_data& weather);

    std::size_t hours() const { return hours_; }
    const float* row(std::size_t hour) const { return values_.data() + hour * stride; }

private:
    std::size_t hours_ = 0;
    std::vector<float> values_;
};

// Adds, for each of `count` coefficient lists (146 floats each), every hour's illuminance to its
// output series: outputs[k][hour] for hour < hours, at most the matrix's hours. The work runs in
// blocks of hours and lists, so each block of the matrix is read once for all lists.
void accumulateSkyIlluminance(const SkyLuminanceMatrix& matrix, const float* const* coefficients,
                              float* const* outputs, std::size_t count, std::size_t hours);
// The same with each list's 144 first moments in altitude (moments[k] may be null, moments too:
// none).
void accumulateSkyIlluminance(const SkyLuminanceMatrix& matrix, const float* const* coefficients,
                              const float* const* moments, float* const* outputs, std::size_t count,
                              std::size_t hours);

// One value per column of the matrix. Hours beyond the weather's records stay 0.
std::vector<float> skyIlluminanceSeries(const std::vector<sky_matrix::Column>& skyMatrix,
                                        const weather_data& weather, const float coefficients[146]);

// Adds each hour's value to output[hour]. Reads no more hours than the matrix, the weather's
// records (its diffuse illuminance series) and the output all hold.
void accumulateSkyIlluminance(std::vector<float>& output, const std::vector<sky_matrix::Column>& skyMatrix,
                              const weather_data& weather, const float coefficients[146]);

}  // namespace sensor_point_evaluation
