// GPU program of the sawn-wood texture. Block: wood2_base as laid out for the device (1376 bytes,
// the derived state and the ring table included), then the texture matrix, unscaled and
// transposed, as 16 floats at 1376; the point is scaled by point_scale, as on the CPU.

#include "gpu/device_math.h"
#include "patterns/wood2_base.h"

namespace {

struct wood2_gpu : vorn::gpu::DeviceMath {};
using Wood2 = vorn::tex::wood2_base<wood2_gpu>;
static_assert(sizeof(Wood2) == 1376, "the wood 2 block");

VORN_DEVICE vorn::tex::hd::Vec3 wood2Point(const vornGPU_state* s, const void* block) {
    const Wood2& t = vorn::gpu::blockField<Wood2>(block, 0);
    return vorn::tex::hd::mul(vorn::gpu::texturePointPrecise(s, &vorn::gpu::blockField<float>(block, 1376)),
                              t.point_scale);
}

}  // namespace

VORN_CALLABLE void __direct_callable__shade(const vornGPU_state* s, const void* block, float* out) {
    vorn::gpu::blockField<Wood2>(block, 0).color(wood2Point(s, block), out);
}

VORN_CALLABLE void __direct_callable__bump(const vornGPU_state* s, const void* block, float* out) {
    const Wood2& t = vorn::gpu::blockField<Wood2>(block, 0);
    vorn::gpu::HitFrame frame;
    frame.init(s, &vorn::gpu::blockField<float>(block, 1376));
    const vorn::tex::hd::Vec3 v =
        frame.surfaceVector(vorn::computeBumpGradient(t, wood2Point(s, block), 0.1f));
    out[0] = v.x, out[1] = v.y, out[2] = v.z;
}

VORN_CALLABLE int __direct_callable__info(const vornGPU_state*, const void*, int, void*) {
    return 0;
}
