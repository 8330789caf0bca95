// Materials of the session's scene: slots that assign, select, clone, rename, delete and annotate
// materials (changes posted to the render thread), parameter lists and length ranges of their
// shaders, and material files.

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <nlohmann/json.hpp>
#include <string>

#include "material_file.h"
#include "parameter_edits.h"
#include "rt_material_requests.h"
#include "rt_session.h"
#include "rt_stream_file.h"
#include "rt_thread_state.h"
#include "vorn/hierarchy.h"
#include "vorn/installer.h"
#include "vorn/json_wrapper.h"
#include "vorn/material.h"
#include "vorn/memory.h"
#include "vorn/messages.h"
#include "vorn/render.h"
#include "vorn/scene.h"
#include "vorn/scene_api.h"
#include "vorn/shader.h"

namespace {

constexpr int kMaterialFileMode = 20064;

class scene_lock_unless_held {
public:
    scene_lock_unless_held(rt_thread_state* state, bool held) : state_(held ? nullptr : state) {
        if (state_) state_->scene_lock();
    }
    ~scene_lock_unless_held() {
        if (state_) state_->scene_unlock();
    }
    scene_lock_unless_held(const scene_lock_unless_held&) = delete;
    scene_lock_unless_held& operator=(const scene_lock_unless_held&) = delete;

private:
    rt_thread_state* state_;
};

const char* name_of(const vornMaterial* m) {
    return m && m->name ? m->name : "";
}

// The meta-data tree as one JSON value: the record's own value, then each child under its name.
nlohmann::json meta_json(const material_meta_data& data) {
    nlohmann::json j =
        data.json.empty() ? nlohmann::json() : nlohmann::json::parse(data.json, nullptr, false);
    if (j.is_discarded()) j = nlohmann::json();
    if (!data.children.empty()) {
        if (!j.is_object()) j = nlohmann::json::object();
        for (const auto& [name, child] : data.children) j[name] = meta_json(child);
    }
    return j;
}

bool contains(const char* text, const char* part) {
    return text && std::strstr(text, part) != nullptr;
}

void widen(float range[2], float value) {
    if (!std::isfinite(value)) return;
    if (value < range[0]) range[0] = value;
    if (value > range[1]) range[1] = value;
}

bool is_shader_list(int type) {
    return (type & 0x18000) == 0x18000 || type == 32779;
}
bool is_single_shader(int type) {
    return (!(type & 0x8000) && (type & 0x10000)) || type == VORN_TYPE_SHADER;
}

// Widens range by the lengths the shader and everything below it name.
void length_walk(vornRay* ray, vornShader* shader, float range[2], int depth) {
    if (!shader || depth > 64) return;
    int32_t skip = 0;
    if (vorn_call_info_shader(ray, shader, 4102, &skip) && skip == 1) return;
    const bool own = vorn_call_info_shader(ray, shader, 4115, range) != 0;
    const int subs = vorn_get_num_subshaders(shader);
    for (int i = 0; i < subs; ++i) length_walk(ray, vorn_get_subshader(shader, i), range, depth + 1);
    const vornInstaller* installer = nullptr;
    vorn_shader_definition(shader, &installer);
    auto* base = reinterpret_cast<char*>(shader);
    const char* name = nullptr;
    int type = 0, offset = 0;
    for (int i = 0; vorn_shader_parameter_data(shader, i, &name, &type, &offset); ++i) {
        if (is_shader_list(type)) {
            const auto* list = reinterpret_cast<const vornArray_storage*>(base + offset);
            auto* const* items = static_cast<vornShader* const*>(list->data);
            for (int64_t k = 0; items && k < list->count; ++k) length_walk(ray, items[k], range, depth + 1);
        } else if (is_single_shader(type)) {
            length_walk(ray, *reinterpret_cast<vornShader**>(base + offset), range, depth + 1);
        } else if (type == VORN_TYPE_FLOAT && !own) {
            const char* help = installer ? vorn_parameter_help(installer, name) : nullptr;
            const float value = *reinterpret_cast<const float*>(base + offset);
            if (contains(help, "-unit/meter-"))
                widen(range, value);
            else if (contains(help, "-unit/per_meter-") && value > 0.0f)
                widen(range, 1.0f / value);
        }
    }
}

}  // namespace

// ---- slots that post ----

bool rt_session_materials::object_material_set(unsigned material_id, unsigned object_id) {
    if (!links_.state || !links_.scene) return false;
    vornObject* o = vorn_object_from_id(links_.scene, static_cast<int>(object_id));
    if (!o) {
        vorn_critical("Cannot find object with id %d\n", static_cast<int>(object_id));
        return false;
    }
    if (!(o->flags & VORN_OBJECT_INSTANCE)) {
        vorn_critical("Need instance for material assignment (\"%s\" [%d] is not an instance)\n",
                      o->name ? o->name : "", static_cast<int>(object_id));
        return false;
    }
    if (!vorn_material_get(links_.scene, static_cast<int>(material_id))) {
        vorn_critical("Cannot find material with id %d\n", static_cast<int>(material_id));
        return false;
    }
    rt_request* r = post(RT_material_assign);
    rt_material_payload p;
    p.id = static_cast<int32_t>(object_id);
    p.value = static_cast<int32_t>(material_id);
    rt_material_payload_set(*r, p);
    post_request(r);
    return true;
}

void rt_session_materials::material_delete(int material_id) {
    if (rt_request* r = post(RT_material_delete)) {
        rt_material_payload p;
        p.id = material_id;
        rt_material_payload_set(*r, p);
        post_request(r);
    }
}

void rt_session_materials::material_rename(int material_id, const char* name) {
    if (rt_request* r = post(RT_material_rename)) {
        rt_material_payload p;
        p.id = material_id;
        p.pointer = name ? strdup(name) : nullptr;
        rt_material_payload_set(*r, p);
        post_request(r);
    }
}

void rt_session_materials::material_meta_data_set(int material_id, const material_meta_data& data) {
    if (rt_request* r = post(RT_material_set_meta_data)) {
        rt_material_payload p;
        p.id = material_id;
        p.pointer = new vorn::json_wrapper(meta_json(data));
        rt_material_payload_set(*r, p);
        post_request(r);
    }
}

bool rt_session_materials::multi_material_select(unsigned material_id, unsigned index) {
    if (!links_.state || !links_.scene) return false;
    vornMaterial* m = vorn_material_get(links_.scene, static_cast<int>(material_id));
    if (!m) {
        vorn_critical("Cannot find material with id %d\n", static_cast<int>(material_id));
        return false;
    }
    if (!(m->flags & VORN_MATERIAL_MULTI)) {
        vorn_critical("Material \"%s\" is not a multi material\n", name_of(m));
        return false;
    }
    const unsigned count = m->sub_material_ids ? static_cast<unsigned>(m->sub_material_count) : 0u;
    if (index >= count) {
        vorn_critical("Material \"%s\" does not contain %u materials (limit is %u)\n", name_of(m), index,
                      count);
        return false;
    }
    rt_request* r = post(RT_material_select);
    rt_material_payload p;
    p.id = static_cast<int32_t>(material_id);
    p.value = static_cast<int32_t>(index);
    rt_material_payload_set(*r, p);
    post_request(r);
    return true;
}

bool rt_session_materials::material_edit_set(void* edit, int value) {
    if (!links_.state) return false;
    if (auto* e = static_cast<vornParameter_edit*>(edit)) e->flags &= ~vornParameter_edit::FLAG_APPLIED;
    rt_request* r = post(RT_material_edit_set);
    rt_material_payload p;
    p.pointer = edit;
    p.value = value;
    rt_material_payload_set(*r, p);
    post_request(r);
    return true;
}

void rt_session_materials::material_shader_remove(int material_id, int shader_kind) {
    if (rt_request* r = post(RT_material_shader_remove)) {
        rt_material_payload p;
        p.id = material_id;
        p.value = shader_kind;
        rt_material_payload_set(*r, p);
        post_request(r);
    }
}

void rt_session_materials::material_edit_free(uint64_t value) {
    if (rt_request* r = post(RT_material_edit_free)) {
        rt_material_payload p;
        p.pointer = reinterpret_cast<void*>(static_cast<uintptr_t>(value));
        rt_material_payload_set(*r, p);
        post_request(r);
    }
}

void rt_session_materials::material_library_set(uint64_t value) {
    if (rt_request* r = post(RT_set_material_library)) {
        rt_material_payload p;
        p.pointer = reinterpret_cast<void*>(static_cast<uintptr_t>(value));
        rt_material_payload_set(*r, p);
        post_request(r);
    }
}

// ---- slots that read ----

unsigned rt_session_materials::material_clone(unsigned material_id, int option) {
    if (!links_.state || !links_.scene) return 0xFFFFFFFFu;
    scene_lock_unless_held guard(links_.state, locked_.load());
    vornMaterial* m = vorn_material_from_id(links_.scene, static_cast<int>(material_id));
    if (!m) {
        vorn_critical("Cannot find material with id %d\n", static_cast<int>(material_id));
        return 0xFFFFFFFFu;
    }
    char* name = vorn_material_create_unique_name_for_copy(links_.scene, m, option);
    if (!name) return 0xFFFFFFFFu;
    vornMaterial* copy = vorn_material_clone(links_.scene, m, name, option);
    vorn_free(name);
    return copy ? static_cast<unsigned>(copy->id) : 0xFFFFFFFFu;
}

vornParameter_edit* rt_session_materials::material_shader_parameters_get(unsigned material_id,
                                                                         vornShader* shader) {
    if (!links_.state || !links_.scene) return nullptr;
    scene_lock_unless_held guard(links_.state, locked_.load());
    vornMaterial* m = vorn_material_get(links_.scene, static_cast<int>(material_id));
    if (!m) {
        vorn_critical("Cannot find material with id %d\n", static_cast<int>(material_id));
        return nullptr;
    }
    return parameter_edit_for_shader(links_.state, m, shader ? shader : m->surface());
}

bool rt_session_materials::project_materials_list(std::vector<unsigned>& ids) {
    ids.clear();
    if (!links_.scene) return true;
    vornMaterial* const* list = nullptr;
    const int n = vorn_in_project_materials(links_.scene, &list);
    for (int i = 0; list && i < n; ++i)
        if (list[i] && (list[i]->flags & VORN_MATERIAL_PROJECT))
            ids.push_back(static_cast<unsigned>(list[i]->id));
    return true;
}

bool rt_session_materials::material_length_range_get(unsigned material_id, float range[2]) {
    if (!links_.state || !links_.scene) return false;
    vornMaterial* m = vorn_material_get(links_.scene, static_cast<int>(material_id));
    if (!m) {
        vorn_critical("Cannot find material with id %d\n", static_cast<int>(material_id));
        return false;
    }
    links_.state->scene_lock();
    length_walk(links_.ray, m->surface(), range, 0);
    length_walk(links_.ray, m->second(), range, 0);
    links_.state->scene_unlock();
    return range[0] <= range[1];
}

// ---- material files ----

unsigned rt_session_materials::material_file_read(const char* path, std::vector<vornMaterial*>& materials,
                                                  uint64_t) {
    if (!links_.scene || !links_.render || !path) return 0;
    vornScene_api* api = links_.render->scene_api();
    if (api) api->mode_set(kMaterialFileMode);
    vorn_extra_materials_clear(links_.scene);
    auto leave = [&](unsigned result) {
        vorn_extra_materials_clear(links_.scene);
        if (api) api->mode_set(0);
        return result;
    };
    FILE* file = std::fopen(path, "rb");
    if (!file) {
        vorn_warning("Cannot open file \"%s\"\n", path);
        return leave(0);
    }
    char head[30];
    const size_t got = std::fread(head, 1, sizeof head, file);
    const unsigned version = material_file::version_of(head, got);
    std::fclose(file);  // the core's reader reads the file by its path
    if (version == material_file::not_a_material_file) {
        vorn_warning("\"%s\" is not a material file\n", path);
        return leave(0);
    }
    if (version == material_file::unsupported_version) {
        vorn_critical("Unsupported version in material file \"%s\"\n", path);
        return leave(material_file::unsupported_version);
    }
    links_.scene->options.format_version = static_cast<int32_t>(version);
    const bool ok = links_.render->parse(path, 0, false, nullptr);
    links_.scene->options.format_version = links_.state ? links_.state->major_version() : version_major_;
    if (!ok) {
        vorn_critical("Failed reading material file \"%s\n", path);
        vorn_stop_clear(links_.scene);
        links_.scene->stop_words[0] = links_.scene->stop_words[1] = 0;
        return leave(0);
    }
    vorn_vnote("Loaded material file \"%s\"\n", path);
    vornMaterial* const* list = nullptr;
    const int n = vorn_extra_materials_get(links_.scene, &list);
    const std::vector<vornMaterial*> read(list, list + (list && n > 0 ? n : 0));
    for (vornMaterial* m : read) {
        if (!m) continue;
        if (!m->surface()) {
            vorn_critical("Bad material in file \"%s\"", path);
            continue;
        }
        if (links_.scene->options.material_instance_flag) {
            m->flags |= VORN_MATERIAL_LIBRARY;
        } else {
            vorn_info("Reading material \"%s\" outside material library api\n", name_of(m));
            m->flags &= ~VORN_MATERIAL_LIBRARY;
        }
        const std::string name = name_of(m);
        vorn_material_and_sub_add(links_.scene, m, name.c_str());
        materials.push_back(m);
        m->flags |= version << VORN_MATERIAL_VERSION_SHIFT;
    }
    return leave(version);
}

bool rt_session_materials::material_file_write(const char* path, int version, const char* const* names,
                                               vornMaterial** materials, int count, const void* icon,
                                               int icon_length) {
    if (!path) return false;
    // Through the one writer: whole or not at all, so that a failed write never harms an existing
    // file; a device or a pipe is written in place.
    rt_stream_file out;
    if (!out.open(path)) {
        vorn_critical("Could not open material file \"%s\" for writing\n", path);
        return false;
    }
    FILE* file = out.get();
    const int n = materials && count > 0 ? count : 0;
    const int written = material_file::written_version(version);
    bool ok = material_file::write_header(file, written, material_file::shader_version(materials, n),
                                          links_.state ? links_.state->application_name : application_name_);
    if (vornScene_api* api = vorn_scene_api_file(file, true, links_.scene)) {
        if (icon && icon_length > 0 && (n <= 1 || version < 5))
            api->blob(icon, static_cast<size_t>(icon_length));
        material_file::write_materials(*api, links_.scene, materials, names, n);
        delete api;  // writes the statements
    } else {
        ok = false;
    }
    if (!ok || !out.commit()) {
        vorn_critical("Failure saving material file \"%s\"\n", path);
        return false;
    }
    return true;
}
