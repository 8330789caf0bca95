#pragma once
// The host's math policy for the patterns shared with the GPU programs: the C library's functions
// and the core's noise.

#include <cmath>
#include <cstdint>

#include "patterns/host_device.h"
#include "vorn/color.h"
#include "vorn/matrix.h"
#include "vorn/noise.h"

namespace vorn::tex {

struct HostMath {
    using Matrix = vornMatrix;
    using Color = vornColor;

    static float sqrt(float x) { return std::sqrt(x); }
    static float pow(float x, float y) { return std::pow(x, y); }
    static float cos(float x) { return std::cos(x); }
    static float sin(float x) { return std::sin(x); }
    static float atan2(float y, float x) { return std::atan2(y, x); }
    static float log(float x) { return std::log(x); }
    static double sqrtd(double x) { return std::sqrt(x); }
    static float fmod(float x, float y) { return std::fmod(x, y); }

    static hd::Vec3 noise3(const hd::Vec3& p) {
        const vornVectorf n = vorn_noise3({p.x, p.y, p.z});
        return hd::vec3(n.x, n.y, n.z);
    }
    static float noise(const hd::Vec3& p) { return vorn_noise({p.x, p.y, p.z}); }
    static float smoothStep(float lower, float upper, float x) { return vorn_smooth_step(lower, upper, x); }
    static float turbulence(const hd::Vec3& p, float size) { return vorn_turbulence({p.x, p.y, p.z}, size); }
    // The id of the nearest cellular feature (0 for a point that is not finite).
    static uint32_t cellularId(const hd::Vec3& p) {
        float d = 0.0f;
        vornVectorf v;
        uint32_t id = 0;
        vorn_cellular({p.x, p.y, p.z}, 1, &d, &v, &id);
        return id;
    }
};

inline hd::Vec3 toHd(const vornVectorf& v) {
    return hd::vec3(v.x, v.y, v.z);
}
inline vornVectorf fromHd(const hd::Vec3& v) {
    return {v.x, v.y, v.z};
}

}  // namespace vorn::tex
