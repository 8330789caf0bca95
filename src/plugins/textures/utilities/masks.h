#pragma once
// Mask nodes: "vorn_backside_mask" (white on the front of a surface, transparent black on its
// back), "vorn_edge_mask" (a colour whose alpha is scaled by a mask from a second RGBA) and
// "vorn_ray_mask" (a colour map shown only for chosen surface sides and ray types).

#include <cstdint>

#include "vorn/color.h"
#include "vorn/installer.h"
#include "vorn/shader.h"
#include "vorn/values.h"

namespace vorn::tex {

class BacksideMask : public vornShader {
public:
    int evaluate(vornColor& out, vornRay& ray) override;
};

class EdgeMask : public vornShader {
public:
    int evaluate(vornColor& out, vornRay& ray) override;
    int bump(vornVectorf& out, vornRay& ray) override;
    int gpu_program(vornGPU_shader* out, const vornScene& scene) override;

    vornColor_rgba color{1.0f, 1.0f, 1.0f, 1.0f};
    vornColor_rgba alpha{1.0f, 1.0f, 1.0f, 1.0f};
    int32_t mask_mode = 2;
};

class RayMask : public vornShader {
public:
    int init(vornRay& ray) override;
    void exit(vornRay* ray) override;
    int evaluate(vornColor& out, vornRay& ray) override;
    // Whether the hit of the ray is hidden by the side and ray-type switches or the opacity.
    bool hidden(const vornRay& ray) const;

    int32_t show_front = 1;
    int32_t show_back = 1;
    int32_t visible_camera = 1;
    int32_t visible_reflect = 1;
    int32_t visible_shadow = 1;
    int32_t visible_gi = 1;
    float opacity = 1.0f;
    vornShader* map = nullptr;
};

const vornInstaller* backsideMaskInstaller();
const vornInstaller* edgeMaskInstaller();
const vornInstaller* rayMaskInstaller();
void registerBacksideMask(vornScene* scene);
void registerEdgeMask(vornScene* scene);
void registerRayMask(vornScene* scene);

}  // namespace vorn::tex
