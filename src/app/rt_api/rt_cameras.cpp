#include "rt_cameras.h"

#include <cmath>
#include <cstring>

#include "vorn/camera.h"
#include "vorn/hierarchy.h"
#include "vorn/messages.h"
#include "vorn/ray.h"
#include "vorn/render.h"
#include "vorn/scene.h"
#include "vorn/scene_api.h"
#include "vorn/shader.h"

namespace rt_cameras {
namespace {

vornShader*& cell_shader(void** cell) {
    return *reinterpret_cast<vornShader**>(cell);
}

bool is_lens(vornShader* shader, const char* definition) {
    const char* name = shader ? vorn_shader_name(shader) : nullptr;
    return name && std::strcmp(name, definition) == 0;
}

vornShader* build_dof_lens(vornScene* scene, const vornRT_camera& r) {
    vornRender* render = vorn_get_scene_render(scene);
    vornScene_api* api = render ? render->scene_api() : nullptr;
    if (!api) return nullptr;
    if (!api->shader_begin(0, "rtrt_dof_effect")) {
        api->shader_end();
        return nullptr;
    }
    const float focal_dist = r.focus_distance, focal_length = r.focal_length * 0.001f, fstop = r.fstop,
                shutter = r.shutter_offset;
    const int32_t meter_scale = 1, blades = r.blades;
    api->parameter("focal_dist", VORN_TYPE_FLOAT, &focal_dist);
    api->parameter("focal_length", VORN_TYPE_FLOAT, &focal_length);
    api->parameter("fstop", VORN_TYPE_FLOAT, &fstop);
    api->parameter("meter_scale", VORN_TYPE_INT, &meter_scale);
    api->parameter("blades", VORN_TYPE_INT, &blades);
    api->parameter("shutter_offset", VORN_TYPE_FLOAT, &shutter);
    vornShader* lens = api->shader_current();
    api->shader_end();
    return lens;
}

}  // namespace

void camera_half_angles(const vornCamera& c, float degrees[4]) {
    c.half_angles_degrees(degrees);
}

void camera_record_get(vornRay* ray, const vornCamera& c, vornRT_camera& r) {
    vornVector p, t, d, u;
    c.transform.transform_pos(c.position, p);
    c.transform.transform_pos(c.target, t);
    c.transform.transform_dir(c.direction, d);
    c.transform.transform_dir(c.up, u);
    auto put = [](float* to, const vornVector& v) {
        to[0] = static_cast<float>(v.x);
        to[1] = static_cast<float>(v.y);
        to[2] = static_cast<float>(v.z);
    };
    put(r.position, p);
    put(r.target, t);
    put(r.direction, d);
    put(r.up, u);
    r.target_flag = c.target_flag;
    r.flags = c.flags;
    r.panoramic = is_lens(c.lens, "lens_panorama_map") ? 1 : 0;
    r.id = static_cast<uint32_t>(c.id);
    r.window = c.window_flag;
    // The core keeps the half angles in radians, all zero when only its fov was given.
    float half[4];
    camera_half_angles(c, half);
    r.fov = half[0] + half[1];
    std::memcpy(r.half_angles, half, sizeof r.half_angles);
    r.environment_locked = (c.flags & CAMERA_OWN_ENVIRONMENT) != 0;
    r.environment_data = nullptr;
    void* data = nullptr;
    if (c.environment && ray && vorn_call_info_shader(ray, c.environment, ENV_DATA_GET, &data))
        r.environment_data = data;
    vornLens_block b{};
    if (c.lens && !(c.flags & CAMERA_FOREIGN_LENS) && ray &&
        vorn_call_info_shader(ray, c.lens, LENS_BLOCK_GET, &b)) {
        r.fstop = b.fstop;
        r.focus_distance = b.focus_distance;
        r.focal_length = b.focal_length_mm;
        r.blades = b.blades;
        r.shutter_offset = b.shutter_offset;
        r.lens_valid = 1;
    } else {
        r.lens_valid = 0;
    }
}

void camera_record_apply(void** cell, vornRay* ray, const vornRT_camera& r, vornCamera* c, bool activate) {
    if (!c || !ray) return;
    vornScene* scene = ray->scene;
    auto vec = [](const float* v) { return vornVector(v[0], v[1], v[2]); };
    if (r.mask & 0x1) c->position = vec(r.position);
    if (r.mask & 0x2) c->direction = vec(r.direction);
    if (r.mask & 0x4) c->up = vec(r.up);
    if (r.mask & 0x20) {
        c->target = vec(r.target);
        c->target_flag = r.target_flag;
        c->flags |= CAMERA_HAS_TARGET;
    }
    if (r.mask & 0x8) {
        for (float& a : c->half_angles) a = static_cast<float>(r.fov * 0.5 * M_PI / 180.0);
        c->fov = r.fov;
    }
    if (r.mask & 0x10) {
        for (int i = 0; i < 4; ++i) c->half_angles[i] = static_cast<float>(r.half_angles[i] * M_PI / 180.0);
        c->fov = r.half_angles[0] + r.half_angles[1];
        c->window_flag = r.window;
    }
    if (r.mask & 0x80)
        c->flags = (r.flags & ~CAMERA_OWN_ENVIRONMENT) |
                   (c->flags & (CAMERA_OWN_ENVIRONMENT | CAMERA_HAS_TARGET | CAMERA_APPLIED));
    c->flags |= CAMERA_APPLIED;
    c->transform.make_identity();
    if (r.mask & 0x8) {
        if (r.window) {
            c->window_flag = 1;
            const double w = std::tan(r.fov * M_PI / 360.0) * r.target_distance;
            const double width = scene ? std::max(1, scene->options.width) : 1;
            const double height = scene ? std::max(1, scene->options.height) : 1;
            const double h = w * height / width;
            c->window[0] = static_cast<float>(-w);
            c->window[1] = static_cast<float>(w);
            c->window[2] = static_cast<float>(-h);
            c->window[3] = static_cast<float>(h);
        } else {
            c->window_flag = 0;
        }
    }
    if (r.mask & 0x40) {
        if (r.lens_valid) {
            if (!c->lens) {
                if (scene) c->lens = build_dof_lens(scene, r);
            } else if (!(c->flags & CAMERA_FOREIGN_LENS)) {
                vornLens_block b{};
                b.fstop = r.fstop;
                b.focus_distance = r.focus_distance;
                b.focal_length_mm = r.focal_length;
                b.one = 1;
                b.meter_scale = 1;
                b.valid = 1;
                b.blades = r.blades;
                b.shutter_offset = r.shutter_offset;
                vorn_call_info_shader(ray, c->lens, LENS_BLOCK_SET, &b);
            }
        } else if (c->lens && !is_lens(c->lens, "lens_hdri")) {
            c->lens = nullptr;
        }
    }
    if (activate) camera_activate(cell, ray, c);
}

void environment_copy(void**, vornRay* ray, vornShader* from, vornShader* to) {
    if (!from || !to || !ray) return;
    vornScene* scene = ray->scene;
    vorn_shader_copy(scene, from, to);
    vorn_call_info_shader(ray, to, ENV_RESET, nullptr);
    void* value = nullptr;
    if (vorn_call_info_shader(ray, from, ENV_DATA_GET, &value))
        vorn_call_info_shader(ray, to, ENV_DATA_SET, value);
    value = nullptr;
    if (vorn_call_info_shader(ray, from, ENV_SECOND_GET, &value))
        vorn_call_info_shader(ray, to, ENV_SECOND_SET, value);
}

vornCamera* camera_clone(void**, vornScene* scene, vornCamera* camera, const char* name) {
    if (!camera) {
        vorn_critical("Need an existing camera to create a new one\n");
        return nullptr;
    }
    vornCamera copy = *camera;
    copy.next = nullptr;
    if (name) copy.name = name;
    vornGroup_item* found = vorn_group_item_from_id(scene, camera->id);
    if (!found)
        vorn_critical("Camera \"%s\" does not have a valid id %u\n", camera->name ? camera->name : "",
                      static_cast<unsigned>(camera->id));
    else if (found->kind != VORN_ITEM_CAMERA)
        vorn_critical("Existing camera \"%s:%u\" has an invalid id?\n", camera->name ? camera->name : "",
                      static_cast<unsigned>(camera->id));
    auto* item = new vornGroup_item;
    vornGroup_item* parent = nullptr;
    if (found) {
        *item = *found;
        parent = found->parent;
    }
    if (!parent) {
        vornHierarchy* h = vorn_scene_hierarchy_get(scene);
        parent = h ? h->root : nullptr;
    }
    item->kind = VORN_ITEM_CAMERA;
    item->entry = 0;
    item->object = nullptr;
    item->attributes = nullptr;
    item->icon = nullptr;
    item->camera = &copy;
    if (name) item->name = name;
    const int id = vorn_group_item_id_add(scene, item);
    if (parent) parent->add_group_item(item);
    copy.id = id;
    return vorn_camera_add(scene, &copy, false);
}

void camera_activate(void** cell, vornRay* ray, vornCamera* camera) {
    if (!camera || !ray) return;
    vornScene* scene = ray->scene;
    vornCamera* active = vorn_camera_get(scene, "active");
    if (!active) {
        active = camera_clone(cell, scene, camera, "active");
        if (!active) {
            vorn_critical("Could not create new camera\n");
            return;
        }
        active->lens = camera->lens ? vorn_shader_clone(scene, camera->lens) : nullptr;
    }
    if (active != camera) {
        vornShader* lens = active->lens;
        vornCamera* next = active->next;
        const char* name = active->name;
        *active = *camera;
        if ((camera->flags & CAMERA_OWN_ENVIRONMENT) && camera->environment && cell_shader(cell))
            environment_copy(cell, ray, camera->environment, cell_shader(cell));
        active->environment = cell_shader(cell);
        active->lens = lens;
        active->next = next;
        active->name = name;
    }
    active->flags &= ~CAMERA_CURRENT;
    vorn_camera_use(scene, "active");
    vorn_render_update(scene);
}

uint32_t camera_new_from_current(void** cell, vornRay* ray, const char* name) {
    vornScene* scene = ray ? ray->scene : nullptr;
    vornCamera* current = scene ? vorn_camera_get(scene) : nullptr;
    if (!current) {
        vorn_critical("No active camera?\n");
        return 0xFFFFFFFFu;
    }
    vornCamera* clone = camera_clone(cell, scene, current, name ? name : "");
    if (!clone) {
        vorn_critical("Could not create new camera\n");
        return 0xFFFFFFFFu;
    }
    clone->attachment = nullptr;
    clone->flags &= ~(CAMERA_CURRENT | CAMERA_USER | CAMERA_OWN_ENVIRONMENT);
    clone->environment = current->environment;
    clone->lens = current->lens ? vorn_shader_clone(scene, current->lens) : nullptr;
    return static_cast<uint32_t>(clone->id);
}

void active_camera_set(void** cell, vornRay* ray, const vornRT_camera& r) {
    vornCamera* current = ray ? vorn_camera_get(ray->scene) : nullptr;
    if (r.id != 0xFFFFFFFFu && !(current && static_cast<uint32_t>(current->id) == r.id)) return;
    if (!current) {
        vorn_critical("No active camera?\n");
        return;
    }
    camera_record_apply(cell, ray, r, current, true);
}

void camera_set_by_id(void** cell, vornRay* ray, uint32_t id, const vornRT_camera& r, bool sync_environment,
                      bool activate) {
    if (!ray) return;
    vornGroup_item* item = vorn_group_item_from_id(ray->scene, static_cast<int>(id));
    if (!item) {
        vorn_critical("Invalid id [%u] specified for camera_set\n", id);
        return;
    }
    if (item->kind != VORN_ITEM_CAMERA || !item->camera) {
        vorn_critical("Not camera id [%u] specified for camera_set\n", id);
        return;
    }
    vornCamera* c = item->camera;
    vornShader* current_env = cell_shader(cell);
    if (sync_environment && c->environment != current_env &&
        ((c->flags & CAMERA_OWN_ENVIRONMENT) || (r.flags & CAMERA_OWN_ENVIRONMENT)))
        environment_copy(cell, ray, current_env, c->environment);
    camera_record_apply(cell, ray, r, c, activate);
}

void camera_use_object(void** cell, vornRay* ray, vornCamera* camera) {
    if (!camera) {
        vorn_critical("Trying to activate non-existing camera??\n");
        return;
    }
    vornScene* scene = ray->scene;
    vornCamera* current = vorn_camera_get(scene);
    if (current && current->environment && current->environment != camera->environment)
        vorn_call_exit_shader(scene, current->environment);
    camera_activate(cell, ray, camera);
}

bool camera_remove_by_id(void**, vornScene* scene, uint32_t id) {
    vornGroup_item* item = vorn_group_item_from_id(scene, static_cast<int>(id));
    if (!item || item->kind != VORN_ITEM_CAMERA || !item->camera) {
        vorn_critical("Internal error with id for camera_remove\n");
        return false;
    }
    vornCamera* c = item->camera;
    if (c->name && std::strcmp(c->name, "active") == 0) {
        vorn_critical("Cannot remove active camera\n");
        return false;
    }
    return vorn_camera_remove(scene, c);
}

void camera_environment_lock(void** cell, vornScene* scene, uint32_t id, bool lock) {
    vornGroup_item* item = vorn_group_item_from_id(scene, static_cast<int>(id));
    if (!item || item->kind != VORN_ITEM_CAMERA || !item->camera) {
        vorn_critical("Internal error with id for camera_environment_lock\n");
        return;
    }
    vornCamera* c = item->camera;
    if (lock) {
        if (!(c->flags & CAMERA_OWN_ENVIRONMENT)) {
            c->environment = cell_shader(cell) ? vorn_shader_clone(scene, cell_shader(cell)) : nullptr;
            c->flags |= CAMERA_OWN_ENVIRONMENT;
        }
    } else {
        c->environment = cell_shader(cell);
        c->flags &= ~CAMERA_OWN_ENVIRONMENT;
    }
}

void camera_window_fit(void**, vornScene* scene, int width, int height) {
    vornCamera* c = vorn_camera_get(scene);
    if (!c || !c->window_flag || width <= 0) return;
    const float w = c->window[1];
    c->window[3] = w * static_cast<float>(height) / static_cast<float>(width);
    c->window[2] = -c->window[3];
}

void camera_refresh(void**, vornScene* scene) {
    vornCamera* c = vorn_camera_get(scene);
    if (c && c->lens) vorn_call_exit_shader(scene, c->lens);
}

void initial_camera_activate(void** cell, vornRay* ray) {
    if (!ray) return;
    vornScene* scene = ray->scene;
    vornCamera* camera = vorn_camera_get(scene, "last_active");
    if (camera) {
        vorn_camera_use(scene, "last_active");
        for (vornCamera* c = vorn_camera_get(scene); c; c = c->next) {
            if ((c->flags & CAMERA_USER) && c->name && *c->name && std::strcmp(c->name, "last_active") != 0 &&
                std::strcmp(c->name, "active") != 0) {
                camera->attachment = c->attachment;
                break;
            }
        }
    } else {
        camera = vorn_camera_get(scene);
        if (!camera) {
            vorn_critical("No camera available?\n");
            return;
        }
    }
    cell_shader(cell) = camera->environment;
    if (!(camera->flags & CAMERA_NO_AUTO)) camera_activate(cell, ray, camera);
}

void switch_to_camera(vornScene* scene, vornRay* ray, const char* name, float gamma) {
    vornCamera* camera = vorn_camera_get(scene, name);
    vornCamera* active = vorn_camera_get(scene, "active");
    if (!active || !active->switch_data) {
        vorn_critical("Camera switch cannot work with this setup\n");
        return;
    }
    if (!camera) {
        vorn_critical("Could not find camera \"%s\"\n", name ? name : "");
        return;
    }
    const uint32_t flags = camera->flags;
    vorn_camera_use(scene, name);
    vorn_camera_use(scene, "active");
    void* switch_data = active->switch_data;
    vornShader* environment = active->environment;
    vornShader* lens = active->lens;
    vornCamera* next = active->next;
    const char* active_name = active->name;
    if (lens) vorn_call_exit_shader(scene, lens);
    *active = *camera;
    camera->transform.transform_pos(camera->position, active->position);
    active->flags &= ~CAMERA_CURRENT;
    active->switch_data = switch_data;
    active->name = active_name;
    active->next = next;
    active->environment = environment;
    const bool own = (flags & CAMERA_OWN_ENVIRONMENT) != 0;
    if (own && active->environment && ray) {
        vorn_call_info_shader(ray, active->environment, 751, &gamma);
    }
    if (own && ray && camera->environment && active->environment) {
        if (camera->environment != active->environment) {
            vorn_shader_copy(scene, camera->environment, active->environment);
            vorn_call_info_shader(ray, active->environment, ENV_RESET, nullptr);
            void* value = nullptr;
            if (vorn_call_info_shader(ray, camera->environment, ENV_DATA_GET, &value))
                vorn_call_info_shader(ray, active->environment, ENV_DATA_SET, value);
            value = nullptr;
            if (vorn_call_info_shader(ray, camera->environment, ENV_SECOND_GET, &value))
                vorn_call_info_shader(ray, active->environment, ENV_SECOND_SET, value);
        }
        vorn_call_info_shader(ray, active->environment, 750, nullptr);
    }
    if (camera->environment) vorn_call_exit_shader(scene, camera->environment);
    if (active->environment) {
        vorn_call_exit_shader(scene, active->environment);
        if (ray) {
            vorn_call_info_shader(ray, active->environment, 8200, &scene->options.background_gamma[1]);
            vorn_call_info_shader(ray, active->environment, 8201, &scene->options.background_gamma[0]);
        }
    }
    vorn_render_update(scene);
}

}  // namespace rt_cameras
