#pragma once
// The algorithm of the Worley scratches texture, shared by the CPU texture and its GPU program:
// the parameter values and derived fields in the order and widths of the GPU block, and the
// evaluation of a texture point. Math is the host's or the device's math policy.
//
// Scratch centres are the feature points of a cellular point process (unit cubes, a Poisson count
// per cube, points placed by the cube's generator); each point carries a flat double cone around
// its axis whose soft profile adds to the coverage of the shading point.

#include <stdint.h>

#include "patterns/host_device.h"
#include "patterns/worley_cellular.h"

namespace vorn::tex {

template <class Math>
struct scratches_worley_base {
    using Color = typename Math::Color;
    using Matrix = typename Math::Matrix;
    using Vec3 = hd::Vec3;

    Color inside_color;
    Color outside_color;
    float scale;
    float bump_height;
    float density;
    float size;
    float thinness;
    float falloff;
    float directional_noise;
    int32_t direction_field;  // 0 linear, 1 spherical, 2 cylindrical, 3 box, 4 normal
    float noise;
    float noise_scale;
    int32_t levels;
    float level_scale;
    int32_t sync;
    int32_t texture_space;
    Matrix transform_obj_to_uv;
    // Derived by init.
    float cosMaxAngle;
    float axialScale;
    float sizeSquared;
    float inverseSize;
    const int32_t* countTable;  // 256 counts (on the GPU: the uploaded table's device address)

    static constexpr float kBumpScale = -0.3f;

    // The scratch axis of a feature point at F (n: the surface normal, for the normal field).
    VORN_HD Vec3 baseAxis(const Vec3& F, const double* n) const {
        switch (direction_field) {
            case 1: {
                const float l = Math::sqrt(F.x * F.x + F.y * F.y + F.z * F.z);
                return hd::vec3(F.x / l, F.y / l, F.z / l);
            }
            case 2: {
                const float l = Math::sqrt(F.x * F.x + F.y * F.y);
                return hd::vec3(-F.y / l, F.x / l, 0.0f);
            }
            case 3: {
                const float ax = hd::absf(F.x), ay = hd::absf(F.y), az = hd::absf(F.z);
                if ((ax > ay && ax > az) || ay > az) return hd::vec3(0.0f, 0.0f, 1.0f);
                return hd::vec3(1.0f, 0.0f, 0.0f);
            }
            case 4:
                if (n[2] >= -0.9999999) {
                    const double a = -1.0 / (1.0 + n[2]);
                    return hd::vec3(static_cast<float>(1.0 + a * n[0] * n[0]),
                                    static_cast<float>(a * n[0] * n[1]), static_cast<float>(-n[0]));
                }
                return hd::vec3(1.0f, 0.0f, 0.0f);
            default:
                return hd::vec3(1.0f, 0.0f, 0.0f);
        }
    }

    // The axis D tilted by up to the largest angle: r drives the tilt, phi is its azimuth.
    VORN_HD Vec3 tilted(const Vec3& D, float r, float phi) const {
        const float c = 1.0f - (1.0f - cosMaxAngle) * r;
        const float s = Math::sqrt(hd::clampTo(1.0f - c * c, 0.0f, 1.0f));
        const float sign = __builtin_copysignf(1.0f, D.z);
        const float mu = -1.0f / (sign + D.z);
        const float nu = D.x * D.y * mu;
        const Vec3 b1 = hd::vec3(1.0f + sign * D.x * D.x * mu, sign * nu, -sign * D.x);
        const Vec3 b2 = hd::vec3(nu, sign + D.y * D.y * mu, -D.y);
        const float cp = Math::cos(phi), sp = Math::sin(phi);
        return hd::vec3(c * D.x + s * (cp * b1.x + sp * b2.x), c * D.y + s * (cp * b1.y + sp * b2.y),
                        c * D.z + s * (cp * b1.z + sp * b2.z));
    }

    // The coverage of one level at Q; with gradient non-null also its gradient.
    VORN_HD float coverage(const Vec3& Q, const double* n, Vec3* gradient) const {
        // The centre cell, the faces, the edges and the corners.
        constexpr int8_t order[27][3] = {
            {0, 0, 0},   {1, 0, 0},   {-1, 0, 0}, {0, 1, 0},   {0, -1, 0},  {0, 0, 1},   {0, 0, -1},
            {1, 1, 0},   {-1, 1, 0},  {1, -1, 0}, {-1, -1, 0}, {1, 0, 1},   {-1, 0, 1},  {1, 0, -1},
            {-1, 0, -1}, {0, 1, 1},   {0, 1, -1}, {0, -1, 1},  {0, -1, -1}, {1, 1, 1},   {1, 1, -1},
            {1, -1, 1},  {1, -1, -1}, {-1, 1, 1}, {-1, 1, -1}, {-1, -1, 1}, {-1, -1, -1}};
        const int32_t ix = hd::cellFloor(Q.x), iy = hd::cellFloor(Q.y), iz = hd::cellFloor(Q.z);
        const float fx = Q.x - __builtin_floorf(Q.x), fy = Q.y - __builtin_floorf(Q.y),
                    fz = Q.z - __builtin_floorf(Q.z);
        const float lo[3] = {fx * fx, fy * fy, fz * fz};
        const float hi[3] = {(1.0f - fx) * (1.0f - fx), (1.0f - fy) * (1.0f - fy), (1.0f - fz) * (1.0f - fz)};
        float U = 0.0f;
        Vec3 G = hd::vec3(0.0f, 0.0f, 0.0f);
        for (int c = 0; c < 27; ++c) {
            const int ox = order[c][0], oy = order[c][1], oz = order[c][2];
            if (c > 0) {
                float dist = 0.0f;
                const int o[3] = {ox, oy, oz};
                for (int a = 0; a < 3; ++a) dist += o[a] < 0 ? lo[a] : (o[a] > 0 ? hi[a] : 0.0f);
                if (!(dist < sizeSquared)) continue;
            }
            const int32_t cx = ix + ox, cy = iy + oy, cz = iz + oz;
            const uint32_t h = worleyCellHash(cx, cy, cz);
            const int32_t count = countTable[h >> 24];
            uint32_t s = h;
            for (int32_t k = 0; k < count; ++k) {
                const uint32_t s1 = worleyNext(s), s2 = worleyNext(s1), s3 = worleyNext(s2),
                               s4 = worleyNext(s3), s5 = worleyNext(s4);
                s = s5;
                const Vec3 F =
                    hd::vec3(static_cast<float>(cx) + worleyUnit(s1), static_cast<float>(cy) + worleyUnit(s2),
                             static_cast<float>(cz) + worleyUnit(s3));
                const Vec3 d = hd::sub(F, Q);
                if (d.x * d.x + d.y * d.y + d.z * d.z > sizeSquared) continue;
                Vec3 D = baseAxis(F, n);
                if (directional_noise > 0.0f)
                    D = tilted(D, worleyUnit(s4), static_cast<float>(s5) * 1.4629181e-9f + 7.3145906e-10f);
                const float along = d.x * D.x + d.y * D.y + d.z * D.z;
                const Vec3 q = hd::sub(d, hd::mul(D, along));
                const float perp = Math::sqrt(q.x * q.x + q.y * q.y + q.z * q.z);
                const float m = perp * inverseSize + hd::absf(along) * axialScale;
                if (!(m <= 1.0f)) continue;
                const float t = m * m;
                const float S = 3.0f * t * t - 2.0f * t * t * t;
                float E = 1.0f - S;
                if (falloff > 0.0f && falloff != 1.0f) E = Math::pow(E, falloff);
                U += E;
                if (gradient && 1.0f - S > 0.0f) {
                    const float Dm = E * falloff / (1.0f - S) * m * 4.0f * t * (1.0f - t);
                    const float axial = hd::absf(along) * axialScale;
                    float g = -1.0f;
                    if (!(axial > 0.1f)) {
                        const float v = 10.0f * axial;
                        g = -(3.0f * v * v - 2.0f * v * v * v);
                    }
                    const float R = -Dm * inverseSize / (perp + inverseSize);
                    float A = g * axialScale * Dm;
                    if (along < 0.0f) A = -A;
                    addInPlace(G, hd::add(hd::mul(q, R), hd::mul(D, A)));
                }
            }
            if (U >= 1.0f) break;
        }
        if (gradient) *gradient = G;
        return U;
    }

    // The point of level k: P w + k, its x displaced by turbulence when noise is on.
    VORN_HD Vec3 levelPoint(const Vec3& P, float w, int k) const {
        const float fk = static_cast<float>(k);
        Vec3 Q = hd::vec3(P.x * w + fk, P.y * w + fk, P.z * w + fk);
        if (noise > 0.0f) Q.x = Q.x + noise * Math::turbulence(Q, noise_scale + 0.00001f);
        return Q;
    }

    // The coverage summed over the levels (each divided by its frequency), clamped to [0, 1].
    VORN_HD float total(const Vec3& P, const double* n) const {
        float w = 1.0f, sum = 0.0f;
        for (int32_t k = 0; k < levels; ++k) {
            sum += coverage(levelPoint(P, w, k), n, nullptr) / w;
            w *= level_scale;
        }
        return hd::clampTo(sum, 0.0f, 1.0f);
    }

    VORN_HD void color(const Vec3& P, const double* n, float* out) const {
        const float t = total(P, n);
        out[0] = outside_color.r + (inside_color.r - outside_color.r) * t;
        out[1] = outside_color.g + (inside_color.g - outside_color.g) * t;
        out[2] = outside_color.b + (inside_color.b - outside_color.b) * t;
    }

    // The gradients of the levels summed unweighted, times bump_height and the bump scale (still in
    // texture space).
    VORN_HD Vec3 bumpGradient(const Vec3& P, const double* n) const {
        float w = 1.0f;
        Vec3 sum = hd::vec3(0.0f, 0.0f, 0.0f);
        for (int32_t k = 0; k < levels; ++k) {
            Vec3 G;
            coverage(levelPoint(P, w, k), n, &G);
            addInPlace(sum, G);
            w *= level_scale;
        }
        return hd::mul(sum, bump_height * kBumpScale);
    }
};

}  // namespace vorn::tex
