#pragma once
// Colour utility nodes of a material's shader graph: "vorn_color_adjust" (hue, saturation, tint,
// value and contrast of an RGBA), "vorn_color_invert", "vorn_color_distance" (a soft mask from the
// distance to a key colour), "convert_rgba_to_float" (a channel, the mean or the luminance,
// remapped into a float range) and "vorn_bumpmap_add" (the blend of two bump vectors).

#include <cstdint>

#include "vorn/color.h"
#include "vorn/installer.h"
#include "vorn/shader.h"
#include "vorn/values.h"

namespace vorn::tex {

class ColorAdjust : public vornShader {
public:
    int evaluate(vornColor& out, vornRay& ray) override;
    int bump(vornVectorf& out, vornRay& ray) override;
    int gpu_program(vornGPU_shader* out, const vornScene& scene) override;
    // The adjusted colour for the parameters as they stand.
    vornColor_rgba adjust() const;

    vornColor_rgba color{0.0f, 0.0f, 0.0f, 1.0f};
    vornColor colorize{1.0f, 1.0f, 1.0f};
    float hue = 0.0f;
    float saturation = 1.0f;
    float value = 1.0f;
    float contrast = 1.0f;
};

class ColorInvert : public vornShader {
public:
    int evaluate(vornColor& out, vornRay& ray) override;
    int bump(vornVectorf& out, vornRay& ray) override;
    int gpu_program(vornGPU_shader* out, const vornScene& scene) override;

    vornColor_rgba source{0.0f, 0.0f, 0.0f, 1.0f};
};

class ColorDistance : public vornShader {
public:
    int init(vornRay& ray) override;
    int evaluate(vornColor& out, vornRay& ray) override;
    int bump(vornVectorf& out, vornRay& ray) override;
    int gpu_program(vornGPU_shader* out, const vornScene& scene) override;
    float mask(const vornColor& s) const;

    vornColor source{0.0f, 0.0f, 0.0f};
    vornColor color_key{1.0f, 0.0f, 0.0f};
    float threshold = 0.25f;
    float fuzziness = 1.0f;
    int32_t invert = 0;
    float inverseFuzziness = 0.0f;
    float thresholdDistance = 0.0f;
};

class ConvertRgbaToFloat : public vornShader {
public:
    int init(vornRay& ray) override;
    int evaluate(vornColor& out, vornRay& ray) override;
    int bump(vornVectorf& out, vornRay& ray) override;
    int gpu_program(vornGPU_shader* out, const vornScene& scene) override;
    float convert(const vornColor_rgba& c) const;

    vornColor_rgba input{0.0f, 0.0f, 0.0f, 0.0f};
    int32_t mode = 6;
    float input_from = 0.0f;
    float input_to = 1.0f;
    float output_from = 0.0f;
    float output_to = 1.0f;
    int32_t smooth = 0;
    float smoothScale = 0.0f;
    float outputRange = 0.0f;
    float remapSlope = 0.0f;
    float remapOffset = 0.0f;
};

class BumpmapAdd : public vornShader {
public:
    int init(vornRay& ray) override;
    void exit(vornRay* ray) override;
    int evaluate(vornColor& out, vornRay& ray) override;
    int bump(vornVectorf& out, vornRay& ray) override;
    int gpu_program(vornGPU_shader* out, const vornScene& scene) override;

    vornShader* bump_1 = nullptr;
    vornShader* bump_2 = nullptr;
    float ratio = 0.5f;
    float weight_1 = 1.0f;
    float weight_2 = 1.0f;
};

const vornInstaller* colorAdjustInstaller();
const vornInstaller* colorInvertInstaller();
const vornInstaller* colorDistanceInstaller();
const vornInstaller* convertRgbaToFloatInstaller();
const vornInstaller* bumpmapAddInstaller();
void registerColorAdjust(vornScene* scene);
void registerColorInvert(vornScene* scene);
void registerColorDistance(vornScene* scene);
void registerConvertRgbaToFloat(vornScene* scene);
void registerBumpmapAdd(vornScene* scene);

}  // namespace vorn::tex
