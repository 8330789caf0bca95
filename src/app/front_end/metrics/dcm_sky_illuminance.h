#pragma once
// Hourly illuminance of the direct or the indirect sky at one point: the point's daylight
// coefficients for the 146 patches of the daylight-coefficient sky division (patch 0 the ground)
// combined hour by hour with the annual sky matrix and the weather's diffuse horizontal
// illuminance, which lights a ground of reflectance 0.2.

#include <vector>

#include "sky_matrix.h"
#include "weather_data.h"

namespace sensor_point_evaluation {

// One value per column of the matrix. Hours beyond the weather's diffuse illuminance series stay 0.
std::vector<float> skyIlluminanceSeries(const std::vector<sky_matrix::Column>& skyMatrix,
                                        const weather_data& weather, const float coefficients[146]);

// Adds each hour's value to output[hour]. Reads no more hours than the matrix, the diffuse
// illuminance series and the output all hold.
void accumulateSkyIlluminance(std::vector<float>& output, const std::vector<sky_matrix::Column>& skyMatrix,
                              const weather_data& weather, const float coefficients[146]);

}  // namespace sensor_point_evaluation
