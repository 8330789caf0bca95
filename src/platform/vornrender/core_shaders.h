#pragma once
// Shaders every scene of the core knows: emitting meshes, point lights, a constant environment
// and the pixel shader that stores irradiance in the extra pixel channels.

#include "vorn/bsdf.h"
#include "vorn/installer.h"
#include "vorn/shader.h"

namespace vorn::core {

// "vorn_mesh_light": the surface emits radiance color x intensity from the side its geometry
// faces (both sides with "two_sided"), and reflects nothing.
class MeshLight : public vornShader_class<vornColor> {
public:
    int bsdf(vornBSDF& bsdf, vornRay& ray) override;
    bool supports(int query) override;
    vornColor radiance_value() const { return color * intensity; }

    vornColor color{1.0f, 1.0f, 1.0f};
    float intensity = 1.0f;
    int32_t two_sided = 0;
};

// "vorn_point_light": radiant intensity color x intensity from "position" (moved by the node's
// or its object's transform). A positive "power" gives the light's radiant power instead, in
// milliwatts spread evenly over all directions (intensity = power / 1000 / 4 pi).
class PointLight : public vornShader_class<vornColor> {
public:
    int init(vornRay& ray) override;
    int light_sample(vornRay& ray, vornColor& sum) override;
    bool info(vornRay* ray, int query, void* answer) override;

    vornColor color{1.0f, 1.0f, 1.0f};
    float intensity = 1.0f;
    vornVector position;
    float power = 0.0f;
    vornVector world_position_;

private:
    float radiant_intensity() const;
};

// "vorn_envmap": an environment of constant radiance "color" x "intensity"; the texture
// parameters of the link-mode environment ("texture", "format", "radius" ...) are accepted and
// not read, so a picture that is missing leaves the constant environment.
class EnvMap : public vornShader_class<vornColor> {
public:
    int evaluate(vornColor& out, vornRay& ray) override;
    bool radiance(vornColor& out, const vornVector& direction) override;
    int bsdf(vornBSDF& bsdf, vornRay& ray) override;
    bool info(vornRay* ray, int query, void* answer) override;

    const char* texture = nullptr;
    int32_t fast_ambient_occlusion = 0;
    int32_t shadow_quality = 1;
    float ground_size = 0.0f;
    int32_t ground_res = 512;
    float radius = 0.0f;
    vornMatrix transform;
    const char* current_texture = nullptr;
    int32_t background_mode = 1;
    vornColor color{1.0f, 1.0f, 1.0f};
    float intensity = 1.0f;
    int32_t format = 0;
};

// "pixel_buffer": the irradiance at the surface a camera ray hit (direct + indirect).
class PixelBuffer : public vornShader_class<vornColor> {
public:
    int evaluate(vornColor& out, vornRay& ray) override;
    // Writes the passes named by the channel ranges into extra (extra[0] is channel f1, count
    // floats): depth, normals, direct and indirect light are computed, the other passes stay 0.
    void fill_passes(float* extra, int count, vornRay& ray) const;
    const char* irradiance_buffer = nullptr;
    // Channel ranges ("f1-3") of the extra passes of an offline rendering. Passes other than
    // the irradiance are accepted and left at zero.
    const char* depth_buffer = nullptr;
    const char* normal_buffer = nullptr;
    const char* diffuse_buffer = nullptr;
    const char* direct_lighting_buffer = nullptr;
    const char* indirect_lighting_buffer = nullptr;
    const char* caustics_buffer = nullptr;
    const char* reflection_buffer = nullptr;
    const char* refraction_buffer = nullptr;
    const char* shadow_buffer = nullptr;
    const char* occlusion_buffer = nullptr;
    const char* label_buffer = nullptr;
    const char* raw_buffer = nullptr;
    const char* clown_material = nullptr;
    const char* clown_object = nullptr;
    int32_t normal_camera_space = 0;
    int32_t clown_labels = 0;
    vornArray_storage render_layers{};  // one channel range per render layer, "" for unused ones
};

// "vorn_cutaway": a surface that is not there for the light: rays pass straight through it. It
// says so to query VORN_QUERY_PASS_THROUGH (answer int32 1) and takes the cut-away settings
// of the caller with VORN_QUERY_CUTAWAY_SETTINGS (a block it keeps by address).
class Cutaway : public vornShader_class<vornColor> {
public:
    int bsdf(vornBSDF& bsdf, vornRay& ray) override;
    bool info(vornRay* ray, int query, void* answer) override;
    const void* settings_ = nullptr;
};

// "vorn_fade": a surface that shows the material named "material" underneath it: a hit reports
// that material (and its surface shader) on the ray and takes its scattering.
class Fade : public vornShader_class<vornColor> {
public:
    int init(vornRay& ray) override;
    int bsdf(vornBSDF& bsdf, vornRay& ray) override;
    const char* material = nullptr;
    vornMaterial* underlying_ = nullptr;
};

}  // namespace vorn::core
