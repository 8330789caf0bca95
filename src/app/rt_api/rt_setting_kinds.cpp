// The settings kinds of slots 51 and 52, one row each: where the value lives, how it is read
// into a block, and what setting it stores or asks of the render thread.

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <thread>
#include <type_traits>

#include "rt_request.h"
#include "rt_session.h"
#include "rt_setting_payloads.h"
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

namespace {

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
void put_byte(vornRT_settings* b, size_t offset, bool v) {
    put<uint8_t>(b, offset, v ? 1 : 0);
}
constexpr size_t V1 = 40, V2 = 44, V3 = 48, V4 = 52, V5 = 56, V6 = 60, V7 = 64;

uint8_t flag_of(const vornRT_settings* b) {
    return get<uint8_t>(b, V1);
}
int32_t value_of(const vornRT_settings* b) {
    return get<int32_t>(b, V1);
}
float number_of(const vornRT_settings* b) {
    return get<float>(b, V1);
}

char* heap_dup(const char* text) {
    return text ? strdup(text) : nullptr;
}

bool missing_data(unsigned kind) {
    vorn_critical("Missing data for settings flag (%x)\n", kind);
    return false;
}

}  // namespace

struct rt_session::setting_kinds {
    // What a row's functions work on: the session, its render thread's state, the options record
    // and the scene's options (or the stand-ins when there are none).
    struct on {
        rt_session& s;
        rt_thread_state& st;
        vornRT_opt* o;
        vornOptions* so;
    };
    using get_fn = bool (*)(on&, vornRT_settings*);
    using set_fn = bool (*)(on&, const vornRT_settings*, unsigned kind);
    struct row {
        unsigned kind;
        get_fn get;  // null: the kind cannot be read
        set_fn set;  // null: the kind cannot be set
    };
    static const row rows[];
    static const row* find(unsigned kind);

    // ---- requests ----
    static void post_flag(on& c, int32_t kind, uint8_t value) {
        rt_request* r = c.s.post(kind);
        r->payload.flag = value;
        c.s.post_request(r);
    }
    static void post_value(on& c, int32_t kind, int32_t value) {
        rt_request* r = c.s.post(kind);
        r->payload.value = value;
        c.s.post_request(r);
    }
    static void post_number(on& c, int32_t kind, float value) {
        rt_request* r = c.s.post(kind);
        r->payload.number = value;
        c.s.post_request(r);
    }
    static void post_bytes(on& c, int32_t kind, const void* data, size_t size) {
        rt_request* r = c.s.post(kind);
        std::memcpy(r->payload.bytes, data, size);
        c.s.post_request(r);
    }
    static void post_pointer(on& c, int32_t kind, void* pointer) {
        rt_payloads::pointer p{pointer};
        post_bytes(c, kind, &p, sizeof p);
    }
    static void post_plain(on& c, int32_t kind) { c.s.post_request(c.s.post(kind)); }

    // ---- the common forms: a field read as it is or as a flag byte, a field stored, a request ----
    // The record a field belongs to: the options record, the scene's options, the render
    // thread's state or the session.
    template <class M>
    struct field_of;
    template <class C, class V>
    struct field_of<V C::*> {
        using owner = C;
        using value = V;
    };
    template <auto F>
    static auto& field(on& c) {
        using owner = typename field_of<decltype(F)>::owner;
        if constexpr (std::is_same_v<owner, vornRT_opt>)
            return c.o->*F;
        else if constexpr (std::is_same_v<owner, vornOptions>)
            return c.so->*F;
        else if constexpr (std::is_same_v<owner, rt_thread_state>)
            return c.st.*F;
        else
            return c.s.*F;
    }
    template <auto F>
    static bool get_field(on& c, vornRT_settings* b) {
        put(b, V1, field<F>(c));
        return true;
    }
    template <auto F>
    static bool get_flag(on& c, vornRT_settings* b) {
        put_byte(b, V1, field<F>(c) != 0);
        return true;
    }
    static bool get_nothing(on&, vornRT_settings*) { return true; }

    // The field takes the block's first value in its own type, or its flag byte.
    template <auto F>
    static bool set_field(on& c, const vornRT_settings* b, unsigned) {
        field<F>(c) = get<typename field_of<decltype(F)>::value>(b, V1);
        return true;
    }
    template <auto F>
    static bool set_flag(on& c, const vornRT_settings* b, unsigned) {
        field<F>(c) = flag_of(b);
        return true;
    }
    // The field takes the flag, and the request applies it.
    template <auto F, int32_t R>
    static bool set_flag_post(on& c, const vornRT_settings* b, unsigned) {
        field<F>(c) = flag_of(b);
        post_plain(c, R);
        return true;
    }
    template <int32_t R>
    static bool post_flag_of(on& c, const vornRT_settings* b, unsigned) {
        post_flag(c, R, flag_of(b));
        return true;
    }
    template <int32_t R>
    static bool post_value_of(on& c, const vornRT_settings* b, unsigned) {
        post_value(c, R, value_of(b));
        return true;
    }
    template <int32_t R>
    static bool post_number_of(on& c, const vornRT_settings* b, unsigned) {
        post_number(c, R, number_of(b));
        return true;
    }
    template <int32_t R>
    static bool post_only(on& c, const vornRT_settings*, unsigned) {
        post_plain(c, R);
        return true;
    }
    static bool set_nothing(on&, const vornRT_settings*, unsigned) { return true; }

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
    static bool get_ground_shadow_color(on& c, vornRT_settings* b) {
        std::memcpy(b->color_b, c.st.ground_shadow_color, sizeof b->color_b);
        return true;
    }
    static bool get_environment_file(on& c, vornRT_settings* b) {
        put(b, V1, c.st.environment_file.c_str());
        return true;
    }
    static bool get_environment_transform(on& c, vornRT_settings* b) {
        put<void*>(b, V1, c.s.environment_.environment_transform(get<uint8_t>(b, V3) != 0));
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
        if (threads < 1) threads = c.s.links_.scene ? vorn_thread_count(c.s.links_.scene) : 0;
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
        vornObject* object = c.s.links_.scene ? vorn_object_from_id(c.s.links_.scene, id) : nullptr;
        if (!object) {
            vorn_critical("Cannot find object with id %d\n", id);
            c.st.scene_unlock();
            return false;
        }
        put<uint8_t>(b, V4, 0);
        float values[2] = {0.0f, 0.0f};
        if (object->info(c.s.links_.ray, VORN_OBJECT_QUERY_ROUNDED_EDGES, values)) {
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
        put<void*>(b, V1, c.s.environment_.backplate_transform());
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
        put(b, V1, c.s.gpu_memory_[0]);
        put(b, V3, c.s.gpu_memory_[1]);
        return true;
    }
    static bool get_gpu_status(on& c, vornRT_settings* b) {
        vornScene* scene = c.s.links_.scene;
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
        put(b, V1, c.s.links_.scene ? c.s.links_.scene->scene_value : 0);
        return true;
    }

    // ---- kinds of their own: setting ----
    static bool set_resolution(on& c, const vornRT_settings* b, unsigned) {
        rt_payloads::two_values p{value_of(b), get<int32_t>(b, V2)};
        post_bytes(c, RT_change_render_resolution, &p, sizeof p);
        if (c.s.links_.realtime_sampler) c.s.links_.realtime_sampler->skip_frame(true);
        c.st.sampler_interrupted.store(true);
        return true;
    }
    static bool set_background_gamma(on& c, const vornRT_settings* b, unsigned) {
        c.st.background_gamma_pair[0] = number_of(b);
        c.st.background_gamma_pair[1] = get<float>(b, V2);
        c.st.background_gamma_changed.fetch_or(1);
        return true;
    }
    static bool set_ground_shadow_color(on& c, const vornRT_settings* b, unsigned) {
        std::memcpy(c.st.ground_shadow_color, b->color_b, sizeof c.st.ground_shadow_color);
        post_plain(c, RT_set_ground_shadow_color);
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
    static bool set_shadow_quality(on& c, const vornRT_settings* b, unsigned) {
        const float f = number_of(b);
        post_number(c, RT_set_shadow_quality, f < 0.5f ? 0.5f : f > 5.0f ? 5.0f : f);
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
        vornObject* object = c.s.links_.scene ? vorn_object_from_id(c.s.links_.scene, id) : nullptr;
        if (!object) {
            vorn_warning("Cannot find object with id %d\n", id);
            return false;
        }
        rt_request* r = c.s.post(RT_object_rounded_edges);
        r->payload.object.id = id;
        r->payload.object.values[0] = get<float>(b, V2);
        r->payload.object.values[1] = get<float>(b, V3);
        c.s.post_request(r);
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
        rt_session& s = c.s;
        s.pause(true, true);
        switch (engine & 3) {
            case 1:
                c.st.set_render_mode(s.links_.scene, false, 3, -1, false);
                break;
            case 3:
                if (!vorn_use_illum_api(s.links_.scene, "pt")) {
                    vorn_load_shared_library(s.links_.scene, "vornpt.so", false);
                    vorn_use_illum_api(s.links_.scene, "pt");
                }
                break;
            default:
                vorn_use_illum_api(s.links_.scene, "realtime_rtrt");
                break;
        }
        s.pause(false, false);
        s.render_restart(false);
        return true;
    }
    // The current camera's lens becomes an HDRI lens, or plain again.
    static bool set_hdri_lens(on& c, const vornRT_settings* b, unsigned) {
        vornScene* scene = c.s.links_.scene;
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
        c.s.render_restart(false);
        return true;
    }
    static bool set_custom_lens(on& c, const vornRT_settings* b, unsigned) {
        const uint32_t id = get<uint32_t>(b, V5);
        if (id != 0) {
            vornGroup_item* item =
                c.s.links_.scene ? vorn_group_item_from_id(c.s.links_.scene, static_cast<int>(id)) : nullptr;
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
        c.s.gpu_memory_[0] = get<uint64_t>(b, V1);
        c.s.gpu_memory_[1] = get<uint64_t>(b, V3);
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
        if (c.s.links_.scene) c.s.links_.scene->scene_value = value_of(b);
        return true;
    }
};

using ts = rt_thread_state;

// Ordered by kind.
// clang-format off
const rt_session::setting_kinds::row rt_session::setting_kinds::rows[] = {
    {1,  get_resolution,                                        set_resolution},
    {2,  get_background_gamma,                                  set_background_gamma},
    {3,  get_field<&vornRT_opt::realtime_trace_level>,          post_value_of<RT_change_realtime_trace_level>},
    {4,  get_field<&ts::ground_shadows>,                        set_flag_post<&ts::ground_shadows, RT_set_ground_shadows>},
    {5,  get_field<&ts::ground_reflection>,                     set_flag_post<&ts::ground_reflection, RT_set_ground_reflection>},
    {6,  get_field<&ts::ground_format>,                         set_flag_post<&ts::ground_format, RT_set_ground_format>},
    {7,  get_ground_shadow_color,                               set_ground_shadow_color},
    {8,  get_field<&ts::ground_size>,                           post_value_of<RT_set_ground_size>},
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
    {21, get_field<&ts::shadow_quality>,                        set_shadow_quality},
    {22, get_field<&ts::detailed_shadows>,                      set_flag_post<&ts::detailed_shadows, RT_set_detailed_shadows>},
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
    {72, get_field<&ts::ambient_occlusion>,                     post_flag_of<RT_set_ambient_occlusion_shadows>},
    {73, nullptr,                                               set_process_again},
    {74, get_chromatic_aberration,                              set_chromatic_aberration},
    {75, nullptr,                                               set_nothing},
    {76, get_hold_start,                                        set_hold_start},
    {77, get_field<&vornRT_opt::env_sampler>,                   set_env_sampler},
    {78, get_field<&ts::render_mode>,                           post_value_of<RT_change_renderer>},
    {79, get_field<&ts::gpu_settings>,                          set_gpu_renderer},
    {80, get_field<&rt_session::client_value_>,                 set_field<&rt_session::client_value_>},
    {81, get_field<&rt_session::client_pointer_>,               set_field<&rt_session::client_pointer_>},
    {82, get_gpu_memory,                                        set_gpu_memory},
    {83, get_gpu_status,                                        nullptr},
    {84, get_field<&rt_session::gpu_client_pointer_>,           set_field<&rt_session::gpu_client_pointer_>},
    {85, get_field<&vornRT_opt::gpu_usage>,                     set_field<&vornRT_opt::gpu_usage>},
    {86, get_performance,                                       set_performance},
    {87, get_flag<&vornOptions::saved_flags>,                   set_saved_flags},
    {88, get_scene_value,                                       set_scene_value},
    {89, get_field<&rt_session::session_buffer_>,               nullptr},
};
// clang-format on

const rt_session::setting_kinds::row* rt_session::setting_kinds::find(unsigned kind) {
    const row* end = std::end(rows);
    const row* r =
        std::lower_bound(std::begin(rows), end, kind, [](const row& a, unsigned k) { return a.kind < k; });
    return r != end && r->kind == kind ? r : nullptr;
}

// A session without an options record reads the defaults (and never writes them).
bool rt_session::settings_get(vornRT_settings* block, unsigned kind) {
    if (!links_.state) {
        vorn_warning("API not initialized\n");
        return false;
    }
    if (!block) return false;
    static vornRT_opt defaults;  // read only: the rows that read never write
    static vornOptions default_scene_options;
    setting_kinds::on c{*this, *links_.state, links_.options ? links_.options : &defaults,
                        links_.scene ? &links_.scene->options : &default_scene_options};
    const setting_kinds::row* r = setting_kinds::find(kind);
    if (!r || !r->get) {
        vorn_critical("Unknown settings flag (%x) [%u]\n", kind, kind);
        return true;
    }
    return r->get(c, block);
}

bool rt_session::settings_set(const vornRT_settings* block, unsigned kind) {
    if (!links_.state) {
        vorn_warning("API not initialized\n");
        return false;
    }
    if (!block) return false;
    setting_kinds::on c{*this, *links_.state, links_.options ? links_.options : &unset_options_,
                        links_.scene ? &links_.scene->options : &unset_scene_options_};
    const setting_kinds::row* r = setting_kinds::find(kind);
    if (!r || !r->set) {
        vorn_critical("Ignore settings flag (%x)\n", kind);
        return true;
    }
    return r->set(c, block, kind);
}
