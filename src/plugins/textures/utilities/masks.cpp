#include "utilities/masks.h"

#include <cstring>

#include "gpu/hand_out.h"
#include "gpu/programs.h"
#include "mapping/installer.h"
#include "mapping/shared.h"
#include "utilities/color_ops.h"
#include "vorn/gpu.h"
#include "vorn/memory.h"
#include "vorn/ray.h"

namespace vorn::tex {

extern constexpr vornParameter_info kBacksideMaskParameters[] = {
    {VORN_TYPE_NONE, "", ""},
};

extern constexpr vornParameter_info kEdgeMaskParameters[] = {
    {VORN_TYPE_COLOR_ALPHA, "color", "", {{1.0, 1.0, 1.0, 1.0}}},
    {VORN_TYPE_COLOR_ALPHA, "alpha", "", {{1.0, 1.0, 1.0, 1.0}}},
    {VORN_TYPE_INT, "mask_mode", "", {{2.0}}},
    {VORN_TYPE_NONE, "", ""},
};

extern constexpr vornParameter_info kRayMaskParameters[] = {
    {VORN_TYPE_BOOL, "show_front", "", {{1.0}}},
    {VORN_TYPE_BOOL, "show_back", "", {{1.0}}},
    {VORN_TYPE_BOOL, "visible_camera", "", {{1.0}}},
    {VORN_TYPE_BOOL, "visible_reflect", "", {{1.0}}},
    {VORN_TYPE_BOOL, "visible_shadow", "", {{1.0}}},
    {VORN_TYPE_BOOL, "visible_gi", "", {{1.0}}},
    {VORN_TYPE_FLOAT, "opacity", "-spin,0,1--limits,0,1-", {{1.0}}},
    {VORN_TYPE_SHADER_REF | VORN_TYPE_COLOR, "map", ""},
    {VORN_TYPE_NONE, "", ""},
};

VORN_STATIC_ASSERT_PARAMETER(kEdgeMaskParameters, 2, EdgeMask, mask_mode)
VORN_STATIC_ASSERT_PARAMETER(kRayMaskParameters, 6, RayMask, opacity)
VORN_STATIC_ASSERT_PARAMETER(kRayMaskParameters, 7, RayMask, map)

int BacksideMask::evaluate(vornColor& out, vornRay& ray) {
    const float v = ray.backside ? 0.0f : 1.0f;
    const float c[4] = {v, v, v, v};
    std::memcpy(static_cast<void*>(&out), c, sizeof c);
    return 1;
}

int EdgeMask::evaluate(vornColor& out, vornRay&) {
    const float c[4] = {color.r, color.g, color.b, color.a}, a[4] = {alpha.r, alpha.g, alpha.b, alpha.a};
    float r[4];
    ops::edgeMask(c, a, mask_mode, r);
    std::memcpy(static_cast<void*>(&out), r, sizeof r);
    return 1;
}

int EdgeMask::bump(vornVectorf&, vornRay&) {
    return 0;
}

int EdgeMask::gpu_program(vornGPU_shader* out, const vornScene&) {
    if (!out) return 0;
    void* b = vorn_malloc(36);
    if (!b) return 0;
    std::memcpy(b, &color, 36);
    return handOutBlock(out, GpuTexture::edge_mask, b, 36);
}

int RayMask::init(vornRay& ray) {
    if (map) vorn_call_init_shader(ray, map);
    return 1;
}

void RayMask::exit(vornRay* ray) {
    if (map) vorn_call_exit_shader(ray ? ray->scene : vorn_shader_scene(this), map);
}

bool RayMask::hidden(const vornRay& ray) const {
    const bool back = ray.backside;
    if (back && !show_back) return true;
    if (!back && !show_front) return true;
    // The ray types of this core are single bits (vorn/ray.h).
    const int32_t type = ray.type;
    if ((type & VORN_RAY_CAMERA) && !visible_camera) return true;
    if ((type & (VORN_RAY_SPECULAR | VORN_RAY_GLOSSY)) && !visible_reflect) return true;
    if ((type & VORN_RAY_VISIBILITY) && !visible_shadow) return true;
    if ((type & (VORN_RAY_DIFFUSE | VORN_RAY_PHOTON)) && !visible_gi) return true;
    return !(opacity > 0.0f);
}

int RayMask::evaluate(vornColor& out, vornRay& ray) {
    if (hidden(ray)) {
        out = vornColor(0.0f);
        return 1;
    }
    float buffer[4] = {1.0f, 1.0f, 1.0f, 1.0f};
    if (map) vorn_call_shader_result(buffer, VORN_TYPE_COLOR, ray, map);
    out = {opacity * buffer[0], opacity * buffer[1], opacity * buffer[2]};
    return 1;
}

const vornInstaller* backsideMaskInstaller() {
    static const TextureInstaller<BacksideMask> installer(kBacksideMaskParameters, VORN_TYPE_COLOR_ALPHA);
    return &installer;
}
const vornInstaller* edgeMaskInstaller() {
    static const TextureInstaller<EdgeMask> installer(kEdgeMaskParameters, VORN_TYPE_COLOR_ALPHA,
                                                      kTextureFlags, 0x600);
    return &installer;
}
const vornInstaller* rayMaskInstaller() {
    static const TextureInstaller<RayMask> installer(kRayMaskParameters, VORN_TYPE_COLOR);
    return &installer;
}

void registerBacksideMask(vornScene* scene) {
    vorn_register_shader(scene, "vorn_backside_mask", backsideMaskInstaller());
}
void registerEdgeMask(vornScene* scene) {
    vorn_register_shader(scene, "vorn_edge_mask", edgeMaskInstaller());
}
void registerRayMask(vornScene* scene) {
    vorn_register_shader(scene, "vorn_ray_mask", rayMaskInstaller());
}

}  // namespace vorn::tex
