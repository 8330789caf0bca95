// GPU program of the second weave texture. Block (296 bytes): the mapping head (0-183, its units
// already doubled at 32 and 36), then Weave2Fields at 184 (colours, thread values, the noise
// seed at 264, the derived scales, greys and noise factors). The device maps the hit with the
// planar, box, cylindrical and spherical types; shade writes RGBA (the gap colour with alpha 0
// where the mapping misses); the bump takes central differences at the least step of the CPU's
// (0.01) along the texture directions of u and v.

#include "gpu/mapping_device.h"
#include "patterns/weave2_base.h"

namespace {

using Fields = vorn::tex::Weave2Fields<vorn::gpu::DeviceMath>;
static_assert(sizeof(Fields) == 112, "the weave 2 fields");

VORN_DEVICE const vorn::gpu::MappingHead& head(const void* block) {
    return vorn::gpu::blockField<vorn::gpu::MappingHead>(block, 0);
}

VORN_DEVICE const Fields& fields(const void* block) {
    return vorn::gpu::blockField<Fields>(block, 184);
}

}  // namespace

VORN_CALLABLE void __direct_callable__shade(const vornGPU_state* s, const void* block, float* out) {
    const Fields& f = fields(block);
    vorn::gpu::MappedHit hit;
    if (!vorn::gpu::mapHit(s, head(block), hit)) {
        out[0] = f.gap_color[0], out[1] = f.gap_color[1], out[2] = f.gap_color[2], out[3] = 0.0f;
        return;
    }
    const vorn::tex::Weave2Sample w = f.pattern(hit.u, hit.v);
    out[0] = w.color[0], out[1] = w.color[1], out[2] = w.color[2], out[3] = w.alpha;
}

VORN_CALLABLE void __direct_callable__bump(const vornGPU_state* s, const void* block, float* out) {
    const Fields& f = fields(block);
    vorn::gpu::MappedHit hit;
    out[0] = out[1] = out[2] = 0.0f;
    if (!vorn::gpu::mapHit(s, head(block), hit)) return;
    const float d = 0.01f;
    const float um = f.pattern(hit.u - d, hit.v).height, up = f.pattern(hit.u + d, hit.v).height;
    const float vm = f.pattern(hit.u, hit.v - d).height, vp = f.pattern(hit.u, hit.v + d).height;
    const float k = f.bump_height * 0.01f;
    const float a = (up - um) * (0.5f / d) * k, b = (vp - vm) * (0.5f / d) * k;
    vorn::gpu::HitFrame frame;
    frame.init(s, head(block).matrix);
    const vorn::tex::hd::Vec3 v = frame.surfaceVector(
        vorn::tex::hd::add(vorn::tex::hd::mul(hit.dPdu, a), vorn::tex::hd::mul(hit.dPdv, b)));
    out[0] = v.x, out[1] = v.y, out[2] = v.z;
}

// Query 5: the coordinates through the mapping's transform, doubled.
VORN_CALLABLE int __direct_callable__info(const vornGPU_state* s, const void* block, int query,
                                          void* answer) {
    if (query != 5 || !answer) return 0;
    vorn::gpu::MappedHit hit;
    if (!vorn::gpu::mapHit(s, head(block), hit)) return 0;
    float m[6];
    vorn::gpu::mappingTransform(head(block), m);
    float* record = static_cast<float*>(answer);
    record[15] = (m[0] * hit.u + m[1] * hit.v + m[2]) * 2.0f;
    record[16] = (m[3] * hit.u + m[4] * hit.v + m[5]) * 2.0f;
    return 1;
}
