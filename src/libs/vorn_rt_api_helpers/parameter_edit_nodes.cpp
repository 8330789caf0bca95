// Parameter edits of animations (kind 0) and nodes (kind 1): their parameters are described by an
// installer (the animation's type object, the node type's installer) and stored in the object.

#include <algorithm>
#include <cstring>
#include <vector>

#include "parameter_edit_detail.h"
#include "parameter_edits.h"
#include "vorn/installer.h"
#include "vorn/memory.h"
#include "vorn/messages.h"
#include "vorn/node.h"
#include "vorn/shader.h"

using namespace parameter_edit_detail;

namespace {

// Nodes may hold nodes (and shaders holding nodes): a chain that comes back to itself would never
// end, so nesting is bounded per thread.
thread_local int t_depth = 0;
constexpr int kMaxDepth = 32;

struct depth_step {
    depth_step() { ++t_depth; }
    ~depth_step() { --t_depth; }
    depth_step(const depth_step&) = delete;
    depth_step& operator=(const depth_step&) = delete;
};

const vornInstaller* installer_of(const vornParameter_edit& edit) {
    if (!edit.target) return nullptr;
    if (edit.kind == vornParameter_edit::KIND_ANIMATION)
        return static_cast<const vornAnimation*>(edit.target)->installer();
    if (edit.kind == vornParameter_edit::KIND_NODE) {
        const vornNode_type* type = static_cast<const vornNode*>(edit.target)->get_type();
        return type ? type->get_installer() : nullptr;
    }
    return nullptr;
}

vornParameter_edit* instance_edit(rt_thread_state* state, int32_t kind, void* target, const char* target_name,
                                  const vornInstaller* installer) {
    if (!target || !installer) return nullptr;
    if (t_depth >= kMaxDepth) {
        vorn_critical("Parameters of \"%s\" nest too deeply\n", target_name);
        return nullptr;
    }
    depth_step step;
    auto* edit = new vornParameter_edit;
    edit->target = target;
    edit->material = nullptr;
    edit->kind = kind;
    const char* block = static_cast<const char*>(target);
    const char* name = nullptr;
    int type = 0, offset = -1, size = 0;
    for (int i = 0; vorn_parameter_data(installer, i, &name, &type, &offset, &size); ++i) {
        if (!parameter_edit_type_editable(type, false)) continue;
        const char* help = vorn_parameter_help(installer, name);
        if (contains(help, "-cache-")) continue;
        if (offset < 0 || size <= 0) continue;
        vornParameter_entry e;
        std::strncpy(e.name, name ? name : "", 30);
        e.help = help;
        e.type = type;
        e.offset = static_cast<uint32_t>(offset);
        e.size = static_cast<uint32_t>(size);
        e.index = static_cast<uint32_t>(i);
        take_value(e, block + offset, size);
        if (is_shader_array(type)) {
            auto** list = static_cast<vornShader**>(e.array_data());
            for (int64_t k = 0; list && k < e.array_count(); ++k)
                e.element_edits.emplace_back(list[k] ? parameter_edit_for_shader(state, nullptr, list[k])
                                                     : nullptr);
        } else if (element_bytes(type)) {
            duplicate_storage(e);
        } else if (is_shader_value(type)) {
            if (auto* held = static_cast<vornShader*>(e.array_data()))
                e.subshader_edit.reset(parameter_edit_for_shader(state, nullptr, held));
        } else if (type == VORN_TYPE_NODE) {
            e.subshader_edit = node_sub_edit(state, static_cast<vornNode*>(e.array_data()));
        }
        edit->entries.push_back(std::move(e));
        ++edit->count;
    }
    return edit;
}

// Writes one entry into the block; false when the entry no longer matches the parameter.
bool write_entry(const vornInstaller* installer, char* block, const vornParameter_entry& e) {
    const char* name = nullptr;
    int type = 0, offset = -1, size = 0;
    if (!vorn_parameter_data(installer, static_cast<int>(e.index), &name, &type, &offset, &size) ||
        type != e.type || offset < 0 || offset != static_cast<int>(e.offset) ||
        size != static_cast<int>(e.size) || e.size > (e.type == VORN_TYPE_MATRIX ? 128u : sizeof e.value))
        return false;
    const int index = static_cast<int>(e.index);
    if (e.type == VORN_TYPE_MATRIX) {
        if (const void* m = e.array_data()) std::memcpy(block + e.offset, m, e.size);
    } else if (is_shader_array(e.type)) {
        std::vector<void*> list;
        list.reserve(e.element_edits.size());
        for (const auto& el : e.element_edits) list.push_back(el ? el->target : nullptr);
        vorn_parameter_array_set(installer, block, index, list.data(), static_cast<int64_t>(list.size()));
    } else if (is_array(e.type)) {
        // The object keeps its own copy of the elements (for matrices and strings too), so it never
        // refers to storage that goes with the edit.
        const void* data = e.array_data();
        vorn_parameter_array_set(installer, block, index, data, data ? e.array_count() : 0);
    } else {
        std::memcpy(block + e.offset, e.value, e.size);
    }
    return true;
}

}  // namespace

namespace parameter_edit_detail {

std::shared_ptr<vornParameter_edit> node_sub_edit(rt_thread_state* state, vornNode* node) {
    if (!node) return nullptr;
    return std::shared_ptr<vornParameter_edit>(parameter_edit_for_node(state, node));
}

const char* parameter_edit_target_name(const vornParameter_edit& edit) {
    if (!edit.target) return "";
    if (edit.kind == vornParameter_edit::KIND_ANIMATION)
        return static_cast<const vornAnimation*>(edit.target)->get_name();
    if (edit.kind == vornParameter_edit::KIND_NODE)
        return static_cast<const vornNode*>(edit.target)->get_name();
    return "";
}

void write_back_instance(const vornParameter_edit& edit, vornRay* ray) {
    if (edit.kind != vornParameter_edit::KIND_ANIMATION && edit.kind != vornParameter_edit::KIND_NODE) {
        vorn_critical("Unknown parameter edit kind %d (not written)\n", static_cast<int>(edit.kind));
        return;
    }
    if (!edit.target) return;
    const bool animation = edit.kind == vornParameter_edit::KIND_ANIMATION;
    const vornInstaller* installer = installer_of(edit);
    if (!installer) {
        vorn_critical("%s \"%s\" has no parameter description (edit not written)\n",
                      animation ? "Animation" : "Node", parameter_edit_target_name(edit));
        return;
    }
    if (animation) static_cast<vornAnimation*>(edit.target)->modified = 1;
    char* block = static_cast<char*>(edit.target);
    for (uint32_t i = 0; i < edit.count && i < edit.entries.size(); ++i) {
        const vornParameter_entry& e = edit.entries[i];
        if ((edit.flags & vornParameter_edit::FLAG_SKIP_HIDDEN) && contains(e.help, "-hide-")) continue;
        if (!write_entry(installer, block, e)) {
            vorn_critical("Parameter \"%s\" does not match its %s any more (not written)\n", e.name,
                          animation ? "animation" : "node");
            continue;
        }
        if (e.subshader_edit) e.subshader_edit->set_parameters(ray);
        if (e.const_subshader_edit) e.const_subshader_edit->set_parameters(ray);
    }
    for (uint32_t i = 0; i < edit.count && i < edit.entries.size(); ++i)
        for (const auto& el : edit.entries[i].element_edits)
            if (el) el->set_parameters(ray);
}

}  // namespace parameter_edit_detail

vornParameter_edit* parameter_edit_for_animation(rt_thread_state* state, vornAnimation* animation) {
    if (!animation) return nullptr;
    return instance_edit(state, vornParameter_edit::KIND_ANIMATION, animation, animation->get_name(),
                         animation->installer());
}

vornParameter_edit* parameter_edit_for_node(rt_thread_state* state, vornNode* node) {
    if (!node) return nullptr;
    // Callers also hand in shaders as nodes: those are described by a shader edit.
    if (vorn_is_shader(node))
        return parameter_edit_for_shader(state, nullptr, reinterpret_cast<vornShader*>(node));
    const vornNode_type* type = node->get_type();
    return instance_edit(state, vornParameter_edit::KIND_NODE, node, node->get_name(),
                         type ? type->get_installer() : nullptr);
}
