#pragma once
// The sun's share of a point's hourly illuminance, from the point's daylight coefficients for a
// fixed set of sun directions: each hour with direct sun places the sun on the sky, looks up the
// nearest directions and scales their coefficient by the hour's direct normal illuminance.

#include <array>
#include <cstddef>
#include <vector>

#include "spherical_point_set.h"

struct weather_data;

namespace cbdm {

// Adds to series (one entry per time stamp of the weather record) the direct-sun illuminance of
// one point. latitude north-positive and longitude west-positive, degrees; northAngle is the
// plan's north angle (true north that many degrees clockwise from the plan's +y), which turns the
// sky against the model. coefficients: one per sun point, same order.
// useEfficacyModel: Perez direct efficacy (else 95 lm/W); interpolate: blend four sun points (on
// a set of rings, the two either side of the sun on the rings above and below it, bilinearly;
// else the four nearest by inverse distance), else the nearest alone; fixedDewPoint: 11 degrees C
// instead of the running three-hour mean.
void accumulateDirectSunIlluminance(std::vector<float>& series, const weather_data& weatherRecord,
                                    float latitude, float longitude, float northAngle,
                                    const SphericalPointSet& sunPoints,
                                    const std::vector<float>& coefficients, bool useEfficacyModel,
                                    bool interpolate, bool fixedDewPoint);

// The parts of the accumulation that do not depend on the point: for every hour with direct sun,
// its direct normal illuminance and the sun points (with their blend weights) that stand for the
// sun. Made once per calculation and applied to the coefficients of every point.
struct DirectSunHour {
    std::size_t hour = 0;
    float illuminance = 0.0f;
    int count = 0;  // 1 (nearest point) or 4 (blend)
    std::array<std::size_t, 4> index{};
    std::array<double, 4> weight{};
    double weightSum = 1.0;  // the weights' sum (1: the blend's weights are shares)
};

struct DirectSunPlan {
    std::size_t length = 0;  // the number of time stamps
    std::vector<DirectSunHour> hours;
};

// The point of a set nearest to a direction, the one SphericalPointSet::nearestIndex gives (the
// first of a tie), without measuring every point: the points lie in bands (consecutive points by
// z, then azimuth: an arc of a ring), each with a bound on the dot product of its points with a
// direction, and a band whose bound keeps its points farther than the nearest found is passed
// over. Made once for a year's hours: the nearest of the 2,056 rings, measured point by point,
// took 20 ms of the year's plan. The set must outlive the search.
class NearestPointSearch {
public:
    explicit NearestPointSearch(const SphericalPointSet& set);
    std::size_t nearest(const vornVector& s) const;

private:
    struct Band {
        double zLow = 0.0, zHigh = 0.0;
        double horizontal = 0.0;  // the largest length in the xy plane
        // The arc of the points' azimuths: its centre (unit, xy), the cosine and sine of its half
        // width; wide when it may take the whole circle.
        double cx = 1.0, cy = 0.0, cosWidth = -1.0, sinWidth = 0.0;
        bool wide = true;
        std::size_t first = 0, end = 0;  // within order_
    };
    double bound(const Band& band, const vornVector& s, double sh) const;

    const SphericalPointSet& set_;
    std::vector<std::size_t> order_;  // the points' indices by z, then azimuth
    std::vector<Band> bands_;
    double largest_ = 0.0;    // the largest point length
    bool exhaustive_ = true;  // every point measured (an empty set, or one too large to bound)
};

DirectSunPlan planDirectSun(const weather_data& weatherRecord, float latitude, float longitude,
                            float northAngle, const SphericalPointSet& sunPoints, bool useEfficacyModel,
                            bool interpolate, bool fixedDewPoint);

// The plan of every hour with direct sun at the sun's own place that hour: `directions` is made the
// list of those places (unit, towards the sun; hours with the very same place share one), and
// each hour takes its own with weight 1. Coefficients computed for these directions give each
// hour's sun where it stands: the nearest of the 2,056 rings, up to 2 degrees away, read the
// direct sun of a side-lit room 3 % low (17 % at the edge of the sun patch) and the indirect sun
// of a sun 60 degrees off the window's normal 24 % low.
DirectSunPlan planDirectSunOwnDirections(const weather_data& weatherRecord, float latitude, float longitude,
                                         float northAngle, bool useEfficacyModel, bool fixedDewPoint,
                                         std::vector<vornVector>& directions);

// Which of `count` sun points some hour of the plan takes.
std::vector<bool> usedSunPoints(const DirectSunPlan& plan, std::size_t count);

// Adds the plan's hours, scaled by the point's coefficients, to series (hours beyond its end are
// left out; missing coefficients count as 0).
void accumulateDirectSunIlluminance(std::vector<float>& series, const DirectSunPlan& plan,
                                    const std::vector<float>& coefficients);

// A new series of zeros, one per time stamp of the plan, passed through the accumulation.
std::vector<float> directSunIlluminance(const DirectSunPlan& plan, const std::vector<float>& coefficients);

// A new series of zeros, one per time stamp, passed through the accumulation.
std::vector<float> directSunIlluminance(const weather_data& weatherRecord, float latitude, float longitude,
                                        float northAngle, const SphericalPointSet& sunPoints,
                                        const std::vector<float>& coefficients, bool useEfficacyModel,
                                        bool interpolate, bool fixedDewPoint);

}  // namespace cbdm
