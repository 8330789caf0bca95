#include "workplane_shaders.h"

#include <cmath>
#include <limits>

#include "vorn/hierarchy.h"
#include "vorn/ray.h"

// ---- workplane illuminance ---------------------------------------------------------------------

bool WorkPlaneIlluminance::supports(int query) {
    return query == VORN_QUERY_EMITS_LIGHT;
}

size_t WorkplaneIlluminanceShaderInstaller::instance_size() const {
    return sizeof(WorkPlaneIlluminance);
}

void* WorkplaneIlluminanceShaderInstaller::construct(void* memory) const {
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

int lens_vuo::lens_ray(vornColor& out, vornRay& camera_ray, vornRay& out_ray) {
    out = vornColor(1.0f);
    if (!obj) return 1;
    render::SceneProbeTracer tracer(camera_ray.scene);
    const render::LensProbeResult r =
        render::lens_probe(tracer, camera_ray.origin, camera_ray.direction, obj);
    if (r.found) {
        // The ray starts where the last probe segment began, so the target is its first hit.
        out_ray.scene = camera_ray.scene;
        out_ray.origin = camera_ray.origin + camera_ray.direction * r.start_distance;
        out_ray.direction = camera_ray.direction;
    }
    return r.result;
}

namespace render {

const vornInstaller* workplane_shader_installer() {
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
    const bool other_flags = (ray_flags & ~static_cast<uint32_t>(RAY_FLAGS_IGNORED)) != 0;
    if (ray_kind == RAY_KIND_CAMERA) {
        if (!indirect_only) return {true, 0xA05};
        return {true, other_flags ? 0x805 : 5};
    }
    return {false, (!indirect_only || other_flags) ? 0x82A : 0x2A};
}

void orthonormal_basis(const vornVector& n, vornVector& b1, vornVector& b2) {
    const double s = std::copysign(1.0, n.z);
    const double h = -1.0 / (s + n.z);
    b1 = {1.0 + s * n.x * n.x * h, s * n.x * n.y * h, -s * n.x};
    b2 = {n.x * n.y * h, s + n.y * n.y * h, -n.y};
}

vornVector cosine_direction(const vornVector& normal, double a, double b) {
    vornVector t1, t2;
    orthonormal_basis(normal, t1, t2);
    const double z = std::sqrt(std::fabs(1.0 - (a * a + b * b)));
    return t1 * a + t2 * b + normal * z;
}

IlluminanceEvaluation evaluate_illuminance(const vornVector& direction, const vornVector& normal,
                                           float incident_cosine, const vornColor& colour) {
    IlluminanceEvaluation e;
    const double k = -(direction.x * normal.x + direction.y * normal.y + direction.z * normal.z);
    e.pdf = static_cast<float>(k / sampler_pi);
    e.reverse_pdf = incident_cosine / sampler_pi;
    e.value = colour * static_cast<float>(k);
    e.valid = k > 0.0;
    return e;
}

IlluminanceDescription describe_illuminance(const vornVector& normal, const vornColor& colour) {
    IlluminanceDescription d;
    d.normal[0] = static_cast<float>(normal.x);
    d.normal[1] = static_cast<float>(normal.y);
    d.normal[2] = static_cast<float>(normal.z);
    d.colour[0] = colour.r;
    d.colour[1] = colour.g;
    d.colour[2] = colour.b;
    return d;
}

LensProbeResult lens_probe(ProbeTracer& tracer, const vornVector& origin, const vornVector& direction,
                           std::string_view target) {
    LensProbeResult r;
    double start = 0.0;
    int count = 0;
    while (count < lens_probe_limit) {
        ++count;
        ProbeHit hit;
        if (!tracer.trace(origin, direction, start, 1e20, hit)) {
            r.result = 0;
            r.left_scene = true;
            return r;
        }
        if (hit.object == target || (!hit.instance.empty() && hit.instance == target)) {
            r.result = count;
            r.found = true;
            r.start_distance = start;
            return r;
        }
        start = hit.distance * 1.00001 + 1e-5;
    }
    r.result = 1;
    return r;
}

namespace {

// Moeller-Trumbore; the distance along the (not necessarily unit) direction.
bool intersect_triangle(const vornVector& o, const vornVector& d, const vornVector& a, const vornVector& b,
                        const vornVector& c, double& t) {
    const vornVector e1 = b - a, e2 = c - a;
    const vornVector p = d.cross(e2);
    const double det = e1.dot(p);
    if (std::fabs(det) < 1e-14) return false;
    const double inv = 1.0 / det;
    const vornVector s = o - a;
    const double u = s.dot(p) * inv;
    if (u < 0.0 || u > 1.0) return false;
    const vornVector q = s.cross(e1);
    const double v = d.dot(q) * inv;
    if (v < 0.0 || u + v > 1.0) return false;
    t = e2.dot(q) * inv;
    return true;
}

}  // namespace

bool SceneProbeTracer::trace(const vornVector& origin, const vornVector& direction, double start, double end,
                             ProbeHit& hit) {
    if (!scene_) return false;
    bool found = false;
    double nearest = end;
    const int n = vorn_object_count(scene_);
    for (int i = 0; i < n; ++i) {
        const vornObject* o = vorn_object_get(scene_, i);
        if (!o || o->geometry != VORN_GEOMETRY_TRIANGLES ||
            (o->flags & (VORN_OBJECT_HIDDEN | VORN_OBJECT_DELETED)))
            continue;
        for (int64_t k = 0; k + 2 < o->index_count; k += 3) {
            vornVector v[3];
            for (int j = 0; j < 3; ++j) {
                const vornVectorf& p = o->vertices[o->indices[k + j]];
                o->transform.transform_pos(vornVector(p.x, p.y, p.z), v[j]);
            }
            double t = 0.0;
            if (intersect_triangle(origin, direction, v[0], v[1], v[2], t) && t > start && t < nearest) {
                nearest = t;
                found = true;
                hit.distance = t;
                hit.object = o->name ? o->name : "";
                const vornGroup_item* holder = o->item ? o->item->parent : nullptr;
                hit.instance =
                    holder && holder->kind == VORN_ITEM_INSTANCE && holder->name ? holder->name : "";
            }
        }
    }
    return found;
}

}  // namespace render
