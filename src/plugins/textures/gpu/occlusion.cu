// GPU program of the occlusion texture. Block (88 bytes): occluded 0, unoccluded 12, radius 24,
// radius_map 28, falloff 32, falloff_map 36, normal 40, bias 44-52, samples 56, same material 60,
// inside 64, fast 68, sync 72, falloff scale 76, lobe exponent 80, scene radius 84.

#include "gpu/device.h"

VORN_CALLABLE void __direct_callable__shade(const vornGPU_state* s, const void* block, float* out) {
    using namespace vorn::gpu;
    const float* f = static_cast<const float*>(block);
    const int32_t* k = static_cast<const int32_t*>(block);
    const float* occluded = f;
    const float* unoccluded = f + 3;
    copy3(unoccluded, out);
    const int samples = k[14], sameMaterial = k[15], inside = k[16], fast = k[17];
    if (fast && s->depth != 0) return;
    const float R = absf(f[7]) * f[21];
    if (!(R > 0.0f)) return;
    float a[3] = {s->normal[0] + f[11], s->normal[1] + f[12], s->normal[2] + f[13]};
    normalize3(a);
    float t1[3], t2[3];
    tangentFrame(a, t1, t2, -0.999999f);
    int n = samples;
    if (fast) {
        const float x = static_cast<float>(samples) * 0.2f * 4.9f;
        int c = static_cast<int>(x);
        if (static_cast<float>(c) < x) ++c;
        n = c < 2 ? 2 : (c < samples ? c : samples);
    }
    if (n < 1) n = 1;
    const double inverseR = 1.0 / static_cast<double>(R);
    const float w = 1.0f / static_cast<float>(n);
    const float falloff = f[8], falloffScale = f[19], falloffMap = f[9], lobe = f[20];
    float sum = 0.0f;
    for (int i = 0; i < n; ++i) {
        const float cosTheta = powPositive(vorn_gpu_random(s), lobe);
        const float phi = 6.2831855f * vorn_gpu_random(s);
        const float sq = 1.0f - cosTheta * cosTheta;
        const float sinTheta = sq > 0.0f ? sqrtf_(sq) : 0.0f;
        const float cp = cosf_(phi) * sinTheta, sp = sinf_(phi) * sinTheta;
        float d[3];
        for (int j = 0; j < 3; ++j) {
            d[j] = cp * t1[j] + sp * t2[j] + cosTheta * a[j];
            if (inside) d[j] = -d[j];
        }
        vornGPU_hit hit;
        if (!vorn_gpu_trace(s->hit_point, d, vorn_gpu_scene_record.scene_epsilon, R, &hit)) continue;
        if (sameMaterial && hit.material != s->material) continue;
        if (falloff <= 0.0f) {
            sum += w;
        } else {
            const float r = static_cast<float>(static_cast<double>(hit.distance) * inverseR);
            sum += w / (r * r * falloffScale * falloffMap + 1.0f);
        }
    }
    // A full sum may round past 1: only a sum that means nothing is refused.
    if (!(sum >= 0.0f) || sum > 3.0e38f) return;
    if (sum >= 1.0f)
        copy3(occluded, out);
    else if (sum > 0.0f)
        blend(unoccluded, occluded, sum, out);
}

VORN_CALLABLE void __direct_callable__bump(const vornGPU_state*, const void*, float*) {}

VORN_CALLABLE int __direct_callable__info(const vornGPU_state*, const void*, int, void*) {
    return 0;
}
