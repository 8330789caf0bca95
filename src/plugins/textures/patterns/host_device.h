#pragma once
// Small vector arithmetic for the pattern code that the CPU textures and their GPU programs share:
// plain three-float vectors and functions that compile for the host and, under clang's CUDA mode,
// for the device. No library calls: the math a pattern needs comes from its math policy (the
// host's in patterns/host_math.h, the device's in gpu/device_math.h).

#include <stdint.h>

#if defined(__CUDA__)
#define VORN_HD __attribute__((host)) __attribute__((device)) inline
#else
#define VORN_HD inline
#endif

namespace vorn::tex::hd {

struct Vec3 {
    float x, y, z;
};

VORN_HD Vec3 vec3(float x, float y, float z) {
    Vec3 v;
    v.x = x, v.y = y, v.z = z;
    return v;
}
VORN_HD Vec3 add(const Vec3& a, const Vec3& b) {
    return vec3(a.x + b.x, a.y + b.y, a.z + b.z);
}
VORN_HD Vec3 sub(const Vec3& a, const Vec3& b) {
    return vec3(a.x - b.x, a.y - b.y, a.z - b.z);
}
VORN_HD Vec3 mul(const Vec3& a, float s) {
    return vec3(a.x * s, a.y * s, a.z * s);
}
VORN_HD Vec3 cross(const Vec3& a, const Vec3& b) {
    return vec3(a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x);
}
VORN_HD float absf(float v) {
    return v < 0.0f ? -v : v;
}
VORN_HD float smooth(float x) {
    return x * x * (3.0f - 2.0f * x);
}

// floor(v) as a cell index, clamped to +-2^30 before the conversion (NaN: 0), so that far points
// and tiny scales give a valid cell instead of an overflow.
VORN_HD int32_t cellFloor(float v) {
    if (!(v == v)) return 0;
    float f = __builtin_floorf(v);
    if (f > 1073741824.0f) f = 1073741824.0f;
    if (f < -1073741824.0f) f = -1073741824.0f;
    return static_cast<int32_t>(f);
}

// t < a, a; t > b, b; t otherwise (NaN: a).
VORN_HD float clampTo(float t, float a, float b) {
    if (!(t >= a)) return a;
    return t > b ? b : t;
}

}  // namespace vorn::tex::hd

namespace vorn::tex {

// The vector operations the patterns share, on three-float vectors.
VORN_HD void addInPlace(hd::Vec3& a, const hd::Vec3& b) {
    a.x += b.x, a.y += b.y, a.z += b.z;
}
// (a.y b.y + a.x b.x) + a.z b.z, in this order.
VORN_HD float dot(const hd::Vec3& a, const hd::Vec3& b) {
    return (a.y * b.y + a.x * b.x) + a.z * b.z;
}

// The random step several textures share (xorshift, then a multiply): the product is both the
// result and the new state.
VORN_HD uint64_t randomStep(uint64_t& x) {
    x ^= x >> 12;
    x ^= x << 25;
    x ^= x >> 27;
    x *= 0x2545F4914F6CDD1Dull;
    return x;
}

// The upper half of a random state as a fraction in [0, 1) (single precision).
VORN_HD float upperFraction(uint64_t r) {
    return static_cast<float>(r >> 32) * 2.3283064e-10f;
}

}  // namespace vorn::tex
