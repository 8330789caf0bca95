#pragma once
// Rays cast by textures from inside an instance: the ray is saved, moved into the instance's
// space for shadow rays, and restored by the caller after its own casts.

#include <cmath>

#include "vorn/matrix.h"
#include "vorn/ray.h"

namespace vorn::tex {

struct SavedRay {
    vornVector direction;
    vornVector origin;
    double maxDistance = 0.0;
};

// Saves the ray into saved. A shadow ray with an instance matrix (this core's rays carry none, so
// the caller passes the instance's matrix when it has one) gets the direction transformed and
// normalised, the maximum distance stretched by the direction's length, and the origin moved.
inline SavedRay& enterInstanceSpace(SavedRay& saved, vornRay& ray, const vornMatrix* instance = nullptr) {
    saved.direction = ray.direction;
    saved.origin = ray.origin;
    saved.maxDistance = ray.max_distance;
    if (ray.type == VORN_RAY_VISIBILITY && instance) {
        vornVector d;
        instance->transform_dir(saved.direction, d);
        const double len = std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
        if (len > 0.0) {
            ray.direction = d / len;
            ray.max_distance = saved.maxDistance * len;
        }
        instance->transform_pos(saved.origin, ray.origin);
    }
    return saved;
}

inline void restoreRay(const SavedRay& saved, vornRay& ray) {
    ray.direction = saved.direction;
    ray.origin = saved.origin;
    ray.max_distance = saved.maxDistance;
}

}  // namespace vorn::tex
