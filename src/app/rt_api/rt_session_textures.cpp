// The session's texture slots: listing, reloading, renaming and removing the textures the scene
// uses.

#include <cstdlib>
#include <cstring>

#include "rt_material_requests.h"
#include "rt_session.h"
#include "rt_textures.h"
#include "rt_thread_state.h"
#include "vorn/camera.h"
#include "vorn/hierarchy.h"
#include "vorn/material.h"
#include "vorn/memory.h"
#include "vorn/messages.h"
#include "vorn/scene.h"
#include "vorn/shader.h"

void rt_session_materials::material_texture_filenames_get(const vornMaterial& material,
                                                          vornRT_texture_names& names) {
    collect_material_textures(links_.scene, links_.ray, material, names);
}

void rt_session_materials::get_texture_filenames(vornRT_texture_names& names, bool skip_cameras) {
    if (links_.state && links_.state->verbose_events) vorn_critical("get_texture_filenames\n");
    names.clear();
    if (!links_.state || !links_.scene) return;
    links_.state->scene_lock();
    collect_scene_textures(links_.scene, links_.ray, names, skip_cameras);
    links_.state->scene_unlock();
    for (auto& [name, path] : names) {
        path = find_texture_file(links_.scene, name.c_str());
        if (path.empty() && name[0] != ':') vorn_warning("Could not find texture %s\n", name.c_str());
    }
}

namespace {
// Makes the users of a texture file load it again.
class reload_visitor : public texture_visitor {
public:
    reload_visitor(vornScene* scene, vornRay* ray, const char* file)
        : texture_visitor(scene, ray), file_(file) {}

    void check(vornShader* shader) {
        if (!shader) return;
        vornRT_texture_names names;
        collect_shader_textures(ray_, shader, names);
        bool used = false;
        for (const auto& [name, value] : names) {
            const char* part = vorn_get_filename_from_path(name.c_str());
            if (name == file_ || (part && file_ == part)) used = true;
        }
        if (used) vorn_call_exit_shader(scene_, shader);
    }
    void material(vornMaterial* m, vornError_info* error) {
        if (!m) return;
        if (!(m->flags & VORN_MATERIAL_MULTI)) {
            if (error) error->material_changed(static_cast<uint32_t>(m->id));
            check(m->surface());
            check(m->second());
            return;
        }
        for (int i = 0; m->sub_material_ids && i < m->sub_material_count; ++i) {
            vornMaterial* sub = vorn_material_from_id(scene_, m->sub_material_ids[i]);
            if (!sub) continue;
            if (error) error->material_changed(static_cast<uint32_t>(m->id));
            check(sub->surface());
            check(sub->second());
        }
    }
    void run() {
        vornHierarchy* h = vorn_scene_hierarchy_get(scene_);
        if (h && h->root) item(h->root, 0);
    }

private:
    void item(vornGroup_item* it, int depth) {
        if (!it || depth > 1000) return;
        vornError_info* error = vorn_get_error_info(scene_);
        switch (it->kind) {
            case VORN_ITEM_GROUP:
                for (vornGroup_item* c = it->first_child; c; c = c->next) item(c, depth + 1);
                return;
            case VORN_ITEM_OBJECT:
            case VORN_ITEM_INSTANCE: {
                vornObject* o = it->object;
                if (!o || (o->flags & VORN_OBJECT_DELETED)) return;
                const int n = o->materials ? o->material_count : (o->material ? 1 : 0);
                for (int i = 0; i < n; ++i) material(o->materials ? o->materials[i] : o->material, error);
                return;
            }
            case VORN_ITEM_CAMERA:
                if (it->camera) check(it->camera->environment);
                return;
            default:
                return;
        }
    }
    std::string file_;
};
}  // namespace

bool rt_session_materials::texture_reload(const char* path) {
    if (!links_.state || !links_.scene || !path) return false;
    bool was_paused = links_.state->paused.load();
    if (was_paused) {
        links_.state->scene_lock();
        if (!links_.state->paused.load()) {
            links_.state->scene_unlock();
            was_paused = false;
            pause(true, true);
        }
    } else {
        pause(true, true);
    }
    const char* file = vorn_get_filename_from_path(path);
    reload_visitor v(links_.scene, links_.ray, file ? file : path);
    v.run();
    // The core keeps no shared image base: each shader holds its own images and reloads them once
    // its exit ran, so there is no loaded image of the path to release here.
    if (scene_update_class* uc = links_.state->update_class.load()) uc->file_changed(path);
    if (was_paused) {
        links_.state->restart_pending.store(true);
        links_.state->scene_unlock();
    } else {
        pause(false, false);
        render_restart(false);
    }
    return true;
}

void rt_session_materials::material_texture_rename(const char* old_name, const char* new_name,
                                                   const vornMaterial& material) {
    if (!links_.scene || !old_name || !new_name) return;
    material_texture_rename_walk(links_.scene, links_.ray, old_name, new_name,
                                 const_cast<vornMaterial*>(&material));
}

void rt_session_materials::texture_rename(const char* old_name, const char* new_name, int mode) {
    if (rt_request* r = post(RT_texture_rename)) {
        rt_material_payload p;
        p.pointer = old_name ? strdup(old_name) : nullptr;
        p.pointer2 = new_name ? strdup(new_name) : nullptr;
        p.value = mode;
        rt_material_payload_set(*r, p);
        post_request(r);
    }
}

void rt_session_materials::texture_delete(const char* name) {
    if (rt_request* r = post(RT_texture_delete)) {
        rt_material_payload p;
        p.pointer = name ? strdup(name) : nullptr;
        rt_material_payload_set(*r, p);
        post_request(r);
    }
}
