#pragma once
// The Worley cellular function and the evaluator of the Worley texture, shared by the CPU texture
// and its GPU program: the node's fields in the order and widths of the GPU block, and the scalar
// field at a texture point. The field sums, over one or more levels of ever finer scale, a weighted
// combination of the distances to the three nearest feature points of the Worley cell scheme, in
// one of three metrics, after an optional noise displacement of the point.

#include <stdint.h>

#include "patterns/host_device.h"
#include "patterns/worley_cellular.h"

namespace vorn::tex {

// Above this many levels the field stops adding levels: the interface offers at most 10, and init
// evaluates the field 4096 times per level.
enum { kWorleyMaxLevels = 64 };

template <class Math>
struct Worley_base {
    using Color = typename Math::Color;
    using Matrix = typename Math::Matrix;
    using Vec3 = hd::Vec3;

    enum { kCircular = 0, kSquare = 1, kDiamond = 2 };

    Color color_1;
    Color color_2;
    int32_t cell_type;
    float scale;
    float bump_height;
    float contrast;
    float low;
    float high;
    float shape_1;
    float shape_2;
    float shape_3;
    int32_t levels;
    float level_scale;
    float noise;
    float noise_scale;
    int32_t texture_space;
    int32_t sync;
    Matrix transform_obj_to_uv;
    // Set by init.
    float rangeLow;
    float rangeHigh;
    float rangeScale;
    float inverseScale;
    float inverseNoiseScale;

    // The field at a point, in the metric that cell_type picks (unknown values: Circular).
    VORN_HD float evaluate(const Vec3& point) const {
        Vec3 p = point;
        if (cell_type == kSquare) return cellularSquare(p);
        if (cell_type == kDiamond) return cellularDiamond(p);
        return cellularCircular(p);
    }

    // Each takes the point by reference and leaves it displaced and scaled.
    VORN_HD float cellularCircular(Vec3& p) const { return cellular<kCircular>(p); }
    VORN_HD float cellularSquare(Vec3& p) const { return cellular<kSquare>(p); }
    VORN_HD float cellularDiamond(Vec3& p) const { return cellular<kDiamond>(p); }

    // floor(v) as a 32-bit cube index; values outside the 32-bit range (and NaN) give the most
    // negative one.
    VORN_HD static int32_t cube(float v) {
        const float f = __builtin_floorf(v);
        if (!(f >= -2147483648.0f && f < 2147483648.0f)) return static_cast<int32_t>(0x80000000u);
        return static_cast<int32_t>(f);
    }

    // The three smallest distances so far, D[0] <= D[1] <= D[2].
    VORN_HD static void insert(float d, float* D) {
        if (!(d < D[2])) return;
        if (d < D[1]) {
            D[2] = D[1];
            if (d < D[0]) {
                D[1] = D[0];
                D[0] = d;
            } else {
                D[1] = d;
            }
        } else {
            D[2] = d;
        }
    }

    template <int Metric>
    VORN_HD static void visit(int32_t qx, int32_t qy, int32_t qz, const Vec3& S, float* D) {
        const uint32_t h = worleyCellHash(qx, qy, qz);
        const int32_t n = worleyPoissonCount(h >> 24);
        uint32_t s = worleyNext(h);
        const float lx = S.x - static_cast<float>(qx);
        const float ly = S.y - static_cast<float>(qy);
        const float lz = S.z - static_cast<float>(qz);
        for (int32_t i = 0; i < n; ++i) {
            s = worleyNext(s);
            const float x = worleyUnit(s);
            s = worleyNext(s);
            const float y = worleyUnit(s);
            s = worleyNext(s);
            const float z = worleyUnit(s);
            s = worleyNext(s);
            const float dx = x - lx, dy = y - ly, dz = z - lz;
            float d;
            if (Metric == kCircular) {
                d = (dy * dy + dx * dx) + dz * dz;
            } else if (Metric == kSquare) {
                const float ax = hd::absf(dx), ay = hd::absf(dy), az = hd::absf(dz);
                d = ax > ay ? ax : ay;
                d = az > d ? az : d;
            } else {
                d = (hd::absf(dx) + hd::absf(dy)) + hd::absf(dz);
            }
            insert(d, D);
        }
    }

    // The three nearest distances at S in the metric: the home cube, then every neighbour whose
    // bound is still below the third distance.
    template <int Metric>
    VORN_HD static void search(const Vec3& S, float* D) {
        const int32_t kx = cube(S.x), ky = cube(S.y), kz = cube(S.z);
        const float fx = S.x - static_cast<float>(kx);
        const float fy = S.y - static_cast<float>(ky);
        const float fz = S.z - static_cast<float>(kz);
        const float ux = (1.0f - S.x) + static_cast<float>(kx);
        const float uy = (1.0f - S.y) + static_cast<float>(ky);
        const float uz = (1.0f - S.z) + static_cast<float>(kz);
        float lower[3], upper[3];
        if (Metric == kCircular) {
            lower[0] = fx * fx, lower[1] = fy * fy, lower[2] = fz * fz;
            upper[0] = ux * ux, upper[1] = uy * uy, upper[2] = uz * uz;
        } else {
            lower[0] = hd::absf(fx), lower[1] = hd::absf(fy), lower[2] = hd::absf(fz);
            upper[0] = hd::absf(ux), upper[1] = hd::absf(uy), upper[2] = hd::absf(uz);
        }
        D[0] = D[1] = D[2] = 1e20f;
        visit<Metric>(kx, ky, kz, S, D);
        for (int k = 0; k < kWorleyNeighbours; ++k) {
            const WorleyNeighbour o = worleyNeighbour(k);
            float bound = 0.0f;
            if (o.x) bound = o.x < 0 ? lower[0] : upper[0];
            if (o.y) bound = bound + (o.y < 0 ? lower[1] : upper[1]);
            if (o.z) bound = bound + (o.z < 0 ? lower[2] : upper[2]);
            if (bound < D[2]) visit<Metric>(kx + o.x, ky + o.y, kz + o.z, S, D);
        }
    }

    template <int Metric>
    VORN_HD float cellular(Vec3& P) const {
        if (noise > 0.0f) {
            Vec3 q = hd::mul(P, inverseNoiseScale);
            Vec3 N = hd::vec3(0.0f, 0.0f, 0.0f);
            float w = 1.0f;
            for (int i = 0; i < 3; ++i) {
                N = hd::add(N, hd::mul(Math::noise3(q), 1.0f / w));
                w = w + w;
                q = hd::mul(q, 2.0f);
            }
            P = hd::add(P, hd::mul(N, noise));
        }
        if (levels < 1) return 0.0f;
        const int32_t n = levels > kWorleyMaxLevels ? static_cast<int32_t>(kWorleyMaxLevels) : levels;
        float sum = 0.0f;
        float a = 2.5116162f;
        for (int32_t level = 0; level < n; ++level) {
            const Vec3 S = hd::mul(P, 0.39815f);
            float D[3];
            search<Metric>(S, D);
            float F1 = D[0], F2 = D[1], F3 = D[2];
            if (Metric == kCircular) F1 = Math::sqrt(F1), F2 = Math::sqrt(F2), F3 = Math::sqrt(F3);
            sum = sum + (shape_2 * F2 + shape_1 * F1 + shape_3 * F3) * a;
            a = a / level_scale;
            P = hd::mul(P, level_scale);
        }
        return sum;
    }

    // The normalised field: (v - rangeLow) * rangeScale limited to [0, 1] (not >= 0, NaN too: 0),
    // raised to the contrast.
    VORN_HD float normalised(float v) const {
        float t = (v - rangeLow) * rangeScale;
        if (!(t >= 0.0f)) t = 0.0f;
        if (t > 1.0f) t = 1.0f;
        return Math::pow(t, contrast);
    }

    // The colour of a texture point (already scaled by inverseScale).
    VORN_HD void color(const Vec3& P, float* out) const {
        const float f = normalised(evaluate(P));
        if (!(f > 0.0f)) {
            out[0] = color_1.r, out[1] = color_1.g, out[2] = color_1.b;
        } else if (f >= 1.0f) {
            out[0] = color_2.r, out[1] = color_2.g, out[2] = color_2.b;
        } else {
            out[0] = color_1.r + (color_2.r - color_1.r) * f;
            out[1] = color_1.g + (color_2.g - color_1.g) * f;
            out[2] = color_1.b + (color_2.b - color_1.b) * f;
        }
    }
};

}  // namespace vorn::tex

namespace vorn {

// The forward-difference gradient of the normalised field at P, times height * 100.
template <class Math>
VORN_HD tex::hd::Vec3 computeBumpGradient(const tex::Worley_base<Math>& e, const tex::hd::Vec3& P,
                                          float height) {
    const float step = 0.01f;
    const float b = e.normalised(e.evaluate(P));
    const float vx = e.normalised(e.evaluate(tex::hd::vec3(P.x + step, P.y, P.z)));
    const float vy = e.normalised(e.evaluate(tex::hd::vec3(P.x, P.y + step, P.z)));
    const float vz = e.normalised(e.evaluate(tex::hd::vec3(P.x, P.y, P.z + step)));
    const float k = height * 100.0f;
    return tex::hd::vec3((vx - b) * k, (vy - b) * k, (vz - b) * k);
}

}  // namespace vorn
