#pragma once
// One vertex of an eye path.

#include "vorn/color.h"
#include "vorn/types.h"

namespace vorn::appm {

struct PathVertex {
    vornRay* ray = nullptr;    // the ray that reached the vertex
    vornRay* child = nullptr;  // the ray leaving it (its scratch mark is the vertex's stack marker)
    vornColor throughput{1.0f, 1.0f, 1.0f};
    float roughness = 0.0f;
    float density = 1.0f;  // forward density product
    int count = 0;         // vertex 0: records in the array
};

}  // namespace vorn::appm
