// GPU program of the second brushed-metal texture. Block (264 bytes): the mapping head (0-183),
// then Brushed2Fields at 184 (colours, heights, octave and grain values, the derived grain
// frequency, groove scale and level weight, and the grain seed at 256). The device maps the hit
// with the planar, box, cylindrical and spherical types; the bump takes central differences at
// the least step of the CPU's (0.01) along the texture directions of u and v.

#include "gpu/mapping_device.h"
#include "patterns/brushed2_base.h"

namespace {

using vorn::tex::Brushed2Fields;
static_assert(sizeof(Brushed2Fields) == 80, "the brushed 2 fields");

VORN_DEVICE float powDevice(float x, float y) {
    return vorn::gpu::DeviceMath::pow(x, y);
}

VORN_DEVICE const vorn::gpu::MappingHead& head(const void* block) {
    return vorn::gpu::blockField<vorn::gpu::MappingHead>(block, 0);
}

VORN_DEVICE const Brushed2Fields& fields(const void* block) {
    return vorn::gpu::blockField<Brushed2Fields>(block, 184);
}

}  // namespace

VORN_CALLABLE void __direct_callable__shade(const vornGPU_state* s, const void* block, float* out) {
    const Brushed2Fields& f = fields(block);
    vorn::gpu::MappedHit hit;
    if (!vorn::gpu::mapHit(s, head(block), hit)) {
        out[0] = f.color_1[0], out[1] = f.color_1[1], out[2] = f.color_1[2];
        return;
    }
    f.color(f.grooves(hit.u, hit.v, powDevice), out);
}

VORN_CALLABLE void __direct_callable__bump(const vornGPU_state* s, const void* block, float* out) {
    const Brushed2Fields& f = fields(block);
    vorn::gpu::MappedHit hit;
    out[0] = out[1] = out[2] = 0.0f;
    if (!vorn::gpu::mapHit(s, head(block), hit)) return;
    const float d = 0.01f;
    const float um = f.grooves(hit.u - d, hit.v, powDevice), up = f.grooves(hit.u + d, hit.v, powDevice);
    const float vm = f.grooves(hit.u, hit.v - d, powDevice), vp = f.grooves(hit.u, hit.v + d, powDevice);
    const float k = f.bump_height * 0.01f;
    const float a = (up - um) * (0.5f / d) * k, b = (vp - vm) * (0.5f / d) * k;
    vorn::gpu::HitFrame frame;
    frame.init(s, head(block).matrix);
    const vorn::tex::hd::Vec3 g =
        vorn::tex::hd::add(vorn::tex::hd::mul(hit.dPdu, a), vorn::tex::hd::mul(hit.dPdv, b));
    const vorn::tex::hd::Vec3 v = frame.surfaceVector(g);
    out[0] = v.x, out[1] = v.y, out[2] = v.z;
}

// Query 5: the coordinates before the 2D transform.
VORN_CALLABLE int __direct_callable__info(const vornGPU_state* s, const void* block, int query,
                                          void* answer) {
    if (query == 4115) return 1;
    if (query != 5 || !answer) return 0;
    vorn::gpu::MappedHit hit;
    if (!vorn::gpu::mapHit(s, head(block), hit)) return 0;
    float m[6];
    vorn::gpu::mappingTransform(head(block), m);
    const float det = m[0] * m[4] - m[1] * m[3];
    if (!(det > 1e-10f || det < -1e-10f)) return 0;
    const float x = hit.u - m[2], y = hit.v - m[5];
    float* record = static_cast<float*>(answer);
    record[15] = (m[4] * x - m[1] * y) / det;
    record[16] = (m[0] * y - m[3] * x) / det;
    return 1;
}
