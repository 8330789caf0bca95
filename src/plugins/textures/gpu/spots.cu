// GPU program of the spots texture and its bump. Block: spots_base as laid out for the device
// (1256 bytes: the parameters, the count table at 216, the inverses at 1240), then the texture
// matrix scaled by 1/scale, transposed, as 16 floats at 1256.

#include "gpu/device_math.h"
#include "patterns/spots_base.h"

namespace {

using Spots = vorn::tex::spots_base<vorn::gpu::DeviceMath>;
static_assert(sizeof(Spots) == 1256, "the spots' block");

VORN_DEVICE vorn::tex::hd::Vec3 hitPoint(const vornGPU_state* s, const void* block) {
    return vorn::gpu::texturePointPrecise(s, &vorn::gpu::blockField<float>(block, 1256));
}

}  // namespace

VORN_CALLABLE void __direct_callable__shade(const vornGPU_state* s, const void* block, float* out) {
    const Spots& t = vorn::gpu::blockField<Spots>(block, 0);
    if (t.levels < 1) {
        out[0] = t.outside_color.r, out[1] = t.outside_color.g, out[2] = t.outside_color.b;
        return;
    }
    t.color(hitPoint(s, block), out);
}

VORN_CALLABLE void __direct_callable__bump(const vornGPU_state* s, const void* block, float* out) {
    const Spots& t = vorn::gpu::blockField<Spots>(block, 0);
    vorn::gpu::HitFrame frame;
    frame.init(s, &vorn::gpu::blockField<float>(block, 1256));
    const vorn::tex::hd::Vec3 v = frame.surfaceVector(t.bumpGradient(hitPoint(s, block)));
    out[0] = v.x, out[1] = v.y, out[2] = v.z;
}

VORN_CALLABLE int __direct_callable__info(const vornGPU_state*, const void*, int, void*) {
    return 0;
}
