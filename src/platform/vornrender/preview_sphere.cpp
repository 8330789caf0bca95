// The preview sphere: a unit sphere at the origin with a material slot of its own. Pushed as a
// scene layer it is rendered in place of the scene's model (rays meet only the sphere) until the
// layer is popped again.

#include <cmath>

#include "scene_impl.h"
#include "vorn/hierarchy.h"
#include "vorn/material.h"
#include "vorn/scene.h"

namespace {
// The slot field is the sphere's whole material table: its address goes out as o.materials, so the
// struct must stay in place while the sphere is in use.
struct PreviewSphere {
    vorn::core::ObjectRecord record;
    vornMaterial* slot = nullptr;
};
}  // namespace

vornObject* vorn_get_sphere(vornScene* scene) {
    auto* s = new PreviewSphere;
    vornObject& o = s->record.pub;
    s->record.name = "material_sphere";
    o.name = s->record.name.c_str();
    o.geometry = VORN_GEOMETRY_SPHERE;
    o.sphere_center = vornVector(0.0, 0.0, 0.0);
    o.sphere_radius = 1.0;
    o.materials = &s->slot;
    o.material_count = 1;
    o.scene = scene;
    o.core = s;
    return &o;
}

// The core pointer set by vorn_get_sphere leads back to the allocation. Pop the layer first, since
// the pushed list holds a bare pointer and popping deletes nothing.
void vorn_free_sphere(vornObject* sphere) {
    if (!sphere) return;
    delete static_cast<PreviewSphere*>(sphere->core);
}

bool vorn_push_scene(vornScene* scene, vornObject* layer) {
    if (!scene || !scene->impl || !layer) return false;
    scene->impl->pushed_layers.push_back(layer);
    return true;
}

void vorn_pop_scene(vornScene* scene) {
    if (scene && scene->impl && !scene->impl->pushed_layers.empty()) scene->impl->pushed_layers.pop_back();
}

namespace vorn::core {

// Solves t^2 + 2bt + c = 0, which needs a ray direction of unit length. From (0, 0, 3) along (0,
// 0, -1) with radius 1, b = -3, c = 8 and disc = 1, so the roots are 2 and 4 and the hit is at 2.
bool layer_intersect(vornObject& o, vornRay& ray) {
    const vornVector oc = ray.origin - o.sphere_center;
    const double b = oc.dot(ray.direction);
    const double c = oc.dot(oc) - o.sphere_radius * o.sphere_radius;
    const double disc = b * b - c;
    if (disc < 0.0) return false;
    const double root = std::sqrt(disc);
    double t = -b - root;
    // For a start inside the sphere the near root lies behind the origin, and the far root is the
    // exit point.
    if (t < ray.min_distance) t = -b + root;
    if (t < ray.min_distance || t > ray.max_distance) return false;
    ray.hit = true;
    ray.hit_distance = t;
    ray.hit_point = ray.origin + ray.direction * t;
    vornVector n = (ray.hit_point - o.sphere_center) * (1.0 / o.sphere_radius);
    n.normalize();
    ray.u = static_cast<float>(0.5 + std::atan2(n.y, n.x) / (2.0 * M_PI));
    ray.v = static_cast<float>(std::acos(std::fmax(-1.0, std::fmin(1.0, n.z))) / M_PI);
    ray.primitive = 0;
    ray.hit_object = &o;
    ray.hit_material = o.materials && o.material_count > 0 ? o.materials[0] : o.material;
    ray.hit_slot = VORN_MATERIAL_SURFACE;
    ray.hit_shader = ray.hit_material ? ray.hit_material->surface() : nullptr;
    // u and v come from the outward normal, so the flip has to follow them. Turned against the
    // ray, the normal gives a cosine that is not negative on either side.
    ray.backside = n.dot(ray.direction) > 0.0;
    if (ray.backside) n = -n;
    ray.geometric_normal = ray.normal = n;
    ray.surface_offset = static_cast<float>(1e-5 * std::fmax(1.0, o.sphere_radius));
    ray.cosine = static_cast<float>(-ray.direction.dot(n));
    return true;
}

}  // namespace vorn::core
