#pragma once
// The image texture: one image file placed through the standard mapping parameters, filtered,
// brightened, shaped by a power, tinted and composited over a default colour by its alpha, with a
// bump from the same image (brightness, normal map or alpha). "texture2_rgb" answers RGB,
// "texture2_rgba" RGBA; both share this node apart from their evaluate.

#include <cstdint>

#include "mapping/image_lookup.h"
#include "mapping/texture_mapping.h"
#include "vorn/installer.h"
#include "vorn/shader.h"
#include "vorn/values.h"

namespace vorn::tex {

class ImageTexture : public vornShader {
public:
    ImageTexture();
    ~ImageTexture() override;
    int init(vornRay& ray) override;
    void exit(vornRay* ray) override;
    int bump(vornVectorf& out, vornRay& ray) override;
    bool info(vornRay* ray, int query, void* answer) override;
    int gpu_program(vornGPU_shader* out, const vornScene& scene) override;

    // The RGBA result at the hit (the evaluate of both names).
    vornColor_rgba shade(vornRay& ray) const;
    // The colour of a looked-up pixel after power, scale, compositing and clamping.
    vornColor_rgba finish(vornColor_rgba col) const;
    // Whether (u, v) passes the range check of the repeat bits.
    bool inRange(float u, float v) const;

    MappingParameters map;
    const char* texture = nullptr;
    float brightness = 1.0f;
    float contrast = 1.0f;
    float bump_height = 1.0f;
    int32_t bump_mode = 0;
    vornColor_rgba default_color{0.0f, 0.0f, 0.0f, 0.0f};
    int32_t blend_color = 0;
    int32_t clamp_color = 1;
    int32_t sync = 1;

    vornImage* image = nullptr;
    ImageLookup lookup;
    float exponent = 2.0f;
    float scale[4] = {1.0f, 1.0f, 1.0f, 1.0f};
    TextureMapping mapping;
    vornScene* scene = nullptr;  // where the image came from
};

class ImageTextureRgb : public ImageTexture {
public:
    int evaluate(vornColor& out, vornRay& ray) override;
};

class ImageTextureRgba : public ImageTexture {
public:
    int evaluate(vornColor& out, vornRay& ray) override;
};

// The range check of the repeat bits of uv_flags: without 0x4 u must lie in [0, 1], without 0x8
// v must (both ends included).
bool inUvRange(int32_t flags, float u, float v);
// A looked-up colour raised to the exponent (alpha to 1), scaled and composited over the default
// colour by its alpha, clamped to [0, 1] on request; scale holds four factors.
vornColor_rgba finishColor(vornColor_rgba col, float exponent, const float* scale,
                           const vornColor_rgba& default_color, bool clamp_color);

extern const vornParameter_info kImageTextureParameters[];
const vornInstaller* imageTextureRgbInstaller();
const vornInstaller* imageTextureRgbaInstaller();
void registerTexture2Rgb(vornScene* scene);

}  // namespace vorn::tex
