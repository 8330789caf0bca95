// Services of the core for bakers: the scene's baker, progress class and text, rendering mark,
// per-thread texel data, geometry by level, indirect irradiance, the sample pattern, and the
// baked form of a material's components.

#include "bake_services.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <unordered_map>

#include "scene_impl.h"
#include "vorn/bake.h"
#include "vorn/bsdf.h"
#include "vorn/hierarchy.h"
#include "vorn/illum.h"
#include "vorn/messages.h"
#include "vorn/progress.h"
#include "vorn/ray.h"
#include "vorn/render.h"
#include "vorn/scene.h"
#include "vorn/shader.h"
#include "vorn/threads.h"

namespace vorn::core {
namespace {

struct BakeState {
    vornBake_api* baker = nullptr;
    vornProgress_class* progress = nullptr;
    std::string progress_text;
    int rendering = 0;
    int32_t thread_data_offset = -1;
    // Level-3 geometry set apart from the object's own (null = left out).
    std::unordered_map<const vornObject*, const vornObject*> traced;
};

std::mutex& state_mutex() {
    static std::mutex m;
    return m;
}
std::unordered_map<const vornScene*, BakeState>& states() {
    static std::unordered_map<const vornScene*, BakeState> s;
    return s;
}
// Use counts of geometries (kept beside the core's own ownership).
std::unordered_map<const vornGeometry*, int>& use_counts() {
    static std::unordered_map<const vornGeometry*, int> c;
    return c;
}
// Any traced geometry set apart at all: the accelerator's build asks for every object.
std::atomic<int> g_traced_entries{0};

BakeState& state_of(const vornScene* scene) {
    return states()[scene];
}

const vornObject* own_geometry(const vornObject& o) {
    return (o.flags & VORN_OBJECT_INSTANCE) && o.instance_source ? o.instance_source : &o;
}

}  // namespace

const vornObject* traced_geometry(const vornObject& object) {
    if (g_traced_entries.load(std::memory_order_relaxed) > 0 && object.scene) {
        std::lock_guard<std::mutex> lock(state_mutex());
        auto s = states().find(object.scene);
        if (s != states().end()) {
            auto it = s->second.traced.find(&object);
            if (it != s->second.traced.end()) return it->second;
        }
    }
    return own_geometry(object);
}

void bake_scene_ended(vornScene* scene) {
    vornBake_api* baker = nullptr;
    {
        std::lock_guard<std::mutex> lock(state_mutex());
        auto it = states().find(scene);
        if (it == states().end()) return;
        baker = it->second.baker;
        it->second.baker = nullptr;
    }
    if (baker) baker->release();
    std::lock_guard<std::mutex> lock(state_mutex());
    auto it = states().find(scene);
    if (it != states().end()) {
        g_traced_entries -= static_cast<int>(it->second.traced.size());
        states().erase(it);
    }
}

}  // namespace vorn::core

using vorn::core::BakeState;
using vorn::core::state_mutex;
using vorn::core::state_of;

// ---- baker ----

vornBake_api::vornBake_api() = default;
vornBake_api::~vornBake_api() = default;

void vorn_register_baker(vornScene* scene, vornBake_api* baker) {
    if (!scene) return;
    vornBake_api* old = nullptr;
    {
        std::lock_guard<std::mutex> lock(state_mutex());
        vornBake_api*& slot = state_of(scene).baker;
        if (slot != baker) old = slot;
        slot = baker;
    }
    if (old) old->release();
}

vornBake_api* vorn_get_baker(vornScene* scene) {
    if (!scene) return nullptr;
    std::lock_guard<std::mutex> lock(state_mutex());
    auto it = vorn::core::states().find(scene);
    return it == vorn::core::states().end() ? nullptr : it->second.baker;
}

namespace vorn::bake {
TextureId TextureId::create() {
    static std::atomic<int32_t> next{0};
    return TextureId{next.fetch_add(1)};
}
Target::Target() = default;
Target::~Target() = default;
void Target::print(int indent) const {
    vorn_info("%*sbake target\n", indent, "");
}

namespace {
char* copy_name(const char* name) {
    if (!name) return nullptr;
    const size_t n = std::strlen(name) + 1;
    char* c = static_cast<char*>(std::malloc(n));
    if (c) std::memcpy(c, name, n);
    return c;
}
void print_id(int indent, const char* what, TextureId id) {
    if (id.value >= 0) vorn_info("%*s%s: channel %d\n", indent, "", what, id.value);
}
void print_color(int indent, const char* what, const float* c) {
    vorn_info("%*s%s: %g %g %g\n", indent, "", what, c[0], c[1], c[2]);
}
}  // namespace

Node::Node() = default;
Node::~Node() = default;
const char* Node::kind_name() const {
    return "node";
}
void Node::print(int indent) const {
    vorn_info("%*s%s\n", indent, "", kind_name());
}

const char* FlatNode::kind_name() const {
    return "flat";
}
void FlatNode::print(int indent) const {
    Node::print(indent);
    print_id(indent + 2, "color", color);
}

const char* LightNode::kind_name() const {
    return "light";
}
void LightNode::print(int indent) const {
    vorn_info("%*slight %d\n", indent, "", light_kind);
    print_id(indent + 2, "color", color);
    print_color(indent + 2, "emission", color_value);
}

const char* CutawayNode::kind_name() const {
    return "cutaway";
}
const char* DisplaceNode::kind_name() const {
    return "displace";
}

const char* DielectricNode::kind_name() const {
    return "dielectric";
}
void DielectricNode::print(int indent) const {
    vorn_info("%*sdielectric ior %g roughness %g\n", indent, "", ior, roughness_value);
    print_id(indent + 2, "color", color);
    print_id(indent + 2, "roughness", roughness);
}

const char* ExportBrdfNode::kind_name() const {
    return "export brdf";
}
void ExportBrdfNode::print(int indent) const {
    vorn_info("%*sexport brdf metalness %g roughness %g\n", indent, "", metalness_value, roughness_value);
    print_color(indent + 2, "color", color_value);
    print_id(indent + 2, "color", color);
    print_id(indent + 2, "metalness", metalness);
    print_id(indent + 2, "specular_reflection", specular_reflection);
    print_id(indent + 2, "roughness", roughness);
    print_id(indent + 2, "transmission", transmission);
}

const char* SimpleBSDFNode::kind_name() const {
    return "simple bsdf";
}
void SimpleBSDFNode::print(int indent) const {
    vorn_info("%*ssimple bsdf roughness %g\n", indent, "", roughness_value);
    print_color(indent + 2, "diffuse", diffuse_value);
    print_id(indent + 2, "diffuse", diffuse);
    print_id(indent + 2, "ambient", ambient);
    print_id(indent + 2, "specular", specular);
    print_id(indent + 2, "roughness", roughness);
    print_id(indent + 2, "fresnel0", fresnel0);
    print_id(indent + 2, "transmission", transmission);
}

MaterialNode::MaterialNode(const char* n) : name(copy_name(n)) {}
MaterialNode::~MaterialNode() {
    delete bsdf;
    delete export_child;
    delete displacement;
    std::free(name);
}
const char* MaterialNode::kind_name() const {
    return "material";
}
void MaterialNode::print(int indent) const {
    vorn_info("%*smaterial \"%s\" flags %d\n", indent, "", name ? name : "", flags);
    print_id(indent + 2, "normal", normal);
    print_id(indent + 2, "opacity", opacity);
    print_id(indent + 2, "label_alpha", label_alpha);
    if (bsdf) bsdf->print(indent + 2);
    if (export_child) export_child->print(indent + 2);
    if (displacement) displacement->print(indent + 2);
}

MultiMaterialNode::MultiMaterialNode(const char* n) : name(copy_name(n)) {}
MultiMaterialNode::~MultiMaterialNode() {
    for (int32_t i = 0; i < count; ++i) delete children[i];
    std::free(children);
    std::free(name);
}
const char* MultiMaterialNode::kind_name() const {
    return "multi material";
}
void MultiMaterialNode::append(MaterialNode* child) {
    if (!child) return;
    if (count == capacity_) {
        const int32_t grown = capacity_ ? 2 * capacity_ : 4;
        auto* more = static_cast<MaterialNode**>(std::realloc(children, sizeof(MaterialNode*) * grown));
        if (!more) {
            vorn_critical("[bake] Out of memory for the material nodes.\n");
            delete child;
            return;
        }
        children = more;
        capacity_ = grown;
    }
    children[count++] = child;
}
void MultiMaterialNode::print(int indent) const {
    vorn_info("%*smulti material \"%s\" selected %d\n", indent, "", name ? name : "", selected);
    for (int32_t i = 0; i < count; ++i) children[i]->print(indent + 2);
}
}  // namespace vorn::bake

// ---- progress ----

vornProgress_class::~vornProgress_class() = default;
void vornProgress_class::begin() {}
void vornProgress_class::end() {}
void vornProgress_class::update(const char*, float) {}

void vorn_progress_class_set(vornScene* scene, vornProgress_class* progress) {
    if (!scene) return;
    std::lock_guard<std::mutex> lock(state_mutex());
    state_of(scene).progress = progress;
}

vornProgress_class* vorn_progress_class_get(vornScene* scene) {
    if (!scene) return nullptr;
    std::lock_guard<std::mutex> lock(state_mutex());
    auto it = vorn::core::states().find(scene);
    return it == vorn::core::states().end() ? nullptr : it->second.progress;
}

void vorn_progress_set(vornScene* scene, const char* text, float value) {
    if (!scene) return;
    vornProgress_class* progress = nullptr;
    {
        std::lock_guard<std::mutex> lock(state_mutex());
        BakeState& s = state_of(scene);
        s.progress_text = text ? text : "";
        progress = s.progress;
    }
    vorn_progress_set(scene, value);
    if (progress) progress->update(text, vorn_progress_get(scene));
}

void vorn_progress_add(vornScene* scene, float delta) {
    if (!scene || !scene->impl) return;
    std::atomic<float>& p = scene->impl->progress;
    float old = p.load();
    while (!p.compare_exchange_weak(old, std::clamp(old + delta, 0.0f, 1.0f))) {
    }
}

const char* vorn_progress_text(vornScene* scene) {
    static thread_local std::string copy;
    std::lock_guard<std::mutex> lock(state_mutex());
    auto it = vorn::core::states().find(scene);
    copy = it == vorn::core::states().end() ? std::string() : it->second.progress_text;
    return copy.c_str();
}

// ---- rendering mark ----

void vorn_scene_rendering_set(vornScene* scene, int rendering) {
    if (!scene) return;
    std::lock_guard<std::mutex> lock(state_mutex());
    state_of(scene).rendering = rendering;
}

int vorn_scene_rendering_get(vornScene* scene) {
    if (!scene) return 0;
    std::lock_guard<std::mutex> lock(state_mutex());
    auto it = vorn::core::states().find(scene);
    return it == vorn::core::states().end() ? 0 : it->second.rendering;
}

// ---- per-thread data ----

vornBake_thread_data* vorn_bake_thread_data(vornRay& ray) {
    if (!ray.scene || !ray.thread_data) return nullptr;
    int32_t offset;
    {
        std::lock_guard<std::mutex> lock(state_mutex());
        BakeState& s = state_of(ray.scene);
        if (s.thread_data_offset < 0)
            s.thread_data_offset = vorn_tls_alloc(ray.scene, sizeof(vornBake_thread_data));
        offset = s.thread_data_offset;
    }
    if (offset < 0) return nullptr;
    return reinterpret_cast<vornBake_thread_data*>(ray.thread_data + offset);
}

// ---- geometry by level ----

vornGeometry* vorn_object_geometry(vornObject* object, int level) {
    if (!object) return nullptr;
    const vornObject* g =
        level == 3 ? vorn::core::traced_geometry(*object) : vorn::core::own_geometry(*object);
    return reinterpret_cast<vornGeometry*>(const_cast<vornObject*>(g));
}

void vorn_object_set_traced_geometry(vornScene* scene, vornObject* object, vornGeometry* geometry) {
    if (!scene || !object) return;
    std::lock_guard<std::mutex> lock(state_mutex());
    auto& traced = state_of(scene).traced;
    const vornObject* g = reinterpret_cast<const vornObject*>(geometry);
    auto it = traced.find(object);
    if (g == vorn::core::own_geometry(*object)) {
        if (it != traced.end()) {
            traced.erase(it);
            --vorn::core::g_traced_entries;
        }
    } else if (it != traced.end()) {
        it->second = g;
    } else {
        traced.emplace(object, g);
        ++vorn::core::g_traced_entries;
    }
    if (scene->impl) scene->impl->geometry_changed = true;
}

vornObject* vorn_geometry_object(vornGeometry* geometry) {
    return reinterpret_cast<vornObject*>(geometry);
}

int vorn_geometry_ref(vornGeometry* geometry) {
    if (!geometry) return 0;
    std::lock_guard<std::mutex> lock(state_mutex());
    return ++vorn::core::use_counts()[geometry];
}

int vorn_geometry_unref(vornGeometry* geometry) {
    if (!geometry) return 0;
    std::lock_guard<std::mutex> lock(state_mutex());
    auto it = vorn::core::use_counts().find(geometry);
    if (it == vorn::core::use_counts().end()) return 0;
    const int n = --it->second;
    if (n <= 0) vorn::core::use_counts().erase(it);
    return std::max(n, 0);
}

int vorn_geometry_use_count(vornGeometry* geometry) {
    std::lock_guard<std::mutex> lock(state_mutex());
    auto it = vorn::core::use_counts().find(geometry);
    return it == vorn::core::use_counts().end() ? 0 : it->second;
}

void vorn_object_changed(vornObject* object) {
    if (!object) return;
    ++object->change_counter;
    if (object->scene && object->scene->impl) object->scene->impl->geometry_changed = true;
}

void vorn_render_changed(vornRender* render, int what) {
    vornScene* scene = render ? render->scene() : nullptr;
    if (!scene || !scene->impl || !(what & VORN_RENDER_CHANGED_GEOMETRY)) return;
    vornScene_impl& impl = *scene->impl;
    if (!impl.geometry_changed || !impl.accel) return;
    std::string error;
    if (!vorn::core::build_accel(scene, error)) {
        vorn_error("%s\n", error.c_str());
        return;
    }
    impl.geometry_changed = false;
}

// ---- indirect light, sample pattern ----

int vorn_compute_indirect_irradiance(vornColor& out, vornRay& ray, int) {
    out = vornColor();
    if (!ray.scene || !ray.scene->illum) return 0;
    return ray.scene->illum->compute_indirect(out, ray);
}

void vorn_pixel_offset(vornScene*, int64_t index, double& dx, double& dy) {
    // Steps of the plastic constant's two inverses from the centre: every index lands on a new
    // point, and any run of consecutive indices spreads evenly.
    constexpr double a1 = 0.7548776662466927, a2 = 0.5698402909980532;
    const double i = static_cast<double>(index < 0 ? 0 : index);
    dx = 0.5 + a1 * i;
    dy = 0.5 + a2 * i;
    dx -= std::floor(dx);
    dy -= std::floor(dy);
}

// ---- baked components ----

int vornBSDF_sampler::bake(vornBSDF_lobe& lobe, const vornRay& ray) {
    lobe = vornBSDF_lobe();
    const vornVector n = (flags & VORN_BSDF_OWN_NORMAL) || normal.dot(normal) > 0.0 ? normal : ray.normal;
    lobe.normal[0] = static_cast<float>(n.x);
    lobe.normal[1] = static_cast<float>(n.y);
    lobe.normal[2] = static_cast<float>(n.z);
    lobe.color[0] = color.r;
    lobe.color[1] = color.g;
    lobe.color[2] = color.b;
    lobe.weight = 1.0f;
    if (flags & VORN_BSDF_VALUE) {
        lobe.kind = VORN_LOBE_AMBIENT;
    } else if (flags & VORN_BSDF_TRANSMIT) {
        lobe.kind = VORN_LOBE_TRANSMISSION;
        lobe.f0[0] = lobe.f0[1] = lobe.f0[2] = 0.04f;
        lobe.roughness = (flags & VORN_BSDF_GLOSSY) ? 0.3f : 0.0f;
    } else if (flags & (VORN_BSDF_MIRROR | VORN_BSDF_GLOSSY)) {
        lobe.kind = VORN_LOBE_SPECULAR;
        lobe.f0[0] = lobe.f0[1] = lobe.f0[2] = 1.0f;
        lobe.roughness = (flags & VORN_BSDF_MIRROR) ? 0.0f : 0.3f;
    } else {
        lobe.kind = VORN_LOBE_DIFFUSE;
        lobe.roughness = 1.0f;
    }
    return 1;
}

int vorn_bake_shader(vornRay& ray, vornShader* shader, vornBSDF_baked& out) {
    vornShader* s = shader ? shader : ray.hit_shader;
    if (!s) return out.count;
    vornBSDF bsdf(ray);
    vorn_shader_bsdf(bsdf, ray, s);
    for (int i = 0; i < bsdf.count() && out.count < vornBSDF_baked::kMaxLobes; ++i) {
        vornBSDF_sampler* sampler = bsdf.sampler(i);
        if (!sampler) continue;
        auto* lobe = static_cast<vornBSDF_lobe*>(ray.scratch(sizeof(vornBSDF_lobe)));
        if (!lobe) break;
        new (lobe) vornBSDF_lobe();
        if (sampler->bake(*lobe, ray) > 0) out.lobes[out.count++] = lobe;
    }
    return out.count;
}

uint32_t vorn_get_bake_info(vornRay& ray, vornShader* shader, uint32_t& info) {
    vornShader* s = shader ? shader : ray.hit_shader;
    info = 0;
    if (!s) return 0;
    if (s->info(&ray, VORN_QUERY_BAKE_INFO, &info) && info) return info;
    info = 0;
    const size_t mark = ray.scratch_level();
    vornBSDF_baked baked;
    vorn_bake_shader(ray, s, baked);
    for (int i = 0; i < baked.count; ++i) {
        const vornBSDF_lobe& l = *baked.lobes[i];
        switch (l.kind) {
            case VORN_LOBE_DIFFUSE:
                info |= VORN_BAKE_INFO_DIFFUSE;
                break;
            case VORN_LOBE_SPECULAR:
                info |= VORN_BAKE_INFO_SPECULAR | VORN_BAKE_INFO_FRESNEL;
                if (l.roughness > 0.0f) info |= VORN_BAKE_INFO_ROUGHNESS;
                break;
            case VORN_LOBE_TRANSMISSION:
                info |= VORN_BAKE_INFO_TRANSMISSION;
                break;
            case VORN_LOBE_OPACITY:
                info |= VORN_BAKE_INFO_OPACITY;
                break;
            case VORN_LOBE_AMBIENT:
                info |= VORN_BAKE_INFO_AMBIENT;
                break;
            default:
                break;
        }
        if (l.flags & VORN_LOBE_LABEL) info |= VORN_BAKE_INFO_LABEL;
        // A lobe with a normal of its own perturbs the surface's.
        const double dn = std::fabs(l.normal[0] - ray.normal.x) + std::fabs(l.normal[1] - ray.normal.y) +
                          std::fabs(l.normal[2] - ray.normal.z);
        if (dn > 1e-4) info |= VORN_BAKE_INFO_NORMAL;
    }
    ray.release_scratch_to(mark);
    return info;
}

// ---- meshes ----

float vornTrimesh::get_mesh_area() const {
    if (!vertices || !triangles) return 0.0f;
    double area = 0.0;
    for (uint32_t t = 0; t < triangle_count; ++t) {
        const uint32_t* i = triangles + 3 * t;
        if (i[0] >= vertex_count || i[1] >= vertex_count || i[2] >= vertex_count) continue;
        const float* a = vertices + 3 * i[0];
        const float* b = vertices + 3 * i[1];
        const float* c = vertices + 3 * i[2];
        const double e1[3] = {b[0] - a[0], b[1] - a[1], b[2] - a[2]};
        const double e2[3] = {c[0] - a[0], c[1] - a[1], c[2] - a[2]};
        const double n[3] = {e1[1] * e2[2] - e1[2] * e2[1], e1[2] * e2[0] - e1[0] * e2[2],
                             e1[0] * e2[1] - e1[1] * e2[0]};
        area += 0.5 * std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
    }
    return static_cast<float>(area);
}

void vorn_init_bit_sampler(void* sampler, int sample) {
    if (!sampler) return;
    uint32_t words[16];
    uint32_t state = 0x9e3779b9u ^ static_cast<uint32_t>(sample);
    for (uint32_t& w : words) {
        // xorshift-multiply mixing (splitmix32 kind)
        state += 0x9e3779b9u;
        uint32_t z = state;
        z = (z ^ (z >> 16)) * 0x85ebca6bu;
        z = (z ^ (z >> 13)) * 0xc2b2ae35u;
        w = z ^ (z >> 16);
    }
    std::memcpy(sampler, words, sizeof(words));
}
