// Scene items and objects: ids, the hierarchy's edits, the objects' operations, render layers and
// the clearing of a scene.

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

#include "scene_impl.h"
#include "vorn/camera.h"
#include "vorn/hierarchy.h"
#include "vorn/material.h"
#include "vorn/messages.h"
#include "vorn/node.h"
#include "vorn/ray.h"
#include "vorn/scene.h"
#include "vorn/values.h"

using vorn::core::ItemRecord;
using vorn::core::ObjectRecord;

vornTrimesh::vornTrimesh() {
    std::memset(static_cast<void*>(this), 0, sizeof *this);
}

// ---- items ---------------------------------------------------------------------------------

namespace {

void unlink(vornGroup_item* item) {
    if (!item->parent) return;
    vornGroup_item** link = &item->parent->first_child;
    while (*link && *link != item) link = &(*link)->next;
    if (*link) *link = item->next;
    item->parent = nullptr;
    item->next = nullptr;
}

void update_subtree(vornGroup_item* item) {
    const vornMatrix parent = item->parent ? item->parent->transform : vornMatrix();
    item->transform = item->local_transform * parent;
    if (item->object) item->object->transform = item->object->local_transform * item->transform;
    for (vornGroup_item* c = item->first_child; c; c = c->next) update_subtree(c);
}

void mark_changed(vornScene* scene) {
    if (scene && scene->impl) scene->impl->geometry_changed = true;
}

vornScene* scene_of(const vornGroup_item* item) {
    for (; item; item = item->parent)
        if (item->scene) return item->scene;
    return nullptr;
}

}  // namespace

void vornGroup_item::add_group_item(vornGroup_item* child) {
    if (!child || child == this) return;
    unlink(child);
    child->parent = this;
    vornGroup_item** link = &first_child;
    while (*link) link = &(*link)->next;
    *link = child;
    update_subtree(child);
}

void vornGroup_item::apply_local_transform(const vornMatrix& m) {
    set_local_transform(local_transform * m);
}

void vornGroup_item::set_local_transform(const vornMatrix& m) {
    local_transform = m;
    update_subtree(this);
    mark_changed(scene_of(this));
}

int vornScene_impl::register_item(vornGroup_item* item, int wanted) {
    if (item->id != 0 || item == hierarchy.root) {
        auto it = item_ids.find(item->id);
        if (it != item_ids.end() && it->second == item) item_ids.erase(it);
    }
    int id = wanted;
    if (id <= 0 || item_ids.count(id)) {
        while (item_ids.count(next_item_id)) ++next_item_id;
        id = next_item_id++;
        if (wanted > 0) remapped_ids[wanted] = id;
    }
    next_item_id = std::max(next_item_id, id + 1);
    item->id = id;
    item->scene = scene;
    item_ids[id] = item;
    if (item->object) item->object->id = id;
    if (item->camera) item->camera->id = id;
    return id;
}

uint64_t vornScene_impl::current_visibility_signature() const {
    uint64_t h = 1469598103934665603ull;
    auto mix = [&h](uint64_t v) {
        h ^= v;
        h *= 1099511628211ull;
    };
    for (const auto& o : objects) {
        mix(static_cast<uint64_t>(o->pub.id));
        mix(o->pub.flags & (VORN_OBJECT_HIDDEN | VORN_OBJECT_DELETED));
        mix(static_cast<uint64_t>(o->pub.render_layer));
        mix(o->pub.item && o->pub.item->visible ? 1 : 0);
    }
    for (int l : inactive_layers) mix(static_cast<uint64_t>(l) + 0x9e37u);
    return h;
}

vornGroup_item* vorn_group_item_from_id(vornScene* scene, int id) {
    if (!scene || !scene->impl) return nullptr;
    auto it = scene->impl->item_ids.find(id);
    return it == scene->impl->item_ids.end() ? nullptr : it->second;
}

int vorn_group_item_id_add(vornScene* scene, vornGroup_item* item) {
    if (!scene || !scene->impl || !item) return -1;
    vornScene_impl& impl = *scene->impl;
    // A copy of another item carries that item's id and links: neither is its own.
    item->id = 0;
    item->parent = nullptr;
    item->first_child = nullptr;
    item->next = nullptr;
    bool known = false;
    for (auto& a : impl.adopted_items) known = known || a.get() == item;
    if (!known) impl.adopted_items.emplace_back(item);
    if (item->name) {
        impl.adopted_names.emplace_back(item->name);
        item->name = impl.adopted_names.back().c_str();
    }
    return impl.register_item(item);
}

namespace {

void forget_subtree(vornScene_impl& impl, vornGroup_item* item) {
    for (vornGroup_item* c = item->first_child; c; c = c->next) forget_subtree(impl, c);
    impl.item_ids.erase(item->id);
    if (vornObject* o = item->object) {
        for (size_t i = 0; i < impl.objects.size(); ++i) {
            if (&impl.objects[i]->pub != o) continue;
            impl.removed_objects.push_back(std::move(impl.objects[i]));
            impl.objects.erase(impl.objects.begin() + static_cast<long>(i));
            break;
        }
        // Instances of a removed object lose their source.
        for (auto& other : impl.objects)
            if (other->pub.instance_source == o) other->pub.instance_source = nullptr;
    }
    if (vornCamera* c = item->camera) {
        item->camera = nullptr;
        c->id = 0;
        vorn_camera_remove(impl.scene, c);
    }
}

bool inside(const vornGroup_item* candidate, const vornGroup_item* subtree) {
    for (; candidate; candidate = candidate->parent)
        if (candidate == subtree) return true;
    return false;
}

}  // namespace

bool vorn_group_item_remove(vornScene* scene, vornGroup_item* item) {
    if (!scene || !scene->impl || !item || item == scene->impl->hierarchy.root) return false;
    auto it = scene->impl->item_ids.find(item->id);
    if (it == scene->impl->item_ids.end() || it->second != item) return false;
    unlink(item);
    forget_subtree(*scene->impl, item);
    scene->impl->geometry_changed = true;
    return true;
}

int vorn_group_item_id_remapped(vornScene* scene, int saved_id) {
    if (!scene || !scene->impl) return -1;
    auto it = scene->impl->remapped_ids.find(saved_id);
    return it == scene->impl->remapped_ids.end() ? -1 : it->second;
}

bool vorn_group_item_move(vornScene* scene, vornGroup_item* item, vornGroup_item* parent,
                          vornGroup_item* previous) {
    if (!scene || !scene->impl || !item || !parent) return false;
    if (item == scene->impl->hierarchy.root) {
        vorn_error("The root of the hierarchy cannot be moved\n");
        return false;
    }
    if (parent->kind != VORN_ITEM_GROUP) {
        vorn_error("Cannot move \"%s\" into \"%s\", which is not a group\n", item->name ? item->name : "",
                   parent->name ? parent->name : "");
        return false;
    }
    if (inside(parent, item)) {
        // The subtree would hang below itself and leave the hierarchy.
        vorn_error("Cannot move group \"%s\" into its own subtree\n", item->name ? item->name : "");
        return false;
    }
    if (previous && (previous->parent != parent || previous == item)) previous = nullptr;
    unlink(item);
    item->parent = parent;
    if (previous) {
        item->next = previous->next;
        previous->next = item;
    } else {
        item->next = parent->first_child;
        parent->first_child = item;
    }
    update_subtree(item);
    scene->impl->geometry_changed = true;
    return true;
}

// ---- objects -------------------------------------------------------------------------------

namespace {

ObjectRecord* record_of(vornObject* o) {
    return o ? static_cast<ObjectRecord*>(o->core) : nullptr;
}

// The object whose geometry an object shows: the source of an instance, else itself.
const vornObject* geometry_of(const vornObject* o) {
    return (o->flags & VORN_OBJECT_INSTANCE) && o->instance_source ? o->instance_source : o;
}

bool fill_mesh(vornObject* o, vornTrimesh& m) {
    ObjectRecord* rec = record_of(o);
    if (!rec || o->geometry != VORN_GEOMETRY_TRIANGLES || rec->indices.empty()) return false;
    vornTrimesh out;
    out.vertices = reinterpret_cast<float*>(rec->vertices.data());
    out.triangles = reinterpret_cast<uint32_t*>(rec->indices.data());
    out.vertex_count = static_cast<uint32_t>(rec->vertices.size());
    out.triangle_count = static_cast<uint32_t>(rec->indices.size() / 3);
    if (!rec->normals.empty()) {
        out.normals = reinterpret_cast<float*>(rec->normals.data());
        out.normal_count = static_cast<uint32_t>(rec->normals.size());
    }
    if (!rec->uvs.empty()) {
        out.uvs = rec->uvs.data();
        out.uv_stride = 2;
        out.uv_count = static_cast<uint32_t>(rec->uvs.size() / 2);
    }
    m = out;
    return true;
}

bool take_mesh(vornObject* o, const vornTrimesh& m) {
    ObjectRecord* rec = record_of(o);
    if (!rec || (o->flags & VORN_OBJECT_INSTANCE)) return false;
    if ((m.vertex_count && !m.vertices) || (m.triangle_count && !m.triangles)) {
        vorn_error("Object \"%s\": a mesh without its arrays is refused\n", rec->name.c_str());
        return false;
    }
    for (uint64_t k = 0; k < 3ull * m.triangle_count; ++k) {
        if (m.triangles[k] >= m.vertex_count) {
            vorn_error("Object \"%s\": triangle index %u outside its %u vertices\n", rec->name.c_str(),
                       m.triangles[k], m.vertex_count);
            return false;
        }
    }
    for (uint64_t k = 0; k < 3ull * m.vertex_count; ++k) {
        if (!std::isfinite(m.vertices[k])) {
            vorn_error("Object \"%s\": a mesh with a vertex that is not a number is refused\n",
                       rec->name.c_str());
            return false;
        }
    }
    // The arrays may be the object's own (a mesh read with query 2 and handed back): copy them all
    // before anything of the object changes.
    std::vector<vornVectorf> vertices(reinterpret_cast<const vornVectorf*>(m.vertices),
                                      reinterpret_cast<const vornVectorf*>(m.vertices) + m.vertex_count);
    std::vector<int32_t> indices(3ull * m.triangle_count);
    for (size_t k = 0; k < indices.size(); ++k) indices[k] = static_cast<int32_t>(m.triangles[k]);
    std::vector<vornVectorf> normals;
    // Normals are kept per vertex; normals with their own index triples are not.
    if (m.normals && m.normal_count == m.vertex_count && !m.normal_triangles)
        normals.assign(reinterpret_cast<const vornVectorf*>(m.normals),
                       reinterpret_cast<const vornVectorf*>(m.normals) + m.normal_count);
    std::vector<float> uvs;
    if (m.uvs && m.uv_count == m.vertex_count && m.uv_stride >= 2 && !m.uv_triangles) {
        uvs.resize(2ull * m.uv_count);
        for (uint32_t k = 0; k < m.uv_count; ++k) {
            uvs[2 * k] = m.uvs[static_cast<size_t>(k) * m.uv_stride];
            uvs[2 * k + 1] = m.uvs[static_cast<size_t>(k) * m.uv_stride + 1];
        }
    }
    rec->vertices = std::move(vertices);
    rec->indices = std::move(indices);
    rec->normals = std::move(normals);
    rec->uvs = std::move(uvs);
    o->geometry = VORN_GEOMETRY_TRIANGLES;
    o->flags |= VORN_OBJECT_TRIMESH;
    rec->geometry_type = "triangles";
    rec->publish();
    ++o->change_counter;
    mark_changed(o->scene);
    return true;
}

}  // namespace

int vornObject::geometry_kind() {
    return geometry_of(this)->geometry;
}
int64_t vornObject::vertex_total() {
    return geometry_of(this)->vertex_count;
}
int64_t vornObject::triangle_total() {
    return geometry_of(this)->index_count / 3;
}
vornObject::~vornObject() = default;
bool vornObject::intersect_primitive(vornRay&, int) {
    return false;
}
bool vornObject::intersect(vornRay& ray) {
    bool hit = false;
    const int n = primitive_count();
    for (int i = 0; i < n; ++i) hit = intersect_primitive(ray, i) || hit;
    return hit;
}
void vornObject::finish_hit(vornRay&) {}
void vornObject::get_primitive_bounding_box(double* min, double* max, int primitive) {
    if (geometry == VORN_GEOMETRY_PLUGIN) {
        // The core's record of a plug-in object answers through the plug-in's object.
        const ObjectRecord* rec = record_of(this);
        if (rec && rec->plugin && rec->plugin != this) {
            rec->plugin->get_primitive_bounding_box(min, max, primitive);
            return;
        }
    }
    if (!get_local_bounding_box(min, max) && min && max)
        for (int k = 0; k < 3; ++k) min[k] = max[k] = 0.0;
}
void vornObject::free_parm(void* instance) {
    if (const vornInstaller* made_by = installer()) vorn_parameter_arrays_free(made_by, instance);
}

bool vornObject::bounds(double* min, double* max) {
    if (!min || !max) return false;
    const vornObject* g = geometry_of(this);
    const double inf = std::numeric_limits<double>::infinity();
    vornVector lo{inf, inf, inf}, hi{-inf, -inf, -inf};
    bool any = false;
    auto grow = [&](const vornVector& local) {
        vornVector p;
        transform.transform_pos(local, p);
        lo = {std::min(lo.x, p.x), std::min(lo.y, p.y), std::min(lo.z, p.z)};
        hi = {std::max(hi.x, p.x), std::max(hi.y, p.y), std::max(hi.z, p.z)};
        any = true;
    };
    if (g->geometry == VORN_GEOMETRY_TRIANGLES) {
        for (int64_t i = 0; i < g->index_count; ++i) {
            const int32_t k = g->indices[i];
            if (k < 0 || k >= g->vertex_count) continue;
            grow(vornVector(g->vertices[k].x, g->vertices[k].y, g->vertices[k].z));
        }
    } else if (g->geometry == VORN_GEOMETRY_PLUGIN) {
        // A plug-in object's box is in its own space.
        const ObjectRecord* rec = record_of(const_cast<vornObject*>(g));
        double a[3], b[3];
        if (rec && rec->plugin && rec->plugin->bounds(a, b))
            for (int c = 0; c < 8; ++c)
                grow(vornVector(c & 1 ? b[0] : a[0], c & 2 ? b[1] : a[1], c & 4 ? b[2] : a[2]));
    } else if (g->geometry == VORN_GEOMETRY_SPHERE) {
        const double r = g->sphere_radius;
        for (int c = 0; c < 8; ++c)
            grow(g->sphere_center + vornVector(c & 1 ? r : -r, c & 2 ? r : -r, c & 4 ? r : -r));
    }
    if (!any) return false;
    min[0] = lo.x, min[1] = lo.y, min[2] = lo.z;
    max[0] = hi.x, max[1] = hi.y, max[2] = hi.z;
    return true;
}

bool vornObject::get_local_bounding_box(double* min, double* max) {
    if (!min || !max) return false;
    const vornObject* g = geometry_of(this);
    const double inf = std::numeric_limits<double>::infinity();
    for (int k = 0; k < 3; ++k) min[k] = inf, max[k] = -inf;
    bool any = false;
    auto grow = [&](double x, double y, double z) {
        const double p[3] = {x, y, z};
        for (int k = 0; k < 3; ++k) min[k] = std::min(min[k], p[k]), max[k] = std::max(max[k], p[k]);
        any = true;
    };
    if (g->geometry == VORN_GEOMETRY_TRIANGLES) {
        for (int64_t i = 0; i < g->vertex_count; ++i)
            grow(g->vertices[i].x, g->vertices[i].y, g->vertices[i].z);
    } else if (g->geometry == VORN_GEOMETRY_SPHERE) {
        const double r = g->sphere_radius;
        grow(g->sphere_center.x - r, g->sphere_center.y - r, g->sphere_center.z - r);
        grow(g->sphere_center.x + r, g->sphere_center.y + r, g->sphere_center.z + r);
    }
    return any;
}
vornVector vornObject::get_center() {
    double lo[3], hi[3];
    if (!bounds(lo, hi)) return vornVector(0.0, 0.0, 0.0);
    return vornVector(0.5 * (lo[0] + hi[0]), 0.5 * (lo[1] + hi[1]), 0.5 * (lo[2] + hi[2]));
}
bool vornObject::intersect_box(const double* min, const double* max, uint32_t) {
    return intersect_box(min, max);
}
bool vornObject::intersect_box(const double* min, const double* max) {
    double lo[3], hi[3];
    if (!min || !max || !bounds(lo, hi)) return false;
    for (int k = 0; k < 3; ++k)
        if (hi[k] < min[k] || lo[k] > max[k]) return false;
    return true;
}

namespace {

// The per-vertex colours of the ray's hit triangle blended by its barycentric coordinates; false
// when the geometry has no colour for each vertex or the ray's primitive is none of its triangles.
bool vertex_color_at(const vornObject* g, const vornRay& ray, vornColor_rgba& out) {
    if (g->geometry != VORN_GEOMETRY_TRIANGLES || !g->colors || g->color_count != g->vertex_count ||
        !g->indices || ray.primitive < 0 || 3 * static_cast<int64_t>(ray.primitive) + 2 >= g->index_count)
        return false;
    const float w[3] = {1.0f - ray.u - ray.v, ray.u, ray.v};
    vornColor_rgba c{0.0f, 0.0f, 0.0f, 0.0f};
    for (int k = 0; k < 3; ++k) {
        const int32_t i = g->indices[3 * static_cast<int64_t>(ray.primitive) + k];
        if (i < 0 || i >= g->color_count) return false;
        const vornColor_rgba& v = g->colors[i];
        c.r += w[k] * v.r, c.g += w[k] * v.g, c.b += w[k] * v.b, c.a += w[k] * v.a;
    }
    out = c;
    return true;
}

}  // namespace

bool vornObject::info(vornRay* ray, int query, void* data) {
    if (geometry == VORN_GEOMETRY_PLUGIN) {
        // The core's record of a plug-in object answers through the plug-in's object.
        const ObjectRecord* rec = record_of(this);
        if (rec && rec->plugin && rec->plugin != this) return rec->plugin->info(ray, query, data);
    }
    if (!data) return false;
    vornObject* g = const_cast<vornObject*>(geometry_of(this));
    switch (query) {
        case VORN_OBJECT_QUERY_VERTEX_COLOR:
            return ray && vertex_color_at(g, *ray, *static_cast<vornColor_rgba*>(data));
        case VORN_OBJECT_QUERY_MESH:
            return fill_mesh(g, *static_cast<vornTrimesh*>(data));
        case VORN_OBJECT_QUERY_MESH_SET:
            return take_mesh(this, *static_cast<const vornTrimesh*>(data));
        case VORN_OBJECT_QUERY_ROUNDED_EDGES_SET:
            std::memcpy(rounded_edges, data, sizeof rounded_edges);
            ++change_counter;
            return true;
        case VORN_OBJECT_QUERY_ROUNDED_EDGES:
            std::memcpy(data, rounded_edges, sizeof rounded_edges);
            return true;
        case VORN_OBJECT_QUERY_MATERIAL_COUNT:
            *static_cast<int32_t*>(data) = material_count;
            return true;
        case VORN_OBJECT_QUERY_HAS_UV:
            *static_cast<int32_t*>(data) = vorn_object_has_uv(this) ? 1 : 0;
            return true;
        case VORN_OBJECT_QUERY_UV_SCALE:
            *static_cast<float*>(data) = uv_scale;
            return true;
        case VORN_OBJECT_QUERY_TRIANGLE_COUNT:
            *static_cast<int64_t*>(data) = g->index_count / 3;
            return true;
        default:
            return false;
    }
}

int vornObject::primitive_count() {
    const vornObject* g = geometry_of(this);
    if (g->geometry == VORN_GEOMETRY_TRIANGLES) return static_cast<int>(g->index_count / 3);
    return g->geometry == VORN_GEOMETRY_SPHERE ? 1 : 0;
}
bool vornObject::get_trimesh(vornTrimesh& mesh) {
    return info(nullptr, VORN_OBJECT_QUERY_MESH, &mesh);
}
bool vornObject::set_trimesh(const vornTrimesh& mesh) {
    return info(nullptr, VORN_OBJECT_QUERY_MESH_SET, const_cast<vornTrimesh*>(&mesh));
}
bool vornObject::has_rounded_edges() {
    return rounded_edges[0] > 0.0f || rounded_edges[1] > 0.0f;
}
bool vornObject::init(vornScene*) {
    return true;
}
void vornObject::exit(vornScene*) {}
bool vornObject::build() {
    return true;
}
void vornObject::set_objects(vornObject**, int) {}
bool vornObject::has_geometry() {
    return primitive_count() > 0;
}

void vornObject::instance_detach() {
    mark_changed(scene);
}

void vornObject::materials_set(vornMaterial** slots, int count) {
    materials = slots;
    material_count = count;
    material = count > 0 && slots ? slots[0] : nullptr;
}

int vornObject::material_slots(vornMaterial*** slots) {
    if (slots) *slots = materials;
    return material_count;
}

vornObject* vornObject::source(int) {
    return (flags & VORN_OBJECT_INSTANCE) ? instance_source : this;
}

void vornObject::set_base_geometry(vornObject*) {}
bool vornObject::merge(vornObject*) {
    return false;
}
bool vornObject::split() {
    return false;
}
void vornObject::set_time(double) {}
bool vornObject::geometry_update(vornObject*) {
    return false;
}
vornObject* vornObject::clone() {
    return nullptr;
}
int vornObject::save(void*) {
    return 0;
}
const vornInstaller* vornObject::installer() {
    return nullptr;
}
bool vornObject::check_and_correct(vornScene*) {
    return true;
}
float vornObject::get_opacity() {
    return 1.0f;
}
void vornObject::set_opacity(float) {}

void vornObject::transform_changed() {
    ++change_counter;
    mark_changed(scene);
}

bool vornObject::extract_bbox(double* min, double* max) {
    return bounds(min, max);
}

void vornObject::set_local_transform(const vornMatrix& m) {
    local_transform = m;
    transform = item ? m * item->transform : m;
}

void vornObject::set_transform(const vornMatrix& m) {
    transform = m;
}

int vorn_generated_get_original(vornScene* scene, int object_id) {
    vornObject* o = vorn_object_from_id(scene, object_id);
    if (!o || !(o->flags & VORN_OBJECT_GENERATED)) return -1;
    return o->generated_from;
}

// ---- render layers -------------------------------------------------------------------------

namespace {
std::vector<int> layers_in_use(vornScene* scene) {
    std::set<int> layers;
    for (auto& o : scene->impl->objects) layers.insert(o->pub.render_layer);
    return {layers.begin(), layers.end()};
}
int copy_out(const std::vector<int>& v, int* out, int max) {
    for (int i = 0; out && i < max && i < static_cast<int>(v.size()); ++i) out[i] = v[static_cast<size_t>(i)];
    return static_cast<int>(v.size());
}
}  // namespace

int vorn_object_render_layer_count(vornScene* scene) {
    if (!scene || !scene->impl || scene->impl->objects.empty()) return 0;
    return static_cast<int>(layers_in_use(scene).size());
}

void vorn_object_render_layer_active(vornScene* scene, int layer, bool active) {
    if (!scene || !scene->impl) return;
    if (active)
        scene->impl->inactive_layers.erase(layer);
    else
        scene->impl->inactive_layers.insert(layer);
    scene->impl->geometry_changed = true;
}

bool vorn_object_render_layer_set(vornScene* scene, int object_id, int layer) {
    vornObject* o = vorn_object_from_id(scene, object_id);
    if (!o || layer < 0) return false;
    o->render_layer = layer;
    scene->impl->geometry_changed = true;
    return true;
}

int vorn_object_render_layer_get(vornScene* scene, int object_id) {
    const vornObject* o = vorn_object_from_id(scene, object_id);
    return o ? o->render_layer : -1;
}

int vorn_object_render_layers_get(vornScene* scene, int* out, int max) {
    if (!scene || !scene->impl || scene->impl->objects.empty()) return 0;
    return copy_out(layers_in_use(scene), out, max);
}

int vorn_object_render_layers_get_active(vornScene* scene, int* out, int max) {
    if (!scene || !scene->impl || scene->impl->objects.empty()) return 0;
    std::vector<int> v;
    for (int l : layers_in_use(scene))
        if (!scene->impl->inactive_layers.count(l)) v.push_back(l);
    return copy_out(v, out, max);
}

// ---- clearing ------------------------------------------------------------------------------

void vorn_clear_scene(vornScene* scene, int level) {
    if (!scene || !scene->impl) return;
    vornScene_impl& impl = *scene->impl;
    vornGroup_item* root = impl.hierarchy.root;
    // Cameras stay at level 1: their items are taken out, the rest goes, and they come back
    // below the root.
    std::vector<vornGroup_item*> camera_items;
    std::vector<vornGroup_item*> stack{root};
    while (!stack.empty()) {
        vornGroup_item* it = stack.back();
        stack.pop_back();
        for (vornGroup_item* c = it->first_child; c; c = c->next) {
            if (c->kind == VORN_ITEM_CAMERA)
                camera_items.push_back(c);
            else
                stack.push_back(c);
        }
    }
    if (level != 3)
        for (vornGroup_item* c : camera_items) unlink(c);
    while (root->first_child) {
        vornGroup_item* c = root->first_child;
        if (!vorn_group_item_remove(scene, c)) unlink(c);
    }
    if (level != 3)
        for (vornGroup_item* c : camera_items) root->add_group_item(c);
    impl.objects.clear();
    impl.removed_objects.clear();
    // Items that left the tree go now; nothing refers to them any more.
    auto gone = [&impl](const vornGroup_item* it) {
        if (it == impl.hierarchy.root) return false;
        auto f = impl.item_ids.find(it->id);
        return f == impl.item_ids.end() || f->second != it;
    };
    // Animations of items that went go with them (before the items themselves).
    for (auto a = impl.animations.begin(); a != impl.animations.end();) {
        const vornGroup_item* owner = (*a)->animation ? (*a)->animation->attached : nullptr;
        if (owner && gone(owner)) {
            if ((*a)->animation) (*a)->animation->exit(*scene);
            impl.animation_nodes.erase((*a)->animation);
            a = impl.animations.erase(a);
        } else {
            ++a;
        }
    }
    impl.items.erase(std::remove_if(impl.items.begin(), impl.items.end(),
                                    [&](const std::unique_ptr<ItemRecord>& r) { return gone(&r->pub); }),
                     impl.items.end());
    impl.adopted_items.erase(
        std::remove_if(impl.adopted_items.begin(), impl.adopted_items.end(),
                       [&](const std::unique_ptr<vornGroup_item>& r) { return gone(r.get()); }),
        impl.adopted_items.end());
    impl.inactive_layers.clear();
    impl.emitters.clear();
    impl.accel.reset();
    impl.box_cached = false;
    if (level == 3) {
        for (auto& m : impl.materials) impl.removed_materials.push_back(std::move(m));
        impl.materials.clear();
        for (auto& m : impl.extra_materials) impl.removed_materials.push_back(std::move(m));
        impl.extra_materials.clear();
        for (auto& m : impl.temporary_materials) impl.removed_materials.push_back(std::move(m));
        impl.temporary_materials.clear();
        impl.geometry_dirty.clear();
        while (!impl.cameras.empty()) vorn_camera_remove(scene, &impl.cameras.back()->pub);
        impl.remapped_ids.clear();
    }
    impl.scene_ended = false;
    impl.geometry_changed = true;
}

// ---- geometry boxes in own space ------------------------------------------------------------

bool vorn_object_local_bounds(const vornObject* object, vornVector& lo, vornVector& hi) {
    for (int depth = 0; object && depth < 16; ++depth) {
        if (object->geometry == VORN_GEOMETRY_SPHERE) {
            const double r = object->sphere_radius;
            lo = object->sphere_center - vornVector{r, r, r};
            hi = object->sphere_center + vornVector{r, r, r};
            return true;
        }
        if (object->vertices && object->vertex_count > 0) {
            lo = {1e300, 1e300, 1e300};
            hi = {-1e300, -1e300, -1e300};
            for (int64_t i = 0; i < object->vertex_count; ++i) {
                const vornVectorf& v = object->vertices[i];
                for (int k = 0; k < 3; ++k) {
                    lo[k] = std::fmin(lo[k], static_cast<double>(v[k]));
                    hi[k] = std::fmax(hi[k], static_cast<double>(v[k]));
                }
            }
            return true;
        }
        if (object->instance_source == object) return false;
        object = object->instance_source;  // an instance shows its source's geometry
    }
    return false;
}

namespace {

bool item_local_bounds(const vornGroup_item* item, vornVector& lo, vornVector& hi, int depth) {
    if (!item || depth > 64) return false;
    if (item->object) return vorn_object_local_bounds(item->object, lo, hi);
    bool any = false;
    for (const vornGroup_item* c = item->first_child; c; c = c->next) {
        vornVector clo, chi;
        if (!item_local_bounds(c, clo, chi, depth + 1)) continue;
        // The child's box placed in this item's space: the bounds of its corners.
        vornVector plo{1e300, 1e300, 1e300}, phi{-1e300, -1e300, -1e300};
        for (int corner = 0; corner < 8; ++corner) {
            const vornVector p{(corner & 1) ? chi.x : clo.x, (corner & 2) ? chi.y : clo.y,
                               (corner & 4) ? chi.z : clo.z};
            vornVector q;
            c->local_transform.transform_pos(p, q);
            for (int k = 0; k < 3; ++k) {
                plo[k] = std::fmin(plo[k], q[k]);
                phi[k] = std::fmax(phi[k], q[k]);
            }
        }
        for (int k = 0; k < 3; ++k) {
            lo[k] = any ? std::fmin(lo[k], plo[k]) : plo[k];
            hi[k] = any ? std::fmax(hi[k], phi[k]) : phi[k];
        }
        any = true;
    }
    return any;
}

}  // namespace

vornVector vornGroup_item::get_local_center() const {
    vornVector lo, hi;
    if (!item_local_bounds(this, lo, hi, 0)) return {0.0, 0.0, 0.0};
    return (lo + hi) * 0.5;
}
