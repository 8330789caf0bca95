// The render thread's handling of material and texture requests.

#include "rt_material_requests.h"

#include <cstdlib>

#include "parameter_edits.h"
#include "rt_textures.h"
#include "vorn/hierarchy.h"
#include "vorn/image.h"
#include "vorn/json_wrapper.h"
#include "vorn/material.h"
#include "vorn/memory.h"
#include "vorn/messages.h"
#include "vorn/rt_api.h"
#include "vorn/scene.h"
#include "vorn/shader.h"

bool rt_is_material_request(int32_t kind) {
    switch (kind) {
        case RT_material_assign:
        case RT_material_select:
        case RT_material_edit_set:
        case RT_material_edit_free:
        case RT_material_delete:
        case RT_material_rename:
        case RT_texture_rename:
        case RT_texture_delete:
        case RT_set_material_library:
        case RT_material_shader_remove:
        case RT_material_set_meta_data:
            return true;
        default:
            return false;
    }
}

void rt_release_material_payload(rt_request& record) {
    if (!rt_is_material_request(record.kind)) return;
    rt_material_payload p = rt_material_payload_of(record);
    switch (record.kind) {
        case RT_material_rename:
        case RT_texture_delete:
            std::free(p.pointer);
            break;
        case RT_texture_rename:
            std::free(p.pointer);
            std::free(p.pointer2);
            break;
        case RT_material_edit_free:
            delete static_cast<vornParameter_edit*>(p.pointer);
            break;
        case RT_material_set_meta_data:
            delete static_cast<vorn::json_wrapper*>(p.pointer);
            break;
        default:
            return;
    }
    p.pointer = p.pointer2 = nullptr;
    rt_material_payload_set(record, p);
}

namespace {

void note_material(const rt_material_context& context, uint32_t id) {
    if (context.error_info) context.error_info->material_changed(id);
}

void assign(const rt_material_context& context, const rt_material_payload& p, vornScene* scene,
            rt_material_effects& fx) {
    vornObject* o = vorn_object_from_id(scene, p.id);
    vornMaterial* material = vorn_material_get(scene, p.value);
    if (!o || !material) return;
    vornMaterial** slot = nullptr;
    if (o->material_slots(&slot) < 1 || !slot || *slot == material) return;
    vornMaterial* old = *slot;
    scene_update_class* uc = context.updates();
    const bool light_old = old && is_light_shader(old->surface());
    const bool light_new = is_light_shader(material->surface());
    const bool cut_old = old && is_cutaway_shader(old->surface());
    const bool cut_new = is_cutaway_shader(material->surface());
    if (light_old || light_new || cut_old != cut_new) {
        fx.reset64 = true;
        if (uc) uc->material_changed(static_cast<uint32_t>(material->id), light_new ? 24u : 8u);
    }
    // The object keeps the name of the first material it had.
    if (!o->original_material_name && old && old->name)
        o->original_material_name = vorn_string_dup(old->name);
    o->change_counter = 0;
    if (uc) uc->object_changed(static_cast<uint32_t>(o->id), 2);
    if (old) note_material(context, static_cast<uint32_t>(old->id));
    if ((old && old->geometry()) || material->geometry()) vorn_geometry_shader_update_dirty_set(scene);
    *slot = material;
    o->material = material;
    fx.changed = fx.full = fx.env = true;
}

void select(const rt_material_context& context, const rt_material_payload& p, vornScene* scene,
            rt_material_effects& fx) {
    vornMaterial* multi = vorn_material_get(scene, p.id);
    const unsigned index = static_cast<unsigned>(p.value);
    if (!multi || !(multi->flags & VORN_MATERIAL_MULTI) || !multi->sub_material_ids ||
        index >= static_cast<unsigned>(multi->sub_material_count)) {
        vorn_warning("Invalid material selection\n");
        return;
    }
    const int sub_id = multi->sub_material_ids[index];
    vornMaterial* sub = vorn_material_get(scene, sub_id);
    if (!sub || !sub->surface()) {
        vorn_warning("Invalid sub material (%u) in select material\n", static_cast<unsigned>(sub_id));
        return;
    }
    if (is_light_shader(multi->surface()) || is_light_shader(sub->surface())) fx.reset64 = true;
    if (multi->geometry() != sub->geometry()) {
        fx.geometry = true;
        fx.geometry_material = multi->id;
        fx.reset64 = true;
    }
    for (int k : {VORN_MATERIAL_SURFACE, VORN_MATERIAL_SECOND, VORN_MATERIAL_THIRD, VORN_MATERIAL_GEOMETRY})
        multi->shaders[k] = sub->shaders[k];
    multi->light_shader = sub->light_shader;
    multi->change_counter = 0;
    multi->flags = sub->flags | VORN_MATERIAL_MULTI;
    note_material(context, static_cast<uint32_t>(multi->id));
    if (scene_update_class* uc = context.updates())
        uc->material_changed(static_cast<uint32_t>(multi->id),
                             (is_light_shader(sub->surface()) ? 16u : 0u) | (fx.reset64 ? 8u : 0u));
    fx.changed = fx.full = fx.env = true;
}

void edit_set(const rt_material_context& context, const rt_material_payload& p, vornScene* scene,
              vornRay* ray, rt_material_effects& fx) {
    auto* edit = static_cast<vornParameter_edit*>(p.pointer);
    if (!edit) return;
    if (scene) vorn_image_free_mode(scene, 1, 0);
    bool needs_restart = false;
    const bool restart = apply_material_edit(context.state, ray, edit, p.value, needs_restart);
    *context.free_images_countdown = 10;
    if (restart) fx.env = true;
    edit->flags |= vornParameter_edit::FLAG_APPLIED;
    if (needs_restart) {
        fx.reset64 = fx.full = true;
    } else if (edit->kind == vornParameter_edit::KIND_SHADER && edit->target &&
               vorn_is_shader(edit->target)) {
        void* answer = nullptr;
        vorn_call_info_shader(ray, static_cast<vornShader*>(edit->target), 4114, &answer);
        if (answer) fx.full = true;
    }
    if (edit->material) {
        note_material(context, static_cast<uint32_t>(edit->material->id));
        if (scene_update_class* uc = context.updates())
            uc->material_changed(static_cast<uint32_t>(edit->material->id),
                                 (needs_restart ? 16u : 0u) | (fx.reset64 ? 8u : 0u));
    }
    fx.changed = true;
}

void shader_remove(const rt_material_context& context, const rt_material_payload& p, vornScene* scene) {
    vornMaterial* m = vorn_material_get(scene, p.id);
    if (!m) return;
    if (p.value == VORN_MATERIAL_GEOMETRY) {
        ++m->change_counter;
        m->shaders[VORN_MATERIAL_GEOMETRY] = nullptr;
        vorn_geometry_shader_material_dirty(scene, m->id);
        note_material(context, static_cast<uint32_t>(m->id));
        if (scene_update_class* uc = context.updates()) uc->material_changed(static_cast<uint32_t>(m->id), 0);
    } else if (p.value == VORN_MATERIAL_KIND_7) {
        ++m->change_counter;
        m->shaders[VORN_MATERIAL_KIND_7] = nullptr;
    }
}

}  // namespace

void rt_execute_material_request(const rt_material_context& context, const rt_request& record,
                                 vornScene* scene, vornRay* ray, rt_material_effects& fx) {
    rt_material_payload p = rt_material_payload_of(record);
    switch (record.kind) {
        case RT_material_assign:
            fx.modified = true;
            if (scene) assign(context, p, scene, fx);
            return;
        case RT_material_select:
            fx.modified = true;
            if (scene) select(context, p, scene, fx);
            return;
        case RT_material_edit_set:
            fx.modified = true;
            edit_set(context, p, scene, ray, fx);
            return;
        case RT_material_edit_free:
            delete static_cast<vornParameter_edit*>(p.pointer);
            return;
        case RT_material_delete:
            if (!scene) return;
            if (vornMaterial* m = vorn_material_from_id(scene, p.id))
                vorn_material_remove(scene, m);
            else
                vorn_critical("Cannot find material with id %d\n", p.id);
            return;
        case RT_material_rename: {
            fx.modified = true;
            auto* name = static_cast<char*>(p.pointer);
            if (!name) {
                vorn_critical("Missing material name for rename\n");
            } else if (vornMaterial* m = scene ? vorn_material_get(scene, p.id) : nullptr) {
                vorn_material_rename(scene, m, name);
            } else {
                vorn_critical("Invalid material id %d\n", p.id);
            }
            std::free(name);
            return;
        }
        case RT_texture_rename:
            if (scene)
                texture_rename_walk(scene, ray, static_cast<const char*>(p.pointer),
                                    static_cast<const char*>(p.pointer2), p.value);
            std::free(p.pointer);
            std::free(p.pointer2);
            return;
        case RT_texture_delete:
            fx.modified = true;
            if (scene) texture_delete_walk(scene, ray, static_cast<const char*>(p.pointer));
            std::free(p.pointer);
            return;
        case RT_set_material_library:
            if (scene) vorn_material_library_set(scene, p.pointer);
            return;
        case RT_material_shader_remove:
            fx.modified = true;
            if (scene) shader_remove(context, p, scene);
            return;
        case RT_material_set_meta_data: {
            fx.modified = true;
            auto* meta = static_cast<vorn::json_wrapper*>(p.pointer);
            if (!meta) {
                vorn_critical("Missing material meta data for setting meta data\n");
            } else if (vornMaterial* m = scene ? vorn_material_get(scene, p.id) : nullptr) {
                vorn_material_set_meta_data(scene, m, *meta);
            } else {
                vorn_critical("Invalid material id %d\n", p.id);
            }
            delete meta;
            return;
        }
        default:
            return;
    }
}
