#pragma once
// Turning the environment: an azimuth about the vertical axis (a whole-pixel shift of every row
// when there is no tilt) and a tilt of the vertical axis (a resampling through a rotation).

#include <cstdint>

#include "blocked_image.h"
#include "vec8.h"

namespace vorn::hdri {

struct Quaternion {
    double w = 1, x = 0, y = 0, z = 0;
};
Quaternion quaternionFromAxisAngle(double ax, double ay, double az, double angle);

struct alignas(32) TiltSettings {
    TiltSettings(float azimuth, float tilt);
    bool isActive(int32_t width) const;

    float azimuth = 0.0f;  // radians, [0, 2 pi]
    float tilt = 0.0f;     // radians, [-pi, pi]
    float inverseWidth = 0.0f, inverseHeight = 0.0f;
    F8 rotation[9];  // R00 R10 R20 R01 R11 R21 R02 R12 R22
};

// Makes the destination (the source's size) the turned source and returns it.
BlockedImage& tiltImage(TiltSettings& settings, BlockedImage& destination, const BlockedImage& source);

}  // namespace vorn::hdri
