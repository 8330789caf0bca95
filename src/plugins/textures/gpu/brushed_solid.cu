// GPU program of the brushed solid texture. Block: brushed_solid_base as laid out for the device
// (224 bytes), then the texture matrix transposed as 16 floats at 224.

#include "gpu/device_math.h"
#include "patterns/brushed_solid_base.h"

namespace {

using Brushed = vorn::tex::brushed_solid_base<vorn::gpu::DeviceMath>;
static_assert(sizeof(Brushed) == 224, "the brushed solid's block");

}  // namespace

VORN_CALLABLE void __direct_callable__shade(const vornGPU_state* s, const void* block, float* out) {
    const Brushed& t = vorn::gpu::blockField<Brushed>(block, 0);
    const float* m16 = &vorn::gpu::blockField<float>(block, 224);
    vorn::gpu::HitFrame frame;
    frame.init(s, m16);
    t.color(vorn::gpu::texturePointPrecise(s, m16), frame.objectNormal(), out);
}

VORN_CALLABLE void __direct_callable__bump(const vornGPU_state* s, const void* block, float* out) {
    const Brushed& t = vorn::gpu::blockField<Brushed>(block, 0);
    const float* m16 = &vorn::gpu::blockField<float>(block, 224);
    vorn::gpu::HitFrame frame;
    frame.init(s, m16);
    vorn::tex::hd::Vec3 tilted;
    if (!t.bumpNormal(vorn::gpu::texturePointPrecise(s, m16), frame.objectNormal(), tilted)) {
        out[0] = out[1] = out[2] = 0.0f;
        return;
    }
    vorn::tex::hd::Vec3 w = frame.gradientToWorld(tilted);
    const float len = __builtin_sqrtf(w.x * w.x + w.y * w.y + w.z * w.z);
    if (len > 0.0f) w = vorn::tex::hd::mul(w, 1.0f / len);
    out[0] = w.x - s->normal[0], out[1] = w.y - s->normal[1], out[2] = w.z - s->normal[2];
}
