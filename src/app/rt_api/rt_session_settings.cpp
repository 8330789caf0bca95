// Settings blocks by kind (slots 51 and 52) and the environment settings of a camera (53, 54).

#include <cstdlib>
#include <cstring>
#include <thread>

#include "rt_cameras.h"
#include "rt_request.h"
#include "rt_session.h"
#include "rt_setting_payloads.h"
#include "rt_thread_state.h"
#include "vorn/camera.h"
#include "vorn/environment_settings.h"
#include "vorn/hierarchy.h"
#include "vorn/illum.h"
#include "vorn/image_sampler.h"
#include "vorn/memory.h"
#include "vorn/messages.h"
#include "vorn/plugin.h"
#include "vorn/ray.h"
#include "vorn/render.h"
#include "vorn/scene.h"
#include "vorn/scene_api.h"
#include "vorn/shader.h"
#include "vorn/threads.h"

namespace {

enum : int { INFO_BACKPLATE_GET = 718, INFO_ENV_SETTINGS_ALT = 753, INFO_ENV_SETTINGS = 8214 };
constexpr size_t kEnvironmentRecordSize = 480;

// The block's slots by byte offset (value 40, value2 44, value3 48 ... value7 64, flags 68-76).
template <class T>
T get(const vornRT_settings* b, size_t offset) {
    T v;
    std::memcpy(&v, reinterpret_cast<const unsigned char*>(b) + offset, sizeof v);
    return v;
}
template <class T>
void put(vornRT_settings* b, size_t offset, T v) {
    std::memcpy(reinterpret_cast<unsigned char*>(b) + offset, &v, sizeof v);
}
constexpr size_t V1 = 40, V2 = 44, V3 = 48, V4 = 52, V5 = 56, V6 = 60, V7 = 64, FLAGS = 68;

uint8_t byte_of(const vornRT_settings* b) {
    return get<uint8_t>(b, V1);
}

char* heap_dup(const char* text) {
    return text ? strdup(text) : nullptr;
}

void missing_data(unsigned kind) {
    vorn_critical("Missing data for settings flag (%x)\n", kind);
}

}  // namespace

bool rt_session::settings_get(vornRT_settings* block, unsigned kind) {
    if (!state_) {
        vorn_warning("API not initialized\n");
        return false;
    }
    if (!block) return false;
    rt_thread_state& st = *state_;
    vornRT_opt* o = options_;
    vornOptions* so = scene_ ? &scene_->options : nullptr;
    static vornRT_opt fallback;  // read-only stand-in when a session has no options record
    if (!o) o = &fallback;
    static vornOptions fallback_options;
    if (!so) so = &fallback_options;
    auto set_byte = [&](size_t offset, bool v) { put<uint8_t>(block, offset, v ? 1 : 0); };
    switch (kind) {
        case 1:
            put(block, V1, so->width);
            put(block, V2, so->height);
            break;
        case 2:
            put(block, V1, st.background_gamma_pair[0]);
            put(block, V2, st.background_gamma_pair[1]);
            break;
        case 3:
            put(block, V1, o->realtime_trace_level);
            break;
        case 4:
            put(block, V1, st.ground_shadows);
            break;
        case 5:
            put(block, V1, st.ground_reflection);
            break;
        case 6:
            put(block, V1, st.ground_format);
            break;
        case 7:
            std::memcpy(block->color_b, st.ground_shadow_color, sizeof block->color_b);
            break;
        case 8:
            put(block, V1, st.ground_size);
            break;
        case 9:
            put(block, V1, st.environment_file.c_str());
            break;
        case 10: {
            vornMatrix m;
            st.scene_lock();
            vornCamera* c = scene_ ? vorn_camera_get(scene_) : nullptr;
            const double* pair[2] = {nullptr, nullptr};
            if (c && c->environment && ray_ &&
                vorn_call_info_shader(ray_, c->environment, VORN_QUERY_RT_ENVIRONMENT_MATRICES, pair)) {
                if (get<uint8_t>(block, V3) && pair[1]) std::memcpy(m.e, pair[1], sizeof m.e);
                if (pair[0]) {
                    vornMatrix first;
                    std::memcpy(first.e, pair[0], sizeof first.e);
                    m = m * first;
                }
            }
            st.scene_unlock();
            std::memcpy(environment_transform_buffer_, m.e, sizeof m.e);
            put<void*>(block, V1, environment_transform_buffer_);
            break;
        }
        case 12:
            break;
        case 13:
            put(block, V1, st.environment_visible);
            break;
        case 14:
            put(block, V1, st.radius);
            break;
        case 15:
            put(block, V1, st.brightness);
            break;
        case 16:
            put(block, V1, st.gamma);
            break;
        case 17:
            put(block, V1, st.environment_offset);
            break;
        case 18:
            set_byte(V1, st.background_gamma_override);
            break;
        case 19:
            std::memcpy(block->color_a, st.faded_color, sizeof block->color_a);
            break;
        case 20:
            put(block, V1, st.background_visible);
            break;
        case 21:
            put(block, V1, st.shadow_quality);
            break;
        case 22:
            put(block, V1, st.detailed_shadows);
            break;
        case 23:
            set_byte(V1, o->detailed_indirect_illumination != 0);
            break;
        case 24:
            set_byte(V1, so->fast_update_flag != 0);
            break;
        case 25:
            set_byte(V1, o->ground_indirect_illumination != 0);
            break;
        case 26:
            set_byte(V1, so->alpha_output != 0);
            break;
        case 27:
            set_byte(V1, so->float_output != 0);
            break;
        case 28:
            set_byte(V1, o->keep_aspect_ratio != 0);
            break;
        case 29:
            set_byte(V1, o->camera_above_ground != 0);
            break;
        case 30:
        case 60:
            put(block, V1, o->bloom_radius);
            put(block, V2, o->bloom_intensity);
            put(block, V3, o->vignetting_intensity);
            put(block, V4, o->vignetting_color[0]);
            put(block, V5, o->vignetting_color[1]);
            put(block, V6, o->vignetting_color[2]);
            set_byte(V7, o->effects != 0);
            break;
        case 31:
            put<void*>(block, V1, o->import_transform);
            break;
        case 32:
            put(block, V1, o->hdri_data);
            break;
        case 33:
            put(block, V7, st.render_options.fps);
            break;
        case 34:
            block->flag0 = o->import_mode != 0;
            block->flag1 = o->import_merge_groups != 0;
            block->flag2 = o->import_merge_objects != 0;
            put(block, V4, o->import_up_vector);
            put(block, V1, o->import_use_camera);
            put(block, V5, o->import_width);
            put(block, V6, o->import_height);
            block->flag5 = o->import_center_geometry != 0;
            block->flag4 = o->import_snap_to_ground != 0;
            block->flag3 = o->import_keep_original != 0;
            block->flag8 = o->import_se != 0;
            block->flag6 = o->import_adjust_environment != 0;
            block->flag7 = o->import_adjust_camera != 0;
            put(block, V3, o->import_use_gamma);
            std::memcpy(block->color_c, o->import_use_background_color, sizeof block->color_c);
            put(block, V7, o->fps);
            break;
        case 35:
            break;
        case 36:
            put(block, V1, o->realtime_region_sx);
            put(block, V2, o->realtime_region_ex);
            put(block, V3, o->realtime_region_sy);
            put(block, V4, o->realtime_region_ey);
            set_byte(V5, o->realtime_region_rendering != 0);
            break;
        case 37:
            put(block, V1, o->vr_data);
            break;
        case 38:
            set_byte(V1, o->lock_resolution != 0);
            break;
        case 39: {
            int32_t threads = so->threads;
            if (threads < 1) threads = scene_ ? vorn_thread_count(scene_) : 0;
            if (threads < 1) threads = static_cast<int32_t>(std::thread::hardware_concurrency());
            put(block, V1, threads);
            break;
        }
        case 40:
            put(block, V1, o->meter_scale);
            break;
        case 42:
            set_byte(V1, o->render_focused_caustics != 0);
            break;
        case 43:
            put(block, V1, o->render_caustics_quality);
            break;
        case 44:
            put(block, V1, so->indirect_depth);
            break;
        case 45:
            set_byte(V1, o->render_motion_blur != 0);
            break;
        case 46:
            set_byte(V1, so->nurbs != 0);
            break;
        case 48:
            put(block, V1, static_cast<int32_t>(so->frame_number));
            put(block, V2, static_cast<int32_t>(so->frame_count));
            break;
        case 49:
            std::memcpy(reinterpret_cast<unsigned char*>(block) + V1, &o->render_layer_names, 16);
            break;
        case 50:
            set_byte(V1, so->ordering != 0);
            break;
        case 52:
            put(block, V1, o->revision);
            break;
        case 53:
            put(block, V1, st.time_limit);
            break;
        case 54:
            put(block, V1, o->active_scene_set);
            break;
        case 55:
            set_byte(V1, st.paused.load());
            break;
        case 56:
            put(block, V1, o->work_area_begin_time);
            put(block, V2, o->work_area_end_time);
            put(block, V3, o->animation_work_area_begin_time);
            put(block, V4, o->animation_work_area_end_time);
            break;
        case 57:
            set_byte(V1, o->performance_mode != 0);
            break;
        case 59: {
            const int32_t id = get<int32_t>(block, V1);
            st.scene_lock();
            vornObject* object = scene_ ? vorn_object_from_id(scene_, id) : nullptr;
            if (!object) {
                vorn_critical("Cannot find object with id %d\n", id);
                st.scene_unlock();
                return false;
            }
            put<uint8_t>(block, V4, 0);
            float values[2] = {0.0f, 0.0f};
            if (object->info(ray_, VORN_OBJECT_QUERY_ROUNDED_EDGES, values)) {
                put(block, V2, values[0]);
                put(block, V3, values[1]);
                put<uint8_t>(block, V4, 1);
            }
            st.scene_unlock();
            break;
        }
        case 61: {
            double t = st.render_time;
            if (!st.paused.load() && !st.pause_requested.load() && st.render_start > 0.0)
                t = vorn_get_time() - st.render_start + st.render_time;
            put(block, V1, t);
            break;
        }
        case 62:
            set_byte(V2, so->denoiser_flag != 0);
            put(block, V1, so->denoiser_values[0]);
            put(block, V3, so->denoiser_values[1]);
            break;
        case 63:
            put(block, V1, o->aspect_ratio);
            break;
        case 64:
            put(block, V1, o->realtime_motion_blur_mode);
            break;
        case 65:
            put(block, V1, o->animation_render_end_frame);
            break;
        case 66:
            put(block, V1, so->engine);
            break;
        case 68:
            vorn_critical("Cannot extract custom lens name yet\n");
            put<void*>(block, V1, nullptr);
            break;
        case 69: {
            vornMatrix m;
            st.scene_lock();
            vornScene* ray_scene = ray_ ? ray_->scene : nullptr;
            vornCamera* c = ray_scene ? vorn_camera_get(ray_scene) : nullptr;
            if (c && c->environment) vorn_call_info_shader(ray_, c->environment, INFO_BACKPLATE_GET, m.e);
            st.scene_unlock();
            std::memcpy(backplate_transform_buffer_, m.e, sizeof m.e);
            put<void*>(block, V1, backplate_transform_buffer_);
            break;
        }
        case 70:
            put(block, V1, st.pass_limit.load());
            break;
        case 71:
            put(block, V1, o->horizontal_viewport_scale);
            put(block, V2, o->vertical_viewport_scale);
            break;
        case 72:
            put(block, V1, st.ambient_occlusion);
            break;
        case 74:
            put(block, V1, o->chromatic_aberration_strength);
            put(block, V2, o->chromatic_aberration_color[0]);
            put(block, V3, o->chromatic_aberration_color[1]);
            put(block, V4, o->chromatic_aberration_color[2]);
            break;
        case 76:
            put<int32_t>(block, V1, st.hold_start.load() ? 1 : 0);
            break;
        case 77:
            put(block, V1, o->env_sampler);
            break;
        case 78:
            put(block, V1, st.render_mode);
            break;
        case 79:
            put(block, V1, st.gpu_settings);
            break;
        case 80:
            put(block, V1, client_value_);
            break;
        case 81:
            put(block, V1, client_pointer_);
            break;
        case 82:
            put(block, V1, gpu_memory_[0]);
            put(block, V3, gpu_memory_[1]);
            break;
        case 83: {
            vornIllum_api* gpupt = scene_ ? vorn_find_illum_api(scene_, "gpupt") : nullptr;
            put<int32_t>(block, V1, gpupt ? gpupt->get_status(*scene_) : -1);
            break;
        }
        case 84:
            put(block, V1, gpu_client_pointer_);
            break;
        case 85:
            put(block, V1, o->gpu_usage);
            break;
        case 86:
            put(block, V1, o->perf_gpu_time);
            put(block, V2, o->perf_cpu_time);
            put(block, V3, o->perf_scale);
            break;
        case 87:
            set_byte(V1, so->saved_flags != 0);
            break;
        case 88:
            put(block, V1, scene_ ? scene_->scene_value : 0);
            break;
        case 89:
            put(block, V1, session_buffer_);
            break;
        default:
            vorn_critical("Unknown settings flag (%x) [%u]\n", kind, kind);
            break;
    }
    return true;
}

bool rt_session::settings_set(const vornRT_settings* block, unsigned kind) {
    if (!state_) {
        vorn_warning("API not initialized\n");
        return false;
    }
    if (!block) return false;
    rt_thread_state& st = *state_;
    vornRT_opt* o = options_ ? options_ : &unset_options_;
    vornOptions* so = scene_ ? &scene_->options : &unset_scene_options_;
    const uint8_t flag = byte_of(block);
    auto post_flag = [&](int32_t request_kind, uint8_t value) {
        rt_request* r = post(request_kind);
        r->payload.flag = value;
        post_request(r);
    };
    auto post_value = [&](int32_t request_kind, int32_t value) {
        rt_request* r = post(request_kind);
        r->payload.value = value;
        post_request(r);
    };
    auto post_number = [&](int32_t request_kind, float value) {
        rt_request* r = post(request_kind);
        r->payload.number = value;
        post_request(r);
    };
    auto post_bytes = [&](int32_t request_kind, const void* data, size_t size) {
        rt_request* r = post(request_kind);
        std::memcpy(r->payload.bytes, data, size);
        post_request(r);
    };
    auto post_pointer = [&](int32_t request_kind, void* pointer) {
        rt_payloads::pointer p{pointer};
        post_bytes(request_kind, &p, sizeof p);
    };
    auto post_plain = [&](int32_t request_kind) { post_request(post(request_kind)); };
    const int32_t v1 = get<int32_t>(block, V1);
    const float f1 = get<float>(block, V1);
    switch (kind) {
        case 1: {
            rt_payloads::two_values p{v1, get<int32_t>(block, V2)};
            post_bytes(RT_change_render_resolution, &p, sizeof p);
            if (realtime_sampler_) realtime_sampler_->skip_frame(true);
            st.sampler_interrupted.store(true);
            break;
        }
        case 2:
            st.background_gamma_pair[0] = f1;
            st.background_gamma_pair[1] = get<float>(block, V2);
            st.background_gamma_changed.fetch_or(1);
            break;
        case 3:
            post_value(RT_change_realtime_trace_level, v1);
            break;
        case 4:
            st.ground_shadows = flag;
            post_plain(RT_set_ground_shadows);
            break;
        case 5:
            st.ground_reflection = flag;
            post_plain(RT_set_ground_reflection);
            break;
        case 6:
            st.ground_format = flag;
            post_plain(RT_set_ground_format);
            break;
        case 7:
            std::memcpy(st.ground_shadow_color, block->color_b, sizeof st.ground_shadow_color);
            post_plain(RT_set_ground_shadow_color);
            break;
        case 8:
            post_value(RT_set_ground_size, v1);
            break;
        case 9: {
            const char* text = get<const char*>(block, V1);
            if (!text) {
                missing_data(kind);
                return false;
            }
            post_pointer(RT_environment_map_load, heap_dup(text));
            break;
        }
        case 10: {
            const double* m = get<const double*>(block, V1);
            if (!m) {
                missing_data(kind);
                return false;
            }
            rt_payloads::matrix_flag p{};
            std::memcpy(p.matrix, m, sizeof p.matrix);
            p.flag = get<uint8_t>(block, V3);
            post_bytes(get<uint8_t>(block, V3 + 1) ? RT_environment_transform_fast : RT_environment_transform,
                       &p, sizeof p);
            break;
        }
        case 12:
            post_plain(RT_environment_refresh);
            break;
        case 13:
            post_flag(RT_environment_set_visibility, flag);
            break;
        case 14:
            st.radius = f1 < 1.0f ? 1.0f : f1 > 1000000.0f ? 1000000.0f : f1;
            post_plain(RT_environment_set_radius);
            break;
        case 15: {
            rt_payloads::two_values p{0, v1};
            post_bytes(RT_environment_brightness, &p, sizeof p);
            break;
        }
        case 16:
            post_number(RT_environment_gamma, f1);
            break;
        case 17:
            st.environment_offset = f1;
            post_plain(RT_environment_set_offset);
            break;
        case 18: {
            st.background_gamma_override = flag != 0;
            rt_payloads::two_floats p{1.0f, 1.0f};
            if (!st.background_gamma_override) p = {st.background_gamma_pair[1], st.background_gamma_pair[0]};
            post_bytes(RT_background_gamma, &p, sizeof p);
            break;
        }
        case 19:
            std::memcpy(st.faded_color, block->color_a, sizeof st.faded_color);
            post_plain(RT_set_faded_color);
            break;
        case 20:
            post_flag(RT_background_set_visibility, flag);
            break;
        case 21:
            post_number(RT_set_shadow_quality, f1 < 0.5f ? 0.5f : f1 > 5.0f ? 5.0f : f1);
            break;
        case 22:
            st.detailed_shadows = flag;
            post_plain(RT_set_detailed_shadows);
            break;
        case 23:
            post_flag(RT_set_global_illumination, flag);
            o->detailed_indirect_illumination = flag;
            break;
        case 24:
            post_flag(RT_set_fast_update, flag);
            break;
        case 25:
            post_flag(RT_set_ground_illumination, flag);
            break;
        case 26:
            post_flag(RT_realtime_rgba_set, flag);
            break;
        case 27:
            post_flag(RT_realtime_float_set, flag);
            break;
        case 28:
            o->keep_aspect_ratio = flag;
            break;
        case 29:
            o->camera_above_ground = flag;
            break;
        case 30:
        case 60:
            o->bloom_radius = f1;
            o->bloom_intensity = get<float>(block, V2);
            o->vignetting_intensity = get<float>(block, V3);
            o->effects = get<uint8_t>(block, V7);
            if (kind == 60) {
                o->vignetting_color[0] = get<float>(block, V4);
                o->vignetting_color[1] = get<float>(block, V5);
                o->vignetting_color[2] = get<float>(block, V6);
            }
            break;
        case 31: {
            const double* m = get<const double*>(block, V1);
            if (!m) {
                missing_data(kind);
                return false;
            }
            std::memcpy(o->import_transform, m, sizeof o->import_transform);
            break;
        }
        case 32:
            o->hdri_data = get<void*>(block, V1);
            break;
        case 33:
            st.render_options.fps = get<float>(block, V7);
            o->fps = get<float>(block, V7);
            break;
        case 35:
            o->import_mode = 0;
            o->import_merge_groups = 1;
            o->import_merge_objects = 1;
            o->import_up_vector = 1;
            o->import_keep_original = 0;
            o->import_use_camera = nullptr;
            o->import_width = -1;
            o->import_height = -1;
            o->import_use_gamma = 0.0f;
            for (float& c : o->import_use_background_color) c = -1.0f;
            o->import_se = 0;
            o->import_snap_to_ground = block->flag4;
            o->import_center_geometry = block->flag5;
            break;
        case 36: {
            rt_payloads::region p{v1, get<int32_t>(block, V2), get<int32_t>(block, V3),
                                  get<int32_t>(block, V4), get<uint8_t>(block, V5)};
            post_bytes(RT_realtime_region_set, &p, sizeof p);
            break;
        }
        case 37:
            o->vr_data = get<void*>(block, V1);
            break;
        case 38:
            o->lock_resolution = flag;
            break;
        case 39:
            post_value(RT_use_threads, v1);
            break;
        case 40:
            post_number(RT_change_meter_scale, f1);
            break;
        case 41:
            o->meter_scale = f1;
            so->meter_scale = f1;
            break;
        case 42:
            post_flag(RT_set_caustics, flag);
            break;
        case 43:
            o->render_caustics_quality = f1;
            so->caustics_quality = static_cast<int32_t>(f1);
            break;
        case 44:
            post_value(RT_change_indirect_trace_level, v1);
            break;
        case 45:
            o->render_motion_blur = flag;
            so->motion_blur = flag;
            post_flag(RT_refresh_render, 0);
            break;
        case 46:
            post_flag(RT_toggle_render_nurbs, flag);
            break;
        case 48:
            vorn_warning("Cannot set frame number\n");
            break;
        case 49:
            std::memcpy(&o->render_layer_names, reinterpret_cast<const unsigned char*>(block) + V1, 16);
            break;
        case 50:
            so->ordering = flag;
            o->animation_respect_ordering = flag;
            break;
        case 52:
            o->revision = v1;
            break;
        case 53:
            st.time_limit = f1;
            break;
        case 54: {
            const char* text = get<const char*>(block, V1);
            post_pointer(RT_set_scene_set, text ? vorn_string_dup(text) : nullptr);
            break;
        }
        case 56:
            o->work_area_begin_time = f1;
            o->work_area_end_time = get<float>(block, V2);
            o->animation_work_area_begin_time = get<float>(block, V3);
            o->animation_work_area_end_time = get<float>(block, V4);
            break;
        case 57:
            post_flag(RT_set_performance_mode, flag);
            break;
        case 58:
            so->inverted_settings = flag ? 0u : 1u;
            post_flag(RT_refresh_render, 0);
            break;
        case 59: {
            vornObject* object = scene_ ? vorn_object_from_id(scene_, v1) : nullptr;
            if (!object) {
                vorn_warning("Cannot find object with id %d\n", v1);
                return false;
            }
            rt_request* r = post(RT_object_rounded_edges);
            r->payload.object.id = v1;
            r->payload.object.values[0] = get<float>(block, V2);
            r->payload.object.values[1] = get<float>(block, V3);
            post_request(r);
            break;
        }
        case 62: {
            const uint8_t denoise = get<uint8_t>(block, V2);
            const float a = f1, b = get<float>(block, V3);
            if (denoise == (so->denoiser_flag != 0) && a == so->denoiser_values[0] &&
                b == so->denoiser_values[1])
                break;
            so->denoiser_values[0] = a;
            so->denoiser_values[1] = b;
            if (denoise != (so->denoiser_flag != 0)) {
                so->denoiser_flag = denoise;
                post_flag(RT_set_denoiser, denoise);
            }
            break;
        }
        case 63: {
            const char* text = get<const char*>(block, V1);
            o->aspect_ratio = text ? vorn_string_dup(text) : nullptr;
            break;
        }
        case 64:
            o->realtime_motion_blur_mode = v1;
            break;
        case 65:
            o->animation_render_end_frame = v1;
            break;
        case 66: {
            if (v1 == so->engine) break;
            so->engine = v1;
            pause(true, true);
            switch (v1 & 3) {
                case 1:
                    st.set_render_mode(scene_, false, 3, -1, false);
                    break;
                case 3:
                    if (!vorn_use_illum_api(scene_, "pt")) {
                        vorn_load_shared_library(scene_, "vornpt.so", false);
                        vorn_use_illum_api(scene_, "pt");
                    }
                    break;
                default:
                    vorn_use_illum_api(scene_, "realtime_rtrt");
                    break;
            }
            pause(false, false);
            render_restart(false);
            break;
        }
        case 67: {
            vornRender* scene_render = scene_ ? vorn_get_scene_render(scene_) : nullptr;
            vornScene_api* api = scene_render ? scene_render->scene_api() : nullptr;
            vornCamera* camera = scene_ ? vorn_camera_get(scene_) : nullptr;
            if (flag) {
                vornShader* lens = nullptr;
                if (api) {
                    if (api->shader_begin(0, "lens_hdri")) lens = api->shader_current();
                    api->shader_end();
                }
                if (!lens) {
                    vorn_critical("Cannot create hdri shader\n");
                    return true;
                }
                if (camera) camera->lens = lens;
            } else if (camera) {
                camera->lens = nullptr;
            }
            vorn_camera_update(scene_);
            render_restart(false);
            break;
        }
        case 68: {
            const uint32_t id = get<uint32_t>(block, V5);
            if (id != 0) {
                vornGroup_item* item =
                    scene_ ? vorn_group_item_from_id(scene_, static_cast<int>(id)) : nullptr;
                if (!item) {
                    vorn_critical("Invalid id [%u] specified for camera_get\n", id);
                    return false;
                }
                if (item->kind != VORN_ITEM_CAMERA) {
                    vorn_critical("The id specified [%u] is not a camera\n", id);
                    return false;
                }
            }
            rt_payloads::custom_lens p{};
            p.id = id;
            p.name = heap_dup(get<const char*>(block, V1));
            if (const void* lens_block = get<const void*>(block, V3)) {
                std::memcpy(p.block, lens_block, sizeof p.block);
                p.has_block = 1;
            }
            post_bytes(RT_camera_set_custom_lens, &p, sizeof p);
            break;
        }
        case 69: {
            const double* m = get<const double*>(block, V1);
            if (!m) {
                missing_data(kind);
                return false;
            }
            post_bytes(RT_backplate_transform_set, m, 16 * sizeof(double));
            break;
        }
        case 70:
            st.pass_limit.store(v1);
            break;
        case 71:
            o->horizontal_viewport_scale = f1;
            o->vertical_viewport_scale = get<float>(block, V2);
            break;
        case 72:
            post_flag(RT_set_ambient_occlusion_shadows, flag);
            break;
        case 73:
            st.process_again.store(true);
            break;
        case 74:
            o->chromatic_aberration_strength = f1;
            o->chromatic_aberration_color[0] = get<float>(block, V2);
            o->chromatic_aberration_color[1] = get<float>(block, V3);
            o->chromatic_aberration_color[2] = get<float>(block, V4);
            break;
        case 75:
            break;
        case 76:
            st.hold_start.store(v1 != 0);
            break;
        case 77:
            o->env_sampler = v1;
            post_plain(RT_set_env_sampler);
            break;
        case 78:
            post_value(RT_change_renderer, v1);
            break;
        case 79: {
            const uint64_t value = get<uint64_t>(block, V1);
            post_bytes(RT_change_gpu_renderer, &value, sizeof value);
            break;
        }
        case 80:
            client_value_ = v1;
            break;
        case 81:
            client_pointer_ = get<uint64_t>(block, V1);
            break;
        case 82:
            gpu_memory_[0] = get<uint64_t>(block, V1);
            gpu_memory_[1] = get<uint64_t>(block, V3);
            break;
        case 84:
            gpu_client_pointer_ = get<uint64_t>(block, V1);
            break;
        case 85:
            o->gpu_usage = v1;
            break;
        case 86:
            o->perf_gpu_time = f1;
            o->perf_cpu_time = get<float>(block, V2);
            o->perf_scale = get<float>(block, V3);
            break;
        case 87:
            if (flag != (so->saved_flags != 0)) {
                so->saved_flags = flag;
                post_flag(RT_refresh_render, 0);
            }
            break;
        case 88:
            if (scene_) scene_->scene_value = v1;
            break;
        default:
            vorn_critical("Ignore settings flag (%x)\n", kind);
            break;
    }
    return true;
}

bool rt_session::environment_settings_get(void* record, unsigned camera_id, bool alternate) {
    vornCamera* camera = nullptr;
    if (camera_id == 0xFFFFFFFFu) {
        camera = scene_ ? vorn_camera_get(scene_) : nullptr;
    } else {
        vornGroup_item* item =
            scene_ ? vorn_group_item_from_id(scene_, static_cast<int>(camera_id)) : nullptr;
        if (!item) {
            vorn_critical("Invalid id [%u] specified for environment_settings_get\n", camera_id);
            return false;
        }
        if (item->kind != VORN_ITEM_CAMERA) {
            vorn_critical("The id specified [%u] is not a camera\n", camera_id);
            return false;
        }
        camera = item->camera;
    }
    if (!camera) {
        vorn_critical("No camera available?\n");
        return false;
    }
    const bool take_lock = state_ && !is_locked() && !state_->processing.load();
    if (take_lock) lock();
    bool ok = false;
    if (!camera->environment) {
        vorn_critical("Missing environment in camera?\n");
    } else {
        ok = vorn_call_info_shader(ray_, camera->environment,
                                   alternate ? INFO_ENV_SETTINGS_ALT : INFO_ENV_SETTINGS, record) != 0;
    }
    if (take_lock) unlock();
    return ok;
}

bool rt_session::environment_settings_set(const void* record) {
    if (!record || !state_) return true;
    const auto* in = static_cast<const unsigned char*>(record);
    state_->background_gamma_override = in[322] != 0;
    auto* copy = static_cast<unsigned char*>(vorn_malloc(kEnvironmentRecordSize));
    if (!copy) return true;
    std::memcpy(copy, in, kEnvironmentRecordSize);
    for (size_t offset : {size_t{256}, size_t{264}}) {
        const char* text;
        std::memcpy(&text, in + offset, sizeof text);
        char* own = heap_dup(text);
        std::memcpy(copy + offset, &own, sizeof own);
    }
    rt_request* r = post(RT_environment_settings_set);
    rt_payloads::pointer p{copy};
    std::memcpy(r->payload.bytes, &p, sizeof p);
    post_request(r);
    return true;
}
