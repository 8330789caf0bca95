#pragma once
// The sun's share of a point's hourly illuminance, from the point's daylight coefficients for a
// fixed set of sun directions: each hour with direct sun places the sun on the sky, looks up the
// nearest directions and scales their coefficient by the hour's direct normal illuminance.

#include <vector>

#include "spherical_point_set.h"

struct weather_data;

namespace cbdm {

// Adds to series (one entry per time stamp of the weather record) the direct-sun illuminance of
// one point. latitude north-positive and longitude west-positive, degrees; northAngle turns the
// model against the sky (degrees about z). coefficients: one per sun point, same order.
// useEfficacyModel: Perez direct efficacy (else 95 lm/W); interpolate: blend the four nearest sun
// points (else the nearest); fixedDewPoint: 11 degrees C instead of the running three-hour mean.
void accumulateDirectSunIlluminance(std::vector<float>& series, const weather_data& weatherRecord,
                                    float latitude, float longitude, float northAngle,
                                    const SphericalPointSet& sunPoints,
                                    const std::vector<float>& coefficients, bool useEfficacyModel,
                                    bool interpolate, bool fixedDewPoint);

// A new series of zeros, one per time stamp, passed through the accumulation.
std::vector<float> directSunIlluminance(const weather_data& weatherRecord, float latitude, float longitude,
                                        float northAngle, const SphericalPointSet& sunPoints,
                                        const std::vector<float>& coefficients, bool useEfficacyModel,
                                        bool interpolate, bool fixedDewPoint);

}  // namespace cbdm
