// Where the direct sun's coefficients are computed: on 28 rings over the hemisphere at each
// hour's own sun, or at the 145 patch centres (the sun position's approximation, "-spc").

#pragma once

namespace sensor_point_evaluation {

enum class SunPositionApproximation { none, patchCentres };

}  // namespace sensor_point_evaluation
