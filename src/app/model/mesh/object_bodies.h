#pragma once
// The furniture and custom objects of the drawn house as the renderer places them, each with its
// plan bounds: where the light on a work plane is not the plane's, because a body stands on it or
// over it.

#include <limits>
#include <vector>

#include "vorn/vector.h"

class house;

// One piece of furniture or custom object: its triangles, three corners each, in plan metres.
struct object_body {
    std::vector<vornVector> triangles;
    double min_x = std::numeric_limits<double>::max(), min_y = std::numeric_limits<double>::max();
    double max_x = std::numeric_limits<double>::lowest(), max_y = std::numeric_limits<double>::lowest();
    double max_z = std::numeric_limits<double>::lowest();

    void add(const vornVector& p);
    // Whether some surface of the body lies straight above p (higher than p): p is then inside
    // the body or under it.
    bool covers(const vornVector& p) const;
};

// Built afresh from the house (its own mesh may not hold the boxes yet).
std::vector<object_body> object_bodies(const house& building);
