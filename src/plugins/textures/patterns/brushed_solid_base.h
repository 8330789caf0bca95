#pragma once
// The algorithm of the brushed solid texture, shared by the CPU texture and its GPU program: fine
// grooves that run in circles around the object's y axis on faces that look along y and wrap
// around it on the sides, each with a random height and a random variation along it. The grooves
// tilt the normal; the tilt blends the two colours and is the bump.

#include <stdint.h>

#include "patterns/host_device.h"

namespace vorn::tex {

template <class Math>
struct brushed_solid_base {
    using Color = typename Math::Color;
    using Matrix = typename Math::Matrix;
    using Vec3 = hd::Vec3;

    Color color_1;
    Color color_2;
    float scale;
    float bump_height;
    int32_t limit_radius;
    float radius;
    float radius_falloff;
    float angular_noise;
    float distortion_noise;
    float distortion_noise_scale;
    float crossover;
    int32_t sync;
    int32_t texture_space;
    Matrix transform_obj_to_uv;
    // Derived by init.
    float ringFrequency;
    float pointScale;
    float radiusLimit;
    float distortionFrequency;
    float angularFactor;

    // The xorshift64* hash of a key as a number in (0, 1).
    VORN_HD static float hash(uint64_t x) {
        x ^= x >> 12, x ^= x << 25, x ^= x >> 27;
        const uint32_t r = static_cast<uint32_t>((x * 0x2545F4914F6CDD1DULL) >> 32);
        return static_cast<float>(r) * 2.3283064e-10f + 1.1641532e-10f;
    }

    // (3 - 2x) x^2 on [0, 1], 0 below and 1 above.
    VORN_HD static float smoothstep(float x) {
        if (!(x >= 0.0f)) return 0.0f;
        if (x > 1.0f) return 1.0f;
        return (3.0f - 2.0f * x) * x * x;
    }

    // Value noise along one axis: hashed lattice values blended by a smoothstep.
    VORN_HD static float noise1(float x, uint64_t offset) {
        const int64_t i = hd::cellFloor(x);
        const float f = x - static_cast<float>(i);
        const float sm = smoothstep(f);
        const uint64_t u = static_cast<uint64_t>(i);
        const float h0 = hash((u - 1u) * 0x29DDB2C5ULL + offset), h1 = hash(u * 0x29DDB2C5ULL + offset);
        if (sm < 0.5f) return h0 + (h1 - h0) * (sm + 0.5f);
        const float h2 = hash((u + 1u) * 0x29DDB2C5ULL + offset);
        return h1 + (h2 - h1) * (sm - 0.5f);
    }

    // The inverse standard normal of v (Abramowitz and Stegun 26.2.23); v <= 0 counts as 1e-5 and
    // v >= 1 as 0.99999.
    VORN_HD static float inverseNormal(float v) {
        if (!(v > 0.0f)) v = 1e-5f;
        if (v >= 1.0f) v = 0.99999f;
        const bool lower = v < 0.5f;
        const float p = lower ? v : 1.0f - v;
        const float t = Math::sqrt(-2.0f * Math::log(p));
        const float z = t - (2.515517f + 0.802853f * t + 0.010328f * t * t) /
                                (1.0f + 1.432788f * t + 0.189269f * t * t + 0.001308f * t * t * t);
        return lower ? -z : z;
    }

    // The groove height at groove coordinate d.
    VORN_HD static float grooveHeight(float d) {
        return (5.0f / 7.0f) * smoothstep(noise1(d, 0xEB8DEDB7ULL)) +
               (2.0f / 7.0f) * smoothstep(noise1(2.5f * d, 0x1221F2DA4ULL));
    }

    // The variation along the groove at d and angle alpha (in half turns).
    VORN_HD static float alongGroove(float d, float alpha) {
        float fd = __builtin_floorf(d);
        if (!(fd >= 0.0f)) fd = 0.0f;
        if (fd > 4.0e18f) fd = 4.0e18f;
        const uint64_t rg = static_cast<uint64_t>(fd);
        const float a = alpha * fd * 0.123f;
        const uint64_t offset = 0x7E6B6DDDULL + rg * 0x36913FEDULL;
        const float e1 = smoothstep(noise1(a, offset)), e2 = smoothstep(noise1(-a, offset));
        float g = d - fd;
        if (1.0f - g < g) g = 1.0f - g;
        return (e1 + e2) * (0.5f - g);
    }

    // The groove frame at an object-space point P with the object-space normal n.
    struct Groove {
        bool outside;
        float w;   // radial weight
        float gh;  // groove height
        float m;   // along-groove variation
        Vec3 n, T, B;
    };

    VORN_HD Groove groove(const Vec3& P, const Vec3& n) const {
        Groove g;
        g.outside = false;
        g.n = n;
        Vec3 p = hd::mul(P, pointScale);
        float J[9] = {0, 0, 0, 0, 0,
                      0, 0, 0, 0};  // J[3 r + i]: component r of the noise's change along axis i
        const bool distort = distortion_noise > 0.0f;
        if (distort) {
            const Vec3 q = hd::mul(p, distortionFrequency);
            const Vec3 n0 = Math::noise3(q);
            const float qv[3] = {q.x, q.y, q.z};
            for (int i = 0; i < 3; ++i) {
                float moved[3] = {qv[0], qv[1], qv[2]};
                moved[i] = qv[i] + 0.01f;
                const float h = moved[i] - qv[i];
                const Vec3 ni = Math::noise3(hd::vec3(moved[0], moved[1], moved[2]));
                J[i] = (ni.x - n0.x) / h, J[3 + i] = (ni.y - n0.y) / h, J[6 + i] = (ni.z - n0.z) / h;
            }
            p = hd::add(p, hd::mul(n0, distortion_noise));
        }
        const float rho = Math::sqrt(p.x * p.x + p.z * p.z);
        const float alpha = Math::atan2(p.z, p.x) * 0.31830987f;
        g.w = 1.0f;
        if (limit_radius) {
            const float R = radiusLimit;
            if (rho > R) {
                g.outside = true;
                return g;
            }
            const float inner = (1.0f - radius_falloff) * R;
            if (!(rho < inner)) {
                const float t = (rho - inner) / (R - inner);
                if (t > 1.0f)
                    g.w = 0.0f;
                else if (!(t < 0.0f)) {
                    const float x = 1.0f - t;
                    g.w = (3.0f - 2.0f * x) * x * x;
                }
            }
        }
        const float X = Math::pow(hd::absf(n.y), crossover);
        const float ay = hd::absf(p.y);
        const float d = (ay + (rho - ay) * X) * ringFrequency;
        const float s = p.y >= 0.0f ? 1.0f : -1.0f;
        Vec3 t = hd::vec3(X * p.x / (rho + 1e-5f), s * (1.0f - X), X * p.z / (rho + 1e-5f));
        if (distort) {
            const float k = distortion_noise * distortionFrequency;
            const Vec3 jt =
                hd::vec3(J[0] * t.x + J[1] * t.y + J[2] * t.z, J[3] * t.x + J[4] * t.y + J[5] * t.z,
                         J[6] * t.x + J[7] * t.y + J[8] * t.z);
            t = hd::add(t, hd::mul(jt, k));
        }
        t = hd::sub(t, hd::mul(n, t.x * n.x + t.y * n.y + t.z * n.z));
        const float len = Math::sqrt(t.x * t.x + t.y * t.y + t.z * t.z);
        if (len > 0.0f) {
            g.T = hd::mul(t, 1.0f / len);
            g.B = hd::cross(n, g.T);
        } else {
            const float sg = __builtin_copysignf(1.0f, n.z);
            const float k = -1.0f / (sg + n.z);
            g.T = hd::vec3(1.0f + sg * n.x * n.x * k, sg * n.x * n.y * k, -sg * n.x);
            g.B = hd::vec3(n.x * n.y * k, sg + n.y * n.y * k, -n.y);
        }
        if (g.w <= 0.0f) {
            g.outside = true;
            return g;
        }
        g.gh = grooveHeight(d);
        g.m = angular_noise != 0.0f ? alongGroove(d, alpha) : 0.5f;
        return g;
    }

    // The tilted normal for the slope factor k: (n - g1 T - g2 B) / sqrt(1 + g1^2 + g2^2).
    VORN_HD Vec3 tilted(const Groove& g, float k) const {
        const float g1 = inverseNormal(g.gh) * k * angularFactor;
        const float g2 = inverseNormal(g.m) * k * angular_noise * angularFactor;
        const float L = Math::sqrt(1.0f + g1 * g1 + g2 * g2);
        return hd::mul(hd::sub(g.n, hd::add(hd::mul(g.T, g1), hd::mul(g.B, g2))), 1.0f / L);
    }

    VORN_HD void color(const Vec3& P, const Vec3& n, float* out) const {
        const Groove g = groove(P, n);
        float x = 1.0f;
        if (!g.outside) x = hd::absf(dot(tilted(g, g.w), g.n));
        // x = 1 (an untilted groove) gives color_1.
        if (x >= 1.0f) {
            out[0] = color_1.r, out[1] = color_1.g, out[2] = color_1.b;
        } else if (x > 0.0f) {
            out[0] = color_2.r + (color_1.r - color_2.r) * x,
            out[1] = color_2.g + (color_1.g - color_2.g) * x,
            out[2] = color_2.b + (color_1.b - color_2.b) * x;
        } else {
            out[0] = color_2.r, out[1] = color_2.g, out[2] = color_2.b;
        }
    }

    // The tilted object-space normal of the bump; false outside the grooves (no bump).
    VORN_HD bool bumpNormal(const Vec3& P, const Vec3& n, Vec3& out) const {
        const Groove g = groove(P, n);
        if (g.outside) return false;
        out = tilted(g, g.w * bump_height * 0.01f);
        return true;
    }
};

}  // namespace vorn::tex
