// Texture file names: the walks that list, rename and remove the textures the scene uses.

#include "rt_textures.h"

#include <sys/stat.h>

#include <cstdlib>
#include <cstring>

#include "vorn/camera.h"
#include "vorn/hierarchy.h"
#include "vorn/material.h"
#include "vorn/memory.h"
#include "vorn/messages.h"
#include "vorn/scene.h"
#include "vorn/shader.h"

namespace {

constexpr int kMaxDepth = 64;           // shader graphs deeper than this are cut (cycles)
constexpr int kMaxTextureNames = 4096;  // a shader naming more is not believed

bool is_shader_list(int type) {
    return (type & 0x18000) == 0x18000 || type == 32779;
}
bool is_single_shader(int type) {
    return (!(type & 0x8000) && (type & 0x10000)) || type == VORN_TYPE_SHADER;
}
bool is_text_list(int type) {
    return (type & 0x800A) == 0x800A;
}

vornArray_storage* list_of(vornShader* shader, int offset) {
    return reinterpret_cast<vornArray_storage*>(reinterpret_cast<char*>(shader) + offset);
}
vornShader** shader_at(vornShader* shader, int offset) {
    return reinterpret_cast<vornShader**>(reinterpret_cast<char*>(shader) + offset);
}

bool names_contain(vornRay* ray, vornShader* shader, const char* name) {
    for (const char* n : shader_texture_names(ray, shader))
        if (std::strcmp(n, name) == 0) return true;
    return false;
}

bool is_file(const std::string& path) {
    struct stat st {};
    return !path.empty() && ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// Renames a texture in every text and text-list parameter of each shader visited.
class rename_visitor : public texture_visitor {
public:
    rename_visitor(vornScene* scene, vornRay* ray, const char* old_name, const char* new_name,
                   bool reinitialise)
        : texture_visitor(scene, ray), old_(old_name), new_(new_name), reinitialise_(reinitialise) {}

    void visit_shader(vornShader* shader, bool environment) override {
        if (!shader || !names_contain(ray_, shader, old_)) return;
        int replaced = 0;
        const char* name = nullptr;
        int type = 0, offset = 0;
        for (int i = 0; vorn_shader_parameter_data(shader, i, &name, &type, &offset); ++i) {
            if (type == VORN_TYPE_STRING) {
                const char* value =
                    *reinterpret_cast<const char* const*>(reinterpret_cast<char*>(shader) + offset);
                if (value && std::strcmp(value, old_) == 0) {
                    char* copy = vorn_string_dup(new_);
                    if (vorn_shader_parameter_string_take(shader, i, copy))
                        ++replaced;
                    else
                        vorn_free(copy);
                }
            } else if (is_text_list(type)) {
                const vornArray_storage* list = list_of(shader, offset);
                auto* const* items = static_cast<const char* const*>(list->data);
                std::vector<const char*> values(items, items + (items && list->count > 0 ? list->count : 0));
                int here = 0;
                for (const char*& v : values)
                    if (v && std::strcmp(v, old_) == 0) {
                        v = new_;
                        ++here;
                    }
                // The core copies the texts and frees the former ones.
                if (here && vorn_shader_parameter_array_set(shader, i, values.data(),
                                                            static_cast<int64_t>(values.size())))
                    replaced += here;
            }
        }
        if (reinitialise_ && replaced > 0) {
            vorn_reinitialize_shader(ray_, shader);
            if (environment) vorn_call_info_shader(ray_, shader, 744, nullptr);
        }
    }

private:
    const char* old_;
    const char* new_;
    bool reinitialise_;
};

// Removes every shader that uses the texture from the shaders above it.
class delete_visitor : public texture_visitor {
public:
    delete_visitor(vornScene* scene, vornRay* ray, const char* name)
        : texture_visitor(scene, ray), name_(name) {}

    bool walk_shader(vornShader* shader, bool environment, int depth) override {
        if (!shader || depth > kMaxDepth) return false;
        for (int i = 0; i < vorn_get_num_subshaders(shader);) {
            vornShader* sub = vorn_get_subshader(shader, i);
            const int before = vorn_get_num_subshaders(shader);
            if (sub && walk_shader(sub, environment, depth + 1)) {
                vorn_delete_subshader(shader, i);
                if (vorn_get_num_subshaders(shader) < before) continue;
            }
            ++i;
        }
        const char* name = nullptr;
        int type = 0, offset = 0;
        for (int i = 0; vorn_shader_parameter_data(shader, i, &name, &type, &offset); ++i) {
            if (is_shader_list(type)) {
                vornArray_storage* list = list_of(shader, offset);
                auto** items = static_cast<vornShader**>(list->data);
                for (int64_t k = 0; items && k < list->count; ++k) {
                    if (items[k] && walk_shader(items[k], environment, depth + 1)) {
                        items[k] = items[list->count - 1];
                        --list->count;
                    }
                }
            } else if (is_single_shader(type)) {
                vornShader** slot = shader_at(shader, offset);
                if (*slot && walk_shader(*slot, environment, depth + 1)) *slot = nullptr;
            }
        }
        return names_contain(ray_, shader, name_);
    }

private:
    const char* name_;
};

// Collects texture names into a map.
class collect_visitor : public texture_visitor {
public:
    collect_visitor(vornScene* scene, vornRay* ray, vornRT_texture_names& names)
        : texture_visitor(scene, ray), names_(names) {}
    void visit_shader(vornShader* shader, bool) override {
        for (const char* n : shader_texture_names(ray_, shader)) names_.emplace(n, n);
    }

private:
    vornRT_texture_names& names_;
};

}  // namespace

void collect_material_textures(vornScene* scene, vornRay* ray, const vornMaterial& material,
                               vornRT_texture_names& names) {
    auto one = [&](const vornMaterial& m) {
        collect_shader_textures(ray, m.surface(), names);
        collect_shader_textures(ray, m.second(), names);
    };
    if (!(material.flags & VORN_MATERIAL_MULTI)) {
        one(material);
        return;
    }
    for (int i = 0; material.sub_material_ids && i < material.sub_material_count; ++i) {
        const int id = material.sub_material_ids[i];
        if (const vornMaterial* sub = scene ? vorn_material_from_id(scene, id) : nullptr)
            one(*sub);
        else
            vorn_critical("Unknown submaterial id #%u in material \"%s\"\n", static_cast<unsigned>(id),
                          material.name ? material.name : "");
    }
}

// ---- visitor ----

void texture_visitor::visit_shader(vornShader*, bool) {}
void texture_visitor::visit_object(vornObject*) {}

bool texture_visitor::walk_shader(vornShader* shader, bool environment, int depth) {
    if (!shader || depth > kMaxDepth) return false;
    const int subs = vorn_get_num_subshaders(shader);
    for (int i = 0; i < subs; ++i) walk_shader(vorn_get_subshader(shader, i), environment, depth + 1);
    const char* name = nullptr;
    int type = 0, offset = 0;
    for (int i = 0; vorn_shader_parameter_data(shader, i, &name, &type, &offset); ++i) {
        if (is_shader_list(type)) {
            const vornArray_storage* list = list_of(shader, offset);
            auto* const* items = static_cast<vornShader* const*>(list->data);
            for (int64_t k = 0; items && k < list->count; ++k) walk_shader(items[k], environment, depth + 1);
        } else if (is_single_shader(type)) {
            walk_shader(*shader_at(shader, offset), environment, depth + 1);
        }
    }
    visit_shader(shader, environment);
    return false;
}

void texture_visitor::visit_material(vornMaterial* material) {
    if (!material) return;
    if (!(material->flags & VORN_MATERIAL_MULTI)) {
        walk_shader(material->surface(), false, 0);
        walk_shader(material->second(), false, 0);
        return;
    }
    for (int i = 0; material->sub_material_ids && i < material->sub_material_count; ++i) {
        const int id = material->sub_material_ids[i];
        vornMaterial* sub = vorn_material_from_id(scene_, id);
        if (!sub) {
            vorn_critical("Unknown submaterial id #%u in material \"%s\"\n", static_cast<unsigned>(id),
                          material->name ? material->name : "");
            continue;
        }
        walk_shader(sub->surface(), false, 0);
        walk_shader(sub->second(), false, 0);
    }
}

void texture_visitor::walk_hierarchy() {
    visited_.clear();
    vornHierarchy* h = scene_ ? vorn_scene_hierarchy_get(scene_) : nullptr;
    if (!h || !h->root) return;
    for (vornGroup_item* c = h->root->first_child; c; c = c->next) walk_item(c, 0);
}

void texture_visitor::walk_item(vornGroup_item* item, int depth) {
    if (depth > 1000) return;
    auto materials_of = [&](vornObject* o) {
        if (!o) return;
        const int n = o->materials ? o->material_count : 0;
        for (int i = 0; i < n || (i == 0 && !o->materials && o->material); ++i) {
            vornMaterial* m = o->materials ? o->materials[i] : o->material;
            if (!m || !visited_.insert(m->id).second) continue;
            visit_material(m);
        }
    };
    switch (item->kind) {
        case VORN_ITEM_GROUP:
            if (item->flags & VORN_GROUP_FLAG_800) return;
            for (vornGroup_item* c = item->first_child; c; c = c->next) walk_item(c, depth + 1);
            return;
        case VORN_ITEM_OBJECT:
            visit_object(item->object);
            // The core places geometry as plain objects as well as instances: their materials
            // count like an instance's.
            materials_of(item->object);
            return;
        case VORN_ITEM_INSTANCE:
            materials_of(item->object);
            return;
        case VORN_ITEM_CAMERA: {
            if (cameras_skipped || !item->camera) return;
            vornCamera* c = item->camera;
            if (cameras_filtered && !((c->name && std::strcmp(c->name, "active") == 0) || (c->flags & 0x10)))
                return;
            if (c->environment) walk_shader(c->environment, true, 0);
            return;
        }
        default:
            return;
    }
}

// ---- helpers ----

std::vector<const char*> shader_texture_names(vornRay* ray, vornShader* shader) {
    std::vector<const char*> out;
    if (!shader) return out;
    int32_t count = 0;
    if (!vorn_call_info_shader(ray, shader, VORN_QUERY_TEXTURE_COUNT, &count) || count <= 0 ||
        count > kMaxTextureNames)
        return out;
    std::vector<const char*> names(static_cast<size_t>(count), nullptr);
    if (!vorn_call_info_shader(ray, shader, VORN_QUERY_TEXTURE_NAMES, names.data())) return out;
    for (const char* n : names)
        if (n) out.push_back(n);
    return out;
}

void collect_shader_textures(vornRay* ray, vornShader* shader, vornRT_texture_names& names, int depth) {
    if (!shader || depth > kMaxDepth) return;
    const int subs = vorn_get_num_subshaders(shader);
    for (int i = 0; i < subs; ++i) {
        vornShader* sub = vorn_get_subshader(shader, i);
        if (!sub) break;
        collect_shader_textures(ray, sub, names, depth + 1);
    }
    const char* name = nullptr;
    int type = 0, offset = 0;
    for (int i = 0; vorn_shader_parameter_data(shader, i, &name, &type, &offset); ++i) {
        if (is_shader_list(type)) {
            const vornArray_storage* list = list_of(shader, offset);
            auto* const* items = static_cast<vornShader* const*>(list->data);
            for (int64_t k = 0; items && k < list->count; ++k)
                collect_shader_textures(ray, items[k], names, depth + 1);
        } else if (is_single_shader(type)) {
            collect_shader_textures(ray, *shader_at(shader, offset), names, depth + 1);
        }
    }
    for (const char* n : shader_texture_names(ray, shader)) names.emplace(n, n);
}

std::string find_texture_file(vornScene* scene, const char* name) {
    if (!name || !*name || name[0] == ':') return {};
    const std::string n = name;
    if (is_file(n)) return n;
    const char* file = vorn_get_filename_from_path(name);
    const int paths = scene ? vorn_get_path_count(scene) : 0;
    for (int i = 0; i < paths; ++i) {
        const char* dir = vorn_get_path(scene, i);
        if (!dir || !*dir) continue;
        std::string base = dir;
        if (base.back() != '/') base += '/';
        if (n[0] != '/' && is_file(base + n)) return base + n;
        if (file && *file && is_file(base + file)) return base + file;
    }
    return {};
}

void texture_rename_walk(vornScene* scene, vornRay* ray, const char* old_name, const char* new_name,
                         int mode) {
    if (!scene || !old_name || !new_name) return;
    rename_visitor v(scene, ray, old_name, new_name, mode != 0);
    v.walk_hierarchy();
}

void texture_delete_walk(vornScene* scene, vornRay* ray, const char* name) {
    if (!scene || !name) return;
    delete_visitor v(scene, ray, name);
    v.walk_hierarchy();
}

void collect_scene_textures(vornScene* scene, vornRay* ray, vornRT_texture_names& names, bool skip_cameras) {
    collect_visitor v(scene, ray, names);
    v.cameras_filtered = true;
    v.cameras_skipped = skip_cameras;
    v.walk_hierarchy();
}

void material_texture_rename_walk(vornScene* scene, vornRay* ray, const char* old_name, const char* new_name,
                                  vornMaterial* material) {
    rename_visitor v(scene, ray, old_name, new_name, false);
    v.visit_material(material);
}
