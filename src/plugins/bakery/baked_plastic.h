#pragma once
// "vorn_baked_plastic": an ambient term, a Lambert diffuse term, a glossy or mirror glossy
// highlight and a smooth transmission, each present only when its colour is not black. It shows
// a material baked to textures with the values its channels hold.

#include "vorn/bsdf.h"
#include "vorn/installer.h"
#include "vorn/shader.h"

namespace vorn::bake {

class BakedPlasticShader : public vornShader_class<vornColor> {
public:
    int evaluate(vornColor& out, vornRay& ray) override;
    int bsdf(vornBSDF& bsdf, vornRay& ray) override;
    int sample_illumination(vornColor* out, vornRay& ray, vornRay& light_ray) override;

    vornColor diffuse{0.3f, 0.3f, 0.3f};
    vornColor ambient{0.0f, 0.0f, 0.0f};
    vornColor specular{0.0f, 0.0f, 0.0f};
    vornColor fresnel{0.04f, 0.04f, 0.04f};
    float roughness = 0.0f;
    vornColor specular_transmission{0.0f, 0.0f, 0.0f};
};

// The shader's parameter table (ended by a record of type 0).
const vornParameter_info* bakedPlasticParameters();
const vornInstaller* bakedPlasticInstaller();
// Registers "vorn_baked_plastic" with the scene.
void registerBakedPlastic(vornScene* scene);

// Schlick's weight (1 - c)^5 of a cosine.
float schlick5(float cosine);

}  // namespace vorn::bake
