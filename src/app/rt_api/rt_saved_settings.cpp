// The render settings a saved scene carries: the settings module "vornrtopt.so" and the image
// and options blocks (simple for scenes, job form for render jobs).

#include <unistd.h>

#include <cmath>
#include <set>
#include <string>
#include <vector>

#include "real_time_options.h"
#include "rt_output_formats.h"
#include "rt_scene_save.h"
#include "rt_thread_state.h"
#include "vorn/hierarchy.h"
#include "vorn/scene.h"
#include "vorn/scene_api.h"

namespace rt_save {
namespace {

void put_int(vornScene_api& w, const char* key, int32_t v) {
    w.parameter(key, VORN_TYPE_INT, &v);
}
void put_float(vornScene_api& w, const char* key, float v) {
    w.parameter(key, VORN_TYPE_FLOAT, &v);
}
void put_bool(vornScene_api& w, const char* key, bool v) {
    const int32_t b = v ? 1 : 0;
    w.parameter(key, VORN_TYPE_BOOL, &b);
}
void put_text(vornScene_api& w, const char* key, const std::string& v) {
    const char* p = v.c_str();
    w.parameter(key, VORN_TYPE_STRING, &p);
}

// The outputs of a job's image block after the tone-map output: the main image, the post
// effects, the pass files (all only for a known output format), then the final output.
void job_outputs_write(rt_thread_state& state, vornScene* scene, vornScene_api& w, const std::string& plain,
                       const std::string& output_name) {
    const vornRT_render_options& r = state.render_options;
    const vornRT_opt* rt = state.options;
    const char* format_name = nullptr;
    const char* channels = nullptr;
    if (rt_outputs::output_format_names(r.render_output_type, r.render_output_alpha != 0, &format_name,
                                        &channels, nullptr)) {
        w.output_begin(plain.c_str(), format_name, channels);
        if (r.render_output_alpha > 0 && r.render_layer_output_type >= 6 && r.render_layer_output_type <= 8)
            put_int(w, "alpha", r.render_output_alpha);
        w.output_end();
        if (rt && rt->effects) {
            w.output_begin(plain.c_str(), "vorn_bloom", "rgb");
            put_float(w, "radius", rt->bloom_radius);
            put_float(w, "intensity", rt->bloom_intensity);
            put_float(w, "vignetting_intensity", rt->vignetting_intensity);
            w.parameter("vignetting_color", VORN_TYPE_COLOR, rt->vignetting_color);
            put_float(w, "ca_strength", rt->chromatic_aberration_strength);
            w.parameter("ca_color", VORN_TYPE_COLOR, rt->chromatic_aberration_color);
            w.output_end();
        }
        rt_outputs::pass_outputs_write(scene, w, state.output_file_name,
                                       rt ? &rt->render_layer_names : nullptr, r, nullptr);
    }
    const char* driver = r.output_driver ? r.output_driver : "";
    const char* format = r.output_format ? r.output_format : "rgb";
    w.output_begin(output_name.c_str(), driver, format);
    w.output_end();
}

}  // namespace

void settings_module_write(rt_thread_state& state, vornScene* scene, vornScene_api& w, bool job,
                           bool no_paths) {
    const vornRT_render_options& r = state.render_options;
    const vornRT_opt* rt = state.options;
    w.module_begin("vornrtopt.so");
    if (rt) real_time_options_write(*rt, *scene, w);
    if (!no_paths) {
        w.array_begin("vorn_paths");
        std::set<std::string> written;  // each folder once
        for (int i = 0, n = vorn_get_path_count(scene); i < n; ++i) {
            const char* p = vorn_get_path(scene, i);
            if (!p || !written.insert(p).second) continue;
            w.array_element(VORN_TYPE_STRING, &p);
        }
        char cwd[2041];
        if (::getcwd(cwd, sizeof cwd) && written.insert(cwd).second) {
            const char* p = cwd;
            w.array_element(VORN_TYPE_STRING, &p);
        }
        w.array_end();
    }
    put_int(w, "render_engine", rt ? rt->render_engine : 0);
    if (r.offline_render_engine >= 0) put_int(w, "offline_render_engine", r.offline_render_engine);
    put_int(w, "render_samples", r.render_samples);
    if (r.render_threads != 0) put_int(w, "render_threads", r.render_threads);
    put_int(w, "render_width", r.render_width);
    put_int(w, "render_height", r.render_height);
    put_float(w, "render_anti_aliasing_level", r.render_anti_aliasing_level);
    put_float(w, "render_shadow_quality", r.render_shadow_quality);
    put_bool(w, "render_sharp_shadows", r.render_sharp_shadows);
    if (scene->options.nurbs) put_bool(w, "render_nurbs", true);
    put_bool(w, "adjust_backplate", state.background_gamma_override);
    put_float(w, "render_filter_size", r.render_filter_size);
    put_bool(w, "render_sharper_texture_filtering", r.render_sharper_texture_filtering);
    put_float(w, "render_gi_quality", r.render_gi_quality);
    put_float(w, "render_dof_quality", r.render_dof_quality);
    put_int(w, "render_output_type", r.render_output_type);
    put_int(w, "render_layer_output_type", r.render_layer_output_type);
    put_int(w, "render_output_alpha", r.render_output_alpha);
    put_bool(w, "use_realtime_renderer", r.use_realtime_renderer);
    if (r.metadata_filename && *r.metadata_filename) put_text(w, "metadata_filename", r.metadata_filename);
    put_int(w, "realtime_trace_level", clamped_trace_level(rt ? rt->realtime_trace_level : 6));
    if (rt && rt->indirect_trace_level >= 0) put_int(w, "indirect_trace_level", rt->indirect_trace_level);
    if (r.no_gi_cache) put_bool(w, "no_gi_cache", true);
    put_int(w, "max_frames", r.max_frames);
    put_float(w, "max_render_time", r.max_render_time);
    put_float(w, "fps", r.fps);
    put_float(w, "environment_height", rt ? rt->environment_height : 0.0f);
    if (job) put_bool(w, "render_standalone", true);
    {
        int layers[256];
        const int n = job ? vorn_object_render_layers_get_active(scene, layers, 256)
                          : vorn_object_render_layers_get(scene, layers, 256);
        if (n > 0 && vorn_object_render_layer_count(scene) > 0) {
            std::vector<int32_t> pairs;
            for (int i = 0; i < std::min(n, 256); ++i) {
                pairs.push_back(layers[i]);
                pairs.push_back(1);
            }
            const vornPacked_array packed{pairs.data(), static_cast<int64_t>(pairs.size())};
            w.parameter("render_layers", VORN_TYPE_ARRAY | VORN_TYPE_INT, &packed);
        }
    }
    if (r.region_rendering) put_bool(w, "region_rendering", true);
    if (r.region_sx != -1) put_int(w, "region_sx", r.region_sx);
    if (r.region_sy != -1) put_int(w, "region_sy", r.region_sy);
    if (r.region_ex != -1) put_int(w, "region_ex", r.region_ex);
    if (r.region_ey != -1) put_int(w, "region_ey", r.region_ey);
    put_bool(w, "no_wait", r.no_wait || r.render_queue);
    if (r.animation_rendering) put_bool(w, "animation_rendering", true);
    put_float(w, "animation_begin_time", r.animation_begin_time);
    put_float(w, "animation_end_time", r.animation_end_time);
    put_float(w, "animation_set_time", r.animation_set_time);
    put_int(w, "animation_number_of_frames", r.animation_number_of_frames);
    put_int(w, "animation_first_frame", r.animation_first_frame);
    put_int(w, "animation_last_frame", r.animation_last_frame);
    put_text(w, "animation_filenames", r.animation_filenames);
    put_text(w, "render_folder", r.render_folder);
    put_text(w, "render_filename", r.render_filename);
    put_text(w, "render_job_filenames", r.render_job_filenames);
    put_text(w, "render_job_folder", r.render_job_folder);
    put_text(w, "video_filename", r.video_filename);
    put_int(w, "video_format", r.video_format);
    put_bool(w, "video_output", r.video_output);
    put_bool(w, "frames_output", r.frames_output);
    put_bool(w, "render_depth", r.render_depth);
    put_bool(w, "render_normals", r.render_normals);
    if (r.render_normals_camera_space) put_bool(w, "render_normals_camera_space", true);
    if (r.render_normals_no_output) put_bool(w, "render_normals_no_output", true);
    put_bool(w, "render_render_layers", r.render_render_layers);
    const std::pair<const char*, uint8_t> passes[] = {{"render_clown", r.render_clown},
                                                      {"render_clown_object", r.render_clown_object},
                                                      {"render_clown_labels", r.render_clown_labels},
                                                      {"diffuse_pass", r.diffuse_pass},
                                                      {"diffuse_pass_no_output", r.diffuse_pass_no_output},
                                                      {"lighting_pass", r.lighting_pass},
                                                      {"gi_pass", r.gi_pass},
                                                      {"ao_pass", r.ao_pass},
                                                      {"reflection_pass", r.reflection_pass},
                                                      {"refraction_pass", r.refraction_pass},
                                                      {"shadow_pass", r.shadow_pass},
                                                      {"caustics_pass", r.caustics_pass},
                                                      {"label_pass", r.label_pass},
                                                      {"raw_pass", r.raw_pass}};
    for (const auto& [key, on] : passes)
        if (on) put_bool(w, key, true);
    if (r.tonemap_driver && *r.tonemap_driver) put_text(w, "tonemap_driver", r.tonemap_driver);
    if (r.output_format && *r.output_format) put_text(w, "output_format", r.output_format);
    put_int(w, "output_style_id", r.output_style_id);
    if (r.jpeg_quality != 0.99f) put_float(w, "jpeg_quality", r.jpeg_quality);
    w.module_end();
}

void image_block_write(rt_thread_state& state, vornScene* scene, vornScene_api& w, bool job) {
    const vornOptions& so = scene->options;
    const vornRT_render_options& r = state.render_options;
    const int32_t trace = clamped_trace_level(state.options ? state.options->realtime_trace_level : 6);
    if (!job) {
        w.image_begin();
        put_int(w, "width", so.width);
        put_int(w, "height", so.height);
        put_int(w, "samples", so.samples);
        put_float(w, "feature size", so.feature_size);
        put_float(w, "gain", so.gain);
        put_float(w, "gamma", so.gamma);
        put_int(w, "block size", rt_outputs::block_size(so.large_blocks != 0, so.width, so.height));
        w.image_end();
        w.options_begin();
        put_int(w, "trace level", trace);
        put_float(w, "texture scale", so.texture_scale);
        w.options_end();
        return;
    }
    const std::string plain = rt_outputs::join_path(
        r.render_folder, r.animation_rendering ? r.animation_filenames : r.render_filename);
    const std::string output_name = r.animation_rendering
                                        ? rt_outputs::frame_output_name(plain, r, 0, r.animation_last_frame)
                                        : rt_outputs::frame_output_name(plain, r, -1, -1);
    w.image_begin();
    put_int(w, "width", r.render_width);
    put_int(w, "height", r.render_height);
    if (r.region_rendering) {
        const int32_t region[4] = {r.region_sx, r.region_sy, r.region_ex, r.region_ey};
        w.parameter("region", VORN_TYPE_INT4, region);
    }
    put_int(w, "samples", r.render_samples);
    put_float(w, "feature size", 2.0f / (r.render_anti_aliasing_level + 1.0f));
    put_float(w, "gain", so.gain);
    put_float(w, "gamma", state.gamma);
    put_text(w, "filter", "gauss");
    put_float(w, "filter width", r.render_filter_size);
    put_float(w, "jitter", 0.5f);
    const float contrast[3] = {0.01f, 0.01f, 0.01f};
    w.parameter("contrast", VORN_TYPE_COLOR, contrast);
    put_bool(w, "default graphics", false);
    put_bool(w, "default pic", false);
    if (r.tonemap_driver && *r.tonemap_driver) {
        if (w.output_begin(output_name.c_str(), r.tonemap_driver, "rgba")) {
            if (r.output_style_id != 0) put_int(w, "style_id", r.output_style_id);
            w.output_end();
        }
    }
    job_outputs_write(state, scene, w, plain, output_name);
    w.image_end();
    const float root = std::sqrt(std::max(r.render_gi_quality, 0.0f));
    w.options_begin();
    put_bool(w, "ambient", true);
    put_float(w, "ambient precision", root);
    put_float(w, "ambient complexity", root);
    put_float(w, "ambient feature size", root > 0.0f ? 3.0f / root : 3.0f);
    put_int(w, "ambient trace level", r.indirect_trace_level < 0 ? 2 : r.indirect_trace_level);
    put_float(w, "texture scale", so.texture_scale);
    put_int(w, "trace level", trace);
    put_int(w, "texture filter", r.render_sharper_texture_filtering ? 4 : 3);
    w.options_end();
}

}  // namespace rt_save
