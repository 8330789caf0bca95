// GPU program of the mesh pattern. Block: the mapping head (the first twelve mapping values, the
// texture matrix transposed as 16 floats at 48), then at 184 the node's fields from `background`
// to `rowStep` (224 bytes). The shape is rebuilt from its kind and half sizes at each call.

#include "gpu/mapping_device.h"
#include "patterns/mesh_base.h"

namespace {

using vorn::gpu::DeviceMath;
using vorn::tex::MeshFields;
using vorn::tex::MeshShape;
using vorn::tex::ShapeHit;

VORN_DEVICE bool meshHit(const vornGPU_state* s, const void* block, vorn::gpu::MappedHit& mapped,
                         ShapeHit& hit) {
    const auto& head = vorn::gpu::blockField<vorn::gpu::MappingHead>(block, 0);
    const auto& f = vorn::gpu::blockField<MeshFields>(block, 184);
    if (!vorn::gpu::mapHit(s, head, mapped)) return false;
    const MeshShape shape = MeshShape::make<DeviceMath>(f.shape, f.halfWidth, f.halfHeight);
    return f.search<DeviceMath>(mapped.u, mapped.v, head.uv_flags, shape, hit);
}

}  // namespace

VORN_CALLABLE void __direct_callable__shade(const vornGPU_state* s, const void* block, float* out) {
    const auto& f = vorn::gpu::blockField<MeshFields>(block, 184);
    vorn::gpu::MappedHit mapped;
    ShapeHit hit;
    if (!meshHit(s, block, mapped, hit)) {
        out[0] = f.background[0], out[1] = f.background[1], out[2] = f.background[2];
        out[3] = f.backgroundAlpha;
        return;
    }
    f.shade(hit.depth, f.background, f.color, f.outline_color, out);
}

VORN_CALLABLE void __direct_callable__bump(const vornGPU_state* s, const void* block, float* out) {
    const auto& f = vorn::gpu::blockField<MeshFields>(block, 184);
    vorn::gpu::MappedHit mapped;
    ShapeHit hit;
    out[0] = out[1] = out[2] = 0.0f;
    if (!meshHit(s, block, mapped, hit)) return;
    const float k = f.bumpFactor(hit.depth);
    // The mapped directions of u and v as the surface's tangents.
    const auto& head = vorn::gpu::blockField<vorn::gpu::MappingHead>(block, 0);
    vorn::gpu::HitFrame frame;
    frame.init(s, head.matrix);
    const vorn::tex::hd::Vec3 g = vorn::tex::hd::add(vorn::tex::hd::mul(mapped.dPdu, hit.gradient[0]),
                                                     vorn::tex::hd::mul(mapped.dPdv, hit.gradient[1]));
    const vorn::tex::hd::Vec3 v = frame.surfaceVector(g);
    out[0] = k * v.x, out[1] = k * v.y, out[2] = k * v.z;
}

VORN_CALLABLE int __direct_callable__info(const vornGPU_state*, const void*, int, void*) {
    return 0;
}
