#pragma once
// The colour-gradient stop record and its evaluation, shared by the CPU node and its GPU program:
// the stop count, the locations and the slopes of the stops (the node's own arrays), the inverse
// widths of the segments and the contrast power. The allocator names where the record and its
// inverse widths live: the core's allocator on the host; the GPU program keeps its record on the
// stack and works the widths out per segment.

#include <stdint.h>

#include "patterns/host_device.h"

struct vornHostAllocator;  // vorn_malloc / vorn_free (patterns/color_gradient.cpp)
struct vornGPUAllocator;   // no allocation: the record is built in place

template <class Alloc>
struct vornGradient {
    int32_t count;
    const float* locations;
    const float* slopeLeft;   // where the curve arrives at a stop
    const float* slopeRight;  // where it leaves one
    float* inverseWidths;     // count - 1 of them; null: computed per segment
    float power;

    // 1 / (next - this) for a segment of positive width, else 1.
    VORN_HD float inverseWidth(int i) const {
        if (inverseWidths) return inverseWidths[i];
        const float w = locations[i + 1] - locations[i];
        return w > 0.0f ? 1.0f / w : 1.0f;
    }
    // The stop below t: the first location not below t, one back, at least 0.
    VORN_HD int stopBelow(float t) const {
        int lo = 0, hi = count - 1;
        while (lo < hi) {
            const int mid = (lo + hi) >> 1;
            if (t > locations[mid])
                lo = mid + 1;
            else
                hi = mid;
        }
        return lo - 1 > 0 ? lo - 1 : 0;
    }
    // The blend weight of segment i at its parameter u: the cubic Bezier 0, a, 1 - b, 1 with the
    // slopes divided by 3, by repeated interpolation, then raised to the power (not exactly 1).
    template <class Math>
    VORN_HD float evaluateStop(int i, float u) const {
        const float INV3 = 0.33333334f;
        const float a = slopeRight[i] * INV3, b = slopeLeft[i + 1] * INV3;
        const float q0 = a * u, q1 = a + (1.0f - b - a) * u, q2 = (1.0f - b) + b * u;
        const float r0 = q0 + (q1 - q0) * u, r1 = q1 + (q2 - q1) * u;
        float w = r0 + (r1 - r0) * u;
        if (power != 1.0f) w = Math::pow(w, power);
        return w;
    }
};

namespace vorn::tex {

// The settings of one gradient evaluation that the node and its block both hold.
struct GradientLook {
    int32_t repeat, blend, invert;
    float range;
};

// The colour of coordinate t: stops as RGBA floats (alpha unused), out three floats. Fewer than
// two stops give black.
template <class Math, class Alloc>
VORN_HD void gradientColor(const vornGradient<Alloc>& g, const float* colors, const GradientLook& look,
                           float t, float* out) {
    const int n = g.count;
    if (n < 2) {
        out[0] = out[1] = out[2] = 0.0f;
        return;
    }
    const float L0 = g.locations[0], Ln = g.locations[n - 1], R = look.range;
    const float* first = colors;
    const float* last = colors + 4 * (n - 1);
    if (look.repeat) {
        t = Math::fmod(t - L0, R);
        if (!(t >= 0.0f)) t += R;
        t += L0;
    } else {
        if (t < L0) {
            const float* c = look.invert ? last : first;
            out[0] = c[0], out[1] = c[1], out[2] = c[2];
            return;
        }
        if (t >= Ln) {
            const float* c = look.invert ? first : last;
            out[0] = c[0], out[1] = c[1], out[2] = c[2];
            return;
        }
    }
    if (look.invert) t = R - t;
    const int i = g.stopBelow(t);
    const float* a = colors + 4 * i;
    if (!look.blend || i + 1 >= n) {
        out[0] = a[0], out[1] = a[1], out[2] = a[2];
        return;
    }
    const float* b = colors + 4 * (i + 1);
    const float u = (t - g.locations[i]) * g.inverseWidth(i);
    float w = g.template evaluateStop<Math>(i, u);
    if (!(w > 0.0f)) {  // NaN, below zero and zero: the stop below
        out[0] = a[0], out[1] = a[1], out[2] = a[2];
        return;
    }
    if (w >= 1.0f) {
        out[0] = b[0], out[1] = b[1], out[2] = b[2];
        return;
    }
    for (int k = 0; k < 3; ++k) out[k] = a[k] + (b[k] - a[k]) * w;
}

// What the gradient coordinate of a hit needs besides the settings.
struct GradientHit {
    hd::Vec3 P;     // texture point
    double d[3];    // ray direction
    double N[3];    // shading normal
    int32_t curve;  // hit on curve geometry
    float curvePosition, curveLength;
};

struct GradientCoordinate {
    int32_t type;
    float shift, scale, inverseScale, angleCos, angleSin, map;
};

// acos through atan2, the same on the host and the device.
template <class Math>
VORN_HD float acosOf(float c) {
    if (!(c >= -1.0f)) c = -1.0f;
    if (c > 1.0f) c = 1.0f;
    return Math::atan2(Math::sqrt(1.0f - c * c), c);
}

template <class Math>
VORN_HD float gradientT(const GradientCoordinate& g, const GradientHit& h) {
    const hd::Vec3& P = h.P;
    const float si = g.inverseScale;
    switch (g.type) {
        case 1:
            return (P.x * g.angleCos + P.z * g.angleSin) * si - g.shift;
        case 2:
            return Math::sqrt(P.x * P.x + P.y * P.y + P.z * P.z) * si - g.shift;
        case 3:
            return Math::sqrt(P.z * P.z + P.x * P.x) * si - g.shift;
        case 4: {
            float f = Math::fmod(Math::atan2(P.z, P.x) * 0.15915494f + 0.5f - g.shift * g.scale, 1.0f);
            if (!(f >= 0.0f)) f += 1.0f;
            return f * si;
        }
        case 5:
        case 9: {
            const double dn = h.d[0] * h.N[0] + h.d[1] * h.N[1] + h.d[2] * h.N[2];
            const double len = Math::sqrtd(h.d[0] * h.d[0] + h.d[1] * h.d[1] + h.d[2] * h.d[2]);
            if (g.type == 5)
                return (1.0f - acosOf<Math>(static_cast<float>(dn / len)) * 0.31830987f) * si - g.shift;
            return acosOf<Math>(static_cast<float>(-dn / len)) * 0.63661975f;
        }
        case 6: {
            const float a = hd::absf(P.x * g.angleCos + P.z * g.angleSin);
            const float b = hd::absf(P.z * g.angleCos - P.x * g.angleSin);
            return (a > b ? a : b) * si - g.shift;
        }
        case 7:
            return si * g.map - g.shift;
        case 8:
            if (!h.curve) return 0.0f;
            return (h.curveLength != 0.0f ? h.curvePosition / h.curveLength : 0.0f) * si - g.shift;
        default:
            return 0.0f;
    }
}

}  // namespace vorn::tex
