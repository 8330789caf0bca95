#include "core_shaders.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "scene_impl.h"
#include "vorn/illum.h"
#include "vorn/lights.h"
#include "vorn/messages.h"
#include "vorn/ray.h"
#include "vorn/shader.h"

namespace vorn::core {
namespace {

constexpr vornParameter_info kMeshLightTable[] = {
    {VORN_TYPE_COLOR, "color", "emitted colour", {{1.0, 1.0, 1.0}}},
    {VORN_TYPE_FLOAT, "intensity", "radiance scale", {{1.0}}},
    {VORN_TYPE_BOOL, "two_sided", "emit from both sides", {{0.0}}},
    {},
};
VORN_STATIC_ASSERT_PARAMETER(kMeshLightTable, 0, MeshLight, color)
VORN_STATIC_ASSERT_PARAMETER(kMeshLightTable, 2, MeshLight, two_sided)

constexpr vornParameter_info kPointLightTable[] = {
    {VORN_TYPE_COLOR, "color", "", {{1.0, 1.0, 1.0}}},
    {VORN_TYPE_FLOAT, "intensity", "radiant intensity", {{1.0}}},
    {VORN_TYPE_VECTOR, "position", "", {{0.0, 0.0, 0.0}}},
    {VORN_TYPE_FLOAT, "power", "radiant power in milliwatts; 0 keeps the intensity", {{0.0}}},
    {},
};
VORN_STATIC_ASSERT_PARAMETER(kPointLightTable, 2, PointLight, position)
VORN_STATIC_ASSERT_PARAMETER(kPointLightTable, 3, PointLight, power)

constexpr vornParameter_info kEnvMapTable[] = {
    {VORN_TYPE_STRING, "texture", ""},
    {VORN_TYPE_BOOL, "fast_ambient_occlusion", ""},
    {VORN_TYPE_INT, "shadow_quality", "", {{1.0}}},
    {VORN_TYPE_FLOAT, "ground_size", "-unit/meter-"},
    {VORN_TYPE_INT, "ground_res", "", {{512.0}}},
    {VORN_TYPE_FLOAT, "radius", "-unit/meter-"},
    {VORN_TYPE_MATRIX, "transform", ""},
    {VORN_TYPE_STRING, "current_texture", ""},
    {VORN_TYPE_INT, "background_mode", "", {{1.0}}},
    {VORN_TYPE_COLOR, "color", "constant radiance", {{1.0, 1.0, 1.0}}},
    {VORN_TYPE_FLOAT, "intensity", "", {{1.0}}},
    {VORN_TYPE_INT, "format", "picture format of the texture", {{0.0}}},
    {},
};
VORN_STATIC_ASSERT_PARAMETER(kEnvMapTable, 6, EnvMap, transform)
VORN_STATIC_ASSERT_PARAMETER(kEnvMapTable, 10, EnvMap, intensity)
VORN_STATIC_ASSERT_PARAMETER(kEnvMapTable, 11, EnvMap, format)

constexpr vornParameter_info kPixelBufferTable[] = {
    {VORN_TYPE_STRING, "irradiance_buffer", "channels that receive the irradiance", {{0.0}, "f1-3"}},
    {VORN_TYPE_STRING, "depth_buffer", "channel of the depth"},
    {VORN_TYPE_STRING, "normal_buffer", "channels of the normals"},
    {VORN_TYPE_STRING, "diffuse_buffer", "channels of the diffuse colour"},
    {VORN_TYPE_STRING, "direct_lighting_buffer", "channels of the direct light"},
    {VORN_TYPE_STRING, "indirect_lighting_buffer", "channels of the indirect light"},
    {VORN_TYPE_STRING, "caustics_buffer", "channels of the caustics"},
    {VORN_TYPE_STRING, "reflection_buffer", "channels of the reflections"},
    {VORN_TYPE_STRING, "refraction_buffer", "channels of the refractions"},
    {VORN_TYPE_STRING, "shadow_buffer", "channels of the shadows"},
    {VORN_TYPE_STRING, "occlusion_buffer", "channels of the ambient occlusion"},
    {VORN_TYPE_STRING, "label_buffer", "channels of the labels"},
    {VORN_TYPE_STRING, "raw_buffer", "channels of the raw colour"},
    {VORN_TYPE_STRING, "clown_material", "channels of the material identification image"},
    {VORN_TYPE_STRING, "clown_object", "channels of the object identification image"},
    {VORN_TYPE_BOOL, "normal_camera_space", "normals in camera space"},
    {VORN_TYPE_BOOL, "clown_labels", "labels in the material identification image"},
    {VORN_TYPE_ARRAY | VORN_TYPE_STRING, "render_layers", "channels of each render layer"},
    {},
};
VORN_STATIC_ASSERT_PARAMETER(kPixelBufferTable, 0, PixelBuffer, irradiance_buffer)
VORN_STATIC_ASSERT_PARAMETER(kPixelBufferTable, 14, PixelBuffer, clown_object)
VORN_STATIC_ASSERT_PARAMETER(kPixelBufferTable, 16, PixelBuffer, clown_labels)
VORN_STATIC_ASSERT_PARAMETER(kPixelBufferTable, 17, PixelBuffer, render_layers)

const vornInstaller* mesh_light_installer() {
    static const vornInstaller_shader<MeshLight> i(kMeshLightTable);
    return &i;
}
const vornInstaller* point_light_installer() {
    static const vornInstaller_shader<PointLight> i(kPointLightTable, VORN_INSTALLER_LIGHT);
    return &i;
}
const vornInstaller* envmap_installer() {
    static const vornInstaller_shader<EnvMap> i(kEnvMapTable);
    return &i;
}
constexpr vornParameter_info kCutawayTable[] = {{}};

constexpr vornParameter_info kFadeTable[] = {
    {VORN_TYPE_STRING, "material", "the material shown underneath"},
    {},
};
VORN_STATIC_ASSERT_PARAMETER(kFadeTable, 0, Fade, material)

const vornInstaller* cutaway_installer() {
    static const vornInstaller_shader<Cutaway> i(kCutawayTable);
    return &i;
}

const vornInstaller* fade_installer() {
    static const vornInstaller_shader<Fade> i(kFadeTable);
    return &i;
}

const vornInstaller* pixel_buffer_installer() {
    static const vornInstaller_shader<PixelBuffer> i(kPixelBufferTable);
    return &i;
}

// An emission component: its colour is added where a ray meets it.
class EmissionComponent : public vornBSDF_sampler {
public:
    explicit EmissionComponent(const vornColor& c) {
        flags = VORN_BSDF_VALUE;
        color = c;
    }
};

// Light going on unchanged through a surface that is cut away.
class PassThrough : public vornBSDF_sampler {
public:
    PassThrough() {
        flags = VORN_BSDF_TRANSMIT;
        color = vornColor(1.0f);
        weight = 1.0f;
    }
    int sample(vornColor& w, vornRay& ray, vornRay& out) override {
        out.direction = ray.direction;
        out.origin = ray.hit_point - ray.geometric_normal * ray.surface_offset;
        out.type = VORN_RAY_PASS_THROUGH;
        out.flags = 0;
        out.bsdf_pdf = out.reverse_pdf = 1.0f;
        w = color;
        return 1;
    }
};

}  // namespace

int Cutaway::bsdf(vornBSDF& bsdf, vornRay&) {
    if (auto* c = bsdf.make<PassThrough>()) bsdf.add_bsdf_sampler(c);
    return 1;
}

bool Cutaway::info(vornRay*, int query, void* answer) {
    if (query == VORN_QUERY_PASS_THROUGH) {
        if (answer) *static_cast<int32_t*>(answer) = 1;
        return true;
    }
    if (query == VORN_QUERY_CUTAWAY_SETTINGS) {
        settings_ = answer;
        return true;
    }
    return false;
}

int Fade::init(vornRay& ray) {
    underlying_ = material && ray.scene ? vorn_material_find(ray.scene, material) : nullptr;
    if (material && *material && !underlying_) vorn_warning("Fade: unknown material \"%s\"\n", material);
    return 1;
}

int Fade::bsdf(vornBSDF& bsdf, vornRay& ray) {
    if (!underlying_) return 1;
    ray.hit_material = underlying_;
    ray.hit_shader = underlying_->surface();
    if (ray.hit_shader && ray.hit_shader != this) return ray.hit_shader->bsdf(bsdf, ray);
    return 1;
}

int MeshLight::bsdf(vornBSDF& bsdf, vornRay& ray) {
    if (ray.backside && !two_sided) return 1;
    if (auto* c = bsdf.make<EmissionComponent>(radiance_value())) bsdf.add_bsdf_sampler(c);
    return 1;
}

bool MeshLight::supports(int query) {
    return query == VORN_QUERY_IS_LIGHT;
}

float PointLight::radiant_intensity() const {
    return power > 0.0f ? power * 1e-3f / (4.0f * float(M_PI)) : intensity;
}

int PointLight::init(vornRay&) {
    world_position_ = position;
    if (const vornMatrix* m = vorn_shader_transform(this)) m->transform_pos(position, world_position_);
    return 1;
}

int PointLight::light_sample(vornRay& ray, vornColor& sum) {
    const vornVector to = ray.hit_point + ray.normal * ray.surface_offset;
    const vornVector d = world_position_ - to;
    const double d2 = d.dot(d);
    if (d2 <= 0.0) return 0;
    vornColor c = color * (radiant_intensity() / static_cast<float>(d2));
    if (!ray.trace_shadow(world_position_, to, c)) return 0;
    sum += c;
    return 1;
}

bool PointLight::info(vornRay*, int query, void* answer) {
    if (query == VORN_QUERY_IS_LIGHT) return true;
    if (query == VORN_QUERY_LIGHT_POWER && answer) {
        *static_cast<float*>(answer) = 4.0f * float(M_PI) * radiant_intensity() * color.average();
        return true;
    }
    return false;
}

int EnvMap::evaluate(vornColor& out, vornRay& ray) {
    radiance(out, ray.direction);
    return 1;
}

bool EnvMap::radiance(vornColor& out, const vornVector&) {
    out = color * intensity;
    return true;
}

bool EnvMap::info(vornRay* ray, int query, void* answer) {
    switch (query) {
        case VORN_QUERY_RT_ENVIRONMENT_FILE: {
            const char* file = current_texture ? current_texture : texture;
            if (!file || !answer) return false;
            *static_cast<const char**>(answer) = file;
            return true;
        }
        case VORN_QUERY_RT_BACKGROUND_GAMMA_OUT:
        case VORN_QUERY_RT_BACKGROUND_GAMMA_IN:
            if (answer) *static_cast<float*>(answer) = 1.0f;
            return true;
        case VORN_QUERY_RT_SETUP:
        case VORN_QUERY_RT_GROUND_ILLUMINATION:
        case 728:  // the camera changed: nothing is cached here
            return true;
        case VORN_QUERY_RT_ENVIRONMENT_RECORD: {
            if (!answer) return false;
            int32_t r[VORN_RT_ENVIRONMENT_RECORD_INTS] = {};
            auto put = [&](int k, float v) { std::memcpy(&r[k], &v, sizeof v); };
            put(9, radius);
            r[4] = format != 0;
            r[5] = 1;
            r[8] = static_cast<int32_t>(ground_size);
            r[10] = r[11] = background_mode != 0;
            r[13] = 1;
            for (int i = 0; i < 3; ++i) put(14 + i, 1.0f);
            put(20, 1.0f);
            put(21, intensity);
            put(22, static_cast<float>(shadow_quality));
            std::memcpy(answer, r, sizeof r);
            return true;
        }
        default:
            return vornShader::info(ray, query, answer);
    }
}

int EnvMap::bsdf(vornBSDF& bsdf, vornRay& ray) {
    vornColor c;
    radiance(c, ray.direction);
    if (auto* e = bsdf.make<EmissionComponent>(c)) bsdf.add_bsdf_sampler(e);
    return 1;
}

int PixelBuffer::evaluate(vornColor& out, vornRay& ray) {
    out = vornColor();
    if (!ray.hit || !ray.scene) return 0;
    vornRay* receiver = ray.new_ray(VORN_RAY_DIFFUSE);
    if (!receiver) return 0;
    *receiver = ray;
    receiver->parent = &ray;
    receiver->type = VORN_RAY_DIFFUSE;
    receiver->mark_scratch();
    vornColor direct;
    vorn_compute_direct_irradiance(receiver, &direct);
    vornColor indirect;
    vornIllum_api* module = ray.scene->illum ? ray.scene->illum : ray.scene->impl->core_module.get();
    if (module) module->compute_indirect(indirect, *receiver);
    out = direct + indirect;
    return 1;
}

namespace {
// "fA-B" -> first index (0-based) and count within count floats; false when absent or outside.
bool channel_range(const char* text, int limit, int& first, int& n) {
    int a = 0, b = 0;
    char tail = 0;
    if (!text || std::sscanf(text, "f%d-%d%c", &a, &b, &tail) != 2 || a < 1 || b < a || b > limit)
        return false;
    first = a - 1;
    n = b - a + 1;
    return true;
}

void put(float* extra, int limit, const char* range, const float* values, int count) {
    int first = 0, n = 0;
    if (!channel_range(range, limit, first, n)) return;
    for (int k = 0; k < n && k < count; ++k) extra[first + k] = std::isfinite(values[k]) ? values[k] : 0.0f;
}
}  // namespace

void PixelBuffer::fill_passes(float* extra, int count, vornRay& ray) const {
    for (int k = 0; k < count; ++k) extra[k] = 0.0f;
    if (!ray.hit) return;
    const float depth = static_cast<float>(ray.hit_distance);
    put(extra, count, depth_buffer, &depth, 1);
    const float normal[3] = {static_cast<float>(ray.normal.x), static_cast<float>(ray.normal.y),
                             static_cast<float>(ray.normal.z)};
    put(extra, count, normal_buffer, normal, 3);
    if (!(direct_lighting_buffer || indirect_lighting_buffer) || !ray.scene) return;
    vornRay* receiver = ray.new_ray(VORN_RAY_DIFFUSE);
    if (!receiver) return;
    *receiver = ray;
    receiver->parent = &ray;
    receiver->type = VORN_RAY_DIFFUSE;
    receiver->mark_scratch();
    if (direct_lighting_buffer) {
        vornColor direct;
        vorn_compute_direct_irradiance(receiver, &direct);
        const float v[3] = {direct.r, direct.g, direct.b};
        put(extra, count, direct_lighting_buffer, v, 3);
    }
    if (indirect_lighting_buffer) {
        vornColor indirect;
        vornIllum_api* module = ray.scene->illum ? ray.scene->illum : ray.scene->impl->core_module.get();
        if (module) module->compute_indirect(indirect, *receiver);
        const float v[3] = {indirect.r, indirect.g, indirect.b};
        put(extra, count, indirect_lighting_buffer, v, 3);
    }
}

void register_core_shaders(vornScene* scene) {
    vorn_register_shader(scene, "vorn_mesh_light", mesh_light_installer());
    vorn_register_shader(scene, "vorn_point_light", point_light_installer());
    vorn_register_shader(scene, "vorn_envmap", envmap_installer());
    vorn_register_shader(scene, "pixel_buffer", pixel_buffer_installer());
    vorn_register_shader(scene, "vorn_cutaway", cutaway_installer());
    vorn_register_shader(scene, "vorn_fade", fade_installer());
}

}  // namespace vorn::core
