#pragma once

#include <map>
#include <vector>
// Shaders every scene of the core knows: emitting meshes, point lights, a constant environment
// and the pixel shader that stores irradiance in the extra pixel channels.

#include <string>

#include "vorn/bsdf.h"
#include "vorn/camera.h"
#include "vorn/environment_settings.h"
#include "vorn/installer.h"
#include "vorn/shader.h"

namespace vorn::core {

// "vorn_mesh_light": the surface emits radiance color x intensity from the side its geometry
// faces (both sides with "two_sided"), and reflects nothing.
class MeshLight : public vornShader_class<vornColor> {
public:
    int bsdf(vornBSDF& bsdf, vornRay& ray) override;
    bool supports(int query) override;
    // 4104: its largest power over the object the ray points at (pi x brightest radiance x area);
    // 13: that object's mesh-sampling block.
    bool info(vornRay* ray, int query, void* answer) override;
    // The radiance of the stored colour (what the direct-light sampler draws on).
    vornColor radiance_value() const { return color * intensity; }
    // "color" may take its value from a linked texture, read at every hit, and at every point
    // the direct-light sampler draws on the emitter.
    bool color_linked() const;
    // The radiance at a hit of the emitter (its linked colour there).
    vornColor radiance_at(vornRay& hit) const;
    // What the direct-light sampler picks the emitter by, per area: the brightest channel of
    // its radiance, or its intensity when the colour comes from a link.
    float selection_weight() const { return color_linked() ? intensity : radiance_value().max_component(); }

    vornColor color{1.0f, 1.0f, 1.0f};
    float intensity = 1.0f;
    int32_t two_sided = 0;

private:
    std::map<const vornObject*, std::vector<unsigned char>> sampling_;  // per emitting object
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

    // The real-time settings the shader keeps for its callers (vorn/environment_settings.h);
    // "intensity" follows the brightness. Not parameters: a copy of the shader starts afresh.
    vornEnvironment_settings settings_;
    std::string path_, second_;
    bool settings_read_ = false;

private:
    vornEnvironment_settings& settings();
};

// "rtrt_dof_effect": a thin lens with a circular aperture of diameter focal_length / fstop,
// focused at focal_dist along each ray (distances in metres times meter_scale). Answers 4116
// with its lens block and takes a new one with 4117 (vornLens_block, vorn/camera.h).

class DofLens : public vornShader_class<vornColor> {
public:
    int lens_ray(vornColor& out, vornRay& camera_ray, vornRay& out_ray) override;
    bool info(vornRay* ray, int query, void* answer) override;
    float focal_dist = 5.0f;
    float focal_length = 0.05f;
    float fstop = 8.0f;
    int32_t meter_scale = 1;
    int32_t blades = 0;
    float shutter_offset = 0.0f;
};

// "lens_hdri": a latitude-longitude panorama round the camera: the image's width spans the
// full circle of azimuth, its height the half circle from nadir to zenith.
class HdriLens : public vornShader_class<vornColor> {
public:
    int lens_ray(vornColor& out, vornRay& camera_ray, vornRay& out_ray) override;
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
// takes the cut-away settings of the caller with VORN_QUERY_CUTAWAY_SETTINGS (a block it keeps
// by address); asked so with a ray that hit it, it moves the ray's hit on to the first surface
// behind it that is not cut away. A pick that does not ask sees the cut-away surface itself, so
// it does not claim VORN_QUERY_PASS_THROUGH (which marks surfaces a pick always looks through).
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
