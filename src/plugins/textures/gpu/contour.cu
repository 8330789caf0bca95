// GPU program of the contour texture. Block (104 bytes): background 0, colour 12, width 24, angle
// 28, outline and part multipliers 32, 36, quality 40, the outline, material, part and interior
// switches 44-56, pixels 60, sync 64, the radius map's pointer 72 (not read here), probe base 80,
// width 84, cosine of the crease angle 88, interior, outline and part limits 92, 96, 100.

#include "gpu/device.h"
#include "gpu/poisson_device.h"

VORN_CALLABLE void __direct_callable__shade(const vornGPU_state* s, const void* block, float* out) {
    using namespace vorn::gpu;
    const float* f = static_cast<const float*>(block);
    const int32_t* k = static_cast<const int32_t*>(block);
    copy3(f, out);
    if (s->depth != 0) return;
    const int outline = k[11], material = k[12], part = k[13], interior = k[14], pixels = k[15];
    const int base = k[20];
    const float cosAngle = f[22], interiorLimit = f[23], outlineLimit = f[24], partLimit = f[25];
    const float* O = s->origin;
    const float* D = s->direction;
    const float* P = s->hit_point;
    const float* N = s->normal;
    const double tHit = s->hit_distance;
    float T1[3], T2[3];
    tangentFrame(D, T1, T2, -0.9999999f);
    const double w = absf(dot3(N, D));
    const float importance = s->importance > 0.0f ? s->importance : 0.0f;
    const float counted = sqrtf_(importance) * static_cast<float>(base);
    int count = counted >= 4096.0f ? 4096 : static_cast<int>(counted);
    if (count < 3) count = 3;
    float r = f[21];
    if (pixels) r *= s->direct_pixel_size;
    if (!(r > 0.0f)) return;
    const float q1 = vorn_gpu_random(s), q2 = vorn_gpu_random(s);
    const double depthStep = 2.0 * r;
    const double t0 = tHit - (2.0 * r * 1.1) / (w + 0.1);
    for (int i = 0; i < count; ++i) {
        float a1, a2;
        if (i < VORN_SEQUENTIAL_POISSON_POINT_COUNT) {
            a1 = wrap01(q1 + kPoints[2 * i]), a2 = wrap01(q2 + kPoints[2 * i + 1]);
        } else {
            a1 = vorn_gpu_random(s), a2 = vorn_gpu_random(s);
        }
        const float K = (static_cast<float>(i) + a1) / static_cast<float>(count);
        const float psi = 6.2831855f * a2;
        const float c = cosf_(psi) * r * K, sn = sinf_(psi) * r * K;
        float dir[3], origin[3];
        for (int m = 0; m < 3; ++m) dir[m] = P[m] + c * T1[m] + sn * T2[m] - O[m];
        normalize3(dir);
        float tmin = 0.0f;
        double shift = 0.0;
        if (t0 >= 0.0) {
            copy3(O, origin);
            tmin = static_cast<float>(t0);
        } else {
            for (int m = 0; m < 3; ++m) origin[m] = O[m] + dir[m] * static_cast<float>(t0);
            shift = t0;
        }
        vornGPU_hit hit;
        bool found = false;
        if (!vorn_gpu_trace(origin, dir, tmin, 1e20f, &hit)) {
            found = outline && K < outlineLimit;
        } else {
            const double d = hit.distance + shift;
            const bool step = depthStep < (d - tHit) * w;
            const bool otherMaterial = hit.material != s->material;
            if (hit.object_id != s->object_id &&
                ((part && K < partLimit) || (outline && K < outlineLimit && step && otherMaterial) ||
                 (material && hit.object_id >= 0 && s->object_id >= 0 && otherMaterial && K < outlineLimit)))
                found = true;
            else if (interior && K < interiorLimit)
                found = step || dot3(N, hit.normal) <= cosAngle;
        }
        if (found) {
            copy3(f + 3, out);
            return;
        }
    }
}

VORN_CALLABLE void __direct_callable__bump(const vornGPU_state*, const void*, float*) {}

VORN_CALLABLE int __direct_callable__info(const vornGPU_state*, const void*, int, void*) {
    return 0;
}
