// GPU program of the Worley texture. Block: Worley_base as laid out for the device (240 bytes),
// then the texture matrix, unscaled and transposed, as 16 floats at 240; the point is divided by
// the scale through inverseScale, as on the CPU.

#include "gpu/device_math.h"
#include "patterns/worley_base.h"

namespace {

using Worley = vorn::tex::Worley_base<vorn::gpu::DeviceMath>;
static_assert(sizeof(Worley) == 240, "the Worley texture's block");

VORN_DEVICE vorn::tex::hd::Vec3 worleyPoint(const vornGPU_state* s, const void* block) {
    const Worley& t = vorn::gpu::blockField<Worley>(block, 0);
    const float* m16 = &vorn::gpu::blockField<float>(block, 240);
    return vorn::tex::hd::mul(vorn::gpu::texturePointPrecise(s, m16), t.inverseScale);
}

}  // namespace

VORN_CALLABLE void __direct_callable__shade(const vornGPU_state* s, const void* block, float* out) {
    const Worley& t = vorn::gpu::blockField<Worley>(block, 0);
    t.color(worleyPoint(s, block), out);
}

VORN_CALLABLE void __direct_callable__bump(const vornGPU_state* s, const void* block, float* out) {
    const Worley& t = vorn::gpu::blockField<Worley>(block, 0);
    const float* m16 = &vorn::gpu::blockField<float>(block, 240);
    vorn::gpu::HitFrame frame;
    frame.init(s, m16);
    const vorn::tex::hd::Vec3 v =
        frame.surfaceVector(vorn::computeBumpGradient(t, worleyPoint(s, block), t.bump_height));
    out[0] = v.x, out[1] = v.y, out[2] = v.z;
}

VORN_CALLABLE int __direct_callable__info(const vornGPU_state*, const void*, int, void*) {
    return 0;
}
