#include "parameter_edits.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "parameter_edit_detail.h"
#include "vorn/installer.h"
#include "vorn/material.h"
#include "vorn/memory.h"
#include "vorn/messages.h"
#include "vorn/ray.h"
#include "vorn/shader.h"

namespace parameter_edit_detail {

bool is_array(int32_t t) {
    return (t & VORN_TYPE_ARRAY) != 0;
}
bool is_shader_array(int32_t t) {
    return t == 0x800b || ((t & VORN_TYPE_ARRAY) && (t & VORN_TYPE_SHADER_REF));
}
bool is_shader_value(int32_t t) {
    return !is_array(t) && ((t & VORN_TYPE_SHADER_REF) || t == VORN_TYPE_SHADER);
}

// Bytes per element of the arrays an edit copies; 0 for codes it does not copy.
size_t element_bytes(int32_t t) {
    if (is_shader_array(t)) return 8;
    switch (t) {
        case 0x8001:
            return 12;
        case 0x8002:
            return 16;
        case 0x8003:
        case 0x8006:
            return 4;
        case 0x8009:
            return 128;
        case 0x800a:
            return 8;
        default:
            return 0;
    }
}

std::shared_ptr<void> vorn_block(size_t bytes) {
    void* p = bytes ? vorn_malloc(bytes) : nullptr;
    return std::shared_ptr<void>(p, [](void* q) { vorn_free(q); });
}

bool contains(const char* text, const char* part) {
    return text && std::strstr(text, part) != nullptr;
}

// A private copy of n bytes at data (none for an empty or null array).
std::shared_ptr<void> copy_bytes(const void* data, size_t bytes) {
    if (!data || !bytes) return nullptr;
    std::shared_ptr<void> copy = vorn_block(bytes);
    if (copy) std::memcpy(copy.get(), data, bytes);
    return copy;
}

void take_value(vornParameter_entry& e, const char* at, int size) {
    if (e.type == VORN_TYPE_MATRIX) {
        e.storage = copy_bytes(at, 128);
        void* m = e.storage.get();
        std::memcpy(e.value, &m, sizeof m);
    } else {
        std::memcpy(e.value, at, std::min<size_t>(static_cast<size_t>(size), sizeof e.value));
    }
}

void duplicate_storage(vornParameter_entry& e) {
    if (e.type == VORN_TYPE_MATRIX) {
        void* m = nullptr;
        std::memcpy(&m, e.value, sizeof m);
        e.storage = copy_bytes(m, 128);
        m = e.storage.get();
        std::memcpy(e.value, &m, sizeof m);
    } else if (const size_t eb = element_bytes(e.type)) {
        const int64_t n = e.array_count();
        if (is_shader_array(e.type)) return;  // the block's own list; element edits describe it
        e.storage = n > 0 ? copy_bytes(e.array_data(), static_cast<size_t>(n) * eb) : nullptr;
        e.set_array(e.storage.get(), n);
    }
}

}  // namespace parameter_edit_detail
using namespace parameter_edit_detail;

// ---- entries ----

void* vornParameter_entry::array_data() const {
    void* p = nullptr;
    std::memcpy(&p, value, sizeof p);
    return p;
}

int64_t vornParameter_entry::array_count() const {
    int64_t n = 0;
    std::memcpy(&n, value + 8, sizeof n);
    return n;
}

void vornParameter_entry::set_array(void* data, int64_t n) {
    std::memcpy(value, &data, sizeof data);
    std::memcpy(value + 8, &n, sizeof n);
}

// ---- the edit ----

vornParameter_edit::vornParameter_edit() = default;

vornParameter_edit::vornParameter_edit(const vornParameter_edit& other) {
    *this = other;
}

vornParameter_edit& vornParameter_edit::operator=(const vornParameter_edit& other) {
    if (this == &other) return *this;
    target = other.target;
    material = other.material;
    kind = other.kind;
    entries = other.entries;
    count = other.count;
    flags = other.flags;
    attribute_text_ = other.attribute_text_;
    attributes = other.attributes;
    return *this;
}

vornParameter_edit::~vornParameter_edit() {
    count = 0;
}

void vornParameter_edit::keep_attributes(const char* text) {
    attribute_text_ = std::make_shared<const std::string>(text ? text : "");
    attributes = attribute_text_->c_str();
}

vornParameter_edit* vornParameter_edit::clone(bool deep) const {
    auto* c = new vornParameter_edit(*this);
    for (vornParameter_entry& e : c->entries) {
        if (deep) {
            if (e.subshader_edit) e.subshader_edit.reset(e.subshader_edit->clone(true));
            if (e.const_subshader_edit) e.const_subshader_edit.reset(e.const_subshader_edit->clone(true));
            for (auto& el : e.element_edits)
                if (el) el.reset(el->clone(true));
        }
        duplicate_storage(e);
    }
    return c;
}

void vornParameter_edit::print(int indent) const {
    const std::string pad(static_cast<size_t>(indent > 0 ? indent : 0), ' ');
    const std::string pad2 = pad + "  ";
    const auto* shader = static_cast<const vornShader*>(target);
    if (kind == KIND_ANIMATION && indent == 2) {
        vorn_info("Animation = %s\n", parameter_edit_target_name(*this));
    } else if (kind == KIND_NODE && indent == 2) {
        vorn_info("Node = %s\n", parameter_edit_target_name(*this));
    } else if (kind == KIND_SHADER) {
        if (indent == 2) vorn_info("Material = %s\n", material && material->name ? material->name : "");
        const char* def = shader ? vorn_shader_definition(shader) : nullptr;
        vorn_info("%sShader = %s\n", pad.c_str(), def ? def : "");
    }
    for (uint32_t i = 0; i < count && i < entries.size(); ++i) {
        const vornParameter_entry& e = entries[i];
        float f[4];
        std::memcpy(f, e.value, sizeof f);
        int32_t n = 0;
        std::memcpy(&n, e.value, sizeof n);
        void* p = e.array_data();
        std::string line = pad2;
        char buf[256];
        switch (e.type) {
            case 1:
                std::snprintf(buf, sizeof buf, "\"%s\" color = %g %g %g\n", e.name, f[0], f[1], f[2]);
                break;
            case 2:
                std::snprintf(buf, sizeof buf, "\"%s\" color rgba = %g %g %g %g\n", e.name, f[0], f[1], f[2],
                              f[3]);
                break;
            case 3:
                std::snprintf(buf, sizeof buf, "\"%s\" float = %g\n", e.name, f[0]);
                break;
            case 6:
                std::snprintf(buf, sizeof buf, "\"%s\" int = %d\n", e.name, n);
                break;
            case 7:
                std::snprintf(buf, sizeof buf, "\"%s\" boolean = %d\n", e.name, static_cast<int>(e.value[0]));
                break;
            case 10:
                std::snprintf(buf, sizeof buf, "\"%s\" string = \"%s\"\n", e.name,
                              p ? static_cast<const char*>(p) : "");
                break;
            case 9:
                std::snprintf(buf, sizeof buf, "\"%s\" matrix\n", e.name);
                break;
            default:
                if (is_shader_value(e.type))
                    std::snprintf(buf, sizeof buf, "\"%s\" shader = \"%x\"\n", e.name,
                                  static_cast<unsigned>(reinterpret_cast<uintptr_t>(p)));
                else
                    buf[0] = 0;
                break;
        }
        if (buf[0]) vorn_info("%s%s", line.c_str(), buf);
        if (e.type == 9 && p) static_cast<const vornMatrix*>(p)->print();
        if (is_shader_value(e.type)) {
            vorn_info("%s", pad2.c_str());
            if (p && e.subshader_edit) e.subshader_edit->print(indent + 4);
            vorn_info("\n");
        } else if (e.subshader_edit) {
            vorn_info("%sSubshader:\n", pad2.c_str());
            e.subshader_edit->print(indent + 4);
        }
    }
}

void vornParameter_edit::set_parameters(vornRay& ray) const {
    set_parameters(&ray);
}

void vornParameter_edit::set_parameters(vornRay* ray) const {
    if (kind != KIND_SHADER) {
        write_back_instance(*this, ray);
        return;
    }
    auto* shader = static_cast<vornShader*>(target);
    if (!shader) return;
    vorn_call_exit_shader(vorn_shader_scene(shader), shader);
    vorn_shader_attributes_set(shader, attributes);
    char* block = reinterpret_cast<char*>(shader);
    for (uint32_t i = 0; i < count && i < entries.size(); ++i) {
        const vornParameter_entry& e = entries[i];
        if ((flags & FLAG_SKIP_HIDDEN) && contains(e.help, "-hide-")) continue;
        // The entry must still describe the parameter it came from.
        const char* name = nullptr;
        int type = 0, offset = -1, size = 0;
        if (!vorn_shader_parameter_data(shader, static_cast<int>(e.index), &name, &type, &offset, &size) ||
            type != e.type || offset != static_cast<int>(e.offset) || size != static_cast<int>(e.size) ||
            offset < 0 || e.size > (e.type == VORN_TYPE_MATRIX ? 128u : sizeof e.value)) {
            vorn_critical("Parameter \"%s\" does not match its shader any more (not written)\n", e.name);
            continue;
        }
        if (e.type == VORN_TYPE_MATRIX) {
            if (void* m = e.array_data()) std::memcpy(block + e.offset, m, e.size);
        } else if (is_array(e.type)) {
            if (is_shader_array(e.type)) {
                std::vector<vornShader*> list;
                for (const auto& el : e.element_edits)
                    list.push_back(el ? static_cast<vornShader*>(el->target) : nullptr);
                vorn_shader_parameter_array_set(shader, static_cast<int>(e.index), list.data(),
                                                static_cast<int64_t>(list.size()));
            } else {
                // The core copies the elements into storage of its own, at the entry's count.
                vorn_shader_parameter_array_set(shader, static_cast<int>(e.index), e.array_data(),
                                                e.array_data() ? e.array_count() : 0);
            }
        } else {
            std::memcpy(block + e.offset, e.value, e.size);
        }
        if (e.subshader_edit) e.subshader_edit->set_parameters(ray);
        if (e.const_subshader_edit) e.const_subshader_edit->set_parameters(ray);
    }
    for (uint32_t i = 0; i < count && i < entries.size(); ++i)
        for (const auto& el : entries[i].element_edits)
            if (el) el->set_parameters(ray);
    for (uint32_t i = 0; i < count && i < entries.size(); ++i) {
        const vornParameter_entry& e = entries[i];
        const int index = static_cast<int>(e.index);
        if (!is_shader_array(e.type)) {
            if (e.subshader_edit && !is_shader_value(e.type))
                vorn_set_subshader(shader, index, static_cast<vornShader*>(e.subshader_edit->target));
            else
                vorn_clear_subshader(shader, index);
        }
        if (e.const_subshader_edit && !is_shader_value(e.type))
            vorn_set_subshader_const(shader, index, static_cast<vornShader*>(e.const_subshader_edit->target));
        else
            vorn_clear_subshader_const(shader, index);
    }
}

// ---- makers ----

bool parameter_edit_type_editable(int32_t type, bool shader_edit) {
    switch (type) {
        case 1:
        case 3:
        case 6:
        case 7:
        case 2:
        case 10:
        case 9:
        case 24:
        case 0x10000:
        case 11:
        case 0x8003:
        case 0x8009:
        case 0x8001:
        case 0x8006:
        case 0x800a:
        case 0x8002:
        case 0x18000:
        case 0x800b:
            return true;
        default:
            return shader_edit && (type & VORN_TYPE_SHADER_REF);
    }
}

bool is_light_shader(const vornShader* shader) {
    const char* d = shader ? vorn_shader_definition(shader) : nullptr;
    if (!d) return false;
    for (const char* n : {"vorn_mesh_light", "vorn_point_light", "vorn_spotlight", "vorn_ies_light"})
        if (std::strcmp(d, n) == 0) return true;
    return false;
}

bool is_cutaway_shader(const vornShader* shader) {
    const char* d = shader ? vorn_shader_definition(shader) : nullptr;
    return d && std::strcmp(d, "vorn_cutaway") == 0;
}

namespace {
vornParameter_edit* shader_edit(rt_thread_state* state, vornMaterial* material, vornShader* shader,
                                int depth);

std::shared_ptr<vornParameter_edit> sub_edit(rt_thread_state* state, vornMaterial* material,
                                             vornShader* shader, int depth) {
    if (!shader) return nullptr;
    return std::shared_ptr<vornParameter_edit>(shader_edit(state, material, shader, depth + 1));
}

vornParameter_edit* shader_edit(rt_thread_state* state, vornMaterial* material, vornShader* shader,
                                int depth) {
    if (!shader) return nullptr;
    // A shader that (through its sub-shaders) refers to itself would never end.
    if (depth > 32) {
        vorn_critical("Sub-shaders of \"%s\" nest too deeply\n", vorn_shader_definition(shader));
        return nullptr;
    }
    auto* edit = new vornParameter_edit;
    edit->target = shader;
    edit->material = material;
    edit->kind = vornParameter_edit::KIND_SHADER;
    edit->keep_attributes(vorn_shader_attributes_get(shader));
    const char* block = reinterpret_cast<const char*>(shader);
    const char* name = nullptr;
    int type = 0, offset = 0, size = 0;
    bool has_sub = false, has_const = false;
    for (int i = 0; vorn_shader_parameter_data(shader, i, &name, &type, &offset, &size, &has_sub, &has_const);
         ++i) {
        if (!parameter_edit_type_editable(type, true)) continue;
        const char* help = vorn_shader_parameter_help(shader, name);
        if (contains(help, "-cache-")) continue;
        vornParameter_entry e;
        std::strncpy(e.name, name ? name : "", 30);
        e.help = help;
        e.hints = (contains(help, "-tex-") ? 0x1u : 0u) | (contains(help, "-color-") ? 0x2u : 0u) |
                  (contains(help, "-specular-") ? 0x4u : 0u);
        e.type = type;
        e.offset = static_cast<uint32_t>(offset);
        e.size = static_cast<uint32_t>(size);
        e.index = static_cast<uint32_t>(i);
        if (offset < 0) continue;
        take_value(e, block + offset, size);
        if (is_shader_array(type)) {
            auto** list = static_cast<vornShader**>(e.array_data());
            for (int64_t k = 0; list && k < e.array_count(); ++k)
                e.element_edits.push_back(sub_edit(state, material, list[k], depth));
        } else if (element_bytes(type) && type != VORN_TYPE_MATRIX) {
            duplicate_storage(e);
        } else if (is_shader_value(type)) {
            e.subshader_edit = sub_edit(state, material, static_cast<vornShader*>(e.array_data()), depth);
        } else if (type == VORN_TYPE_NODE) {
            e.subshader_edit = node_sub_edit(state, static_cast<vornNode*>(e.array_data()));
        }
        if (has_sub)
            e.subshader_edit =
                sub_edit(state, material, vorn_shader_parameter_get_subshader(shader, i), depth);
        if (has_const)
            e.const_subshader_edit =
                sub_edit(state, material, vorn_shader_parameter_get_subshader_const(shader, i), depth);
        if (e.hints & 0x2) edit->flags |= vornParameter_edit::FLAG_COLOR;
        if (e.hints & 0x4) edit->flags |= vornParameter_edit::FLAG_SPECULAR;
        edit->entries.push_back(std::move(e));
        ++edit->count;
    }
    if (is_light_shader(shader))
        edit->flags &= ~vornParameter_edit::FLAG_NOT_LIGHT;
    else
        edit->flags |= vornParameter_edit::FLAG_NOT_LIGHT;
    return edit;
}
}  // namespace

vornParameter_edit* parameter_edit_for_shader(rt_thread_state* state, vornMaterial* material,
                                              vornShader* shader) {
    return shader_edit(state, material, shader, 0);
}

bool apply_material_edit(rt_thread_state*, vornRay* ray, vornParameter_edit* edit, int shader_kind,
                         bool& changed) {
    if (!edit || edit->kind != vornParameter_edit::KIND_SHADER || !edit->material || !edit->target) {
        if (edit) edit->set_parameters(ray);
        return changed;
    }
    vornMaterial* m = edit->material;
    auto* shader = static_cast<vornShader*>(edit->target);
    bool restart = false;
    if (shader_kind == VORN_MATERIAL_SURFACE) {
        vornShader* old = m->surface();
        const bool light_old = is_light_shader(old), light_new = is_light_shader(shader);
        const bool cut_old = is_cutaway_shader(old), cut_new = is_cutaway_shader(shader);
        restart = light_new;
        if (old != shader && (light_old || light_new || cut_old != cut_new)) changed = true;
        m->shaders[VORN_MATERIAL_SURFACE] = shader;
        if (vorn_call_info_shader(ray, shader, 4105, nullptr)) restart = true;
        if (cut_new)
            m->flags |= VORN_MATERIAL_CUTAWAY;
        else
            m->flags &= ~VORN_MATERIAL_CUTAWAY;
        edit->set_parameters(ray);
        const bool emits = (edit->flags & vornParameter_edit::FLAG_EMITTER) ||
                           vorn_call_info_shader(ray, shader, 4099, nullptr) != 0;
        if (vorn_call_info_shader(ray, shader, 4105, nullptr)) restart = true;
        if (emits) {
            m->light_shader = shader;
            m->flags |= VORN_MATERIAL_EMITTING;
        } else {
            m->light_shader = nullptr;
            m->flags &= ~VORN_MATERIAL_EMITTING;
        }
        if (vorn_call_info_shader(ray, shader, 4101, nullptr))
            m->flags |= VORN_MATERIAL_DIRECTIONAL;
        else
            m->flags &= ~VORN_MATERIAL_DIRECTIONAL;
    } else if (shader_kind == VORN_MATERIAL_GEOMETRY) {
        if ((edit->flags & vornParameter_edit::FLAG_FORCE_GEOMETRY) || m->geometry() != shader) {
            ++m->change_counter;
            vorn_geometry_shader_material_dirty(vorn_shader_scene(shader), m->id);
        }
        m->shaders[VORN_MATERIAL_GEOMETRY] = shader;
        edit->set_parameters(ray);
    } else {
        edit->set_parameters(ray);
    }
    if (vorn_shader_is_animation_dependent(shader))
        m->flags |= VORN_MATERIAL_ANIMATED;
    else if ((m->flags & VORN_MATERIAL_ANIMATED) && m->geometry() &&
             !vorn_shader_is_animation_dependent(m->geometry()))
        m->flags &= ~VORN_MATERIAL_ANIMATED;
    return restart || changed;
}
