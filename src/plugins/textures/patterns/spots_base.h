#pragma once
// The algorithm of the spots texture and its bump, shared by the CPU texture and its GPU program:
// the node's fields in the order and widths of the GPU block, and the spot sum of a texture point.
// Spots sit on the feature points of the Worley cell scheme (the node's own count table), each with
// its own random radius; circular, square or diamond by the metric.

#include <stdint.h>

#include "patterns/host_device.h"
#include "patterns/worley_cellular.h"

namespace vorn::tex {

template <class Math>
struct spots_base {
    using Color = typename Math::Color;
    using Matrix = typename Math::Matrix;
    using Vec3 = hd::Vec3;

    enum { kCircular = 0, kSquare = 1, kDiamond = 2 };

    Color inside_color;
    Color outside_color;
    int32_t cell_type;
    float scale;
    float bump_height;
    float density;
    float radius;
    float falloff;
    float distortion;
    float distortion_scale;
    int32_t levels;
    float level_scale;
    float intensity_multiplier;
    int32_t seed;
    int32_t invert;
    int32_t texture_space;
    int32_t sync;
    Matrix transform_obj_to_uv;
    // Set by init.
    uint32_t table[256];  // Poisson counts
    float inverseFalloff;
    float inverseDistortionScale;
    float levelWeight;

    VORN_HD int metric() const {
        return cell_type == kSquare || cell_type == kDiamond ? cell_type : kCircular;
    }

    // The sum of the spot profiles at P for one level; with gradient non-null also the sum of the
    // profile slopes along their directions.
    VORN_HD float spotSum(const Vec3& P, Vec3* gradient) const {
        const int type = metric();
        const int32_t qx = hd::cellFloor(P.x), qy = hd::cellFloor(P.y), qz = hd::cellFloor(P.z);
        const float f[3] = {P.x - static_cast<float>(qx), P.y - static_cast<float>(qy),
                            P.z - static_cast<float>(qz)};
        float lo[3], hi[3];
        for (int a = 0; a < 3; ++a) {
            lo[a] = type == kCircular ? f[a] * f[a] : hd::absf(f[a]);
            hi[a] = type == kCircular ? (1.0f - f[a]) * (1.0f - f[a]) : hd::absf(1.0f - f[a]);
        }
        const float bound = type == kCircular ? radius * radius : hd::absf(radius);
        const float k = inverseFalloff;
        float sum = 0.0f;
        Vec3 G = hd::vec3(0.0f, 0.0f, 0.0f);
        for (int c = -1; c < kWorleyNeighbours; ++c) {
            int ox = 0, oy = 0, oz = 0;
            if (c >= 0) {
                const WorleyNeighbour nb = worleyNeighbour(c);
                ox = nb.x, oy = nb.y, oz = nb.z;
                const int o[3] = {ox, oy, oz};
                float dist = 0.0f;
                for (int a = 0; a < 3; ++a) dist += o[a] < 0 ? lo[a] : (o[a] > 0 ? hi[a] : 0.0f);
                if (!(dist < bound)) continue;
            }
            const int32_t cx = qx + ox, cy = qy + oy, cz = qz + oz;
            const float rx = P.x - static_cast<float>(cx), ry = P.y - static_cast<float>(cy),
                        rz = P.z - static_cast<float>(cz);
            const uint32_t h = worleyCellHash(cx, cy, cz);
            const uint32_t count = table[h >> 24];
            uint32_t id = worleyNext(h);
            for (uint32_t j = 0; j < count; ++j) {
                const uint32_t s1 = worleyNext(id), s2 = worleyNext(s1), s3 = worleyNext(s2);
                const uint32_t pointId = id;
                id = worleyNext(s3);
                const Vec3 delta = hd::vec3(worleyUnit(s1) - rx, worleyUnit(s2) - ry, worleyUnit(s3) - rz);
                float d;
                if (type == kCircular) {
                    const float dd = dot(delta, delta);
                    if (!(dd < bound)) continue;
                    d = Math::sqrt(dd);
                } else if (type == kSquare) {
                    const float ax = hd::absf(delta.x), ay = hd::absf(delta.y), az = hd::absf(delta.z);
                    d = ax > ay ? ax : ay;
                    if (az > d) d = az;
                    if (!(d < bound)) continue;
                } else {
                    d = hd::absf(delta.x) + hd::absf(delta.y) + hd::absf(delta.z);
                    if (!(d < bound)) continue;
                }
                const uint32_t a =
                    1030353375u - 1985982991u * pointId - 636118919u * static_cast<uint32_t>(seed);
                const float r = worleyUnit(a) * radius;
                if (!(r > 0.0f) || d > r) continue;
                const float rho = 1.0f / r;
                const float s = type == kCircular ? rho * d : d / r;
                float v, slope;
                if (!invert) {
                    const float t = (1.0f - s) * k;
                    v = !(t >= 0.0f) ? 0.0f : (t > 1.0f ? 1.0f : hd::smooth(t));
                    slope = t >= 0.0f && t <= 1.0f ? k * (4.0f * t * (1.0f - t)) * rho : 0.0f;
                } else {
                    float sigma = 0.0f, ds = 0.0f;
                    if (s > 1.0f) {
                        sigma = 1.0f;
                    } else if (!(s < 0.0f)) {
                        sigma = hd::smooth(s);
                        ds = 4.0f * (1.0f - s) * s;
                    }
                    v = Math::pow(sigma, k);
                    slope = v * ds * (k * rho);
                }
                sum += v;
                if (gradient) addInPlace(G, hd::mul(direction(type, delta), slope));
            }
        }
        if (gradient) *gradient = G;
        return sum;
    }

    // The direction of a point's slope from its offset: towards the centre for Circular (none for
    // a zero offset), the dominant axis for Square, the signs of the axes for Diamond.
    VORN_HD static Vec3 direction(int type, const Vec3& delta) {
        if (type == kSquare) {
            const float ax = hd::absf(delta.x), ay = hd::absf(delta.y), az = hd::absf(delta.z);
            if (ax > ay && ax > az) return hd::vec3(delta.x > 0.0f ? 1.0f : -1.0f, 0.0f, 0.0f);
            if (ay > az) return hd::vec3(0.0f, delta.y > 0.0f ? 1.0f : -1.0f, 0.0f);
            return hd::vec3(0.0f, 0.0f, delta.z > 0.0f ? 1.0f : -1.0f);
        }
        if (type == kDiamond)
            return hd::vec3(delta.x > 0.0f ? 1.0f : -1.0f, delta.y > 0.0f ? 1.0f : -1.0f,
                            delta.z > 0.0f ? 1.0f : -1.0f);
        const float dd = dot(delta, delta);
        if (!(dd > 0.0f)) return hd::vec3(0.0f, 0.0f, 0.0f);
        return hd::mul(delta, 1.0f / Math::sqrt(dd));
    }

    // Radical inverse of i in base 2 or 3.
    VORN_HD static float radicalInverse(uint32_t i, uint32_t base) {
        const float step = base == 2 ? 0.5f : 0.33333334f;
        float w = step, r = 0.0f;
        while (i > 0) {
            r += static_cast<float>(i % base) * w;
            i /= base;
            w *= step;
        }
        return r;
    }

    // The x offset factor of the levels: 1 / the cell hash of (levels, seed, 1).
    VORN_HD float levelPhi() const { return 1.0f / static_cast<float>(worleyCellHash(levels, seed, 1)); }

    // The point of the next level after level i.
    VORN_HD Vec3 nextLevel(const Vec3& P, int32_t i, float phi) const {
        const uint32_t u = static_cast<uint32_t>(i);
        const Vec3 o = hd::vec3(static_cast<float>(i) * phi, radicalInverse(u, 2), radicalInverse(u, 3));
        return hd::mul(hd::add(P, hd::mul(o, 10.0f)), level_scale);
    }

    VORN_HD Vec3 distorted(const Vec3& P) const {
        if (!(distortion > 0.0f)) return P;
        return hd::add(P, hd::mul(Math::noise3(hd::mul(P, inverseDistortionScale)), distortion));
    }

    // The weighted sum over the levels at the texture point P (distortion included), stopping
    // once it reaches 1.
    VORN_HD float total(const Vec3& P0) const {
        Vec3 P = distorted(P0);
        const float phi = levelPhi();
        float sum = 0.0f, weight = 1.0f;
        for (int32_t i = 0; i < levels; ++i) {
            sum += spotSum(P, nullptr) * weight;
            if (sum >= 1.0f) break;
            P = nextLevel(P, i, phi);
            weight *= levelWeight;
        }
        return sum;
    }

    VORN_HD void color(const Vec3& P, float* out) const {
        float t = hd::absf(total(P));
        if (t > 1.0f) t = 1.0f;
        const Color& a = outside_color;
        const Color& b = inside_color;
        if (t > 0.0f && t < 1.0f) {
            out[0] = a.r + (b.r - a.r) * t, out[1] = a.g + (b.g - a.g) * t, out[2] = a.b + (b.b - a.b) * t;
        } else if (t >= 1.0f) {
            out[0] = b.r, out[1] = b.g, out[2] = b.b;
        } else {
            out[0] = a.r, out[1] = a.g, out[2] = a.b;
        }
    }

    // The texture-space bump gradient: every level's slope sum, weighted, times bump_height.
    VORN_HD Vec3 bumpGradient(const Vec3& P0) const {
        Vec3 P = distorted(P0);
        const float phi = levelPhi();
        Vec3 G = hd::vec3(0.0f, 0.0f, 0.0f);
        float weight = 1.0f;
        for (int32_t i = 0; i < levels; ++i) {
            Vec3 E;
            spotSum(P, &E);
            addInPlace(G, hd::mul(E, weight));
            P = nextLevel(P, i, phi);
            weight *= levelWeight;
        }
        return hd::mul(G, bump_height);
    }
};

}  // namespace vorn::tex
