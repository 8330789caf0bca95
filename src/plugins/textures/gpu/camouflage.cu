// GPU program of the camouflage texture. Block: camouflage_base as laid out for the device (240
// bytes), then the texture matrix scaled by 1/scale, transposed, as 16 floats at 240. A matrix
// that is all zero (a scene that gave none) stands for the identity, as on the CPU.

#include "gpu/device_math.h"
#include "patterns/camouflage_base.h"

namespace {

using Camouflage = vorn::tex::camouflage_base<vorn::gpu::DeviceMath>;
static_assert(sizeof(Camouflage) == 240, "the camouflage's block");

VORN_DEVICE void textureMatrix(const void* block, float* m16) {
    const float* m = &vorn::gpu::blockField<float>(block, 240);
    bool zero = true;
    for (int k = 0; k < 16; ++k) {
        m16[k] = m[k];
        zero = zero && m[k] == 0.0f;
    }
    if (!zero) return;
    const float scale = vorn::gpu::blockField<float>(block, 48);
    const float k = scale > 0.0f ? static_cast<float>(1.0 / static_cast<double>(scale)) : 1.0f;
    for (int i = 0; i < 16; ++i) m16[i] = 0.0f;
    m16[0] = m16[5] = m16[10] = k;
    m16[15] = 1.0f;
}

}  // namespace

VORN_CALLABLE void __direct_callable__shade(const vornGPU_state* s, const void* block, float* out) {
    const Camouflage& t = vorn::gpu::blockField<Camouflage>(block, 0);
    float m16[16];
    textureMatrix(block, m16);
    t.color(vorn::gpu::texturePointPrecise(s, m16), out);
}

VORN_CALLABLE void __direct_callable__bump(const vornGPU_state* s, const void* block, float* out) {
    const Camouflage& t = vorn::gpu::blockField<Camouflage>(block, 0);
    float m16[16];
    textureMatrix(block, m16);
    vorn::gpu::HitFrame frame;
    frame.init(s, m16);
    const vorn::tex::hd::Vec3 v = frame.surfaceVector(t.gradient(vorn::gpu::texturePointPrecise(s, m16)));
    out[0] = v.x, out[1] = v.y, out[2] = v.z;
}
