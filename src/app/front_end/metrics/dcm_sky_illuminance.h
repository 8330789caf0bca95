#pragma once
// Hourly illuminance of the direct or the indirect sky at one point: the point's daylight
// coefficients for the 146 patches of the daylight-coefficient sky division (patch 0 the ground)
// combined hour by hour with the annual sky matrix, whose ground row gives the ground's luminance.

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

// One value per column of the matrix. Hours beyond the weather's records stay 0.
std::vector<float> skyIlluminanceSeries(const std::vector<sky_matrix::Column>& skyMatrix,
                                        const weather_data& weather, const float coefficients[146]);

// Adds each hour's value to output[hour]. Reads no more hours than the matrix, the weather's
// records (its diffuse illuminance series) and the output all hold.
void accumulateSkyIlluminance(std::vector<float>& output, const std::vector<sky_matrix::Column>& skyMatrix,
                              const weather_data& weather, const float coefficients[146]);

}  // namespace sensor_point_evaluation
