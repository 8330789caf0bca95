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
    scene_update_class* uc = update_class.load(std::memory_order_acquire);
    vornShader* env = fx.environment;
    auto info = [&](int code, void* value) {
        return env && ray ? vorn_call_info_shader(ray, env, code, value) : 0;
    };
    auto env_changed = [&](int level) {
        if (uc) uc->environment_changed(level);
    };
    auto settings_changed = [&] {
        if (uc) uc->render_settings_changed(0);
    };
    auto set_modified = [&] { modified.store(true, std::memory_order_relaxed); };
    vornOptions* so = scene ? &scene->options : nullptr;

    switch (kind) {
        case RT_camera_set: {
            const auto p = payload_of<rt_cameras::set_payload>(&r);
            rt_cameras::active_camera_set(environment_cell, ray, p.record);
            if (uc) uc->camera_changed(0);
            fx.camera = fx.changed = true;
            return true;
        }
        case RT_camera_set2: {
            const auto p = payload_of<rt_cameras::set_payload>(&r);
            rt_cameras::camera_set_by_id(environment_cell, ray, p.id, p.record, p.sync_environment != 0,
                                         p.activate != 0);
            if (uc) uc->camera_changed(0);
            if (p.activate) fx.camera = fx.changed = true;
            return true;
        }
        case RT_camera_use: {
            const auto p = payload_of<rt_cameras::id_payload>(&r);
            set_modified();
            vornGroup_item* item = scene ? vorn_group_item_from_id(scene, static_cast<int>(p.id)) : nullptr;
            if (!item) {
                vorn_critical("Internal error with id for camera_use\n");
                fx.changed = true;
                return true;
            }
            vornCamera* camera = item->kind == VORN_ITEM_CAMERA ? item->camera : nullptr;
            if (camera && (camera->flags & rt_cameras::CAMERA_OWN_ENVIRONMENT) && env) info(751, &gamma);
            rt_cameras::camera_use_object(environment_cell, ray, camera);
            vornCamera* working = vorn_camera_get(scene);
            fx.camera_object = working;
            if (working && (working->flags & rt_cameras::CAMERA_OWN_ENVIRONMENT) && working->environment) {
                vornShader* we = working->environment;
                vorn_call_info_shader(ray, we, 750, nullptr);
                vorn_call_exit_shader(scene, we);
                if (we != fx.environment) {
                    fx.environment = we;
                    const char* text = nullptr;
                    if (vorn_call_info_shader(ray, we, 8198, &text) && text) environment_file = text;
                }
                if (!background_gamma_override) {
                    vorn_call_info_shader(ray, we, 8200, &background_gamma_pair[1]);
                    vorn_call_info_shader(ray, we, 8201, &background_gamma_pair[0]);
                }
                read_environment_settings(ray);
            }
            fx.animation_mask |= 2;
            if (uc) uc->camera_changed(0);
            fx.changed = fx.camera = true;
            return true;
        }
        case RT_camera_remove: {
            const auto p = payload_of<rt_cameras::id_payload>(&r);
            set_modified();
            rt_cameras::camera_remove_by_id(environment_cell, scene, p.id);
            return true;
        }
        case RT_camera_set_environment_lock: {
            const auto p = payload_of<rt_cameras::id_payload>(&r);
            set_modified();
            rt_cameras::camera_environment_lock(environment_cell, scene, p.id, p.value != 0);
            return true;
        }
        case RT_set_fast_update:
            if (so) {
                so->fast_update_flag = r.payload.flag != 0;
                so->sub_pass_factor = r.payload.flag ? 16.0f : 1.0f;
            }
            fx.sampler = fx.changed = true;
            return true;
        case RT_camera_set_custom_lens: {
            auto p = payload_of<rt_payloads::custom_lens>(&r);
            set_modified();
            vornCamera* camera = nullptr;
            if (p.id != 0) {
                vornGroup_item* item =
                    scene ? vorn_group_item_from_id(scene, static_cast<int>(p.id)) : nullptr;
                if (!item)
                    vorn_critical("Invalid id [%u] specified for camera_get\n", p.id);
                else if (item->kind != VORN_ITEM_CAMERA || !item->camera)
                    vorn_critical("The id specified [%u] is not a camera\n", p.id);
                else
                    camera = item->camera;
            } else {
                camera = scene ? vorn_camera_get(scene) : nullptr;
            }
            if (camera) {
                camera->lens = nullptr;
                if (p.name) {
                    vornRender* scene_render = vorn_get_scene_render(scene);
                    vornScene_api* api = scene_render ? scene_render->scene_api() : nullptr;
                    vornShader* lens = nullptr;
                    if (api) {
                        if (api->shader_begin(0, p.name)) lens = api->shader_current();
                        api->shader_end();
                    }
                    if (lens) {
                        camera->lens = lens;
                        if (p.has_block && ray) vorn_call_info_shader(ray, lens, 4117, p.block);
                    } else {
                        vorn_critical("Cannot find lens \"%s\"\n", p.name);
                    }
                }
                vorn_camera_update(scene);
                fx.changed = true;
            }
            std::free(p.name);
            return true;
        }
        case RT_change_render_resolution: {
            const auto p = payload_of<rt_payloads::two_values>(&r);
            if (!running.load(std::memory_order_relaxed)) {
                vorn_critical("Cannot set resolution before renderer is initialized!\n");
                return true;
            }
            if (!so || (p.first == so->width && p.second == so->height)) return true;
            so->width = p.first;
            so->height = p.second;
            so->sample_offsets[0] = 0.0f;
            if (env) info(715, scene);
            vornCamera* working = vorn_camera_get(scene);
            if (working && working->lens) vorn_call_exit_shader(scene, working->lens);
            rt_cameras::camera_window_fit(environment_cell, scene, p.first, p.second);
            vorn_options_update(so);
            vorn_camera_update(scene);
            fx.sampler = fx.changed = true;
            return true;
        }
        case RT_set_global_illumination:
            set_modified();
            if (so) so->global_illumination = r.payload.flag;
            if (options) options->detailed_indirect_illumination = r.payload.flag;
            settings_changed();
            fx.full = fx.changed = true;
            return true;
        case RT_set_performance_mode:
            set_modified();
            if (so) so->performance = r.payload.flag;
            if (options) options->performance_mode = r.payload.flag;
            if (scene) set_render_mode(scene, true, render_mode, r.payload.flag, false);
            fx.changed = true;
            if (!r.payload.flag) fx.full = true;
            return true;
        case RT_set_caustics:
            set_modified();
            if (options) options->render_focused_caustics = r.payload.flag;
            if (so) {
                so->caustics = r.payload.flag;
                so->caustics_only = render_mode == 0 && r.payload.flag == 0;
            }
            settings_changed();
            fx.full = fx.changed = true;
            return true;
        case RT_change_realtime_trace_level:
            set_modified();
            if (options) options->realtime_trace_level = r.payload.value;
            if (so) so->trace_depth = static_cast<uint32_t>(r.payload.value);
            settings_changed();
            fx.full = fx.changed = true;
            return true;
        case RT_change_indirect_trace_level:
            set_modified();
            if (so) so->indirect_depth = r.payload.value;
            if (options) options->indirect_trace_level = r.payload.value;
            settings_changed();
            fx.full = fx.changed = true;
            return true;
        case RT_realtime_rgba_set:
            if (so && so->alpha_output != r.payload.flag) {
                so->alpha_output = r.payload.flag;
                fx.sampler = fx.changed = true;
            }
            return true;
        case RT_realtime_float_set:
            if (so && so->float_output != r.payload.flag) {
                so->float_output = r.payload.flag;
                fx.sampler = true;
            }
            return true;
        case RT_realtime_region_set: {
            const auto p = payload_of<rt_payloads::region>(&r);
            set_modified();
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
                if (so) s->set_region(0, so->width, 0, so->height);
            }
            fx.full = fx.changed = true;
            return true;
        }
        case RT_use_threads:
            if (r.payload.value >= 1) {
                if (so) so->threads = r.payload.value;
                fx.threads = true;
            }
            return true;
        case RT_change_meter_scale: {
            const float scale = r.payload.number;
            const bool differs = !options || options->meter_scale != scale;
            if (options) options->meter_scale = scale;
            if (so) so->meter_scale = scale;
            if (differs) {
                set_modified();
                settings_changed();
                if (uc) uc->scene_changed();
                fx.posdep = fx.full = fx.changed = true;
            }
            return true;
        }
        case RT_set_scene_set: {
            char* name = static_cast<char*>(payload_of<rt_payloads::pointer>(&r).value);
            if (options && same_text(options->active_scene_set, name)) {
                vorn_free(name);
                return true;
            }
            if (options) options->active_scene_set = name;
            if (vornRender* scene_render = scene ? vorn_get_scene_render(scene) : nullptr)
                if (vornScene_api* api = scene_render->scene_api())
                    api->attribute("active scene set", name ? name : "");
            if (uc) uc->scene_changed();
            fx.reset64 = fx.dirty = fx.changed = fx.env = true;
            return true;
        }
        case RT_toggle_render_nurbs:
            set_modified();
            if (so) so->nurbs = r.payload.flag;
            if (error_info) error_info->geometry_changed();
            fx.animation_mask |= 1;
            fx.bbox = fx.reset64 = fx.full = fx.env = fx.changed = true;
            return true;
        case RT_change_renderer:
            set_modified();
            if (error_info) {
                error_info->renderer_changed();
                error_info->geometry_changed();
            }
            if (scene) set_render_mode(scene, true, r.payload.value, -1, false);
            settings_changed();
            fx.changed = true;
            return true;
        case RT_change_gpu_renderer:
            set_modified();
            std::memcpy(&gpu_settings, r.payload.bytes, sizeof gpu_settings);
            if (render_mode == 3 || render_mode == 4) {
                if (vornImage_sampler* g = scene ? vorn_find_image_sampler(scene, "gpupt") : nullptr)
                    g->update(*scene);
                fx.changed = true;
            }
            return true;
        case RT_set_env_sampler:
            set_modified();
            if (scene) set_env_sampler_options(scene);
            fx.changed = true;
            return true;
        case RT_set_denoiser:
            set_modified();
            fx.sampler = true;
            return true;
        case RT_environment_refresh:
            fx.refresh = fx.full = fx.changed = fx.env = true;
            return true;
        case RT_environment_transform_reset:
            set_modified();
            environment_transform.make_identity();
            if (env) {
                info(729, nullptr);
                env_changed(2);
            }
            fx.changed = fx.full = fx.env = true;
            return true;
        case RT_set_ground_format:
            set_modified();
            if (env) {
                info(709, &ground_format);
                fx.changed = true;
            }
            env_changed(2);
            return true;
        case RT_environment_map_load: {
            char* path = static_cast<char*>(payload_of<rt_payloads::pointer>(&r).value);
            set_modified();
            if (env) {
                info(704, path);
                const char* text = nullptr;
                if (info(8198, &text) && text) environment_file = text;
                fx.full = fx.env = true;
            }
            std::free(path);
            env_changed(3);
            fx.changed = true;
            return true;
        }
        case RT_environment_settings_set: {
            auto* rec = static_cast<vornEnvironment_settings*>(payload_of<rt_payloads::pointer>(&r).value);
            set_modified();
            if (env && rec) {
                if (rec->kind == 2 && rec->file_flag && uc) uc->file_changed(rec->image_path);
                info(752, rec);
                vornEnvironment_settings old;
                std::memcpy(&old, environment_settings, sizeof old);
                if (rec->restart_flag || rec->scale[0] != old.scale[0] || rec->scale[1] != old.scale[1])
                    fx.full = true;
                if (rec->update_flag) fx.env = true;
                info(8214, environment_settings);
                env_changed(rec->level_flag ? 3 : 2);
                fx.changed = true;
            }
            if (rec) {
                std::free(const_cast<char*>(rec->image_path));
                std::free(const_cast<char*>(rec->second_text));
                vorn_free(rec);
            }
            return true;
        }
        default:
            break;
    }

    // The remaining kinds speak to the environment shader only.
    set_modified();
    if (!env) return true;
    switch (kind) {
        case RT_background_image_clear:
            background_visible = 0;
            info(722, &background_visible);
            env_changed(2);
            fx.changed = true;
            break;
        case RT_background_set_visibility:
            if (r.payload.flag != background_visible) {
                background_visible = r.payload.flag;
                info(722, &background_visible);
                fx.changed = true;
            }
            break;
        case RT_background_gamma: {
            auto p = payload_of<rt_payloads::two_floats>(&r);
            info(8200, &p.first);
            info(8201, &p.second);
            fx.changed = true;
            break;
        }
        case RT_environment_transform_fast:
        case RT_environment_transform: {
            const auto p = payload_of<rt_payloads::matrix_flag>(&r);
            vornMatrix given;
            std::memcpy(given.e, p.matrix, sizeof given.e);
            vornMatrix m = p.flag ? given : environment_transform * given;
            info(720, m.e);
            if (kind == RT_environment_transform) {
                environment_transform = m;
                info(721, m.e);
                fx.full = fx.env = true;
            }
            env_changed(2);
            fx.changed = true;
            break;
        }
        case RT_environment_brightness: {
            const auto p = payload_of<rt_payloads::two_values>(&r);
            std::memcpy(&brightness, &p.second, sizeof brightness);
            info(714, &brightness);
            env_changed(2);
            fx.changed = fx.full = true;
            break;
        }
        case RT_environment_set_radius: {
            int32_t block[16] = {};
            std::memcpy(&block[9], &radius, sizeof radius);
            info(727, block);
            env_changed(2);
            fx.changed = true;
            break;
        }
        case RT_environment_gamma:
            fx.pending_gamma = r.payload.number;
            fx.gamma = true;
            env_changed(0);
            fx.full = true;
            break;
        case RT_environment_set_visibility:
            environment_visible = r.payload.flag;
            info(705, &environment_visible);
            env_changed(2);
            fx.changed = true;
            break;
        case RT_environment_set_offset:
            info(8212, &environment_offset);
            env_changed(2);
            fx.changed = true;
            break;
        case RT_set_shadow_quality:
            shadow_quality = r.payload.number < 0.5f ? 0.5f : r.payload.number;
            info(724, &shadow_quality);
            settings_changed();
            fx.changed = true;
            break;
        case RT_set_ground_shadows:
            info(707, &ground_shadows);
            env_changed(2);
            fx.changed = fx.env = true;
            break;
        case RT_set_ground_reflection:
            info(712, &ground_reflection);
            env_changed(2);
            fx.changed = true;
            break;
        case RT_set_ground_size:
            ground_size = r.payload.value;
            info(733, &ground_size);
            env_changed(2);
            fx.changed = fx.env = true;
            break;
        case RT_set_detailed_shadows: {
            uint8_t copy = detailed_shadows;
            info(710, &copy);
            env_changed(2);
            fx.changed = true;
            break;
        }
        case RT_set_ground_shadow_color:
            info(738, ground_shadow_color);
            env_changed(2);
            fx.changed = fx.env = true;
            break;
        case RT_set_ground_illumination: {
            if (options) options->ground_indirect_illumination = r.payload.flag;
            if (so) so->ground_illumination = r.payload.flag != 0;
            int32_t flag = r.payload.flag;
            info(8211, &flag);
            env_changed(2);
            fx.changed = true;
            break;
        }
        case RT_set_faded_color:
            info(711, faded_color);
            env_changed(2);
            fx.changed = true;
            break;
        case RT_backplate_transform_set:
            info(717, r.payload.bytes);
            env_changed(2);
            fx.changed = true;
            break;
        case RT_set_ambient_occlusion_shadows: {
            ambient_occlusion = r.payload.flag != 0;
            int32_t flag = r.payload.flag;
            info(732, &flag);
            env_changed(2);
            fx.changed = fx.env = true;
            break;
        }
        default:
            break;
    }
    return true;
}
