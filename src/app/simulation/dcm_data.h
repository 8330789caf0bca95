#pragma once
// The daylight coefficients of one evaluation point: one per sky patch of the daylight-coefficient
// sky division (patch 0 the ground) for the direct and the indirect sky, and one per sun direction
// for the direct and the indirect sun. The sun directions are shared by every point of a study.

#include <array>
#include <memory>
#include <vector>

#include "spherical_point_set.h"

namespace sensor_point_evaluation {

// Patches of sky division scheme 3 including the ground patch 0.
constexpr int dcm_patch_count = 146;

using CoefficientArray = std::array<float, dcm_patch_count>;

struct SunDCMData {
    std::shared_ptr<const SphericalPointSet> directions;
    std::vector<float> coefficients;  // one per direction
};

// Copying copies the coefficients and shares the direction sets.
struct DCMData {
    CoefficientArray directSky{};
    CoefficientArray indirectSky{};
    SunDCMData directSun;
    SunDCMData indirectSun;

    void clear() { *this = DCMData(); }
};

}  // namespace sensor_point_evaluation
