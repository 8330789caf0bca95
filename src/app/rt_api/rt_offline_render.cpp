// Offline rendering of the render thread's state: a final image or an animation sequence at full
// quality, written through the core's output drivers, after which the real-time settings return.

#include <algorithm>
#include <cmath>
#include <cstring>

#include "rt_output_formats.h"
#include "rt_thread_state.h"
#include "vorn/animation.h"
#include "vorn/camera.h"
#include "vorn/illum.h"
#include "vorn/image_sampler.h"
#include "vorn/material.h"
#include "vorn/messages.h"
#include "vorn/output_driver.h"
#include "vorn/render.h"
#include "vorn/scene.h"
#include "vorn/scene_api.h"
#include "vorn/shader.h"
#include "vorn/threads.h"

namespace {
// Environment information codes used around an offline rendering.
enum : int {
    INFO_ENV_ANIMATION = 706,
    INFO_DETAILED_SHADOWS = 710,
    INFO_ENV_SCENE = 715,
    INFO_SHADOW_QUALITY = 724,
    INFO_ENV_REFRESH_SETUP = 8210,
    INFO_GROUND_ILLUMINATION = 8211,
};
// The interface's bits of the scene options' flag word.
enum : uint32_t {
    FLAGS_LOW = 0x3,
    FLAG_2 = 0x2,
    FLAG_4 = 0x4,
    FLAG_8 = 0x8,
    FLAG_40 = 0x40,
    OUTPUTS_OPEN = 0x200
};

// Restarts the scene render; a stop asked for before stays asked for (the core's set-up clears
// the flag).
void reset_render(vornRender* render, vornScene* scene) {
    const bool stop = vorn_stop_requested(scene);
    if (render) render->setup(VORN_SETUP_RESET_RENDER);
    if (stop) vorn_stop_request(scene);
}

void info(vornRay* ray, vornShader* shader, int query, void* answer) {
    if (ray && shader) vorn_call_info_shader(ray, shader, query, answer);
}

vornShader* environment_of(vornScene* scene) {
    vornCamera* camera = vorn_camera_get(scene);
    return camera ? camera->environment : nullptr;
}

bool default_input_check(vornScene* scene, const std::vector<std::string>& files) {
    std::vector<const char*> list;
    for (const std::string& f : files) list.push_back(f.c_str());
    return vorn_output_check_input(scene, list.data(), static_cast<int>(list.size()));
}
}  // namespace

bool rt_thread_state::render_offline(vornScene* scene, vornRay* ray) {
    vorn_set_render_time(scene, 0.0);
    vorn_rendering_done(scene, 0);
    written_files.clear();
    vornOptions& so = scene->options;
    so.realtime = 0;
    vornRT_render_options& r = render_options;
    bool result;
    if (r.animation_rendering) {
        result = render_animation(scene, ray);
    } else {
        const float fps = r.fps > 0.0f ? r.fps : 25.0f;
        so.frame_number = 1;
        so.shutter = 1.0f / fps;
        if (r.render_standalone) vorn_animation_eval(scene, 0.0, 255);
        if (r.render_standalone && r.animation_set_time != 0.0f) {
            reset_render(render, scene);
            so.animation_time = r.animation_set_time;
            vorn_animation_eval(scene, r.animation_set_time, 255);
            info(ray, environment_of(scene), INFO_ENV_ANIMATION, nullptr);
        }
        vorn_execute_all_geometry_shaders(scene);
        reset_render(render, scene);
        so.shutter_open = r.animation_set_time;
        so.shutter_close = r.animation_set_time + 1.0f / fps;
        const std::string name = rt_outputs::frame_output_name(output_file_name, r, -1, -1);
        result = render_offline_frame(scene, ray, name, true, r.frame_animation_mode != 0,
                                      r.frame_animation_end != 0, r.frame_first_frame != 0);
        if (scene_update_class* uc = update_class.load()) uc->scene_changed();
    }
    so.realtime = 1;
    return result;
}

bool rt_thread_state::render_animation(vornScene* scene, vornRay* ray) {
    vornRT_render_options& r = render_options;
    vornOptions& so = scene->options;
    const float step = (r.animation_end_time - r.animation_begin_time) /
                       static_cast<float>(std::max(1, r.animation_number_of_frames));
    so.shutter = step;
    so.sequence_mark = 1;
    so.animation_time = 0.0;
    vorn_animation_eval(scene, 0.0, 255);
    if (session) session->process_updates(true);
    reset_render(render, scene);
    if (r.render_standalone) so.frame_output = 1;
    const std::string before = output_file_name;
    bool result = true;
    bool stopped = false;
    for (int f = r.animation_first_frame; f <= r.animation_last_frame; ++f) {
        so.frame_number = f;
        const float t = r.animation_begin_time + static_cast<float>(f) * step;
        so.animation_time = t;
        vorn_animation_eval(scene, t, 255);
        if (session) session->process_updates(true);
        so.shutter_open = t;
        so.shutter_close = t + step;
        info(ray, environment_of(scene), INFO_ENV_ANIMATION, nullptr);
        if (vorn_execute_all_geometry_shaders(scene) > 0)
            if (scene_update_class* uc = update_class.load()) uc->scene_changed();
        reset_render(render, scene);
        if (vorn_stop_requested(scene)) {
            stopped = true;
            result = false;
            break;
        }
        output_file_name = rt_outputs::join_path(
            r.render_folder, rt_outputs::format_frame_number(r.animation_filenames, f + 1));
        const bool last = f == r.animation_last_frame;
        const std::string name =
            rt_outputs::frame_output_name(output_file_name, r, f, r.animation_last_frame);
        if (!render_offline_frame(scene, ray, name, last, true, last, f == r.animation_first_frame)) {
            result = false;
            break;
        }
        if (r.animation_abort) break;
    }
    if (stopped) return false;
    so.animation_time = r.animation_begin_time;
    vorn_animation_eval(scene, r.animation_begin_time, 255);
    if (session) session->process_updates(true);
    info(ray, environment_of(scene), INFO_ENV_ANIMATION, nullptr);
    reset_render(render, scene);
    if (scene_update_class* uc = update_class.load()) uc->scene_changed();
    so.sequence_mark = 0;
    output_file_name = before;
    return result;
}

// What the phases of one offline frame share: the call's arguments, the camera and environment
// taken at the start, the real-time scene options to give back, and how far the frame got.
namespace {
struct offline_frame {
    vornRT_render_options& r;
    vornOptions& so;
    vornScene* scene;
    vornRay* ray;
    const std::string& name;
    bool wait;
    bool animation_mode;
    bool animation_end;
    bool first_frame;
    std::string file_name_copy{};
    vornCamera* camera = nullptr;
    vornShader* env = nullptr;
    int mode = 0;
    int32_t old_width = 0, old_height = 0, old_threads = 0;
    int32_t old_indirect = 0, old_pass_mode = 0;
    int32_t old_stride = 0;
    bool shared_written = false;
    // Nothing is rendered: the scene only gets its real-time settings back.
    bool restore_only = false;
    vornImage_sampler* sampler_used = nullptr;
    bool stopped = true;
    bool saved = true;  // every picture asked for was written
};
}  // namespace

// The phases of render_offline_frame, in their order.
static bool begin_offline_frame(rt_thread_state& st, offline_frame& f);
static void set_offline_image_options(rt_thread_state& st, offline_frame& f);
static void set_offline_light_options(rt_thread_state& st, offline_frame& f);
static void write_shared_outputs(rt_thread_state& st, offline_frame& f);
static void install_offline_renderer(rt_thread_state& st, offline_frame& f);
static void prepare_offline_sampler(rt_thread_state& st, offline_frame& f);
static void render_and_save_frame(rt_thread_state& st, offline_frame& f);
static bool restore_realtime_options(rt_thread_state& st, offline_frame& f);
static void restore_realtime_renderer(rt_thread_state& st, offline_frame& f);

bool rt_thread_state::render_offline_frame(vornScene* scene, vornRay* ray, const std::string& name,
                                           bool wait_for_input, bool animation_mode, bool animation_end,
                                           bool first_frame) {
    vornRT_render_options& r = render_options;
    const bool wait = wait_for_input && !r.no_wait;
    offline_frame f{r, scene->options, scene, ray, name, wait, animation_mode, animation_end, first_frame};
    if (!begin_offline_frame(*this, f)) return false;
    set_offline_image_options(*this, f);
    set_offline_light_options(*this, f);
    write_shared_outputs(*this, f);
    install_offline_renderer(*this, f);
    if (!f.restore_only) prepare_offline_sampler(*this, f);
    if (!f.restore_only) render_and_save_frame(*this, f);
    const bool ok = restore_realtime_options(*this, f);
    if (!r.render_standalone && (!animation_mode || animation_end || !ok))
        restore_realtime_renderer(*this, f);
    f.so.pass_mode = f.old_pass_mode;
    const bool stop_at_end = vorn_stop_requested(scene);
    vorn_stop_clear(scene);
    reset_speed();
    output_file_name = f.file_name_copy;
    vorn_vnote("Done rendering frame\n");
    return ok && !stop_at_end;
}

static bool begin_offline_frame(rt_thread_state& st, offline_frame& f) {
    vornRT_render_options& r = f.r;
    vornScene* scene = f.scene;
    vorn_vnote("Begin render image\n");
    vorn_save_request_clear(scene);
    vorn_output_layers_clear(scene);
    f.file_name_copy = st.output_file_name;
    vorn_rendering_done(scene, 0);
    f.camera = vorn_camera_get(scene);
    f.env = f.camera ? f.camera->environment : nullptr;
    r.render_shadow_quality = std::min(r.render_shadow_quality, 10.0f);
    if (vorn_stop_requested(scene)) {
        vorn_stop_clear(scene);
        return false;
    }
    vorn_stop_clear(scene);
    return true;
}

// Scene options of the rendering: size, samples and filter; what the restore step needs is
// remembered.
static void set_offline_image_options(rt_thread_state& st, offline_frame& f) {
    vornRT_render_options& r = f.r;
    vornOptions& so = f.so;
    f.old_width = so.width;
    f.old_height = so.height;
    f.old_threads = so.threads;
    f.old_indirect = so.indirect_depth;
    f.old_pass_mode = so.pass_mode;
    // Pixels carry the extra channels of the passes after colour and alpha.
    f.old_stride = so.floats_per_pixel;
    so.floats_per_pixel =
        std::max<int32_t>(VORN_PIXEL_FLOATS, VORN_PIXEL_EXTRA + rt_outputs::extra_channel_count(f.scene, r));
    so.animation_mode = f.animation_mode;
    so.animation_end = f.animation_end;
    so.output_percentage = static_cast<float>(static_cast<int>(r.jpeg_quality * 100.0f + 0.5f));
    // The JPEG writer takes its quality from here (a value outside 0 to 100 leaves it its own).
    so.jpeg_quality = static_cast<int32_t>(so.output_percentage);
    f.mode = r.offline_render_engine >= 0 ? r.offline_render_engine : st.render_mode;
    const int mode = f.mode;
    // A record that names no size (a direct render of a fresh record) keeps the scene's.
    if (r.render_width > 0) so.width = r.render_width;
    if (r.render_height > 0) so.height = r.render_height;
    so.dpi = static_cast<float>(r.render_dpi);
    so.samples = r.render_samples;
    if (r.use_realtime_renderer && (mode == 1 || mode == 4)) {
        so.photons = 1;
        so.photons_extra = 0;
    } else {
        so.photons = 0;
    }
    so.motion_blur = st.options && st.options->render_motion_blur != 0;
    if (r.render_threads != 0) so.threads = r.render_threads;
    if (r.use_realtime_renderer) so.samples = r.max_frames;
    const float w = 2.0f / std::min(std::max(r.render_anti_aliasing_level, 0.01f), 10.0f);
    so.filter_width = w;
    if (r.region_rendering) {
        so.region[0] = r.region_sx;
        so.region[1] = r.region_sy;
        so.region[2] = r.region_ex;
        so.region[3] = r.region_ey;
    }
    if (!r.use_realtime_renderer) {
        so.progressive_blend = 1.0f;
        const float wanted = (1.0f / w) * (1.0f / w);
        if (wanted > static_cast<float>(so.samples)) so.samples = static_cast<int32_t>(wanted);
        so.samples = std::max(so.samples, 1);
    }
    if (r.render_filter_size < 1.0f) {
        vorn_warning("Cannot use a filter size smaller than 1.0 (using 1.0)\n");
        r.render_filter_size = 1.0f;
    }
    so.filter_size = r.render_filter_size;
    so.tolerances[0] = so.tolerances[1] = so.tolerances[2] = 0.01f;
    so.background_gamma[0] = st.background_gamma_pair[0];
    so.background_gamma[1] = st.background_gamma_pair[1];
    so.block_size = rt_outputs::block_size(so.large_blocks != 0, so.width, so.height);
    std::snprintf(so.filter, sizeof so.filter, "%s", "gauss");
}

// Scene options of the rendering: sampling radii, trace depths, pixel samples and indirect light.
static void set_offline_light_options(rt_thread_state& st, offline_frame& f) {
    vornRT_render_options& r = f.r;
    vornOptions& so = f.so;
    vornCamera* camera = f.camera;
    const float gi = std::max(r.render_gi_quality, 1e-6f);
    so.sampling_radii[0] = so.sampling_radii[1] = std::sqrt(gi);
    so.sampling_radii[2] = 3.0f / std::sqrt(gi);
    so.trace_depth = static_cast<uint32_t>(std::clamp(r.trace_level, 0, 256));
    int pixel_samples = static_cast<int>(r.render_dof_quality * r.render_dof_quality);
    if ((camera && (camera->flags & 0x3000)) || r.use_realtime_renderer || pixel_samples < 1)
        pixel_samples = 1;
    so.pixel_samples = pixel_samples;
    so.pixel_samples_inverse = 1.0f / static_cast<float>(pixel_samples);
    if (r.no_gi_cache) {
        so.product_v2 = 1;
        so.sampling_radii[1] = r.render_gi_quality;
    } else {
        so.product_v2 = 0;
    }
    so.sample_offsets[0] = 0.0f;
    so.sample_offsets[1] = 0.5f;
    so.global_illumination = st.options && st.options->detailed_indirect_illumination != 0;
    so.caustics = st.options && st.options->render_focused_caustics != 0;
    so.indirect_depth = 2;
    if (r.use_realtime_renderer) {
        so.indirect_depth = 1;
        so.progressive_blend = 0.2f;
    }
    if (r.indirect_trace_level >= 0) so.indirect_depth = r.indirect_trace_level;
    if (st.options && !st.options->detailed_indirect_illumination && !r.use_realtime_renderer) {
        if (r.render_sharp_shadows) {
            so.indirect_depth = 0;
        } else {
            so.indirect_depth = 1;
            so.global_illumination = 1;
        }
    }
}

// Shared shader outputs: the pixel-buffer shader of the passes and the outputs; then the
// renderer is prepared.
static void write_shared_outputs(rt_thread_state& st, offline_frame& f) {
    vornRT_render_options& r = f.r;
    vornScene* scene = f.scene;
    vornCamera* camera = f.camera;
    vornScene_api* writer = st.render ? st.render->scene_api() : nullptr;
    if ((!r.render_standalone || r.render_raw) && writer) {
        vorn_begin_shared_shader_output(scene, nullptr);
        const int id = rt_outputs::pixel_buffer_shader_define(scene, *writer, r);
        int code = 0;
        const bool failed = writer->error_get(&code);
        vorn_end_shared_shader_output(scene);
        f.shared_written = !failed;
        if (!failed && id >= 0 && camera) camera->output = vorn_shader_from_id(scene, id);
        st.install_outputs(scene, r, writer, st.output_file_name, f.animation_mode, f.animation_end, true);
    }
    st.set_output_layers(scene, r);
    vorn_vnote("Prepare renderer\n");
    vorn_options_update(&f.so);
    vorn_camera_update(scene);
    if (camera && camera->lens) {
        vorn_call_exit_shader(scene, camera->lens);
        if (f.ray) vorn_call_init_shader(f.ray, camera->lens);
    }
}

static void install_offline_renderer(rt_thread_state& st, offline_frame& f) {
    vornRT_render_options& r = f.r;
    vornOptions& so = f.so;
    vornScene* scene = f.scene;
    const int mode = f.mode;
    vorn_vnote("Install renderer\n");
    so.no_caustics = 0;
    const char* renderer = nullptr;
    if (r.use_realtime_renderer) {
        so.offline = 1;
        switch (mode) {
            case 0:
                renderer = "offline_product_v1";
                so.no_caustics = so.caustics == 0;
                break;
            case 1:
            case 2:
                renderer = "rtrt_realtime_render";
                st.apply_illumination_flags(scene);
                break;
            case 3:
            case 4:
                renderer = "offline_gpupt";
                st.apply_illumination_flags(scene);
                break;
            case 5:
                renderer = "offline_perf";
                break;
            default:
                vorn_critical("Unknown rendering mode (%u) using product\n", static_cast<unsigned>(mode));
                renderer = "offline_product_v1";
        }
    } else {
        so.offline = 0;
        so.detailed = r.render_sharp_shadows;
        if (mode == 0) {
            renderer = "rtrt_advanced_render";
            so.no_caustics = so.caustics == 0;
        } else if (mode == 3 || mode == 4) {
            // No custom rendering on the graphics card: fail like a missing renderer, but give the
            // scene its real-time settings back.
            vorn_critical("Cannot use custom rendering for GPU ray tracing\n");
            f.restore_only = true;
        } else {
            renderer = "offline_custom";
            so.photons = 0;
        }
    }
    if (!f.restore_only && !vorn_use_renderer(scene, renderer)) {
        vorn_critical("Could not install offline rendering module\n");
        f.restore_only = true;
    }
}

// The environment shader and the illumination learn of the rendering; the sampler is taken.
static void prepare_offline_sampler(rt_thread_state& st, offline_frame& f) {
    vornRT_render_options& r = f.r;
    vornScene* scene = f.scene;
    vornRay* ray = f.ray;
    vornShader* env = f.env;
    if (scene->illum) scene->illum->exit(*scene);
    if (env) {
        info(ray, env, INFO_ENV_SCENE, scene);
        int32_t ground = st.options ? st.options->ground_indirect_illumination : 0;
        info(ray, env, INFO_GROUND_ILLUMINATION, &ground);
        if (r.render_shadow_quality != st.shadow_quality) {
            float q = std::clamp(r.render_shadow_quality, 1.0f, 10.0f);
            info(ray, env, INFO_SHADOW_QUALITY, &q);
        }
        info(ray, env, INFO_ENV_ANIMATION, nullptr);
        int32_t detailed = r.render_sharp_shadows ? st.detailed_shadows : 0;
        info(ray, env, INFO_DETAILED_SHADOWS, &detailed);
        int32_t refresh = r.render_sharp_shadows ? 1 : 0;
        info(ray, env, INFO_ENV_REFRESH_SETUP, &refresh);
    }
    if (!r.use_realtime_renderer) vorn_call_exit_shaders(scene);
    f.so.pass_mode = r.render_sharper_texture_filtering ? 4 : (r.use_realtime_renderer ? 1 : 3);
    f.sampler_used = vorn_get_image_sampler(scene);
    if (!f.sampler_used) {
        vorn_warning("No image rendering module installed???\n");
        f.restore_only = true;
    }
}

static void render_and_save_frame(rt_thread_state& st, offline_frame& f) {
    vornRT_render_options& r = f.r;
    vornScene* scene = f.scene;
    vornImage_sampler* sampler_used = f.sampler_used;
    const std::string& name = f.name;
    const bool animation_mode = f.animation_mode, animation_end = f.animation_end;
    f.so.interface_flags &= ~FLAGS_LOW;
    for (int i = 0; i < vorn_output_count(scene); ++i) {
        const vornOutput* out = vorn_output_get(scene, i);
        if (!out || !out->name || !out->name[0] || !out->driver) continue;
        if (std::strcmp(out->driver, "gfx") == 0 || std::strcmp(out->driver, "qtgui") == 0) continue;
        st.written_files.emplace_back(out->name);
    }
    if (scene->illum) scene->illum->init(*scene);
    const bool restart = !animation_mode || f.first_frame;
    if (r.render_standalone && restart) sampler_used->init(*scene);
    // A driver that failed to start has said why: its picture will not be written.
    if (!vorn_output_init(scene, f.shared_written || restart)) f.saved = false;
    if (scene_update_class* uc = st.update_class.load(); uc && restart) {
        uc->environment_changed(3);
        uc->scene_changed();
    }
    // A fresh image: the sampler starts from nothing.
    sampler_used->init(*scene);

    vorn_mode_set(scene, "Rendering");
    vorn_progress_set(scene, 0.0f);
    vorn_info("Begin rendering\n");
    vorn_begin_timing();
    f.stopped = sampler_used->render(*scene);
    const double t = vorn_end_timing(false);
    vorn_set_render_time(scene, t);
    vorn_print_timing("rendering");
    vorn_important("%s", rt_outputs::render_time_text(name, t).c_str());

    if (f.stopped)
        vorn_mode_set(scene, "Rendering stopped");
    else if (!animation_mode || animation_end)
        vorn_mode_set(scene, "Rendering done");
    if (f.stopped || !animation_mode || animation_end) {
        vorn_rendering_done(scene, 1);
        if (r.render_standalone) sampler_used->exit(*scene);
    }
    if (vorn_stop_requested(scene)) f.stopped = true;
    bool save = !f.stopped;
    if (!f.stopped) vorn_stop_clear(scene);
    if (f.stopped) save = vorn_save_requested(scene);
    if (save) {
        vorn_mode_set(scene, "Saving images");
        vorn_progress_set(scene, 0.0f);
        // A driver that could not write its picture has said which file and why.
        f.saved = vorn_output_save_images(scene) && f.saved;
        vorn_saved_images(scene, 1);
        if (!f.saved) vorn_critical("Failed saving the rendering \"%s\"\n", name.c_str());
        if (f.saved && !f.stopped && f.wait) {
            const auto& check = st.output_input_check ? st.output_input_check : default_input_check;
            while (!check(scene, st.written_files)) vorn_sleep(100);
        }
    }
}

// Gives the scene its real-time options back and closes the outputs; true when the frame was
// rendered and saved.
static bool restore_realtime_options(rt_thread_state& st, offline_frame& f) {
    vornRT_render_options& r = f.r;
    vornOptions& so = f.so;
    vornScene* scene = f.scene;
    vorn_vnote("Restore realtime settings\n");
    so.threads = f.old_threads;
    so.floats_per_pixel = f.old_stride;
    so.width = f.old_width;
    so.height = f.old_height;
    so.sample_offsets[0] = so.sample_offsets[1] = 0.0f;
    so.filter_size = 1.0f;
    so.samples = 1;
    so.progressive_blend = 0.2f;
    so.indirect_depth = f.old_indirect;
    if (st.options) {
        so.trace_depth = static_cast<uint32_t>(std::max(0, st.options->realtime_trace_level));
        so.trace_depth_copy = so.trace_depth;
        so.caustics = st.options->render_focused_caustics != 0;
    }
    so.region[0] = so.region[1] = so.region[2] = so.region[3] = -1;
    so.offline = 1;
    so.motion_blur = 0;
    so.pixel_samples = 1;
    so.pixel_samples_inverse = 1.0f;
    if (f.shared_written && f.camera) f.camera->output = nullptr;
    if (!r.render_standalone) so.interface_flags &= ~(0x2u | 0x4u | 0x8u);

    const bool ok = !f.restore_only && !vorn_stop_requested(scene) && !f.stopped && f.saved;
    vorn_output_exit(scene, !r.render_standalone || !f.animation_mode || f.animation_end || !ok);
    vorn_stop_clear(scene);
    vorn_saved_images(scene, 0);
    vorn_options_update(&so);
    vorn_camera_update(scene);
    return ok;
}

// The environment shader, the shaders and the sampler return to the real-time rendering.
static void restore_realtime_renderer(rt_thread_state& st, offline_frame& f) {
    vornScene* scene = f.scene;
    vornRay* ray = f.ray;
    vornShader* env = f.env;
    if (env) {
        int32_t zero = 0;
        info(ray, env, INFO_ENV_REFRESH_SETUP, &zero);
        info(ray, env, INFO_ENV_SCENE, scene);
        if (st.shadow_quality != f.r.render_shadow_quality) {
            float q = st.shadow_quality;
            info(ray, env, INFO_SHADOW_QUALITY, &q);
        }
        int32_t detailed = st.detailed_shadows;
        info(ray, env, INFO_DETAILED_SHADOWS, &detailed);
    }
    vorn_call_exit_shaders(scene);
    if (f.sampler_used) {
        f.sampler_used->exit(*scene);
        f.sampler_used->init(*scene);
    }
    st.set_render_mode(scene, false, -1, -1, true);
}

void rt_thread_state::install_outputs(vornScene* scene, const vornRT_render_options& r, vornScene_api* writer,
                                      const std::string& name, bool animation_mode, bool animation_end,
                                      bool write_outputs) {
    vornOptions& so = scene->options;
    vorn_output_exit(scene, true);
    if (!writer) return;
    if (r.render_raw) {
        so.interface_flags = (so.interface_flags & ~(FLAG_40 | FLAG_8)) | FLAG_4;
        if (!r.render_raw_block) {
            vorn_critical("Need to specify render_raw_block with render_raw = true\n");
            return;
        }
        writer->output_begin("raw", "vorn_output_raw", "rgba");
        void* buffer = reinterpret_cast<char*>(r.render_raw_block) + 16;
        writer->parameter("buffer", VORN_TYPE_POINTER, &buffer);
        writer->output_end();
        return;
    }
    const char* file = name.c_str();
    if (r.tonemap_driver && r.tonemap_driver[0]) {
        vorn_info("Install tonemap driver \"%s\"\n", r.tonemap_driver);
        writer->output_begin(file, r.tonemap_driver, "rgba");
        if (r.output_style_id != 0) writer->parameter("style_id", VORN_TYPE_INT, &r.output_style_id);
        writer->output_end();
    } else {
        vorn_info("No tonemap driver specified\n");
    }
    if (options && options->effects &&
        (options->bloom_intensity > 0.0f || options->vignetting_intensity > 0.0f)) {
        so.interface_flags = (so.interface_flags & ~(FLAG_2 | FLAG_40)) | FLAG_8 | FLAG_4;
        writer->output_begin(file, "vorn_bloom", "rgb");
        writer->parameter("radius", VORN_TYPE_FLOAT, &options->bloom_radius);
        writer->parameter("intensity", VORN_TYPE_FLOAT, &options->bloom_intensity);
        writer->parameter("vignetting_intensity", VORN_TYPE_FLOAT, &options->vignetting_intensity);
        writer->parameter("vignetting_color", VORN_TYPE_COLOR, options->vignetting_color);
        writer->parameter("ca_strength", VORN_TYPE_FLOAT, &options->chromatic_aberration_strength);
        writer->parameter("ca_color", VORN_TYPE_COLOR, options->chromatic_aberration_color);
        writer->output_end();
    }
    if (write_outputs) {
        so.interface_flags = (so.interface_flags & ~(FLAG_2 | FLAG_40)) | FLAG_8 | FLAG_4;
        const char* driver = r.output_driver;
        const char* format = r.output_format ? r.output_format : "rgb";
        bool opened = false;
        if (driver && driver[0]) {
            opened = writer->output_begin(file, driver, format);
            if (r.output_style_id != 0) writer->parameter("style_id", VORN_TYPE_INT, &r.output_style_id);
            const int32_t on = 1;
            if (animation_mode) writer->parameter("animation_mode", VORN_TYPE_BOOL, &on);
            if (animation_end) writer->parameter("animation_end", VORN_TYPE_BOOL, &on);
            writer->output_end();
        }
        if (!opened) vorn_warning("Cannot initialize output driver \"%s\"\n", driver ? driver : "");
    } else {
        so.interface_flags = (so.interface_flags & ~FLAG_2) | FLAG_40;
    }
    // Alpha image of a format that keeps alpha in a file of its own.
    const char* format_name = nullptr;
    const char* channels = nullptr;
    if (r.render_output_alpha &&
        rt_outputs::output_format_names(r.render_output_type, true, &format_name, &channels, nullptr) &&
        std::strcmp(channels, "rgba") == 0 && write_outputs && r.output_driver &&
        std::strcmp(r.output_driver, format_name) != 0) {
        writer->output_begin(file, format_name, channels);
        const int32_t alpha =
            (r.render_output_type >= 6 && r.render_output_type <= 8) ? r.render_output_alpha : 0;
        writer->parameter("alpha", VORN_TYPE_INT, &alpha);
        writer->output_end();
    }
    rt_outputs::pass_outputs_write(scene, *writer, name, options ? &options->render_layer_names : nullptr, r,
                                   nullptr);
}

void rt_thread_state::set_output_layers(vornScene* scene, const vornRT_render_options& r) {
    vornOutput_layer layer{};
    int channels;
    const char* format_channels = nullptr;
    rt_outputs::output_format_names(r.render_output_type, r.render_output_alpha != 0, nullptr,
                                    &format_channels, nullptr);
    if (r.render_output_alpha && std::strcmp(format_channels, "rgba") == 0) {
        std::snprintf(layer.name, sizeof layer.name, "rgba");
        layer.kind = 2;
        channels = 4;
    } else {
        std::snprintf(layer.name, sizeof layer.name, "rgb");
        layer.kind = 1;
        const bool four = (r.tonemap_driver && r.tonemap_driver[0]) ||
                          (r.output_format && std::strcmp(r.output_format, "rgba") == 0);
        channels = four ? 4 : 3;
    }
    layer.first_channel = 0;
    layer.channel_count = channels;
    vorn_output_layers_add(scene, layer);
    vornScene_api* writer = render ? render->scene_api() : nullptr;
    if (!writer) return;
    // The passes' channels ("f1" on) begin after the colour and its alpha, whether the picture
    // keeps the alpha or not: the core puts them there.
    int counter = VORN_PIXEL_EXTRA;
    rt_outputs::pass_outputs_write(scene, *writer, output_file_name,
                                   options ? &options->render_layer_names : nullptr, r, &counter);
}

bool rt_thread_state::output_begin(vornScene* scene, const vornRT_render_options& r) {
    vornOptions& so = scene->options;
    const int32_t frame = so.frame_number;
    so.width = r.render_width;
    so.height = r.render_height;
    so.dpi = static_cast<float>(r.render_dpi);
    so.samples = r.render_samples;
    vorn_output_layers_clear(scene);
    set_output_layers(scene, r);
    vorn_options_update(&so);
    vorn_camera_update(scene);
    so.interface_flags |= OUTPUTS_OPEN;
    std::snprintf(so.output_name, sizeof so.output_name, "%s", r.render_filename.c_str());
    output_file_name = rt_outputs::frame_output_name(output_path, r, -1, -1);
    if (vornScene_api* writer = render ? render->scene_api() : nullptr) {
        const int id = rt_outputs::pixel_buffer_shader_define(scene, *writer, r);
        vornCamera* camera = vorn_camera_get(scene);
        if (id >= 0 && camera) camera->output = vorn_shader_from_id(scene, id);
    }
    so.frame_output = 1;
    so.frame_number = frame;
    vorn_output_init(scene, true);
    return true;
}

bool rt_thread_state::output_end(vornScene* scene) {
    // The outputs close right after: marked done, the drivers that write as the blocks arrive
    // finish their files in the save, which so answers for them too. A driver that could not
    // write its picture has said which file and why.
    vorn_rendering_done(scene, 1);
    const bool saved = vorn_output_save_images(scene);
    vorn_output_exit(scene, true);
    scene->options.interface_flags &= ~OUTPUTS_OPEN;
    return saved;
}
