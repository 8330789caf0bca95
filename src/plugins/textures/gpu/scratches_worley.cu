// GPU program of the Worley scratches texture: the block is scratches_worley_base as laid out for
// the device (its count table a device address at 224), then the texture matrix as 16 floats,
// transposed, at 232.

#include "gpu/device_math.h"
#include "patterns/scratches_worley_base.h"

namespace {

using scratches_worley_gpu = vorn::gpu::DeviceMath;
using Scratches = vorn::tex::scratches_worley_base<scratches_worley_gpu>;
static_assert(sizeof(Scratches) == 232, "the scratches' block");

// The texture point of the hit, and the shading normal in double precision (the normal field).
VORN_DEVICE vorn::tex::hd::Vec3 hitPoint(const vornGPU_state* s, const void* block, double* n) {
    for (int k = 0; k < 3; ++k) n[k] = static_cast<double>(s->normal[k]);
    return vorn::gpu::texturePointPrecise(s, &vorn::gpu::blockField<float>(block, 232));
}

}  // namespace

VORN_CALLABLE void __direct_callable__shade(const vornGPU_state* s, const void* block, float* out) {
    const Scratches& t = vorn::gpu::blockField<Scratches>(block, 0);
    double n[3];
    const vorn::tex::hd::Vec3 P = hitPoint(s, block, n);
    t.color(P, n, out);
}

VORN_CALLABLE void __direct_callable__bump(const vornGPU_state* s, const void* block, float* out) {
    const Scratches& t = vorn::gpu::blockField<Scratches>(block, 0);
    double n[3];
    const vorn::tex::hd::Vec3 P = hitPoint(s, block, n);
    vorn::gpu::HitFrame frame;
    frame.init(s, &vorn::gpu::blockField<float>(block, 232));
    const vorn::tex::hd::Vec3 v = frame.surfaceVector(t.bumpGradient(P, n));
    out[0] = v.x, out[1] = v.y, out[2] = v.z;
}

VORN_CALLABLE int __direct_callable__info(const vornGPU_state*, const void*, int, void*) {
    return 0;
}
