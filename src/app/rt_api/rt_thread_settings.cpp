// The render thread's handlers of the camera, environment and render-setting requests.

#include <cstdlib>
#include <cstring>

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

bool rt_thread_state::execute_setting_request(rt_request* record, vornScene* scene, vornRay* ray,
                                              batch_effects& fx) {
    const int kind = record->kind;
    // Every handler below works on a copy of the payload and consumes the record first.
    rt_request r;
    r.kind = kind;
    std::memcpy(&r.payload, &record->payload, sizeof r.payload);
    switch (kind) {
        case RT_camera_set:
        case RT_camera_set2:
        case RT_camera_use:
        case RT_camera_remove:
        case RT_camera_set_environment_lock:
        case RT_set_fast_update:
        case RT_background_image_clear:
        case RT_background_set_visibility:
        case RT_background_gamma:
        case RT_environment_map_load:
        case RT_environment_transform_fast:
        case RT_environment_transform:
        case RT_environment_transform_reset:
        case RT_environment_brightness:
        case RT_environment_set_radius:
        case RT_environment_gamma:
        case RT_environment_set_visibility:
        case RT_environment_set_offset:
        case RT_environment_refresh:
        case RT_set_shadow_quality:
        case RT_set_ground_shadows:
        case RT_set_ground_format:
        case RT_set_ground_reflection:
        case RT_set_ground_size:
        case RT_set_detailed_shadows:
        case RT_set_ground_shadow_color:
        case RT_set_ground_illumination:
        case RT_set_faded_color:
        case RT_change_render_resolution:
        case RT_set_global_illumination:
        case RT_set_performance_mode:
        case RT_set_caustics:
        case RT_change_realtime_trace_level:
        case RT_change_indirect_trace_level:
        case RT_realtime_rgba_set:
        case RT_realtime_float_set:
        case RT_realtime_region_set:
        case RT_use_threads:
        case RT_change_meter_scale:
        case RT_set_scene_set:
        case RT_toggle_render_nurbs:
        case RT_backplate_transform_set:
        case RT_camera_set_custom_lens:
        case RT_set_ambient_occlusion_shadows:
        case RT_change_renderer:
        case RT_change_gpu_renderer:
        case RT_set_env_sampler:
        case RT_environment_settings_set:
        case RT_set_denoiser:
            break;
        default:
            return false;
    }
    queue_.advance(record);
    setting_run x{*this,
                  kind,
                  r,
                  scene,
                  ray,
                  fx,
                  update_class.load(std::memory_order_acquire),
                  fx.environment,
                  scene ? &scene->options : nullptr};
    if (run_camera_setting(x) || run_render_setting(x) || run_renderer_setting(x) ||
        run_environment_setting(x))
        return true;
    // The remaining kinds speak to the environment shader only.
    x.set_modified();
    if (!x.env) return true;
    if (!run_environment_shader_setting(x)) run_ground_setting(x);
    return true;
}

// The camera kinds.
bool rt_thread_state::run_camera_setting(setting_run& x) {
    switch (x.kind) {
        case RT_camera_set: {
            const auto p = payload_of<rt_cameras::set_payload>(&x.r);
            rt_cameras::active_camera_set(environment_cell, x.ray, p.record);
            if (x.uc) x.uc->camera_changed(0);
            x.fx.camera = x.fx.changed = true;
            return true;
        }
        case RT_camera_set2: {
            const auto p = payload_of<rt_cameras::set_payload>(&x.r);
            rt_cameras::camera_set_by_id(environment_cell, x.ray, p.id, p.record, p.sync_environment != 0,
                                         p.activate != 0);
            if (x.uc) x.uc->camera_changed(0);
            if (p.activate) x.fx.camera = x.fx.changed = true;
            return true;
        }
        case RT_camera_use: {
            const auto p = payload_of<rt_cameras::id_payload>(&x.r);
            x.set_modified();
            vornGroup_item* item =
                x.scene ? vorn_group_item_from_id(x.scene, static_cast<int>(p.id)) : nullptr;
            if (!item) {
                vorn_critical("Internal error with id for camera_use\n");
                x.fx.changed = true;
                return true;
            }
            vornCamera* camera = item->kind == VORN_ITEM_CAMERA ? item->camera : nullptr;
            if (camera && (camera->flags & rt_cameras::CAMERA_OWN_ENVIRONMENT) && x.env) x.info(751, &gamma);
            rt_cameras::camera_use_object(environment_cell, x.ray, camera);
            vornCamera* working = vorn_camera_get(x.scene);
            x.fx.camera_object = working;
            if (working && (working->flags & rt_cameras::CAMERA_OWN_ENVIRONMENT) && working->environment) {
                vornShader* we = working->environment;
                vorn_call_info_shader(x.ray, we, 750, nullptr);
                vorn_call_exit_shader(x.scene, we);
                if (we != x.fx.environment) {
                    x.fx.environment = we;
                    const char* text = nullptr;
                    if (vorn_call_info_shader(x.ray, we, 8198, &text) && text) environment_file = text;
                }
                if (!background_gamma_override) {
                    vorn_call_info_shader(x.ray, we, 8200, &background_gamma_pair[1]);
                    vorn_call_info_shader(x.ray, we, 8201, &background_gamma_pair[0]);
                }
                read_environment_settings(x.ray);
            }
            x.fx.animation_mask |= 2;
            if (x.uc) x.uc->camera_changed(0);
            x.fx.changed = x.fx.camera = true;
            return true;
        }
        case RT_camera_remove: {
            const auto p = payload_of<rt_cameras::id_payload>(&x.r);
            x.set_modified();
            rt_cameras::camera_remove_by_id(environment_cell, x.scene, p.id);
            return true;
        }
        case RT_camera_set_environment_lock: {
            const auto p = payload_of<rt_cameras::id_payload>(&x.r);
            x.set_modified();
            rt_cameras::camera_environment_lock(environment_cell, x.scene, p.id, p.value != 0);
            return true;
        }
        case RT_set_fast_update:
            if (x.so) {
                x.so->fast_update_flag = x.r.payload.flag != 0;
                x.so->sub_pass_factor = x.r.payload.flag ? 16.0f : 1.0f;
            }
            x.fx.sampler = x.fx.changed = true;
            return true;
        case RT_camera_set_custom_lens: {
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
            return true;
        }
        default:
            return false;
    }
    return true;
}

// The render-setting kinds: resolution, illumination, trace depths, outputs and region.
bool rt_thread_state::run_render_setting(setting_run& x) {
    switch (x.kind) {
        case RT_change_render_resolution: {
            const auto p = payload_of<rt_payloads::two_values>(&x.r);
            if (!running.load(std::memory_order_relaxed)) {
                vorn_critical("Cannot set resolution before renderer is initialized!\n");
                return true;
            }
            if (!x.so || (p.first == x.so->width && p.second == x.so->height)) return true;
            x.so->width = p.first;
            x.so->height = p.second;
            x.so->sample_offsets[0] = 0.0f;
            if (x.env) x.info(715, x.scene);
            vornCamera* working = vorn_camera_get(x.scene);
            if (working && working->lens) vorn_call_exit_shader(x.scene, working->lens);
            rt_cameras::camera_window_fit(environment_cell, x.scene, p.first, p.second);
            vorn_options_update(x.so);
            vorn_camera_update(x.scene);
            x.fx.sampler = x.fx.changed = true;
            return true;
        }
        case RT_set_global_illumination:
            x.set_modified();
            if (x.so) x.so->global_illumination = x.r.payload.flag;
            if (options) options->detailed_indirect_illumination = x.r.payload.flag;
            x.settings_changed();
            x.fx.full = x.fx.changed = true;
            return true;
        case RT_set_performance_mode:
            x.set_modified();
            if (x.so) x.so->performance = x.r.payload.flag;
            if (options) options->performance_mode = x.r.payload.flag;
            if (x.scene) set_render_mode(x.scene, true, render_mode, x.r.payload.flag, false);
            x.fx.changed = true;
            if (!x.r.payload.flag) x.fx.full = true;
            return true;
        case RT_set_caustics:
            x.set_modified();
            if (options) options->render_focused_caustics = x.r.payload.flag;
            if (x.so) {
                x.so->caustics = x.r.payload.flag;
                x.so->caustics_only = render_mode == 0 && x.r.payload.flag == 0;
            }
            x.settings_changed();
            x.fx.full = x.fx.changed = true;
            return true;
        case RT_change_realtime_trace_level:
            x.set_modified();
            if (options) options->realtime_trace_level = x.r.payload.value;
            if (x.so) x.so->trace_depth = static_cast<uint32_t>(x.r.payload.value);
            x.settings_changed();
            x.fx.full = x.fx.changed = true;
            return true;
        case RT_change_indirect_trace_level:
            x.set_modified();
            if (x.so) x.so->indirect_depth = x.r.payload.value;
            if (options) options->indirect_trace_level = x.r.payload.value;
            x.settings_changed();
            x.fx.full = x.fx.changed = true;
            return true;
        case RT_realtime_rgba_set:
            if (x.so && x.so->alpha_output != x.r.payload.flag) {
                x.so->alpha_output = x.r.payload.flag;
                x.fx.sampler = x.fx.changed = true;
            }
            return true;
        case RT_realtime_float_set:
            if (x.so && x.so->float_output != x.r.payload.flag) {
                x.so->float_output = x.r.payload.flag;
                x.fx.sampler = true;
            }
            return true;
        case RT_realtime_region_set: {
            const auto p = payload_of<rt_payloads::region>(&x.r);
            x.set_modified();
            vornImage_sampler* s = sampler;
            if (!s) return true;
            if (p.enable) {
                s->set_region(p.sx, p.ex, p.sy, p.ey);
                if (options) {
                    options->realtime_region_rendering = p.enable;
                    options->realtime_region_sx = p.sx;
                    options->realtime_region_ex = p.ex;
                    options->realtime_region_sy = p.sy;
                    options->realtime_region_ey = p.ey;
                }
            } else {
                if (options) options->realtime_region_rendering = 0;
                if (x.so) s->set_region(0, x.so->width, 0, x.so->height);
            }
            x.fx.full = x.fx.changed = true;
            return true;
        }
        default:
            return false;
    }
    return true;
}

// The render-setting kinds: threads, scale, scene set, renderer, sampler and denoiser.
bool rt_thread_state::run_renderer_setting(setting_run& x) {
    switch (x.kind) {
        case RT_use_threads:
            if (x.r.payload.value >= 1) {
                if (x.so) x.so->threads = x.r.payload.value;
                x.fx.threads = true;
            }
            return true;
        case RT_change_meter_scale: {
            const float scale = x.r.payload.number;
            const bool differs = !options || options->meter_scale != scale;
            if (options) options->meter_scale = scale;
            if (x.so) x.so->meter_scale = scale;
            if (differs) {
                x.set_modified();
                x.settings_changed();
                if (x.uc) x.uc->scene_changed();
                x.fx.posdep = x.fx.full = x.fx.changed = true;
            }
            return true;
        }
        case RT_set_scene_set: {
            char* name = static_cast<char*>(payload_of<rt_payloads::pointer>(&x.r).value);
            if (options && same_text(options->active_scene_set, name)) {
                vorn_free(name);
                return true;
            }
            if (options) options->active_scene_set = name;
            if (vornRender* scene_render = x.scene ? vorn_get_scene_render(x.scene) : nullptr)
                if (vornScene_api* api = scene_render->scene_api())
                    api->attribute("active x.scene set", name ? name : "");
            if (x.uc) x.uc->scene_changed();
            x.fx.reset64 = x.fx.dirty = x.fx.changed = x.fx.env = true;
            return true;
        }
        case RT_toggle_render_nurbs:
            x.set_modified();
            if (x.so) x.so->nurbs = x.r.payload.flag;
            if (error_info) error_info->geometry_changed();
            x.fx.animation_mask |= 1;
            x.fx.bbox = x.fx.reset64 = x.fx.full = x.fx.env = x.fx.changed = true;
            return true;
        case RT_change_renderer:
            x.set_modified();
            if (error_info) {
                error_info->renderer_changed();
                error_info->geometry_changed();
            }
            if (x.scene) set_render_mode(x.scene, true, x.r.payload.value, -1, false);
            x.settings_changed();
            x.fx.changed = true;
            return true;
        case RT_change_gpu_renderer:
            x.set_modified();
            std::memcpy(&gpu_settings, x.r.payload.bytes, sizeof gpu_settings);
            if (render_mode == 3 || render_mode == 4) {
                if (vornImage_sampler* g = x.scene ? vorn_find_image_sampler(x.scene, "gpupt") : nullptr)
                    g->update(*x.scene);
                x.fx.changed = true;
            }
            return true;
        case RT_set_env_sampler:
            x.set_modified();
            if (x.scene) set_env_sampler_options(x.scene);
            x.fx.changed = true;
            return true;
        case RT_set_denoiser:
            x.set_modified();
            x.fx.sampler = true;
            return true;
        default:
            return false;
    }
    return true;
}

// The environment kinds that are kept whether or not there is an environment shader.
bool rt_thread_state::run_environment_setting(setting_run& x) {
    switch (x.kind) {
        case RT_environment_refresh:
            x.fx.refresh = x.fx.full = x.fx.changed = x.fx.env = true;
            return true;
        case RT_environment_transform_reset:
            x.set_modified();
            environment_transform.make_identity();
            if (x.env) {
                x.info(729, nullptr);
                x.env_changed(2);
            }
            x.fx.changed = x.fx.full = x.fx.env = true;
            return true;
        case RT_set_ground_format:
            x.set_modified();
            if (x.env) {
                x.info(709, &ground_format);
                x.fx.changed = true;
            }
            x.env_changed(2);
            return true;
        case RT_environment_map_load: {
            char* path = static_cast<char*>(payload_of<rt_payloads::pointer>(&x.r).value);
            x.set_modified();
            if (x.env) {
                x.info(704, path);
                const char* text = nullptr;
                if (x.info(8198, &text) && text) environment_file = text;
                x.fx.full = x.fx.env = true;
            }
            std::free(path);
            x.env_changed(3);
            x.fx.changed = true;
            return true;
        }
        case RT_environment_settings_set: {
            auto* rec = static_cast<vornEnvironment_settings*>(payload_of<rt_payloads::pointer>(&x.r).value);
            x.set_modified();
            if (x.env && rec) {
                if (rec->kind == 2 && rec->file_flag && x.uc) x.uc->file_changed(rec->image_path);
                x.info(752, rec);
                vornEnvironment_settings old;
                std::memcpy(&old, environment_settings, sizeof old);
                if (rec->restart_flag || rec->scale[0] != old.scale[0] || rec->scale[1] != old.scale[1])
                    x.fx.full = true;
                if (rec->update_flag) x.fx.env = true;
                x.info(8214, environment_settings);
                x.env_changed(rec->level_flag ? 3 : 2);
                x.fx.changed = true;
            }
            if (rec) {
                std::free(const_cast<char*>(rec->image_path));
                std::free(const_cast<char*>(rec->second_text));
                vorn_free(rec);
            }
            return true;
        }
        default:
            return false;
    }
    return true;
}

// The background and environment kinds the environment shader takes.
bool rt_thread_state::run_environment_shader_setting(setting_run& x) {
    switch (x.kind) {
        case RT_background_image_clear:
            background_visible = 0;
            x.info(722, &background_visible);
            x.env_changed(2);
            x.fx.changed = true;
            break;
        case RT_background_set_visibility:
            if (x.r.payload.flag != background_visible) {
                background_visible = x.r.payload.flag;
                x.info(722, &background_visible);
                x.fx.changed = true;
            }
            break;
        case RT_background_gamma: {
            auto p = payload_of<rt_payloads::two_floats>(&x.r);
            x.info(8200, &p.first);
            x.info(8201, &p.second);
            x.fx.changed = true;
            break;
        }
        case RT_environment_transform_fast:
        case RT_environment_transform: {
            const auto p = payload_of<rt_payloads::matrix_flag>(&x.r);
            vornMatrix given;
            std::memcpy(given.e, p.matrix, sizeof given.e);
            vornMatrix m = p.flag ? given : environment_transform * given;
            x.info(720, m.e);
            if (x.kind == RT_environment_transform) {
                environment_transform = m;
                x.info(721, m.e);
                x.fx.full = x.fx.env = true;
            }
            x.env_changed(2);
            x.fx.changed = true;
            break;
        }
        case RT_environment_brightness: {
            const auto p = payload_of<rt_payloads::two_values>(&x.r);
            std::memcpy(&brightness, &p.second, sizeof brightness);
            x.info(714, &brightness);
            x.env_changed(2);
            x.fx.changed = x.fx.full = true;
            break;
        }
        case RT_environment_set_radius: {
            int32_t block[16] = {};
            std::memcpy(&block[9], &radius, sizeof radius);
            x.info(727, block);
            x.env_changed(2);
            x.fx.changed = true;
            break;
        }
        case RT_environment_gamma:
            x.fx.pending_gamma = x.r.payload.number;
            x.fx.gamma = true;
            x.env_changed(0);
            x.fx.full = true;
            break;
        case RT_environment_set_visibility:
            environment_visible = x.r.payload.flag;
            x.info(705, &environment_visible);
            x.env_changed(2);
            x.fx.changed = true;
            break;
        case RT_environment_set_offset:
            x.info(8212, &environment_offset);
            x.env_changed(2);
            x.fx.changed = true;
            break;
        case RT_set_shadow_quality:
            shadow_quality = x.r.payload.number < 0.5f ? 0.5f : x.r.payload.number;
            x.info(724, &shadow_quality);
            x.settings_changed();
            x.fx.changed = true;
            break;
        default:
            return false;
    }
    return true;
}

// The ground and shadow kinds the environment shader takes.
void rt_thread_state::run_ground_setting(setting_run& x) {
    switch (x.kind) {
        case RT_set_ground_shadows:
            x.info(707, &ground_shadows);
            x.env_changed(2);
            x.fx.changed = x.fx.env = true;
            break;
        case RT_set_ground_reflection:
            x.info(712, &ground_reflection);
            x.env_changed(2);
            x.fx.changed = true;
            break;
        case RT_set_ground_size:
            ground_size = x.r.payload.value;
            x.info(733, &ground_size);
            x.env_changed(2);
            x.fx.changed = x.fx.env = true;
            break;
        case RT_set_detailed_shadows: {
            uint8_t copy = detailed_shadows;
            x.info(710, &copy);
            x.env_changed(2);
            x.fx.changed = true;
            break;
        }
        case RT_set_ground_shadow_color:
            x.info(738, ground_shadow_color);
            x.env_changed(2);
            x.fx.changed = x.fx.env = true;
            break;
        case RT_set_ground_illumination: {
            if (options) options->ground_indirect_illumination = x.r.payload.flag;
            if (x.so) x.so->ground_illumination = x.r.payload.flag != 0;
            int32_t flag = x.r.payload.flag;
            x.info(8211, &flag);
            x.env_changed(2);
            x.fx.changed = true;
            break;
        }
        case RT_set_faded_color:
            x.info(711, faded_color);
            x.env_changed(2);
            x.fx.changed = true;
            break;
        case RT_backplate_transform_set:
            x.info(717, x.r.payload.bytes);
            x.env_changed(2);
            x.fx.changed = true;
            break;
        case RT_set_ambient_occlusion_shadows: {
            ambient_occlusion = x.r.payload.flag != 0;
            int32_t flag = x.r.payload.flag;
            x.info(732, &flag);
            x.env_changed(2);
            x.fx.changed = x.fx.env = true;
            break;
        }
        default:
            break;
    }
}
