#pragma once
// The standard texture mapping on the device for the nodes whose blocks start with the mapping
// head (the first twelve mapping values, the texture matrix transposed as 16 floats at 48): the
// planar, box, cylindrical and spherical types on the hit's texture point and texture-space
// normal, then the mapping's 2D transform rebuilt from the head as the CPU set-up builds it. The
// other types (UV set, camera, a linked mapping node) need the host and fail here.

#include "gpu/device_math.h"

namespace vorn::gpu {

struct MappedHit {
    float u, v;
    vorn::tex::hd::Vec3 dPdu, dPdv;  // texture-space directions of u and v, after the 2D transform
};

struct MappingHead {
    int32_t texture_space;
    int32_t uv_projection;
    float uv_scale_u, uv_scale_v, uv_depth, uv_shift_u, uv_shift_v, uv_angle, uv_unit_u, uv_unit_v;
    int32_t uv_flags;
    int32_t pad;
    float matrix[16];
};

// u' = m0 u + m1 v + m2, v' = m3 u + m4 v + m5.
VORN_DEVICE void mappingTransform(const MappingHead& h, float* m) {
    float fu = (h.uv_flags & 1) ? -1.0f : 1.0f, fv = (h.uv_flags & 2) ? -1.0f : 1.0f;
    if (h.uv_scale_u > 0.0f) fu /= h.uv_scale_u;
    if (h.uv_scale_v > 0.0f) fv /= h.uv_scale_v;
    const float t = h.uv_angle * 3.14159274f / 180.0f, c = DeviceMath::cos(t), s = DeviceMath::sin(t);
    // scale(unit), translate(-shift), rotate, scale(f)
    const float a0 = h.uv_unit_u, a4 = h.uv_unit_v, a2 = -h.uv_shift_u, a5 = -h.uv_shift_v;
    m[0] = fu * (c * a0), m[1] = fu * (-s * a4), m[2] = fu * (c * a2 - s * a5);
    m[3] = fv * (s * a0), m[4] = fv * (c * a4), m[5] = fv * (s * a2 + c * a5);
}

// False where the mapping misses the hit (or needs the host).
VORN_DEVICE bool mapHit(const vornGPU_state* s, const MappingHead& h, MappedHit& out) {
    using vorn::tex::hd::vec3;
    HitFrame frame;
    frame.init(s, h.matrix);
    const vorn::tex::hd::Vec3 p = texturePointPrecise(s, h.matrix);
    const vorn::tex::hd::Vec3 n = frame.objectNormal();
    float u, v;
    vorn::tex::hd::Vec3 du = vec3(1, 0, 0), dv = vec3(0, 1, 0);
    const bool twoSided = (h.uv_flags & 0x10) != 0;
    switch (h.uv_projection) {
        case 0:
            if (h.uv_depth > 0.0f && absf(p.y) > h.uv_depth) return false;
            if (!twoSided && n.y < 0.0f) return false;
            u = p.z, v = p.x, du = vec3(0, 0, 1), dv = vec3(1, 0, 0);
            break;
        case 1: {
            const float ax = absf(n.x), ay = absf(n.y), az = absf(n.z);
            if (ax > ay && ax > az) {
                const bool neg = !twoSided && n.x > 0.0f;
                u = neg ? -p.z : p.z, v = p.y, du = vec3(0, 0, neg ? -1.0f : 1.0f), dv = vec3(0, 1, 0);
            } else if (ay > az) {
                const bool neg = !twoSided && n.y > 0.0f;
                u = neg ? -p.x : p.x, v = p.z, du = vec3(neg ? -1.0f : 1.0f, 0, 0), dv = vec3(0, 0, 1);
            } else {
                const bool neg = !twoSided && n.z <= 0.0f;
                u = neg ? -p.x : p.x, v = p.y, du = vec3(neg ? -1.0f : 1.0f, 0, 0), dv = vec3(0, 1, 0);
            }
            break;
        }
        case 2:
            u = -DeviceMath::atan2(p.z, p.x), v = p.y, du = vec3(-p.z, 0, p.x);
            break;
        case 3: {
            const float r = DeviceMath::sqrt(p.x * p.x + p.y * p.y + p.z * p.z);
            const float k = r > 0.0f ? r : 1.0f;
            float c = p.y / k;
            c = c > 1.0f ? 1.0f : (c < -1.0f ? -1.0f : c);
            // acos(c) = atan2(sqrt(1 - c^2), c)
            u = (3.14159274f - DeviceMath::atan2(p.z, p.x)) * 0.159154937f - 0.5f;
            v = 1.0f - DeviceMath::atan2(DeviceMath::sqrt(1.0f - c * c), c) * 0.318309873f - 0.5f;
            du = vec3(-p.z, 0, p.x);
            break;
        }
        default:
            return false;
    }
    float m[6];
    mappingTransform(h, m);
    out.u = m[0] * u + m[1] * v + m[2];
    out.v = m[3] * u + m[4] * v + m[5];
    // Directions re-expressed with the inverse's linear part.
    const float det = m[0] * m[4] - m[1] * m[3];
    const float k = (det > 1e-10f || det < -1e-10f) ? 1.0f / det : 0.0f;
    const float i0 = m[4] * k, i1 = -m[1] * k, i3 = -m[3] * k, i4 = m[0] * k;
    out.dPdu = vorn::tex::hd::add(vorn::tex::hd::mul(du, i0), vorn::tex::hd::mul(dv, i3));
    out.dPdv = vorn::tex::hd::add(vorn::tex::hd::mul(du, i1), vorn::tex::hd::mul(dv, i4));
    return true;
}

}  // namespace vorn::gpu
