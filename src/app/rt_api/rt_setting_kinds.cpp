// The settings kinds of slots 51 and 52, one row each: where the value lives, how it is read
// into a block, and what setting it stores or asks of the render thread.

#include "rt_setting_kinds.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <thread>
#include <type_traits>

#include "rt_request.h"
#include "rt_session_environment.h"
#include "rt_session_ground.h"
#include "rt_session_links.h"
#include "rt_setting_payloads.h"
#include "rt_setting_rows.h"
#include "rt_thread_state.h"
#include "vorn/camera.h"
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

// The rows of the kinds of their own, and the functions that only they use.
struct rt_setting_kinds::table : rt_setting_rows {
    static const row rows[];
    static const row* find(unsigned kind);

    // ---- kinds of their own: reading ----
    static bool get_resolution(on& c, vornRT_settings* b) {
        put(b, V1, c.so->width);
        put(b, V2, c.so->height);
        return true;
    }
    static bool get_background_gamma(on& c, vornRT_settings* b) {
        put(b, V1, c.st.background_gamma_pair[0]);
        put(b, V2, c.st.background_gamma_pair[1]);
        return true;
    }
    static bool get_environment_file(on& c, vornRT_settings* b) {
        put(b, V1, c.st.environment_file.c_str());
        return true;
    }
    static bool get_environment_transform(on& c, vornRT_settings* b) {
        put<void*>(b, V1, c.environment.environment_transform(get<uint8_t>(b, V3) != 0));
        return true;
    }
    static bool get_background_gamma_override(on& c, vornRT_settings* b) {
        put_byte(b, V1, c.st.background_gamma_override);
        return true;
    }
    static bool get_faded_color(on& c, vornRT_settings* b) {
        std::memcpy(b->color_a, c.st.faded_color, sizeof b->color_a);
        return true;
    }
    static bool get_effects(on& c, vornRT_settings* b) {
        vornRT_opt* o = c.o;
        put(b, V1, o->bloom_radius);
        put(b, V2, o->bloom_intensity);
        put(b, V3, o->vignetting_intensity);
        put(b, V4, o->vignetting_color[0]);
        put(b, V5, o->vignetting_color[1]);
        put(b, V6, o->vignetting_color[2]);
        put_byte(b, V7, o->effects != 0);
        return true;
    }
    static bool get_import_transform(on& c, vornRT_settings* b) {
        put<void*>(b, V1, c.o->import_transform);
        return true;
    }
    static bool get_fps(on& c, vornRT_settings* b) {
        put(b, V7, c.st.render_options.fps);
        return true;
    }
    static bool get_import(on& c, vornRT_settings* b) {
        vornRT_opt* o = c.o;
        b->flag0 = o->import_mode != 0;
        b->flag1 = o->import_merge_groups != 0;
        b->flag2 = o->import_merge_objects != 0;
        put(b, V4, o->import_up_vector);
        put(b, V1, o->import_use_camera);
        put(b, V5, o->import_width);
        put(b, V6, o->import_height);
        b->flag5 = o->import_center_geometry != 0;
        b->flag4 = o->import_snap_to_ground != 0;
        b->flag3 = o->import_keep_original != 0;
        b->flag8 = o->import_se != 0;
        b->flag6 = o->import_adjust_environment != 0;
        b->flag7 = o->import_adjust_camera != 0;
        put(b, V3, o->import_use_gamma);
        std::memcpy(b->color_c, o->import_use_background_color, sizeof b->color_c);
        put(b, V7, o->fps);
        return true;
    }
    static bool get_region(on& c, vornRT_settings* b) {
        vornRT_opt* o = c.o;
        put(b, V1, o->realtime_region_sx);
        put(b, V2, o->realtime_region_ex);
        put(b, V3, o->realtime_region_sy);
        put(b, V4, o->realtime_region_ey);
        put_byte(b, V5, o->realtime_region_rendering != 0);
        return true;
    }
    static bool get_threads(on& c, vornRT_settings* b) {
        int32_t threads = c.so->threads;
        if (threads < 1) threads = c.l.scene ? vorn_thread_count(c.l.scene) : 0;
        if (threads < 1) threads = static_cast<int32_t>(std::thread::hardware_concurrency());
        put(b, V1, threads);
        return true;
    }
    static bool get_frame(on& c, vornRT_settings* b) {
        put(b, V1, static_cast<int32_t>(c.so->frame_number));
        put(b, V2, static_cast<int32_t>(c.so->frame_count));
        return true;
    }
    static bool get_layer_names(on& c, vornRT_settings* b) {
        std::memcpy(reinterpret_cast<unsigned char*>(b) + V1, &c.o->render_layer_names, 16);
        return true;
    }
    static bool get_paused(on& c, vornRT_settings* b) {
        put_byte(b, V1, c.st.paused.load());
        return true;
    }
    static bool get_work_area(on& c, vornRT_settings* b) {
        vornRT_opt* o = c.o;
        put(b, V1, o->work_area_begin_time);
        put(b, V2, o->work_area_end_time);
        put(b, V3, o->animation_work_area_begin_time);
        put(b, V4, o->animation_work_area_end_time);
        return true;
    }
    static bool get_rounded_edges(on& c, vornRT_settings* b) {
        const int32_t id = get<int32_t>(b, V1);
        c.st.scene_lock();
        vornObject* object = c.l.scene ? vorn_object_from_id(c.l.scene, id) : nullptr;
        if (!object) {
            vorn_critical("Cannot find object with id %d\n", id);
            c.st.scene_unlock();
            return false;
        }
        put<uint8_t>(b, V4, 0);
        float values[2] = {0.0f, 0.0f};
        if (object->info(c.l.ray, VORN_OBJECT_QUERY_ROUNDED_EDGES, values)) {
            put(b, V2, values[0]);
            put(b, V3, values[1]);
            put<uint8_t>(b, V4, 1);
        }
        c.st.scene_unlock();
        return true;
    }
    static bool get_render_time(on& c, vornRT_settings* b) {
        const rt_thread_state& st = c.st;
        double t = st.render_time;
        if (!st.paused.load() && !st.pause_requested.load() && st.render_start > 0.0)
            t = vorn_get_time() - st.render_start + st.render_time;
        put(b, V1, t);
        return true;
    }
    static bool get_denoiser(on& c, vornRT_settings* b) {
        put_byte(b, V2, c.so->denoiser_flag != 0);
        put(b, V1, c.so->denoiser_values[0]);
        put(b, V3, c.so->denoiser_values[1]);
        return true;
    }
    static bool get_custom_lens(on&, vornRT_settings* b) {
        vorn_critical("Cannot extract custom lens name yet\n");
        put<void*>(b, V1, nullptr);
        return true;
    }
    static bool get_backplate_transform(on& c, vornRT_settings* b) {
        put<void*>(b, V1, c.environment.backplate_transform());
        return true;
    }
    static bool get_pass_limit(on& c, vornRT_settings* b) {
        put(b, V1, c.st.pass_limit.load());
        return true;
    }
    static bool get_viewport_scale(on& c, vornRT_settings* b) {
        put(b, V1, c.o->horizontal_viewport_scale);
        put(b, V2, c.o->vertical_viewport_scale);
        return true;
    }
    static bool get_chromatic_aberration(on& c, vornRT_settings* b) {
        vornRT_opt* o = c.o;
        put(b, V1, o->chromatic_aberration_strength);
        put(b, V2, o->chromatic_aberration_color[0]);
        put(b, V3, o->chromatic_aberration_color[1]);
        put(b, V4, o->chromatic_aberration_color[2]);
        return true;
    }
    static bool get_hold_start(on& c, vornRT_settings* b) {
        put<int32_t>(b, V1, c.st.hold_start.load() ? 1 : 0);
        return true;
    }
    static bool get_gpu_memory(on& c, vornRT_settings* b) {
        put(b, V1, c.kinds.gpu_memory_[0]);
        put(b, V3, c.kinds.gpu_memory_[1]);
        return true;
    }
    static bool get_gpu_status(on& c, vornRT_settings* b) {
        vornScene* scene = c.l.scene;
        vornIllum_api* gpupt = scene ? vorn_find_illum_api(scene, "gpupt") : nullptr;
        put<int32_t>(b, V1, gpupt ? gpupt->get_status(*scene) : -1);
        return true;
    }
    static bool get_performance(on& c, vornRT_settings* b) {
        put(b, V1, c.o->perf_gpu_time);
        put(b, V2, c.o->perf_cpu_time);
        put(b, V3, c.o->perf_scale);
        return true;
    }
    static bool get_scene_value(on& c, vornRT_settings* b) {
        put(b, V1, c.l.scene ? c.l.scene->scene_value : 0);
        return true;
    }

    // ---- kinds of their own: setting ----
    static bool set_resolution(on& c, const vornRT_settings* b, unsigned) {
        rt_payloads::two_values p{value_of(b), get<int32_t>(b, V2)};
        post_bytes(c, RT_change_render_resolution, &p, sizeof p);
        if (c.l.realtime_sampler) c.l.realtime_sampler->skip_frame(true);
        c.st.sampler_interrupted.store(true);
        return true;
    }
    static bool set_background_gamma(on& c, const vornRT_settings* b, unsigned) {
        c.st.background_gamma_pair[0] = number_of(b);
        c.st.background_gamma_pair[1] = get<float>(b, V2);
        c.st.background_gamma_changed.fetch_or(1);
        return true;
    }
    static bool set_environment_file(on& c, const vornRT_settings* b, unsigned kind) {
        const char* text = get<const char*>(b, V1);
        if (!text) return missing_data(kind);
        post_pointer(c, RT_environment_map_load, heap_dup(text));
        return true;
    }
    static bool set_environment_transform(on& c, const vornRT_settings* b, unsigned kind) {
        const double* m = get<const double*>(b, V1);
        if (!m) return missing_data(kind);
        rt_payloads::matrix_flag p{};
        std::memcpy(p.matrix, m, sizeof p.matrix);
        p.flag = get<uint8_t>(b, V3);
        post_bytes(c, get<uint8_t>(b, V3 + 1) ? RT_environment_transform_fast : RT_environment_transform, &p,
                   sizeof p);
        return true;
    }
    static bool set_radius(on& c, const vornRT_settings* b, unsigned) {
        const float f = number_of(b);
        c.st.radius = f < 1.0f ? 1.0f : f > 1000000.0f ? 1000000.0f : f;
        post_plain(c, RT_environment_set_radius);
        return true;
    }
    static bool set_brightness(on& c, const vornRT_settings* b, unsigned) {
        rt_payloads::two_values p{0, value_of(b)};
        post_bytes(c, RT_environment_brightness, &p, sizeof p);
        return true;
    }
    static bool set_environment_offset(on& c, const vornRT_settings* b, unsigned) {
        c.st.environment_offset = number_of(b);
        post_plain(c, RT_environment_set_offset);
        return true;
    }
    static bool set_background_gamma_override(on& c, const vornRT_settings* b, unsigned) {
        rt_thread_state& st = c.st;
        st.background_gamma_override = flag_of(b) != 0;
        rt_payloads::two_floats p{1.0f, 1.0f};
        if (!st.background_gamma_override) p = {st.background_gamma_pair[1], st.background_gamma_pair[0]};
        post_bytes(c, RT_background_gamma, &p, sizeof p);
        return true;
    }
    static bool set_faded_color(on& c, const vornRT_settings* b, unsigned) {
        std::memcpy(c.st.faded_color, b->color_a, sizeof c.st.faded_color);
        post_plain(c, RT_set_faded_color);
        return true;
    }
    static bool set_global_illumination(on& c, const vornRT_settings* b, unsigned) {
        post_flag(c, RT_set_global_illumination, flag_of(b));
        c.o->detailed_indirect_illumination = flag_of(b);
        return true;
    }
    // Kind 30 leaves the vignetting colour as it is; kind 60 sets it too.
    static bool set_effects(on& c, const vornRT_settings* b, unsigned kind) {
        vornRT_opt* o = c.o;
        o->bloom_radius = number_of(b);
        o->bloom_intensity = get<float>(b, V2);
        o->vignetting_intensity = get<float>(b, V3);
        o->effects = get<uint8_t>(b, V7);
        if (kind == 60) {
            o->vignetting_color[0] = get<float>(b, V4);
            o->vignetting_color[1] = get<float>(b, V5);
            o->vignetting_color[2] = get<float>(b, V6);
        }
        return true;
    }
    static bool set_import_transform(on& c, const vornRT_settings* b, unsigned kind) {
        const double* m = get<const double*>(b, V1);
        if (!m) return missing_data(kind);
        std::memcpy(c.o->import_transform, m, sizeof c.o->import_transform);
        return true;
    }
    static bool set_fps(on& c, const vornRT_settings* b, unsigned) {
        c.st.render_options.fps = get<float>(b, V7);
        c.o->fps = get<float>(b, V7);
        return true;
    }
    // Kind 35 puts the import settings back to their defaults, keeping the two flags it is given.
    static bool set_import_defaults(on& c, const vornRT_settings* b, unsigned) {
        vornRT_opt* o = c.o;
        o->import_mode = 0;
        o->import_merge_groups = 1;
        o->import_merge_objects = 1;
        o->import_up_vector = 1;
        o->import_keep_original = 0;
        o->import_use_camera = nullptr;
        o->import_width = -1;
        o->import_height = -1;
        o->import_use_gamma = 0.0f;
        for (float& colour : o->import_use_background_color) colour = -1.0f;
        o->import_se = 0;
        o->import_snap_to_ground = b->flag4;
        o->import_center_geometry = b->flag5;
        return true;
    }
    static bool set_region(on& c, const vornRT_settings* b, unsigned) {
        rt_payloads::region p{value_of(b), get<int32_t>(b, V2), get<int32_t>(b, V3), get<int32_t>(b, V4),
                              get<uint8_t>(b, V5)};
        post_bytes(c, RT_realtime_region_set, &p, sizeof p);
        return true;
    }
    static bool set_meter_scale_now(on& c, const vornRT_settings* b, unsigned) {
        c.o->meter_scale = number_of(b);
        c.so->meter_scale = number_of(b);
        return true;
    }
    static bool set_caustics_quality(on& c, const vornRT_settings* b, unsigned) {
        c.o->render_caustics_quality = number_of(b);
        c.so->caustics_quality = static_cast<int32_t>(number_of(b));
        return true;
    }
    static bool set_motion_blur(on& c, const vornRT_settings* b, unsigned) {
        c.o->render_motion_blur = flag_of(b);
        c.so->motion_blur = flag_of(b);
        post_flag(c, RT_refresh_render, 0);
        return true;
    }
    static bool set_frame(on&, const vornRT_settings*, unsigned) {
        vorn_warning("Cannot set frame number\n");
        return true;
    }
    static bool set_layer_names(on& c, const vornRT_settings* b, unsigned) {
        std::memcpy(&c.o->render_layer_names, reinterpret_cast<const unsigned char*>(b) + V1, 16);
        return true;
    }
    static bool set_ordering(on& c, const vornRT_settings* b, unsigned) {
        c.so->ordering = flag_of(b);
        c.o->animation_respect_ordering = flag_of(b);
        return true;
    }
    static bool set_time_limit(on& c, const vornRT_settings* b, unsigned) {
        c.st.time_limit = number_of(b);
        return true;
    }
    static bool set_scene_set(on& c, const vornRT_settings* b, unsigned) {
        const char* text = get<const char*>(b, V1);
        post_pointer(c, RT_set_scene_set, text ? vorn_string_dup(text) : nullptr);
        return true;
    }
    static bool set_work_area(on& c, const vornRT_settings* b, unsigned) {
        vornRT_opt* o = c.o;
        o->work_area_begin_time = number_of(b);
        o->work_area_end_time = get<float>(b, V2);
        o->animation_work_area_begin_time = get<float>(b, V3);
        o->animation_work_area_end_time = get<float>(b, V4);
        return true;
    }
    static bool set_inverted(on& c, const vornRT_settings* b, unsigned) {
        c.so->inverted_settings = flag_of(b) ? 0u : 1u;
        post_flag(c, RT_refresh_render, 0);
        return true;
    }
    static bool set_rounded_edges(on& c, const vornRT_settings* b, unsigned) {
        const int32_t id = value_of(b);
        vornObject* object = c.l.scene ? vorn_object_from_id(c.l.scene, id) : nullptr;
        if (!object) {
            vorn_warning("Cannot find object with id %d\n", id);
            return false;
        }
        rt_request* r = c.l.post(RT_object_rounded_edges);
        r->payload.object.id = id;
        r->payload.object.values[0] = get<float>(b, V2);
        r->payload.object.values[1] = get<float>(b, V3);
        c.l.post_request(r);
        return true;
    }
    // The denoiser's values are stored; only a change of its flag is a request.
    static bool set_denoiser(on& c, const vornRT_settings* b, unsigned) {
        vornOptions* so = c.so;
        const uint8_t denoise = get<uint8_t>(b, V2);
        const float first = number_of(b), second = get<float>(b, V3);
        if (denoise == (so->denoiser_flag != 0) && first == so->denoiser_values[0] &&
            second == so->denoiser_values[1])
            return true;
        so->denoiser_values[0] = first;
        so->denoiser_values[1] = second;
        if (denoise != (so->denoiser_flag != 0)) {
            so->denoiser_flag = denoise;
            post_flag(c, RT_set_denoiser, denoise);
        }
        return true;
    }
    static bool set_aspect_ratio(on& c, const vornRT_settings* b, unsigned) {
        const char* text = get<const char*>(b, V1);
        c.o->aspect_ratio = text ? vorn_string_dup(text) : nullptr;
        return true;
    }
    // A new engine is switched to with the rendering paused, and the rendering restarts.
    static bool set_engine(on& c, const vornRT_settings* b, unsigned) {
        const int32_t engine = value_of(b);
        if (engine == c.so->engine) return true;
        c.so->engine = engine;
        vornRT_api& s = *c.l.session;
        s.pause(true, true);
        switch (engine & 3) {
            case 1:
                c.st.set_render_mode(c.l.scene, false, 3, -1, false);
                break;
            case 3:
                if (!vorn_use_illum_api(c.l.scene, "pt")) {
                    vorn_load_shared_library(c.l.scene, "vornpt.so", false);
                    vorn_use_illum_api(c.l.scene, "pt");
                }
                break;
            default:
                vorn_use_illum_api(c.l.scene, "realtime_rtrt");
                break;
        }
        s.pause(false, false);
        s.render_restart(false);
        return true;
    }
    // The current camera's lens becomes an HDRI lens, or plain again.
    static bool set_hdri_lens(on& c, const vornRT_settings* b, unsigned) {
        vornScene* scene = c.l.scene;
        vornRender* scene_render = scene ? vorn_get_scene_render(scene) : nullptr;
        vornScene_api* api = scene_render ? scene_render->scene_api() : nullptr;
        vornCamera* camera = scene ? vorn_camera_get(scene) : nullptr;
        if (flag_of(b)) {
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
        vorn_camera_update(scene);
        c.l.session->render_restart(false);
        return true;
    }
    static bool set_custom_lens(on& c, const vornRT_settings* b, unsigned) {
        const uint32_t id = get<uint32_t>(b, V5);
        if (id != 0) {
            vornGroup_item* item =
                c.l.scene ? vorn_group_item_from_id(c.l.scene, static_cast<int>(id)) : nullptr;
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
        p.name = heap_dup(get<const char*>(b, V1));
        if (const void* lens_block = get<const void*>(b, V3)) {
            std::memcpy(p.block, lens_block, sizeof p.block);
            p.has_block = 1;
        }
        post_bytes(c, RT_camera_set_custom_lens, &p, sizeof p);
        return true;
    }
    static bool set_backplate_transform(on& c, const vornRT_settings* b, unsigned kind) {
        const double* m = get<const double*>(b, V1);
        if (!m) return missing_data(kind);
        post_bytes(c, RT_backplate_transform_set, m, 16 * sizeof(double));
        return true;
    }
    static bool set_pass_limit(on& c, const vornRT_settings* b, unsigned) {
        c.st.pass_limit.store(value_of(b));
        return true;
    }
    static bool set_viewport_scale(on& c, const vornRT_settings* b, unsigned) {
        c.o->horizontal_viewport_scale = number_of(b);
        c.o->vertical_viewport_scale = get<float>(b, V2);
        return true;
    }
    static bool set_process_again(on& c, const vornRT_settings*, unsigned) {
        c.st.process_again.store(true);
        return true;
    }
    static bool set_chromatic_aberration(on& c, const vornRT_settings* b, unsigned) {
        vornRT_opt* o = c.o;
        o->chromatic_aberration_strength = number_of(b);
        o->chromatic_aberration_color[0] = get<float>(b, V2);
        o->chromatic_aberration_color[1] = get<float>(b, V3);
        o->chromatic_aberration_color[2] = get<float>(b, V4);
        return true;
    }
    static bool set_hold_start(on& c, const vornRT_settings* b, unsigned) {
        c.st.hold_start.store(value_of(b) != 0);
        return true;
    }
    static bool set_env_sampler(on& c, const vornRT_settings* b, unsigned) {
        c.o->env_sampler = value_of(b);
        post_plain(c, RT_set_env_sampler);
        return true;
    }
    static bool set_gpu_renderer(on& c, const vornRT_settings* b, unsigned) {
        const uint64_t value = get<uint64_t>(b, V1);
        post_bytes(c, RT_change_gpu_renderer, &value, sizeof value);
        return true;
    }
    static bool set_gpu_memory(on& c, const vornRT_settings* b, unsigned) {
        c.kinds.gpu_memory_[0] = get<uint64_t>(b, V1);
        c.kinds.gpu_memory_[1] = get<uint64_t>(b, V3);
        return true;
    }
    static bool set_performance(on& c, const vornRT_settings* b, unsigned) {
        c.o->perf_gpu_time = number_of(b);
        c.o->perf_cpu_time = get<float>(b, V2);
        c.o->perf_scale = get<float>(b, V3);
        return true;
    }
    // Only a change of the saved flag refreshes the rendering.
    static bool set_saved_flags(on& c, const vornRT_settings* b, unsigned) {
        const uint8_t flag = flag_of(b);
        if (flag != (c.so->saved_flags != 0)) {
            c.so->saved_flags = flag;
            post_flag(c, RT_refresh_render, 0);
        }
        return true;
    }
    static bool set_scene_value(on& c, const vornRT_settings* b, unsigned) {
        if (c.l.scene) c.l.scene->scene_value = value_of(b);
        return true;
    }
};

using ts = rt_thread_state;

// Ordered by kind.
// clang-format off
const rt_setting_rows::row rt_setting_kinds::table::rows[] = {
    {1,  get_resolution,                                        set_resolution},
    {2,  get_background_gamma,                                  set_background_gamma},
    {3,  get_field<&vornRT_opt::realtime_trace_level>,          post_value_of<RT_change_realtime_trace_level>},
    {9,  get_environment_file,                                  set_environment_file},
    {10, get_environment_transform,                             set_environment_transform},
    {12, get_nothing,                                           post_only<RT_environment_refresh>},
    {13, get_field<&ts::environment_visible>,                   post_flag_of<RT_environment_set_visibility>},
    {14, get_field<&ts::radius>,                                set_radius},
    {15, get_field<&ts::brightness>,                            set_brightness},
    {16, get_field<&ts::gamma>,                                 post_number_of<RT_environment_gamma>},
    {17, get_field<&ts::environment_offset>,                    set_environment_offset},
    {18, get_background_gamma_override,                         set_background_gamma_override},
    {19, get_faded_color,                                       set_faded_color},
    {20, get_field<&ts::background_visible>,                    post_flag_of<RT_background_set_visibility>},
    {23, get_flag<&vornRT_opt::detailed_indirect_illumination>, set_global_illumination},
    {24, get_flag<&vornOptions::fast_update_flag>,              post_flag_of<RT_set_fast_update>},
    {25, get_flag<&vornRT_opt::ground_indirect_illumination>,   post_flag_of<RT_set_ground_illumination>},
    {26, get_flag<&vornOptions::alpha_output>,                  post_flag_of<RT_realtime_rgba_set>},
    {27, get_flag<&vornOptions::float_output>,                  post_flag_of<RT_realtime_float_set>},
    {28, get_flag<&vornRT_opt::keep_aspect_ratio>,              set_flag<&vornRT_opt::keep_aspect_ratio>},
    {29, get_flag<&vornRT_opt::camera_above_ground>,            set_flag<&vornRT_opt::camera_above_ground>},
    {30, get_effects,                                           set_effects},
    {31, get_import_transform,                                  set_import_transform},
    {32, get_field<&vornRT_opt::hdri_data>,                     set_field<&vornRT_opt::hdri_data>},
    {33, get_fps,                                               set_fps},
    {34, get_import,                                            nullptr},
    {35, get_nothing,                                           set_import_defaults},
    {36, get_region,                                            set_region},
    {37, get_field<&vornRT_opt::vr_data>,                       set_field<&vornRT_opt::vr_data>},
    {38, get_flag<&vornRT_opt::lock_resolution>,                set_flag<&vornRT_opt::lock_resolution>},
    {39, get_threads,                                           post_value_of<RT_use_threads>},
    {40, get_field<&vornRT_opt::meter_scale>,                   post_number_of<RT_change_meter_scale>},
    {41, nullptr,                                               set_meter_scale_now},
    {42, get_flag<&vornRT_opt::render_focused_caustics>,        post_flag_of<RT_set_caustics>},
    {43, get_field<&vornRT_opt::render_caustics_quality>,       set_caustics_quality},
    {44, get_field<&vornOptions::indirect_depth>,               post_value_of<RT_change_indirect_trace_level>},
    {45, get_flag<&vornRT_opt::render_motion_blur>,             set_motion_blur},
    {46, get_flag<&vornOptions::nurbs>,                         post_flag_of<RT_toggle_render_nurbs>},
    {48, get_frame,                                             set_frame},
    {49, get_layer_names,                                       set_layer_names},
    {50, get_flag<&vornOptions::ordering>,                      set_ordering},
    {52, get_field<&vornRT_opt::revision>,                      set_field<&vornRT_opt::revision>},
    {53, get_field<&ts::time_limit>,                            set_time_limit},
    {54, get_field<&vornRT_opt::active_scene_set>,              set_scene_set},
    {55, get_paused,                                            nullptr},
    {56, get_work_area,                                         set_work_area},
    {57, get_flag<&vornRT_opt::performance_mode>,               post_flag_of<RT_set_performance_mode>},
    {58, nullptr,                                               set_inverted},
    {59, get_rounded_edges,                                     set_rounded_edges},
    {60, get_effects,                                           set_effects},
    {61, get_render_time,                                       nullptr},
    {62, get_denoiser,                                          set_denoiser},
    {63, get_field<&vornRT_opt::aspect_ratio>,                  set_aspect_ratio},
    {64, get_field<&vornRT_opt::realtime_motion_blur_mode>,     set_field<&vornRT_opt::realtime_motion_blur_mode>},
    {65, get_field<&vornRT_opt::animation_render_end_frame>,    set_field<&vornRT_opt::animation_render_end_frame>},
    {66, get_field<&vornOptions::engine>,                       set_engine},
    {67, nullptr,                                               set_hdri_lens},
    {68, get_custom_lens,                                       set_custom_lens},
    {69, get_backplate_transform,                               set_backplate_transform},
    {70, get_pass_limit,                                        set_pass_limit},
    {71, get_viewport_scale,                                    set_viewport_scale},
    {73, nullptr,                                               set_process_again},
    {74, get_chromatic_aberration,                              set_chromatic_aberration},
    {75, nullptr,                                               set_nothing},
    {76, get_hold_start,                                        set_hold_start},
    {77, get_field<&vornRT_opt::env_sampler>,                   set_env_sampler},
    {78, get_field<&ts::render_mode>,                           post_value_of<RT_change_renderer>},
    {79, get_field<&ts::gpu_settings>,                          set_gpu_renderer},
    {80, get_field<&rt_setting_kinds::client_value_>,                 set_field<&rt_setting_kinds::client_value_>},
    {81, get_field<&rt_setting_kinds::client_pointer_>,               set_field<&rt_setting_kinds::client_pointer_>},
    {82, get_gpu_memory,                                        set_gpu_memory},
    {83, get_gpu_status,                                        nullptr},
    {84, get_field<&rt_setting_kinds::gpu_client_pointer_>,           set_field<&rt_setting_kinds::gpu_client_pointer_>},
    {85, get_field<&vornRT_opt::gpu_usage>,                     set_field<&vornRT_opt::gpu_usage>},
    {86, get_performance,                                       set_performance},
    {87, get_flag<&vornOptions::saved_flags>,                   set_saved_flags},
    {88, get_scene_value,                                       set_scene_value},
    {89, get_field<&rt_setting_kinds::session_buffer_>,               nullptr},
};
// clang-format on

// The ground's and the shadows' kinds are rt_session_ground's rows.
const rt_setting_rows::row* rt_setting_kinds::table::find(unsigned kind) {
    if (const row* r = find_in(rows, kind)) return r;
    return rt_session_ground::find(kind);
}

// A session without an options record reads the defaults (and never writes them).
bool rt_setting_kinds::settings_get(vornRT_settings* block, unsigned kind) {
    if (!links_.state) {
        vorn_warning("API not initialized\n");
        return false;
    }
    if (!block) return false;
    static vornRT_opt defaults;  // read only: the rows that read never write
    static vornOptions default_scene_options;
    table::on c{links_,
                *links_.state,
                links_.options ? links_.options : &defaults,
                links_.scene ? &links_.scene->options : &default_scene_options,
                *this,
                environment_};
    const table::row* r = table::find(kind);
    if (!r || !r->get) {
        vorn_critical("Unknown settings flag (%x) [%u]\n", kind, kind);
        return true;
    }
    return r->get(c, block);
}

bool rt_setting_kinds::settings_set(const vornRT_settings* block, unsigned kind) {
    if (!links_.state) {
        vorn_warning("API not initialized\n");
        return false;
    }
    if (!block) return false;
    table::on c{links_,
                *links_.state,
                links_.options ? links_.options : &unset_options_,
                links_.scene ? &links_.scene->options : &unset_scene_options_,
                *this,
                environment_};
    const table::row* r = table::find(kind);
    if (!r || !r->set) {
        vorn_critical("Ignore settings flag (%x)\n", kind);
        return true;
    }
    return r->set(c, block, kind);
}
