/*
 * Measures the light arriving at a surface by scattering camera rays over the hemisphere above it,
 * while other rays continue straight through, and starts camera rays beyond whatever hides a named
 * object. For each hit, bsdf() picks a sampler, fills in its colour, weight and flags, and hands
 * it over; the sampler's own methods then delegate their arithmetic to the plain functions in the
 * render namespace. bsdf() and shadow() take their decision from one shared choice function, so
 * scattering and visibility agree. The installers build the shader objects and are registered by
 * name with a scene.
 */
#include "workplane_shaders.h"

#include <cmath>
#include <cstring>

#include "vorn/hierarchy.h"
#include "vorn/ray.h"

// ---- workplane illuminance ---------------------------------------------------------------------

bool WorkPlaneIlluminance::supports(int query) {
    return query == VORN_QUERY_EMITS_LIGHT;
}

int WorkPlaneIlluminance::bsdf(vornBSDF& bsdf, vornRay& ray) {
    const render::WorkplaneSamplerChoice choice =
        render::workplane_sampler_choice(ray.type, ray.flags, indirect_illum_only != 0);
    vornBSDF_sampler* sampler = nullptr;
    if (choice.illuminance) {
        // The ray travels towards the surface, so the dot product is negated to make the cosine
        // positive when the ray meets the side the normal points to.
        const float cosine = static_cast<float>(-ray.normal.dot(ray.direction));
        ray.cosine = cosine;
        auto* s = bsdf.make<vornIlluminance_sampler>();
        // This branch writes to the sampler before the shared null check below, so it needs its
        // own test.
        if (s) {
            s->normal = ray.normal;
            s->incident_cosine = cosine;
        }
        sampler = s;
    } else {
        sampler = bsdf.make<vornTransmission_with_gather_sampler>();
    }
    if (!sampler) return 0;  // the ray's scratch memory is exhausted (the core said so)
    sampler->color = vornColor(1.0f);
    sampler->weight = 1.0f;
    sampler->flags = static_cast<uint32_t>(choice.flag_word);
    bsdf.add_bsdf_sampler(sampler);
    return 1;
}

// Repeats the choice made in bsdf() with the same three inputs; a change to either call must be
// made in both, or shadows on the plane would no longer match the way it passes rays.
int WorkPlaneIlluminance::shadow(vornColor& out, vornRay& ray) {
    const render::WorkplaneSamplerChoice choice =
        render::workplane_sampler_choice(ray.type, ray.flags, indirect_illum_only != 0);
    out = (choice.flag_word & VORN_BSDF_TRANSMIT) ? vornColor(1.0f) : vornColor();
    return 1;
}

int vornIlluminance_sampler::sample(vornColor& out_weight, vornRay& ray, vornRay& out) {
    // Each attempt draws two numbers from the ray and points outside the disc are rejected, so the
    // count of numbers used varies from sample to sample.
    const render::IlluminanceSample s =
        render::sample_illuminance(normal, incident_cosine, color, [&ray] { return ray.uniform(); });
    // The small step along the geometric normal keeps the new ray from hitting the surface it
    // leaves.
    out.origin = ray.hit_point + ray.geometric_normal * 1e-5;
    out.direction = s.direction;
    out.type = VORN_RAY_DIFFUSE;
    out.flags = 0;
    out.bsdf_pdf = s.pdf;
    out.reverse_pdf = s.reverse_pdf;
    // The weight is a constant colour times pi because the cosine z divided by the density z / pi
    // leaves pi, whatever the direction.
    out_weight = s.weight;
    return 1;
}

// The densities and the value are written even when the direction is rejected, and are then zero
// or negative, so a caller must look at the result before using them.
int vornIlluminance_sampler::evaluate(vornColor& value, vornDirection_record& d) {
    const render::IlluminanceEvaluation e =
        render::evaluate_illuminance(d.direction, normal, incident_cosine, color);
    d.bsdf_pdf = e.pdf;
    d.reverse_pdf = e.reverse_pdf;
    value = e.value;
    return e.valid ? 1 : 0;
}

int vornIlluminance_sampler::describe(vornBSDF_description_list& list) {
    list.append(render::describe_illuminance(normal, color));
    return 1;
}

int vornTransmission_with_gather_sampler::sample(vornColor& out_weight, vornRay& ray, vornRay& out) {
    // Steps against the geometric normal, the opposite way to the gather, so that the ray goes on
    // behind the plane.
    out.origin = ray.hit_point - ray.geometric_normal * 1e-5;
    out.direction = ray.direction;
    out.type = VORN_RAY_PASS_THROUGH;
    out.carried[0] = ray.carried[0];
    out.carried[1] = ray.carried[1];
    out.bsdf_pdf = weight;
    out.reverse_pdf = weight;
    out.flags = VORN_RAYFLAG_GEOMETRY_TERM_ONE;
    out_weight = color;
    return 1;
}

size_t WorkplaneIlluminanceShaderInstaller::instance_size() const {
    return sizeof(WorkPlaneIlluminance);
}

void* WorkplaneIlluminanceShaderInstaller::construct(vornScene*, void* memory) const {
    // Builds the object in the caller's memory, which must hold at least instance_size() bytes,
    // suitably aligned; nothing is allocated here.
    auto* shader = new (memory) WorkPlaneIlluminance();
    shader->indirect_illum_only = 0;
    return shader;
}

const vornParameter_info* WorkplaneIlluminanceShaderInstaller::parameter_info() const {
    return workplane_illuminance_parameters;
}

unsigned WorkplaneIlluminanceShaderInstaller::flags() const {
    return 133;
}

// ---- lens ----------------------------------------------------------------------------------------

namespace {

// The name of the instance that holds an object; null when none does.
const char* instance_name(const vornObject* object) {
    const vornGroup_item* holder = object && object->item ? object->item->parent : nullptr;
    return holder && holder->kind == VORN_ITEM_INSTANCE ? holder->name : nullptr;
}

// Furniture and custom objects as the scene export names them. Where the plan camera's ray passes
// one of them before it meets the work plane, the plane lies inside or under the object: its light
// there is not the light on the plane, and the picture leaves the spot off the plane.
bool is_object_on_the_floor(const vornObject* object) {
    if (!object || !object->name) return false;
    // Only the prefix counts, so "furniture_12" matches too; the lengths 9 and 13 must follow the
    // literals if those change.
    return std::strncmp(object->name, "furniture", 9) == 0 ||
           std::strncmp(object->name, "custom_object", 13) == 0;
}

// The object's own name is tried before its instance's. The target must not be null, which
// lens_ray() ensures by returning early.
bool is_target(const vornObject* object, const char* target) {
    if (!object) return false;
    if (object->name && std::strcmp(object->name, target) == 0) return true;
    const char* instance = instance_name(object);
    return instance && std::strcmp(instance, target) == 0;
}

}  // namespace

int lens_vuo::lens_ray(vornColor& out, vornRay& camera_ray, vornRay& out_ray) {
    out = vornColor(1.0f);
    if (!obj) return 1;
    // The probe lives in the camera ray's scratch memory, which it gives back whatever the outcome.
    const size_t scratch = camera_ray.scratch_level();
    vornRay* probe = camera_ray.new_ray(VORN_RAY_PASS_THROUGH);
    vornRay local;
    if (!probe) {  // no thread context or no scratch left: probe from the stack
        local = camera_ray;
        local.parent = &camera_ray;
        local.type = VORN_RAY_PASS_THROUGH;
        probe = &local;
    }
    probe->origin = camera_ray.origin;
    probe->direction = camera_ray.direction;
    probe->min_distance = 0.0;
    probe->max_distance = 1e20;
    probe->flags = 0;

    int result = 1;
    bool covered = false;
    for (int count = 1; count <= render::lens_probe_limit; ++count) {
        if (!probe->intersect()) {
            camera_ray.reset();
            result = 0;
            break;
        }
        // Tested before the current hit can set covered, so only surfaces met earlier count: a
        // target whose own name begins with "furniture" is still accepted as the first such hit.
        if (is_target(probe->hit_object, obj) && covered) {
            camera_ray.reset();
            result = 0;
            break;
        }
        covered = covered || is_object_on_the_floor(probe->hit_object);
        if (is_target(probe->hit_object, obj)) {
            out_ray.origin = camera_ray.origin;
            out_ray.direction = camera_ray.direction;
            // With a roof at 5 m and the plane at 8 m, the second segment begins at 5 * 1.00001 +
            // 1e-5 = 5.00006 m; the out ray takes that start and the result is 2. The added 1e-5
            // moves the probe on even from a hit at distance 0.
            out_ray.min_distance = probe->min_distance;
            result = count;
            break;
        }
        // On past the surface.
        probe->min_distance = probe->hit_distance * 1.00001 + 1e-5;
        probe->max_distance = 1e20;
        probe->flags = 0;
        probe->ray_id = camera_ray.next_ray_id();
    }
    // Every way out of the loop breaks to here, and the probe must not be read after this point,
    // since its memory may be the scratch given back.
    camera_ray.release_scratch_to(scratch);
    return result;
}

namespace render {

const vornInstaller* workplane_shader_installer() {
    // Constructed once, on the first call, and kept until the program ends, so the returned
    // pointer stays valid for every scene.
    static const WorkplaneIlluminanceShaderInstaller installer;
    return &installer;
}

const vornInstaller* lens_shader_installer() {
    static const vornInstaller_shader<lens_vuo> installer(lens_vuo_parameters);
    return &installer;
}

void register_workplane_shader(vornScene* scene) {
    vorn_register_shader(scene, "workplane_illuminance", workplane_shader_installer());
}

void register_lens_shader(vornScene* scene) {
    vorn_register_shader(scene, "lens_vuo", lens_shader_installer());
}

WorkplaneSamplerChoice workplane_sampler_choice(int ray_kind, uint32_t ray_flags, bool indirect_only) {
    // Flags 0x1100 lie wholly within the ignored mask 0x3300 and leave 0; flags 0x1101 leave 1 and
    // count as other flags.
    const bool other_flags = (ray_flags & ~static_cast<uint32_t>(RAY_FLAGS_IGNORED)) != 0;
    if (ray_kind == VORN_RAY_CAMERA) {
        if (!indirect_only) return {true, 0xA05};
        return {true, other_flags ? 0x805 : 5};
    }
    // As for camera rays, bit 0x800 is left out only when indirect_only is set and the ray has no
    // other flags.
    return {false, (!indirect_only || other_flags) ? 0x82A : 0x2A};
}

// Needs a unit normal. Giving s the sign of n.z keeps the size of s + n.z at 1 or more, so the
// division never meets zero, even for a normal straight down. For n = (0, 0, 1), h is -0.5 and the
// basis is (1, 0, 0) and (0, 1, 0).
void orthonormal_basis(const vornVector& n, vornVector& b1, vornVector& b2) {
    const double s = std::copysign(1.0, n.z);
    const double h = -1.0 / (s + n.z);
    b1 = {1.0 + s * n.x * n.x * h, s * n.x * n.y * h, -s * n.x};
    b2 = {n.x * n.y * h, s + n.y * n.y * h, -n.y};
}

vornVector cosine_direction(const vornVector& normal, double a, double b) {
    vornVector t1, t2;
    orthonormal_basis(normal, t1, t2);
    // Lifts the disc point onto the unit hemisphere: a = 0.6, b = 0 gives z = 0.8. The absolute
    // value keeps rounding at the rim from putting a negative number under the root.
    const double z = std::sqrt(std::fabs(1.0 - (a * a + b * b)));
    return t1 * a + t2 * b + normal * z;
}

IlluminanceEvaluation evaluate_illuminance(const vornVector& direction, const vornVector& normal,
                                           float incident_cosine, const vornColor& colour) {
    IlluminanceEvaluation e;
    // The direction is taken as pointing towards the surface, so light straight against the normal
    // gives k = 1 and a density of about 0.318, at 60 degrees from it k = 0.5 and about 0.159.
    const double k = -(direction.x * normal.x + direction.y * normal.y + direction.z * normal.z);
    e.pdf = static_cast<float>(k / sampler_pi);
    e.reverse_pdf = incident_cosine / sampler_pi;
    e.value = colour * static_cast<float>(k);
    e.valid = k > 0.0;
    return e;
}

vornBSDF_description describe_illuminance(const vornVector& normal, const vornColor& colour) {
    vornBSDF_description d;
    d.kind = 0;
    d.weight = 1.0f;
    d.flags = 0;
    d.normal[0] = static_cast<float>(normal.x);
    d.normal[1] = static_cast<float>(normal.y);
    d.normal[2] = static_cast<float>(normal.z);
    d.color[0] = colour.r;
    d.color[1] = colour.g;
    d.color[2] = colour.b;
    return d;
}

}  // namespace render
