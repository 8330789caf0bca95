#pragma once
// The triplanar image texture "triplanar": up to three images projected along the X, Y and Z axes
// of a texture space and blended by the direction of the surface normal, for objects without
// usable texture coordinates. Each axis has its own image, repeat sizes, rotation, mirror and
// repeat flags and normal-map switch; an axis without an image of its own shows the X image with
// the X sizes and flags (and its own rotation).

#include <cstdint>

#include "mapping/image_lookup.h"
#include "mapping/texture_mapping.h"
#include "mapping/texture_space.h"
#include "vorn/installer.h"
#include "vorn/matrix.h"
#include "vorn/shader.h"
#include "vorn/tex_area.h"
#include "vorn/values.h"

namespace vorn::tex {

// The three axis records of one hit: the mapped coordinates, the blend weights, whether each axis
// takes part and the image (0 X, 1 Y, 2 Z) each axis shows.
struct TriplanarAxes {
    vornTex_area area[3];
    float weight[3] = {0.0f, 0.0f, 0.0f};
    bool active[3] = {false, false, false};
    int image[3] = {0, 0, 0};
};

class Triplanar : public vornShader {
public:
    Triplanar() = default;
    ~Triplanar() override;
    int init(vornRay& ray) override;
    void exit(vornRay* ray) override;
    int evaluate(vornColor& out, vornRay& ray) override;
    int bump(vornVectorf& out, vornRay& ray) override;
    bool info(vornRay* ray, int query, void* answer) override;
    int gpu_program(vornGPU_shader* out, const vornScene& scene) override;

    // The blend weights of a unit normal in texture space.
    void weights(const vornVectorf& n, float* w) const;
    // The axis records at the hit; flags asks for derivatives (0x100) and texture vectors (0x200).
    // False without a projector.
    bool axes(vornRay& ray, uint32_t flags, TriplanarAxes& out) const;

    const char* texture[3] = {nullptr, nullptr, nullptr};  // textureX, textureY, textureZ
    float uScale[3] = {1.0f, 1.0f, 1.0f};
    float vScale[3] = {1.0f, 1.0f, 1.0f};
    float angle[3] = {0.0f, 0.0f, 0.0f};
    int32_t flags[3] = {kUvRepeatU | kUvRepeatV, kUvRepeatU | kUvRepeatV, kUvRepeatU | kUvRepeatV};
    int32_t normal[3] = {0, 0, 0};
    int32_t blend_color = 0;
    float brightness = 1.0f;
    float contrast = 1.0f;
    vornColor_rgba default_color{0.0f, 0.0f, 0.0f, 0.0f};
    float bump_height = 1.0f;
    float blend = 1.0f;
    int32_t sync = 0;
    int32_t texture_space = 1;
    vornMatrix transform_obj_to_uv;

    float exponent = 1.0f;
    float scale[4] = {1.0f, 1.0f, 1.0f, 1.0f};
    float k = 0.0f, b0 = 0.0f, a0 = 0.0f;  // blend sharpness and its two derived terms
    Transform2D forward[3];
    Transform2D inverse[3];
    ImageLookup lookup;
    vornImage* images[3] = {nullptr, nullptr, nullptr};
    ObjectCache* projector = nullptr;
    vornScene* scene = nullptr;  // where the images came from

private:
    void release();
};

extern const vornParameter_info kTriplanarParameters[];
const vornInstaller* triplanarInstaller();
void registerTriplanar(vornScene* scene);

}  // namespace vorn::tex
