// GPU program of the curvature texture. Block (80 bytes): negative, zero and positive colours at
// 0, 12, 24, cutoff 36, radius 40, the radius map's pointer 48 (not read here), samples 56,
// adaptive radius 60, same material only 64, sync 68, inverse cutoff 72, scene radius 76.

#include "gpu/device.h"
#include "gpu/poisson_device.h"

VORN_CALLABLE void __direct_callable__shade(const vornGPU_state* s, const void* block, float* out) {
    using namespace vorn::gpu;
    const float* f = static_cast<const float*>(block);
    const int32_t* k = static_cast<const int32_t*>(block);
    const float* negative = f;
    const float* zero = f + 3;
    const float* positive = f + 6;
    const int samples = k[14], adaptive = k[15], sameMaterial = k[16];
    float r = f[19];
    if (adaptive) r *= s->approximate_pixel_size;
    const float* P = s->hit_point;
    const float* N = s->normal;
    float T1[3], T2[3];
    tangentFrame(N, T1, T2, -0.9999999f);
    float W = 1.0f, Sn[3] = {N[0], N[1], N[2]}, Sd[3] = {0.0f, 0.0f, 0.0f}, Sdn = 0.0f, Sdd = 0.0f;
    const float r2 = r * r;
    if (samples > 0) {
        const float q1 = vorn_gpu_random(s), q2 = vorn_gpu_random(s);
        for (int j = 0; j < samples; ++j) {
            const int i = 2 * j;
            float a1, a2, b1, b2;
            if (i < VORN_SEQUENTIAL_POISSON_POINT_COUNT) {
                a1 = wrap01(q1 + kPoints[2 * i]), a2 = wrap01(q2 + kPoints[2 * i + 1]);
                b1 = wrap01(q1 + kPoints[2 * i + 2]), b2 = wrap01(q2 + kPoints[2 * i + 3]);
            } else {
                a1 = vorn_gpu_random(s), a2 = vorn_gpu_random(s);
                b1 = vorn_gpu_random(s), b2 = vorn_gpu_random(s);
            }
            const float z = 2.0f * a1 - 1.0f;
            const float zz = 1.0f - z * z;
            const float ring = (zz > 0.0f ? sqrtf_(zz) : 0.0f) * 5.0f * r;
            const float phi = 6.2831855f * a2;
            const float origin[3] = {P[0] + ring * cosf_(phi), P[1] + ring * sinf_(phi), P[2] + 5.0f * r * z};
            const float rho = sqrtf_(b1 > 0.0f ? b1 : 0.0f) * r;
            const float psi = 6.2831855f * b2;
            const float c = rho * cosf_(psi), sn = rho * sinf_(psi);
            float dir[3];
            for (int m = 0; m < 3; ++m) dir[m] = P[m] + c * T1[m] + sn * T2[m] - origin[m];
            normalize3(dir);
            vornGPU_hit hit;
            if (!vorn_gpu_trace(origin, dir, vorn_gpu_scene_record.scene_epsilon, 6.0f * r, &hit)) continue;
            if (sameMaterial && hit.material != s->material) continue;
            const float d[3] = {hit.point[0] - P[0], hit.point[1] - P[1], hit.point[2] - P[2]};
            const float e = dot3(d, d);
            if (!(e <= r2)) continue;
            const float q = e / r2 - 1.0f;
            const float w = q * q;
            if (!(w > 0.0f)) continue;
            float n[3] = {hit.normal[0], hit.normal[1], hit.normal[2]};
            normalize3(n);
            if (dot3(N, n) < 0.0f) n[0] = -n[0], n[1] = -n[1], n[2] = -n[2];
            W += w;
            for (int m = 0; m < 3; ++m) Sd[m] += w * d[m], Sn[m] += w * n[m];
            Sdn += w * dot3(n, d);
            Sdd += w * e;
        }
    }
    // The algebraic sphere u0 + U x + t |x|^2 fitted to the points and normals.
    const float kw = 1.0f / W;
    const float m[3] = {kw * Sd[0], kw * Sd[1], kw * Sd[2]};
    const float kn[3] = {kw * Sn[0], kw * Sn[1], kw * Sn[2]};
    const float v = kw * Sdd - dot3(m, m);
    const float t = v <= 0.0f ? 0.0f : 0.5f * (kw * Sdn - dot3(kn, m)) / v;
    const float U[3] = {kn[0] - 2.0f * t * m[0], kn[1] - 2.0f * t * m[1], kn[2] - 2.0f * t * m[2]};
    const float u0 = -dot3(U, m) - t * kw * Sdd;
    const float D = dot3(U, U) - 4.0f * u0 * t;
    const float kappa = D > 0.0f ? 2.0f * t / sqrtf_(D) : 0.0f;
    if (kappa != kappa) {
        out[0] = 0.0f, out[1] = 1.0f, out[2] = 0.0f;
        return;
    }
    copy3(zero, out);
    if (kappa != 0.0f) {
        float amount = absf(kappa) * f[18];
        if (!(amount <= 1.0f)) amount = 1.0f;
        blend(zero, kappa > 0.0f ? positive : negative, amount, out);
    }
}

VORN_CALLABLE void __direct_callable__bump(const vornGPU_state*, const void*, float*) {}

VORN_CALLABLE int __direct_callable__info(const vornGPU_state*, const void*, int, void*) {
    return 0;
}
