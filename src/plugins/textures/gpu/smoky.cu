// GPU program of the smoky fractal-noise texture. Block: colours at 0 and 12, levels 24,
// fall-off 28, bump height 36, the texture matrix as 16 floats at 184.

#include "gpu/device.h"

namespace {

VORN_DEVICE float fractal(float x, float y, float z, int levels, float fallOff) {
    float sum = 0.0f, a = 1.0f;
    for (int i = 0; i < levels; ++i) {
        sum += vorn::gpu::absf(vorn::noise::noise(x, y, z)) * a;
        x *= 1.9f, y *= 1.9f, z *= 1.9f;
        a *= 0.45f;
    }
    if (sum == 0.0f) return fallOff > 0.0f ? 0.0f : 1.0f;
    return vorn::gpu::powPositive(sum, fallOff);
}

struct Block {
    const float* c1;
    const float* c2;
    int levels;
    float fallOff, bump;
    const float* m16;
};

VORN_DEVICE Block read(const void* block) {
    const unsigned char* b = static_cast<const unsigned char*>(block);
    Block r;
    r.c1 = reinterpret_cast<const float*>(b);
    r.c2 = reinterpret_cast<const float*>(b + 12);
    r.levels = *reinterpret_cast<const int32_t*>(b + 24);
    r.fallOff = *reinterpret_cast<const float*>(b + 28);
    r.bump = *reinterpret_cast<const float*>(b + 36);
    r.m16 = reinterpret_cast<const float*>(b + 184);
    return r;
}

}  // namespace

VORN_CALLABLE void __direct_callable__shade(const vornGPU_state* s, const void* block, float* out) {
    const Block b = read(block);
    float p[3];
    vorn::gpu::texturePoint(s, b.m16, p);
    const float v = fractal(p[0], p[1], p[2], b.levels, b.fallOff);
    if (v > 1.0f) {
        for (int k = 0; k < 3; ++k) out[k] = b.c2[k];
    } else if (v >= 0.0f) {
        vorn::gpu::blend(b.c1, b.c2, v, out);
    } else {
        for (int k = 0; k < 3; ++k) out[k] = b.c1[k];
    }
}

VORN_CALLABLE void __direct_callable__bump(const vornGPU_state* s, const void* block, float* out) {
    const Block b = read(block);
    float p[3];
    vorn::gpu::texturePoint(s, b.m16, p);
    const float v0 = fractal(p[0], p[1], p[2], b.levels, b.fallOff);
    const float k = b.bump * 10.0f;
    out[0] = (fractal(p[0] + 0.1f, p[1], p[2], b.levels, b.fallOff) - v0) * k;
    out[1] = (fractal(p[0], p[1] + 0.1f, p[2], b.levels, b.fallOff) - v0) * k;
    out[2] = (fractal(p[0], p[1], p[2] + 0.1f, b.levels, b.fallOff) - v0) * k;
}

VORN_CALLABLE int __direct_callable__info(const vornGPU_state*, const void*, int, void*) {
    return 0;
}
