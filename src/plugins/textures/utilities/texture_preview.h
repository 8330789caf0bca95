#pragma once
// "vorn_texture_preview": shows the output of the node linked as `map` on a surface: its colour
// (mode 0), its alpha (1), its bump as a tangent-space normal image (2) or a float result (3).
// As a material it lets the linked node add its own components in mode 0, and otherwise adds a
// PreviewSampler whose colour is added as a value.

#include <cstdint>
#include <new>
#include <utility>

#include "vorn/bsdf.h"
#include "vorn/color.h"
#include "vorn/installer.h"
#include "vorn/shader.h"

namespace vorn::tex {

// A component that only shows a colour. Its flags are the core's VORN_BSDF_VALUE (0x40): the
// colour is added where the path meets it and the component is never sampled for a direction.
class PreviewSampler : public vornBSDF_sampler {
public:
    PreviewSampler(const vornColor& c, const vornVector& shadingNormal);
    int sample(vornColor& weight, vornRay& ray, vornRay& out) override;
    int evaluate(vornColor& value, vornDirection_record& d) override;
    // One description record {4, 1.0, shading normal, 0, colour}.
    int describe(vornBSDF_description_list& list) override;

    float maximum;  // the largest channel of the colour
};

// Components come from the BSDF arena of the shaded ray's thread (the core's vornBSDF_arena),
// which the core rewinds after each shaded sample.
using BsdfArena = vornBSDF_arena;

// size bytes of the ray's thread arena (a multiple of 8), or null when out of memory.
void* bsdfAlloc(vornRay& ray, size_t size);

// A component constructed in the ray's thread arena, or null.
template <class T, class... Args>
T* bsdfMake(vornRay& ray, Args&&... args) {
    void* m = bsdfAlloc(ray, sizeof(T));
    return m ? new (m) T(std::forward<Args>(args)...) : nullptr;
}

class TexturePreview : public vornShader {
public:
    TexturePreview();
    int init(vornRay& ray) override;
    void exit(vornRay* ray) override;
    int evaluate(vornColor& out, vornRay& ray) override;
    int bump(vornVectorf& out, vornRay& ray) override;
    int bsdf(vornBSDF& bsdf, vornRay& ray) override;
    int gpu_program(vornGPU_shader* out, const vornScene& scene) override;

    vornShader* map;
    vornShader* root;
    int32_t mode;
};

extern const vornParameter_info kTexturePreviewParameters[];
const vornInstaller* texturePreviewInstaller();
void registerTexturePreview(vornScene* scene);

}  // namespace vorn::tex
