// GPU program of the wood texture. Block: wood_base as laid out for the device (192 bytes), then
// the texture matrix scaled by 4/scale, transposed, as 16 floats at 192. The bump stays in
// texture space, as on the CPU.

#include "gpu/device_math.h"
#include "patterns/wood_base.h"

namespace {

using Wood = vorn::tex::wood_base<vorn::gpu::DeviceMath>;
static_assert(sizeof(Wood) == 192, "the wood's block");

VORN_DEVICE vorn::tex::hd::Vec3 woodPoint(const vornGPU_state* s, const void* block) {
    return vorn::gpu::texturePointPrecise(s, &vorn::gpu::blockField<float>(block, 192));
}

}  // namespace

VORN_CALLABLE void __direct_callable__shade(const vornGPU_state* s, const void* block, float* out) {
    vorn::gpu::blockField<Wood>(block, 0).color(woodPoint(s, block), out);
}

VORN_CALLABLE void __direct_callable__bump(const vornGPU_state* s, const void* block, float* out) {
    const vorn::tex::hd::Vec3 g = vorn::gpu::blockField<Wood>(block, 0).gradient(woodPoint(s, block));
    out[0] = g.x, out[1] = g.y, out[2] = g.z;
}

VORN_CALLABLE int __direct_callable__info(const vornGPU_state*, const void*, int, void*) {
    return 0;
}
