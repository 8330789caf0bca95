#include "core_shaders.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "scene_impl.h"
#include "vorn/camera.h"
#include "vorn/illum.h"
#include "vorn/lights.h"
#include "vorn/memory.h"
#include "vorn/messages.h"
#include "vorn/ray.h"
#include "vorn/shader.h"

namespace vorn::core {
namespace {

constexpr vornParameter_info kMeshLightTable[] = {
    {VORN_TYPE_COLOR, "color", "-varying-:emitted colour", {{1.0, 1.0, 1.0}}},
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

constexpr vornParameter_info kDofLensTable[] = {
    {VORN_TYPE_FLOAT, "focal_dist", "focus distance", {{5.0}}},
    {VORN_TYPE_FLOAT, "focal_length", "focal length in metres", {{0.05}}},
    {VORN_TYPE_FLOAT, "fstop", "f-number", {{8.0}}},
    {VORN_TYPE_INT, "meter_scale", "", {{1.0}}},
    {VORN_TYPE_INT, "blades", "aperture blades (0 = round)", {{0.0}}},
    {VORN_TYPE_FLOAT, "shutter_offset", "", {{0.0}}},
    {},
};
VORN_STATIC_ASSERT_PARAMETER(kDofLensTable, 0, DofLens, focal_dist)
VORN_STATIC_ASSERT_PARAMETER(kDofLensTable, 5, DofLens, shutter_offset)

constexpr vornParameter_info kHdriLensTable[] = {{}};

const vornInstaller* dof_lens_installer() {
    static const vornInstaller_shader<DofLens> i(kDofLensTable);
    return &i;
}

const vornInstaller* hdri_lens_installer() {
    static const vornInstaller_shader<HdriLens> i(kHdriLensTable);
    return &i;
}

// Orthonormal frame of the current camera in world space: forward, right, up.
bool camera_frame(vornScene* scene, vornVector& f, vornVector& r, vornVector& u, double& t, double& aspect) {
    vornCamera* cam = scene ? vorn_camera_get(scene) : nullptr;
    if (!cam) return false;
    vornVector lf = cam->direction;
    if (cam->target_flag) lf = cam->target - cam->position;
    if (lf.normalize() == 0.0) lf = {0.0, 1.0, 0.0};
    vornVector lr = lf.cross(cam->up);
    if (lr.normalize() == 0.0) {
        lr = lf.cross(vornVector(0.0, 1.0, 0.0));
        lr.normalize();
    }
    const vornVector lu = lr.cross(lf);
    cam->transform.transform_dir(lf, f);
    cam->transform.transform_dir(lr, r);
    cam->transform.transform_dir(lu, u);
    f.normalize();
    r.normalize();
    u.normalize();
    t = std::tan(0.5 * cam->fov * M_PI / 180.0);
    aspect = static_cast<double>(std::max(1, scene->options.height)) / std::max(1, scene->options.width);
    return true;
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

bool Cutaway::info(vornRay* ray, int query, void* answer) {
    if (query == VORN_QUERY_CUTAWAY_SETTINGS) {
        settings_ = answer;
        // Asked about a hit on itself: the ray goes on to what lies behind the cut-away surfaces
        // (no hit object when nothing does).
        if (ray && ray->hit && ray->hit_shader == this) {
            for (int step = 0; step < 64; ++step) {
                ray->min_distance = ray->hit_distance * 1.00001 + 1e-6;
                ray->max_distance = 1e20;
                if (!ray->intersect()) break;
                const vornShader* s = ray->hit_material ? ray->hit_material->surface() : nullptr;
                if (!s || !vorn_shader_name(s) || std::strcmp(vorn_shader_name(s), "vorn_cutaway") != 0)
                    return true;
            }
            ray->hit_object = nullptr;
            ray->hit_material = nullptr;
            ray->hit_shader = nullptr;
        }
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

int DofLens::lens_ray(vornColor& out, vornRay& camera_ray, vornRay& out_ray) {
    out = vornColor(1.0f);
    const double scale = meter_scale > 0 ? meter_scale : 1;
    const double aperture = fstop > 0.0f ? 0.5 * focal_length / fstop * scale : 0.0;
    out_ray = camera_ray;
    if (aperture <= 0.0 || focal_dist <= 0.0f) return 1;
    const vornVector d = camera_ray.direction;
    const vornVector focus = camera_ray.origin + d * (static_cast<double>(focal_dist) * scale);
    // A point of the aperture disc across the ray.
    vornVector a = std::fabs(d.x) < 0.9 ? vornVector(1.0, 0.0, 0.0) : vornVector(0.0, 1.0, 0.0);
    vornVector b1 = d.cross(a);
    b1.normalize();
    const vornVector b2 = d.cross(b1);
    const double rr = aperture * std::sqrt(camera_ray.uniform());
    const double phi = 2.0 * M_PI * camera_ray.uniform();
    out_ray.origin = camera_ray.origin + b1 * (rr * std::cos(phi)) + b2 * (rr * std::sin(phi));
    vornVector nd = focus - out_ray.origin;
    nd.normalize();
    out_ray.direction = nd;
    return 1;
}

bool DofLens::info(vornRay*, int query, void* answer) {
    if (!answer) return false;
    if (query == 4116) {
        vornLens_block b{};
        b.fstop = fstop;
        b.focus_distance = focal_dist;
        b.focal_length_mm = focal_length * 1000.0f;
        b.one = 1;
        b.meter_scale = 1;
        b.valid = 1;
        b.blades = blades;
        b.shutter_offset = shutter_offset;
        std::memcpy(answer, &b, sizeof b);
        return true;
    }
    if (query == 4117) {
        vornLens_block b;
        std::memcpy(&b, answer, sizeof b);
        fstop = b.fstop;
        focal_dist = b.focus_distance;
        focal_length = b.focal_length_mm * 0.001f;
        blades = b.blades;
        shutter_offset = b.shutter_offset;
        return true;
    }
    return false;
}

int HdriLens::lens_ray(vornColor& out, vornRay& camera_ray, vornRay& out_ray) {
    out = vornColor(1.0f);
    out_ray = camera_ray;
    vornVector f, r, u;
    double t = 1.0, aspect = 1.0;
    if (!camera_frame(camera_ray.scene, f, r, u, t, aspect)) return 1;
    const vornVector d = camera_ray.direction;
    const double z = d.dot(f);
    if (z <= 0.0 || t <= 0.0) return 1;
    // Back to the screen position in [-1, 1] and on to the panorama's angles.
    const double sx = d.dot(r) / z / t, sy = d.dot(u) / z / (t * aspect);
    const double azimuth = sx * M_PI, elevation = sy * 0.5 * M_PI;
    const vornVector nd =
        (r * std::sin(azimuth) + f * std::cos(azimuth)) * std::cos(elevation) + u * std::sin(elevation);
    out_ray.direction = nd;
    return 1;
}

vornColor MeshLight::radiance_at(vornRay& hit) const {
    vornColor c = color;
    vorn_shader_parameter_varying(this, 0, hit, &c);
    return c * intensity;
}

int MeshLight::bsdf(vornBSDF& bsdf, vornRay& ray) {
    if (ray.backside && !two_sided) return 1;
    if (auto* e = bsdf.make<EmissionComponent>(radiance_at(ray))) bsdf.add_bsdf_sampler(e);
    return 1;
}

bool MeshLight::color_linked() const {
    return fitting_link(this, 0) != nullptr;
}

bool MeshLight::supports(int query) {
    return query == VORN_QUERY_IS_LIGHT;
}

bool MeshLight::info(vornRay* ray, int query, void* answer) {
    if ((query != VORN_QUERY_MESH_SAMPLING && query != VORN_QUERY_LIGHT_POWER) || !answer)
        return supports(query);
    if (!ray || !ray->scene || !ray->scene->impl || !ray->hit_object) return false;
    const vornObject* object = ray->hit_object;
    std::vector<const EmitterTriangle*> tris;
    double total = 0.0;
    for (const EmitterTriangle& t : ray->scene->impl->emitters.triangles)
        if (t.object == object) {
            tris.push_back(&t);
            total += t.area;
        }
    if (query == VORN_QUERY_LIGHT_POWER) {
        *static_cast<float*>(answer) = static_cast<float>(M_PI * total) *
                                       (color_linked() ? intensity : radiance_value().max_component());
        return true;
    }
    if (tris.empty()) return false;
    std::vector<unsigned char>& block = sampling_[object];
    const int32_t n = static_cast<int32_t>(tris.size());
    block.assign(16 + 12 * tris.size(), 0);
    const float area = static_cast<float>(total);
    std::memcpy(block.data(), &n, 4);
    std::memcpy(block.data() + 4, &area, 4);
    double running = 0.0;
    for (size_t i = 0; i < tris.size(); ++i) {
        running += tris[i]->area;
        const int32_t primitive = tris[i]->primitive;
        const float a = static_cast<float>(tris[i]->area);
        const float c = total > 0.0 ? static_cast<float>(running / total) : 0.0f;
        unsigned char* e = block.data() + 16 + 12 * i;
        std::memcpy(e, &primitive, 4);
        std::memcpy(e + 4, &a, 4);
        std::memcpy(e + 8, &c, 4);
    }
    *static_cast<const void**>(answer) = block.data();
    return true;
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

vornEnvironment_settings& EnvMap::settings() {
    if (!settings_read_) {
        // The first use takes the parameters the scene gave.
        settings_read_ = true;
        settings_.brightness = intensity;
        settings_.radius = radius;
        settings_.ground_size = static_cast<int32_t>(ground_size);
        settings_.ground_format = format != 0;
        settings_.shadow_quality = static_cast<float>(shadow_quality);
        settings_.background_visible = background_mode != 0;
        settings_.ambient_occlusion = fast_ambient_occlusion != 0;
        std::memcpy(settings_.transform, transform.e, sizeof settings_.transform);
        settings_.kind = texture && *texture ? 1 : 0;
    }
    settings_.image_path = path_.empty() ? nullptr : path_.c_str();
    settings_.second_text = second_.empty() ? nullptr : second_.c_str();
    return settings_;
}

bool EnvMap::info(vornRay* ray, int query, void* answer) {
    if (query == VORN_QUERY_TEXTURE_COUNT || query == VORN_QUERY_TEXTURE_NAMES)
        return vorn_answer_texture_query(query, answer, texture);
    vornEnvironment_settings& st = settings();
    auto byte_in = [&](uint8_t& to) {
        if (answer) to = *static_cast<const uint8_t*>(answer) != 0;
        return true;
    };
    auto float_in = [&](float& to) {
        if (answer) std::memcpy(&to, answer, sizeof to);
        return true;
    };
    auto matrix_in = [&](double* to) {
        if (answer) std::memcpy(to, answer, 16 * sizeof(double));
        return true;
    };
    switch (query) {
        case 704:  // load an image: the core has no image textures
            return false;
        case 705:
            return byte_in(st.environment_visible);
        case 707:
            return byte_in(st.ground_shadows);
        case 709:
            return byte_in(st.ground_format);
        case 710:
            return byte_in(st.detailed_shadows);
        case 712:
            return byte_in(st.ground_reflection);
        case 722:
            return byte_in(st.background_visible);
        case 711:
        case 738:
            if (answer)
                std::memcpy(query == 711 ? st.faded_color : st.ground_shadow_color, answer,
                            3 * sizeof(float));
            return true;
        case 714:
            float_in(st.brightness);
            intensity = st.brightness;
            return true;
        case 723:
        case 751:
            return float_in(st.gamma);
        case 724:
            float_in(st.shadow_quality);
            shadow_quality = static_cast<int32_t>(st.shadow_quality + 0.5f);
            return true;
        case 8212:
            return float_in(st.offset);
        case 717:
            return matrix_in(st.backplate_transform);
        case 718:
            if (answer) std::memcpy(answer, st.backplate_transform, sizeof st.backplate_transform);
            return answer != nullptr;
        case 720:
        case 721:
            matrix_in(st.transform);
            std::memcpy(transform.e, st.transform, sizeof transform.e);
            return true;
        case 729:
            transform = vornMatrix();
            std::memcpy(st.transform, transform.e, sizeof st.transform);
            return true;
        case 727:  // a block whose tenth 32-bit member is the radius
            if (answer) {
                std::memcpy(&st.radius, static_cast<const int32_t*>(answer) + 9, sizeof st.radius);
                radius = st.radius;
            }
            return true;
        case 732:
            if (answer) st.ambient_occlusion = *static_cast<const int32_t*>(answer) != 0;
            return true;
        case 733:
            if (answer) st.ground_size = *static_cast<const int32_t*>(answer);
            ground_size = static_cast<float>(st.ground_size);
            return true;
        case 715:  // the image size changed
        case 740:  // the model is cleared (value) / was cleared (null)
        case 745:  // refresh
        case 750:  // the camera changed to one with its own environment
            return true;
        case 752:
            if (answer) {
                const auto* in = static_cast<const vornEnvironment_settings*>(answer);
                path_ = in->image_path ? in->image_path : "";
                second_ = in->second_text ? in->second_text : "";
                st = *in;
                intensity = st.brightness;
                radius = st.radius;
                settings();
            }
            return true;
        case 753:
        case VORN_QUERY_ENVIRONMENT_SETTINGS:
            if (!answer) return false;
            std::memcpy(answer, &st, sizeof st);
            return true;
        case 8195:
            path_ = answer ? static_cast<const char*>(answer) : "";
            settings();
            return true;
        case 8196:
            second_ = answer ? static_cast<const char*>(answer) : "";
            settings();
            return true;
        case 8197:
            path_.clear();
            second_.clear();
            settings();
            return true;
        case 8199:
            if (second_.empty() || !answer) return false;
            *static_cast<const char**>(answer) = second_.c_str();
            return true;
        case VORN_QUERY_RT_ENVIRONMENT_MATRICES:
            if (!answer) return false;
            static_cast<const double**>(answer)[0] = st.transform;
            static_cast<const double**>(answer)[1] = st.backplate_transform;
            return true;
        case VORN_QUERY_RT_ENVIRONMENT_FILE: {
            const char* file = !path_.empty() ? path_.c_str() : current_texture ? current_texture : texture;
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
            put(9, st.radius);
            r[4] = st.ground_format;
            r[5] = st.ground_shadows;
            r[7] = st.ambient_occlusion;
            r[8] = st.ground_size;
            r[10] = st.environment_visible;
            r[11] = st.background_visible;
            r[12] = st.ground_reflection;
            r[13] = st.detailed_shadows;
            for (int i = 0; i < 3; ++i)
                put(14 + i, st.faded_color[i]), put(17 + i, st.ground_shadow_color[i]);
            put(20, st.gamma);
            put(21, st.brightness);
            put(22, st.shadow_quality);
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
    vorn_register_shader(scene, "rtrt_dof_effect", dof_lens_installer());
    vorn_register_shader(scene, "lens_hdri", hdri_lens_installer());
}

}  // namespace vorn::core
