#pragma once
// A set of unit directions on the sphere, such as the sun positions of a daylight-coefficient
// study.

#include <vector>

#include "vorn/vector.h"

struct SphericalPointSet {
    std::vector<vornVector> points;

    bool operator==(const SphericalPointSet& other) const { return points == other.points; }
};
