#pragma once
// The transforms of the camera moves at an eased progress u, for the camera as the scene holds
// it: a dolly along the viewing direction, an orbit and an inclination about the target point,
// a pan about the camera position and a roll about the viewing direction. Each move is the
// identity at progress 0.

#include "vorn/matrix.h"
#include "vorn/vector.h"

namespace vornanim {

struct CameraPose {
    vornVector position;
    vornVector direction;  // viewing direction
    vornVector up;
    vornVector target;  // the point the camera looks at
};

vornMatrix dolly_transform(double u, double distance, bool inverted, const CameraPose& cam);
vornMatrix orbit_transform(double u, double degrees, const CameraPose& cam);
// The tilt axis is the viewing direction crossed with the up direction, turned by the rotation
// part of `entry` (the transform held before this move).
vornMatrix inclination_transform(double u, double degrees, const CameraPose& cam, const vornMatrix& entry);
vornMatrix panorama_transform(double u, double degrees, const CameraPose& cam);
vornMatrix twist_transform(double u, double degrees, const CameraPose& cam);

}  // namespace vornanim
