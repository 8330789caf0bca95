#pragma once
// "vorn_fuzz": fur. As a geometry shader it scatters short fibres over the triangles of the object
// carrying it (density, length and direction drivable by textures) and hands them to the core as
// one "vorn_curves" geometry; as a surface it shades those curves with the fibre lobes.
// Every fibre's randomness comes from streams seeded by its triangle and its index alone.

#include <cstdint>

#include "vorn/color.h"
#include "vorn/installer.h"
#include "vorn/shader.h"
#include "vorn/vector.h"

class vornGeometry_shader_api;

namespace vorn::tex {

class FuzzNode : public vornShader {
public:
    FuzzNode();
    int evaluate(vornColor& out, vornRay& ray) override;
    int bump(vornVectorf& out, vornRay& ray) override;
    int bsdf(vornBSDF& bsdf, vornRay& ray) override;
    int sample_illumination(vornColor* out, vornRay& ray, vornRay& lightRay) override;
    int gpu_program(vornGPU_shader* out, const vornScene& scene) override;
    int generate_geometry(vornGeometry_shader_api* api) override;

    float length;
    float length_variation;
    float randomness;
    float radius;
    float density;
    float limit;
    float segments;
    int32_t geometry_mode;
    int32_t flip_normals;
    vornColor color;
    vornColor specular;
    float roughness;
    float transmission_roughness;
    float transmission_spread;
    float ior;
    vornShader* surface;
    vornShader* density_texture;
    vornShader* length_texture;
    vornShader* direction_texture;
};

// The spread of the log-normal length factor: sigma^2 = ln(0.5 + sqrt(v^2 / 9 + 1 / 4)).
float fuzzSigmaSquared(float lengthVariation);

extern const vornParameter_info kFuzzParameters[];
void registerFuzz(vornScene* scene);

}  // namespace vorn::tex
