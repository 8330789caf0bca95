#pragma once
// The ray-casting textures' point set (raycast/poisson_points.h) in a GPU program's constant
// memory, and the wrap of a shifted coordinate back into the unit square. Each program is a module
// of its own and holds its own copy; the numbers are the CPU textures'.

#include "gpu/device.h"
#include "raycast/poisson_points.h"

namespace {

VORN_CONSTANT const float kPoints[2 * VORN_SEQUENTIAL_POISSON_POINT_COUNT] = {VORN_SEQUENTIAL_POISSON_POINTS};

VORN_DEVICE float wrap01(float v) {
    return v > 1.0f ? v - 1.0f : v;
}

}  // namespace
