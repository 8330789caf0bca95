#pragma once
// "vorn_color_blend": a source RGBA blended over a background RGBA the way an image editor
// blends a layer (eleven modes), composited by their alphas, with an optional clipping mask and a
// global alpha scaling the result's alpha.

#include <cstdint>

#include "vorn/color.h"
#include "vorn/installer.h"
#include "vorn/shader.h"
#include "vorn/values.h"

namespace vorn::tex {

class ColorBlend : public vornShader {
public:
    int init(vornRay& ray) override;
    void exit(vornRay* ray) override;
    int evaluate(vornColor& out, vornRay& ray) override;
    int bump(vornVectorf& out, vornRay& ray) override;
    int gpu_program(vornGPU_shader* out, const vornScene& scene) override;

    vornColor_rgba source{0.0f, 0.0f, 0.0f, 1.0f};
    vornColor_rgba background{1.0f, 1.0f, 1.0f, 1.0f};
    float alpha = 1.0f;
    int32_t blend_mode = 0;
    float source_alpha = 1.0f;
    float background_alpha = 1.0f;
    int32_t mask_mode = 4;
    int32_t clip_using_source = 0;
    int32_t invert_mask = 0;
    vornShader* clipping_mask = nullptr;
};

// A mask mode outside 0 (red) to 4 (the colour's mean), negative ones included, reads as 4.
inline int32_t normalizedMaskMode(int32_t mode) {
    return static_cast<uint32_t>(mode) > 4u ? 4 : mode;
}

const vornInstaller* colorBlendInstaller();
void registerColorBlend(vornScene* scene);

}  // namespace vorn::tex
