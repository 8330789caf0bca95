// The render thread's handlers of the camera, environment and render-setting requests, one row
// per request kind.

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <iterator>

#include "rt_batch_effects.h"
#include "rt_cameras.h"
#include "rt_request.h"
#include "rt_setting_payloads.h"
#include "rt_thread_state.h"
#include "vorn/camera.h"
#include "vorn/environment_settings.h"
#include "vorn/hierarchy.h"
#include "vorn/image_sampler.h"
#include "vorn/memory.h"
#include "vorn/messages.h"
#include "vorn/ray.h"
#include "vorn/render.h"
#include "vorn/scene.h"
#include "vorn/scene_api.h"
#include "vorn/shader.h"

namespace {

template <class T>
T payload_of(const rt_request* r) {
    T v;
    std::memcpy(&v, r->payload.bytes, sizeof v);
    return v;
}

bool same_text(const char* a, const char* b) {
    if (!a || !b) return a == b;
    return std::strcmp(a, b) == 0;
}

}  // namespace

void rt_thread_state::release_setting_payload(rt_request& r) {
    switch (r.kind) {
        case RT_environment_map_load:
            std::free(payload_of<rt_payloads::pointer>(&r).value);
            break;
        case RT_set_scene_set:
            vorn_free(payload_of<rt_payloads::pointer>(&r).value);
            break;
        case RT_camera_set_custom_lens:
            std::free(payload_of<rt_payloads::custom_lens>(&r).name);
            break;
        case RT_environment_settings_set:
            if (auto* rec =
                    static_cast<vornEnvironment_settings*>(payload_of<rt_payloads::pointer>(&r).value)) {
                std::free(const_cast<char*>(rec->image_path));
                std::free(const_cast<char*>(rec->second_text));
                vorn_free(rec);
            }
            break;
        default:
            return;
    }
    std::memset(&r.payload, 0, sizeof r.payload);
}

// What a handler of a setting request works on: the request (a copy of the record, which is
// already consumed), the scene and ray, the batch's effects, the update class, the batch's
// environment shader and the scene's options.
struct rt_thread_state::setting_run {
    rt_thread_state& state;
    int kind;
    rt_request& r;
    vornScene* scene;
    vornRay* ray;
    batch_effects& fx;
    scene_update_class* uc;
    vornShader* env;
    vornOptions* so;

    int info(int code, void* value) const {
        return env && ray ? vorn_call_info_shader(ray, env, code, value) : 0;
    }
    void env_changed(int level) const {
        if (uc) uc->environment_changed(level);
    }
    void settings_changed() const {
        if (uc) uc->render_settings_changed(0);
    }
    void set_modified() const { state.modified.store(true, std::memory_order_relaxed); }
};

// The render thread's handler of each setting request, one row per kind: what it does with the
// request's payload, and whether it speaks to the environment shader only (then the request marks
// the scene modified and does nothing without such a shader).
struct rt_thread_state::setting_requests {
    using apply_fn = void (*)(setting_run&);
    struct row {
        int kind;
        apply_fn apply;
        bool shader_only;
    };
    static const row rows[];
    static const row* find(int kind);

    // ---- cameras ----
    static void camera_set(setting_run& x) {
        const auto p = payload_of<rt_cameras::set_payload>(&x.r);
        rt_cameras::active_camera_set(x.state.environment_cell, x.ray, p.record);
        if (x.uc) x.uc->camera_changed(0);
        x.fx.camera = x.fx.changed = true;
    }
    static void camera_set2(setting_run& x) {
        const auto p = payload_of<rt_cameras::set_payload>(&x.r);
        rt_cameras::camera_set_by_id(x.state.environment_cell, x.ray, p.id, p.record, p.sync_environment != 0,
                                     p.activate != 0);
        if (x.uc) x.uc->camera_changed(0);
        if (p.activate) x.fx.camera = x.fx.changed = true;
    }
    static void camera_use(setting_run& x) {
        const auto p = payload_of<rt_cameras::id_payload>(&x.r);
        x.set_modified();
        vornGroup_item* item = x.scene ? vorn_group_item_from_id(x.scene, static_cast<int>(p.id)) : nullptr;
        if (!item) {
            vorn_critical("Internal error with id for camera_use\n");
            x.fx.changed = true;
            return;
        }
        vornCamera* camera = item->kind == VORN_ITEM_CAMERA ? item->camera : nullptr;
        if (camera && (camera->flags & rt_cameras::CAMERA_OWN_ENVIRONMENT) && x.env)
            x.info(751, &x.state.gamma);
        rt_cameras::camera_use_object(x.state.environment_cell, x.ray, camera);
        vornCamera* working = vorn_camera_get(x.scene);
        x.fx.camera_object = working;
        if (working && (working->flags & rt_cameras::CAMERA_OWN_ENVIRONMENT) && working->environment) {
            vornShader* we = working->environment;
            vorn_call_info_shader(x.ray, we, 750, nullptr);
            vorn_call_exit_shader(x.scene, we);
            if (we != x.fx.environment) {
                x.fx.environment = we;
                const char* text = nullptr;
                if (vorn_call_info_shader(x.ray, we, 8198, &text) && text) x.state.environment_file = text;
            }
            if (!x.state.background_gamma_override) {
                vorn_call_info_shader(x.ray, we, 8200, &x.state.background_gamma_pair[1]);
                vorn_call_info_shader(x.ray, we, 8201, &x.state.background_gamma_pair[0]);
            }
            x.state.read_environment_settings(x.ray);
        }
        x.fx.animation_mask |= 2;
        if (x.uc) x.uc->camera_changed(0);
        x.fx.changed = x.fx.camera = true;
    }
    static void camera_remove(setting_run& x) {
        const auto p = payload_of<rt_cameras::id_payload>(&x.r);
        x.set_modified();
        rt_cameras::camera_remove_by_id(x.state.environment_cell, x.scene, p.id);
    }
    static void camera_set_environment_lock(setting_run& x) {
        const auto p = payload_of<rt_cameras::id_payload>(&x.r);
        x.set_modified();
        rt_cameras::camera_environment_lock(x.state.environment_cell, x.scene, p.id, p.value != 0);
    }
    static void set_fast_update(setting_run& x) {
        if (x.so) {
            x.so->fast_update_flag = x.r.payload.flag != 0;
            x.so->sub_pass_factor = x.r.payload.flag ? 16.0f : 1.0f;
        }
        x.fx.sampler = x.fx.changed = true;
    }
    static void camera_set_custom_lens(setting_run& x) {
        auto p = payload_of<rt_payloads::custom_lens>(&x.r);
        x.set_modified();
        vornCamera* camera = nullptr;
        if (p.id != 0) {
            vornGroup_item* item =
                x.scene ? vorn_group_item_from_id(x.scene, static_cast<int>(p.id)) : nullptr;
            if (!item)
                vorn_critical("Invalid id [%u] specified for camera_get\n", p.id);
            else if (item->kind != VORN_ITEM_CAMERA || !item->camera)
                vorn_critical("The id specified [%u] is not a camera\n", p.id);
            else
                camera = item->camera;
        } else {
            camera = x.scene ? vorn_camera_get(x.scene) : nullptr;
        }
        if (camera) {
            camera->lens = nullptr;
            if (p.name) {
                vornRender* scene_render = vorn_get_scene_render(x.scene);
                vornScene_api* api = scene_render ? scene_render->scene_api() : nullptr;
                vornShader* lens = nullptr;
                if (api) {
                    if (api->shader_begin(0, p.name)) lens = api->shader_current();
                    api->shader_end();
                }
                if (lens) {
                    camera->lens = lens;
                    if (p.has_block && x.ray) vorn_call_info_shader(x.ray, lens, 4117, p.block);
                } else {
                    vorn_critical("Cannot find lens \"%s\"\n", p.name);
                }
            }
            vorn_camera_update(x.scene);
            x.fx.changed = true;
        }
        std::free(p.name);
    }

    // ---- render settings: resolution, illumination, trace depths, outputs and region ----
    static void change_render_resolution(setting_run& x) {
        const auto p = payload_of<rt_payloads::two_values>(&x.r);
        if (!x.state.running.load(std::memory_order_relaxed)) {
            vorn_critical("Cannot set resolution before renderer is initialized!\n");
            return;
        }
        if (!x.so || (p.first == x.so->width && p.second == x.so->height)) return;
        x.so->width = p.first;
        x.so->height = p.second;
        x.so->sample_offsets[0] = 0.0f;
        if (x.env) x.info(715, x.scene);
        vornCamera* working = vorn_camera_get(x.scene);
        if (working && working->lens) vorn_call_exit_shader(x.scene, working->lens);
        rt_cameras::camera_window_fit(x.state.environment_cell, x.scene, p.first, p.second);
        vorn_options_update(x.so);
        vorn_camera_update(x.scene);
        x.fx.sampler = x.fx.changed = true;
    }
    static void set_global_illumination(setting_run& x) {
        x.set_modified();
        if (x.so) x.so->global_illumination = x.r.payload.flag;
        if (x.state.options) x.state.options->detailed_indirect_illumination = x.r.payload.flag;
        x.settings_changed();
        x.fx.full = x.fx.changed = true;
    }
    static void set_performance_mode(setting_run& x) {
        x.set_modified();
        if (x.so) x.so->performance = x.r.payload.flag;
        if (x.state.options) x.state.options->performance_mode = x.r.payload.flag;
        if (x.scene) x.state.set_render_mode(x.scene, true, x.state.render_mode, x.r.payload.flag, false);
        x.fx.changed = true;
        if (!x.r.payload.flag) x.fx.full = true;
    }
    static void set_caustics(setting_run& x) {
        x.set_modified();
        if (x.state.options) x.state.options->render_focused_caustics = x.r.payload.flag;
        if (x.so) {
            x.so->caustics = x.r.payload.flag;
            x.so->caustics_only = x.state.render_mode == 0 && x.r.payload.flag == 0;
        }
        x.settings_changed();
        x.fx.full = x.fx.changed = true;
    }
    static void change_realtime_trace_level(setting_run& x) {
        x.set_modified();
        if (x.state.options) x.state.options->realtime_trace_level = x.r.payload.value;
        if (x.so) x.so->trace_depth = static_cast<uint32_t>(x.r.payload.value);
        x.settings_changed();
        x.fx.full = x.fx.changed = true;
    }
    static void change_indirect_trace_level(setting_run& x) {
        x.set_modified();
        if (x.so) x.so->indirect_depth = x.r.payload.value;
        if (x.state.options) x.state.options->indirect_trace_level = x.r.payload.value;
        x.settings_changed();
        x.fx.full = x.fx.changed = true;
    }
    static void realtime_rgba_set(setting_run& x) {
        if (x.so && x.so->alpha_output != x.r.payload.flag) {
            x.so->alpha_output = x.r.payload.flag;
            x.fx.sampler = x.fx.changed = true;
        }
    }
    static void realtime_float_set(setting_run& x) {
        if (x.so && x.so->float_output != x.r.payload.flag) {
            x.so->float_output = x.r.payload.flag;
            x.fx.sampler = true;
        }
    }
    static void realtime_region_set(setting_run& x) {
        const auto p = payload_of<rt_payloads::region>(&x.r);
        x.set_modified();
        vornImage_sampler* s = x.state.sampler;
        if (!s) return;
        if (p.enable) {
            s->set_region(p.sx, p.ex, p.sy, p.ey);
            if (x.state.options) {
                x.state.options->realtime_region_rendering = p.enable;
                x.state.options->realtime_region_sx = p.sx;
                x.state.options->realtime_region_ex = p.ex;
                x.state.options->realtime_region_sy = p.sy;
                x.state.options->realtime_region_ey = p.ey;
            }
        } else {
            if (x.state.options) x.state.options->realtime_region_rendering = 0;
            if (x.so) s->set_region(0, x.so->width, 0, x.so->height);
        }
        x.fx.full = x.fx.changed = true;
    }

    // ---- the renderer: threads, scale, scene set, renderer, sampler and denoiser ----
    static void use_threads(setting_run& x) {
        if (x.r.payload.value >= 1) {
            if (x.so) x.so->threads = x.r.payload.value;
            x.fx.threads = true;
        }
    }
    static void change_meter_scale(setting_run& x) {
        const float scale = x.r.payload.number;
        const bool differs = !x.state.options || x.state.options->meter_scale != scale;
        if (x.state.options) x.state.options->meter_scale = scale;
        if (x.so) x.so->meter_scale = scale;
        if (differs) {
            x.set_modified();
            x.settings_changed();
            if (x.uc) x.uc->scene_changed();
            x.fx.posdep = x.fx.full = x.fx.changed = true;
        }
    }
    static void set_scene_set(setting_run& x) {
        char* name = static_cast<char*>(payload_of<rt_payloads::pointer>(&x.r).value);
        if (x.state.options && same_text(x.state.options->active_scene_set, name)) {
            vorn_free(name);
            return;
        }
        if (x.state.options) x.state.options->active_scene_set = name;
        if (vornRender* scene_render = x.scene ? vorn_get_scene_render(x.scene) : nullptr)
            if (vornScene_api* api = scene_render->scene_api())
                api->attribute("active scene set", name ? name : "");
        if (x.uc) x.uc->scene_changed();
        x.fx.reset64 = x.fx.dirty = x.fx.changed = x.fx.env = true;
    }
    static void toggle_render_nurbs(setting_run& x) {
        x.set_modified();
        if (x.so) x.so->nurbs = x.r.payload.flag;
        if (x.state.error_info) x.state.error_info->geometry_changed();
        x.fx.animation_mask |= 1;
        x.fx.bbox = x.fx.reset64 = x.fx.full = x.fx.env = x.fx.changed = true;
    }
    static void change_renderer(setting_run& x) {
        x.set_modified();
        if (x.state.error_info) {
            x.state.error_info->renderer_changed();
            x.state.error_info->geometry_changed();
        }
        if (x.scene) x.state.set_render_mode(x.scene, true, x.r.payload.value, -1, false);
        x.settings_changed();
        x.fx.changed = true;
    }
    static void change_gpu_renderer(setting_run& x) {
        x.set_modified();
        std::memcpy(&x.state.gpu_settings, x.r.payload.bytes, sizeof x.state.gpu_settings);
        if (x.state.render_mode == 3 || x.state.render_mode == 4) {
            if (vornImage_sampler* g = x.scene ? vorn_find_image_sampler(x.scene, "gpupt") : nullptr)
                g->update(*x.scene);
            x.fx.changed = true;
        }
    }
    static void set_env_sampler(setting_run& x) {
        x.set_modified();
        if (x.scene) x.state.set_env_sampler_options(x.scene);
        x.fx.changed = true;
    }
    static void set_denoiser(setting_run& x) {
        x.set_modified();
        x.fx.sampler = true;
    }

    // ---- the environment, kept whether or not there is an environment shader ----
    static void environment_refresh(setting_run& x) {
        x.fx.refresh = x.fx.full = x.fx.changed = x.fx.env = true;
    }
    static void environment_transform_reset(setting_run& x) {
        x.set_modified();
        x.state.environment_transform.make_identity();
        if (x.env) {
            x.info(729, nullptr);
            x.env_changed(2);
        }
        x.fx.changed = x.fx.full = x.fx.env = true;
    }
    static void set_ground_format(setting_run& x) {
        x.set_modified();
        if (x.env) {
            x.info(709, &x.state.ground_format);
            x.fx.changed = true;
        }
        x.env_changed(2);
    }
    static void environment_map_load(setting_run& x) {
        char* path = static_cast<char*>(payload_of<rt_payloads::pointer>(&x.r).value);
        x.set_modified();
        if (x.env) {
            x.info(704, path);
            const char* text = nullptr;
            if (x.info(8198, &text) && text) x.state.environment_file = text;
            x.fx.full = x.fx.env = true;
        }
        std::free(path);
        x.env_changed(3);
        x.fx.changed = true;
    }
    static void environment_settings_set(setting_run& x) {
        auto* rec = static_cast<vornEnvironment_settings*>(payload_of<rt_payloads::pointer>(&x.r).value);
        x.set_modified();
        if (x.env && rec) {
            if (rec->kind == 2 && rec->file_flag && x.uc) x.uc->file_changed(rec->image_path);
            x.info(752, rec);
            vornEnvironment_settings old;
            std::memcpy(&old, x.state.environment_settings, sizeof old);
            if (rec->restart_flag || rec->scale[0] != old.scale[0] || rec->scale[1] != old.scale[1])
                x.fx.full = true;
            if (rec->update_flag) x.fx.env = true;
            x.info(8214, x.state.environment_settings);
            x.env_changed(rec->level_flag ? 3 : 2);
            x.fx.changed = true;
        }
        if (rec) {
            std::free(const_cast<char*>(rec->image_path));
            std::free(const_cast<char*>(rec->second_text));
            vorn_free(rec);
        }
    }

    // ---- the background and environment, for the environment shader ----
    static void background_image_clear(setting_run& x) {
        x.state.background_visible = 0;
        x.info(722, &x.state.background_visible);
        x.env_changed(2);
        x.fx.changed = true;
    }
    static void background_set_visibility(setting_run& x) {
        if (x.r.payload.flag != x.state.background_visible) {
            x.state.background_visible = x.r.payload.flag;
            x.info(722, &x.state.background_visible);
            x.fx.changed = true;
        }
    }
    static void background_gamma(setting_run& x) {
        auto p = payload_of<rt_payloads::two_floats>(&x.r);
        x.info(8200, &p.first);
        x.info(8201, &p.second);
        x.fx.changed = true;
    }
    static void environment_transform(setting_run& x) {
        const auto p = payload_of<rt_payloads::matrix_flag>(&x.r);
        vornMatrix given;
        std::memcpy(given.e, p.matrix, sizeof given.e);
        vornMatrix m = p.flag ? given : x.state.environment_transform * given;
        x.info(720, m.e);
        if (x.kind == RT_environment_transform) {
            x.state.environment_transform = m;
            x.info(721, m.e);
            x.fx.full = x.fx.env = true;
        }
        x.env_changed(2);
        x.fx.changed = true;
    }
    static void environment_brightness(setting_run& x) {
        const auto p = payload_of<rt_payloads::two_values>(&x.r);
        std::memcpy(&x.state.brightness, &p.second, sizeof x.state.brightness);
        x.info(714, &x.state.brightness);
        x.env_changed(2);
        x.fx.changed = x.fx.full = true;
    }
    static void environment_set_radius(setting_run& x) {
        int32_t block[16] = {};
        std::memcpy(&block[9], &x.state.radius, sizeof x.state.radius);
        x.info(727, block);
        x.env_changed(2);
        x.fx.changed = true;
    }
    static void environment_gamma(setting_run& x) {
        x.fx.pending_gamma = x.r.payload.number;
        x.fx.gamma = true;
        x.env_changed(0);
        x.fx.full = true;
    }
    static void environment_set_visibility(setting_run& x) {
        x.state.environment_visible = x.r.payload.flag;
        x.info(705, &x.state.environment_visible);
        x.env_changed(2);
        x.fx.changed = true;
    }
    static void environment_set_offset(setting_run& x) {
        x.info(8212, &x.state.environment_offset);
        x.env_changed(2);
        x.fx.changed = true;
    }
    static void set_shadow_quality(setting_run& x) {
        x.state.shadow_quality = x.r.payload.number < 0.5f ? 0.5f : x.r.payload.number;
        x.info(724, &x.state.shadow_quality);
        x.settings_changed();
        x.fx.changed = true;
    }

    // ---- the ground and shadows, for the environment shader ----
    static void set_ground_shadows(setting_run& x) {
        x.info(707, &x.state.ground_shadows);
        x.env_changed(2);
        x.fx.changed = x.fx.env = true;
    }
    static void set_ground_reflection(setting_run& x) {
        x.info(712, &x.state.ground_reflection);
        x.env_changed(2);
        x.fx.changed = true;
    }
    static void set_ground_size(setting_run& x) {
        x.state.ground_size = x.r.payload.value;
        x.info(733, &x.state.ground_size);
        x.env_changed(2);
        x.fx.changed = x.fx.env = true;
    }
    static void set_detailed_shadows(setting_run& x) {
        uint8_t copy = x.state.detailed_shadows;
        x.info(710, &copy);
        x.env_changed(2);
        x.fx.changed = true;
    }
    static void set_ground_shadow_color(setting_run& x) {
        x.info(738, x.state.ground_shadow_color);
        x.env_changed(2);
        x.fx.changed = x.fx.env = true;
    }
    static void set_ground_illumination(setting_run& x) {
        if (x.state.options) x.state.options->ground_indirect_illumination = x.r.payload.flag;
        if (x.so) x.so->ground_illumination = x.r.payload.flag != 0;
        int32_t flag = x.r.payload.flag;
        x.info(8211, &flag);
        x.env_changed(2);
        x.fx.changed = true;
    }
    static void set_faded_color(setting_run& x) {
        x.info(711, x.state.faded_color);
        x.env_changed(2);
        x.fx.changed = true;
    }
    static void backplate_transform_set(setting_run& x) {
        x.info(717, x.r.payload.bytes);
        x.env_changed(2);
        x.fx.changed = true;
    }
    static void set_ambient_occlusion_shadows(setting_run& x) {
        x.state.ambient_occlusion = x.r.payload.flag != 0;
        int32_t flag = x.r.payload.flag;
        x.info(732, &flag);
        x.env_changed(2);
        x.fx.changed = x.fx.env = true;
    }
};

// Ordered by kind.
// clang-format off
const rt_thread_state::setting_requests::row rt_thread_state::setting_requests::rows[] = {
    {RT_camera_set,                    camera_set,                          false},
    {RT_camera_set2,                   camera_set2,                         false},
    {RT_camera_use,                    camera_use,                          false},
    {RT_camera_remove,                 camera_remove,                       false},
    {RT_camera_set_environment_lock,   camera_set_environment_lock,         false},
    {RT_set_fast_update,               set_fast_update,                     false},
    {RT_background_image_clear,        background_image_clear,              true},
    {RT_background_set_visibility,     background_set_visibility,           true},
    {RT_background_gamma,              background_gamma,                    true},
    {RT_environment_map_load,          environment_map_load,                false},
    {RT_environment_transform_fast,    environment_transform,               true},
    {RT_environment_transform,         environment_transform,               true},
    {RT_environment_transform_reset,   environment_transform_reset,         false},
    {RT_environment_brightness,        environment_brightness,              true},
    {RT_environment_set_radius,        environment_set_radius,              true},
    {RT_environment_gamma,             environment_gamma,                   true},
    {RT_environment_set_visibility,    environment_set_visibility,          true},
    {RT_environment_set_offset,        environment_set_offset,              true},
    {RT_environment_refresh,           environment_refresh,                 false},
    {RT_set_shadow_quality,            set_shadow_quality,                  true},
    {RT_set_ground_shadows,            set_ground_shadows,                  true},
    {RT_set_ground_format,             set_ground_format,                   false},
    {RT_set_ground_reflection,         set_ground_reflection,               true},
    {RT_set_ground_size,               set_ground_size,                     true},
    {RT_set_detailed_shadows,          set_detailed_shadows,                true},
    {RT_set_ground_shadow_color,       set_ground_shadow_color,             true},
    {RT_set_ground_illumination,       set_ground_illumination,             true},
    {RT_set_faded_color,               set_faded_color,                     true},
    {RT_change_render_resolution,      change_render_resolution,            false},
    {RT_set_global_illumination,       set_global_illumination,             false},
    {RT_set_performance_mode,          set_performance_mode,                false},
    {RT_set_caustics,                  set_caustics,                        false},
    {RT_change_realtime_trace_level,   change_realtime_trace_level,         false},
    {RT_change_indirect_trace_level,   change_indirect_trace_level,         false},
    {RT_realtime_rgba_set,             realtime_rgba_set,                   false},
    {RT_realtime_float_set,            realtime_float_set,                  false},
    {RT_realtime_region_set,           realtime_region_set,                 false},
    {RT_use_threads,                   use_threads,                         false},
    {RT_change_meter_scale,            change_meter_scale,                  false},
    {RT_set_scene_set,                 set_scene_set,                       false},
    {RT_toggle_render_nurbs,           toggle_render_nurbs,                 false},
    {RT_backplate_transform_set,       backplate_transform_set,             true},
    {RT_camera_set_custom_lens,        camera_set_custom_lens,              false},
    {RT_set_ambient_occlusion_shadows, set_ambient_occlusion_shadows,       true},
    {RT_change_renderer,               change_renderer,                     false},
    {RT_change_gpu_renderer,           change_gpu_renderer,                 false},
    {RT_set_env_sampler,               set_env_sampler,                     false},
    {RT_environment_settings_set,      environment_settings_set,            false},
    {RT_set_denoiser,                  set_denoiser,                        false},
};
// clang-format on

const rt_thread_state::setting_requests::row* rt_thread_state::setting_requests::find(int kind) {
    const row* end = std::end(rows);
    const row* r =
        std::lower_bound(std::begin(rows), end, kind, [](const row& a, int k) { return a.kind < k; });
    return r != end && r->kind == kind ? r : nullptr;
}

bool rt_thread_state::execute_setting_request(rt_request* record, vornScene* scene, vornRay* ray,
                                              batch_effects& fx) {
    const setting_requests::row* row = setting_requests::find(record->kind);
    if (!row) return false;
    // The handler works on a copy of the payload: the record is consumed first.
    rt_request r;
    r.kind = record->kind;
    std::memcpy(&r.payload, &record->payload, sizeof r.payload);
    queue_.advance(record);
    setting_run x{*this,
                  r.kind,
                  r,
                  scene,
                  ray,
                  fx,
                  update_class.load(std::memory_order_acquire),
                  fx.environment,
                  scene ? &scene->options : nullptr};
    if (row->shader_only) {
        x.set_modified();
        if (!x.env) return true;
    }
    row->apply(x);
    return true;
}
