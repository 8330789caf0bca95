// Real-time settings of the render thread and the render-mode switch.

#include <cstring>

#include "rt_thread_state.h"
#include "vorn/camera.h"
#include "vorn/illum.h"
#include "vorn/image_sampler.h"
#include "vorn/messages.h"
#include "vorn/ray.h"
#include "vorn/render.h"
#include "vorn/scene.h"
#include "vorn/shader.h"
#include "vorn/threads.h"

namespace {
// Environment information codes of the real-time interface.
enum : int {
    INFO_ENV_IMAGE = 704,
    INFO_ENV_SECOND_TEXT = 713,
    INFO_ENV_CAMERA = 728,
    INFO_ENV_FILE = 8198,
    INFO_BACKGROUND_GAMMA_OUT = 8200,
    INFO_BACKGROUND_GAMMA_IN = 8201,
    INFO_GROUND_ILLUMINATION = 8211,
    INFO_ENV_SETTINGS = 8213,
    INFO_ENV_BLOCK = 8214,
};
}  // namespace

void rt_thread_state::apply_render_settings(vornScene* scene) {
    vornOptions& so = scene->options;
    background_gamma_pair[0] = so.background_gamma[0];
    background_gamma_pair[1] = so.background_gamma[1];
    so.fast_update_flag = 1;
    so.progressive_blend = 0.2f;
    parked.store(false);
    if (!options) return;
    vornRT_opt& o = *options;
    vornRT_render_options& r = render_options;
    r.render_samples = o.render_samples < 4 ? 4 : o.render_samples;
    r.render_anti_aliasing_level = static_cast<float>(static_cast<int>(o.render_anti_aliasing_level));
    if (r.render_anti_aliasing_level < 1.0f) r.render_anti_aliasing_level = 1.0f;
    r.render_threads = o.render_threads > 0 ? o.render_threads : 0;
    r.render_width = o.render_width > 0 ? o.render_width : so.width;
    r.render_height = o.render_height > 0 ? o.render_height : so.height;
    r.render_shadow_quality = o.render_shadow_quality;
    r.render_gi_quality = o.render_gi_quality;
    r.render_filter_size = o.render_filter_size;
    r.render_dof_quality = o.render_dof_quality;
    r.max_render_time = o.max_render_time;
    r.max_frames = o.max_frames;
    r.render_output_type = o.render_output_type;
    r.render_dpi = o.render_dpi;
    r.animation_set_time = o.animation_set_time;
    background_gamma_override = o.adjust_backplate != 0;
    r.fps = o.fps;
    so.trace_depth = static_cast<uint32_t>(o.realtime_trace_level);
    so.trace_depth_copy = so.trace_depth;
    so.ground_illumination = o.ground_indirect_illumination != 0;
    so.ordering = o.animation_respect_ordering != 0;
    so.motion_blur = static_cast<uint8_t>(o.render_motion_blur != 0);
    r.tonemap_driver = nullptr;
    r.output_format = "rgb";
    r.offline_render_engine = o.offline_render_engine;
    if (o.version > 0 && o.version < 0x7000000 && o.render_interior_mode) o.render_engine = 1;
    render_mode = o.render_engine;
    if (render_mode > 5 || render_mode < 0) {
        vorn_critical("Invalid rendering engine requested. Using product mode\n");
        render_mode = 0;
    }
    so.meter_scale = o.meter_scale;
    if (o.version == 0) o.version = version;
    r.render_caustics_quality = o.render_caustics_quality;
    so.caustics_quality = static_cast<int32_t>(o.render_caustics_quality);
    r.render_mode = o.render_mode;
    so.nurbs = o.render_nurbs != 0;
    so.indirect_depth = o.indirect_trace_level >= 0 ? o.indirect_trace_level : 1;
    so.trace_depth = static_cast<uint32_t>(o.realtime_trace_level);
    so.saved_flags = static_cast<uint32_t>(o.flags & 1);
    external_job.store(false);
    environment_offset =
        (o.environment_height >= -1.0f && o.environment_height <= 1.0f) ? o.environment_height : 0.0f;
    if (time_limit > 0.0f) deadline = vorn_get_time() + time_limit;
    environment_file = "none";
    r.tonemap_driver = o.tonemap_driver;
    if (o.output_format) r.output_format = o.output_format;
    r.output_style_id = o.output_style_id;
    error_info = vorn_get_error_info(scene);
}

void rt_thread_state::set_env_sampler_options(vornScene* scene) {
    int32_t value = 1;
    const bool performance = options && options->performance_mode;
    if (!performance && (render_mode == 1 || render_mode == 4)) value = 0;
    if (options) {
        if (options->env_sampler == 1)
            value = 1;
        else if (options->env_sampler == 2)
            value = 0;
    }
    if (vornIllum_api* appm = vorn_find_illum_api(scene, "appm")) appm->set_options(*scene, 0, value);
}

void rt_thread_state::apply_illumination_flags(vornScene* scene) {
    vornOptions& so = scene->options;
    if (options && options->performance_mode) {
        so.photons = 0;
        return;
    }
    switch (render_mode) {
        case 0:
            so.no_caustics = !(options && options->render_focused_caustics);
            so.photons = 0;
            so.photons_extra = 0;
            break;
        case 1: {
            vornIllum_api* appm = vorn_find_illum_api(scene, "appm");
            if (appm) {
                so.no_caustics = 0;
                so.interior = 1;
                so.product_v2 = 0;
            }
            so.photons = 1;
            set_env_sampler_options(scene);
            if (appm) {
                int32_t v = 1;
                appm->set_options(*scene, 1, v);
                scene->illum = appm;
            }
            break;
        }
        case 2: {
            so.no_caustics = 0;
            so.interior = 0;
            so.photons = 0;
            so.product_v2 = 1;
            set_env_sampler_options(scene);
            if (vornIllum_api* appm = vorn_find_illum_api(scene, "appm")) {
                int32_t v = 0;
                appm->set_options(*scene, 1, v);
            }
            break;
        }
        case 3:
            so.photons = 0;
            break;
        case 4:
            so.photons = 1;
            break;
        default:
            break;
    }
}

// What the phases of a render-mode switch share: the call's arguments, the mode chosen and the
// one it replaces, and the illumination modules met on the way.
namespace {
struct mode_switch {
    vornScene* scene;
    vornOptions& so;
    bool unlock_for_init;
    bool keep_illumination;
    int mode = 0;
    bool was_performance = false;
    bool reinit = false;
    bool was_graphics = false;
    vornIllum_api* appm = nullptr;
    vornIllum_api* current = nullptr;
};
}  // namespace

// The phases of set_render_mode, in their order.
static void begin_mode_switch(rt_thread_state& st, mode_switch& x, int mode, int performance);
static void use_mode_sampler(rt_thread_state& st, mode_switch& x);
static void set_mode_illumination_flags(rt_thread_state& st, mode_switch& x);
static void use_realtime_illumination(mode_switch& x);
static bool use_gpu_illumination(rt_thread_state& st, mode_switch& x);
static void finish_mode_switch(rt_thread_state& st, mode_switch& x);

void rt_thread_state::set_render_mode(vornScene* scene, bool unlock_for_init, int mode, int performance,
                                      bool keep_illumination) {
    mode_switch x{scene, scene->options, unlock_for_init, keep_illumination};
    begin_mode_switch(*this, x, mode, performance);
    use_mode_sampler(*this, x);
    if (options && options->performance_mode) {
        vorn_use_renderer(scene, "rtrt_perf");
        return;
    }
    mode_initialised = mode_initialised || x.reinit;
    set_mode_illumination_flags(*this, x);
    x.current = scene->illum;
    if (x.mode >= 0 && x.mode <= 2) {
        use_realtime_illumination(x);
    } else if (x.mode == 3 || x.mode == 4) {
        if (!use_gpu_illumination(*this, x)) {
            vorn_important("Could not initialize GPU renderer. Using regular product mode\n");
            set_render_mode(scene, unlock_for_init, 0, 0, false);
            return;
        }
    } else {
        vorn_critical("Unknown render mode requested?\n");
    }
    finish_mode_switch(*this, x);
}

// The options record's real-time settings, the performance switch and the mode itself.
static void begin_mode_switch(rt_thread_state& st, mode_switch& x, int mode, int performance) {
    vornOptions& so = x.so;
    if (st.options) {
        so.global_illumination = st.options->detailed_indirect_illumination != 0;
        so.caustics = st.options->render_focused_caustics != 0;
        so.trace_depth = static_cast<uint32_t>(st.options->realtime_trace_level);
        so.indirect_depth = st.options->indirect_trace_level >= 0 ? st.options->indirect_trace_level : 1;
    }
    x.was_performance = st.options && st.options->performance_mode;
    if (performance != -1) {
        so.performance = performance != 0;
        if (st.options) st.options->performance_mode = performance;
    }
    const int old = st.render_mode;
    if (mode == -1) mode = old;
    x.mode = mode;
    x.reinit = mode != old || !st.mode_initialised;
    st.render_mode = mode;
    x.was_graphics = old == 3 || old == 4;
    so.sub_pass_factor = so.fast_update_flag ? 16.0f : 1.0f;
}

// The real-time modes render with the session's sampler clone.
static void use_mode_sampler(rt_thread_state& st, mode_switch& x) {
    vornScene* scene = x.scene;
    switch (x.mode) {
        case 0:
        case 1:
        case 2:
            if (vornImage_sampler* clone = st.realtime_sampler_clone) {
                vorn_set_image_sampler(scene, clone);
                st.set_sampler(clone);
                clone->init(*scene);
                clone->update(*scene);
            }
            break;
        case 3:
        case 4:
            x.so.sub_pass_factor = 1.0f;
            break;
        default:
            vorn_critical("Unknown rendering mode?");
            break;
    }
}

static void set_mode_illumination_flags(rt_thread_state& st, mode_switch& x) {
    vornScene* scene = x.scene;
    vornOptions& so = x.so;
    const int mode = x.mode;
    x.appm = vorn_find_illum_api(scene, "appm");
    vornIllum_api* appm = x.appm;
    if (mode == 0) {
        so.no_caustics = !(st.options && st.options->render_focused_caustics);
        so.photons = 0;
        so.photons_extra = 0;
    } else if (mode == 1) {
        if (appm) {
            so.no_caustics = 0;
            so.interior = 1;
            so.product_v2 = 0;
        }
        so.photons = 1;
    } else if (mode == 2) {
        so.no_caustics = 0;
        so.interior = 0;
        so.photons = 0;
        so.product_v2 = 1;
    }
    if (mode == 1 || mode == 2) {
        st.set_env_sampler_options(scene);
        if (appm) {
            int32_t v = mode == 1 ? 1 : 0;
            appm->set_options(*scene, 1, v);
        }
        if (mode == 1 && appm) scene->illum = appm;
    }
}

// Modes 0 to 2: the real-time illumination module of the mode replaces the current one.
static void use_realtime_illumination(mode_switch& x) {
    vornScene* scene = x.scene;
    const int mode = x.mode;
    const bool reinit = x.reinit;
    vornIllum_api* current = x.current;
    if (reinit && current) current->exit(*scene);
    vornIllum_api* module = nullptr;
    const char* message = nullptr;
    if (mode == 0) {
        vorn_use_renderer(scene, "rtrt_product_v1");
        module = vorn_find_illum_api(scene, "realtime_rtrt");
        message = "Cannot use realtime product v1 illumination mode\n";
    } else {
        module = x.appm;
        message = mode == 1 ? "Cannot use interior illumination mode\n"
                            : "Cannot use product v2 illumination mode\n";
    }
    if (module) {
        scene->illum = module;
        if (reinit) module->init(*scene);
        module->reset(*scene, x.keep_illumination ? 0u : 1u);
    } else {
        vorn_critical("%s", message);
        if (reinit && current) current->init(*scene);
    }
}

// Modes 3 and 4: the GPU illumination and its sampler; false when they could not be set up.
static bool use_gpu_illumination(rt_thread_state& st, mode_switch& x) {
    vornScene* scene = x.scene;
    vornIllum_api* current = x.current;
    x.so.photons = x.mode != 3;
    vornIllum_api* graphics = vorn_find_illum_api(scene, "gpupt");
    vornImage_sampler* gpu_sampler = vorn_find_image_sampler(scene, "gpupt");
    bool failed = false;
    if (current && !x.was_performance && x.was_graphics && current == graphics) {
        if (gpu_sampler)
            gpu_sampler->update(*scene);
        else
            failed = true;
    } else {
        if (current) current->exit(*scene);
        if (graphics) {
            scene->illum = graphics;
            graphics->init(*scene);
            graphics->reset(*scene, 0u);
            if (gpu_sampler) {
                vorn_set_image_sampler(scene, gpu_sampler);
                st.set_sampler(gpu_sampler);
                if (x.unlock_for_init) st.scene_unlock();
                const bool ok = gpu_sampler->init(*scene);
                if (x.unlock_for_init) st.scene_lock();
                x.so.sub_pass_factor = 1.0f;
                if (!ok) failed = true;
            } else {
                vorn_critical("GPU image sampler is not available\n");
                failed = true;
            }
        } else {
            vorn_critical("GPU rendering is not available\n");
            if (current) current->init(*scene);
            failed = true;
        }
    }
    return !failed;
}

// The environment shader learns of the camera; the sampler renders the real-time region.
static void finish_mode_switch(rt_thread_state& st, mode_switch& x) {
    vornScene* scene = x.scene;
    vornOptions& so = x.so;
    vornCamera* camera = vorn_camera_get(scene);
    if (camera && camera->environment) {
        if (vornRay* ray = vorn_get_primary_ray(scene, 0, 1)) {
            vorn_call_info_shader(ray, camera->environment, INFO_ENV_CAMERA, nullptr);
            ray->release_scratch();
            vorn_release_primary_ray(scene, ray);
        }
    }
    if (vornImage_sampler* s = st.sampler) {
        if (st.options && st.options->realtime_region_rendering)
            s->set_region(st.options->realtime_region_sx, st.options->realtime_region_ex,
                          st.options->realtime_region_sy, st.options->realtime_region_ey);
        else
            s->set_region(0, so.width, 0, so.height);
    }
}

void rt_thread_state::read_environment_settings(vornRay* ray) {
    if (!ray) return;
    vornCamera* camera = vorn_camera_get(ray->scene);
    if (!camera || !camera->environment) return;
    int32_t record[VORN_RT_ENVIRONMENT_RECORD_INTS] = {};
    if (vorn_call_info_shader(ray, camera->environment, INFO_ENV_SETTINGS, record)) {
        auto f = [&](int k) {
            float v;
            std::memcpy(&v, &record[k], sizeof v);
            return v;
        };
        radius = f(9);
        background_visible = record[11] != 0;
        ground_format = record[4] != 0;
        brightness = f(21);
        ground_reflection = record[12] != 0;
        for (int i = 0; i < 3; ++i) faded_color[i] = f(14 + i), ground_shadow_color[i] = f(17 + i);
        ground_shadows = record[5] != 0;
        gamma = f(20);
        ambient_occlusion = record[7] != 0;
        environment_visible = record[10] != 0;
        detailed_shadows = record[13] != 0;
        shadow_quality = f(22);
        ground_size = record[8];
    }
    vorn_call_info_shader(ray, camera->environment, INFO_ENV_BLOCK, environment_settings);
}

void rt_thread_state::init_environment(vornRay* ray) {
    if (!ray) return;
    vornScene* scene = ray->scene;
    vornCamera* camera = vorn_camera_get(scene);
    if (!camera) {
        vorn_critical("No camera available\n");
        return;
    }
    if (vornShader* env = camera->environment) {
        if (options && options->use_envmap)
            vorn_call_info_shader(ray, env, INFO_ENV_IMAGE, options->use_envmap);
        if (options && options->use_backplate)
            vorn_call_info_shader(ray, env, INFO_ENV_SECOND_TEXT, options->use_backplate);
        int32_t ground = scene->options.ground_illumination;
        vorn_call_info_shader(ray, env, INFO_GROUND_ILLUMINATION, &ground);
        if (!background_gamma_override) {
            vorn_call_info_shader(ray, env, INFO_BACKGROUND_GAMMA_OUT, &background_gamma_pair[1]);
            vorn_call_info_shader(ray, env, INFO_BACKGROUND_GAMMA_IN, &background_gamma_pair[0]);
        }
        const char* file = nullptr;
        if (vorn_call_info_shader(ray, env, INFO_ENV_FILE, &file) && file) environment_file = file;
    }
    read_environment_settings(ray);
}
