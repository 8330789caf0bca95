#include "options_node.h"

#include <cstddef>
#include <cstring>
#include <new>

#include "vorn/messages.h"
#include "vorn/plugin.h"
#include "vorn/render.h"
#include "vorn/rt_api.h"
#include "vorn/scene.h"

namespace vorn::rtopt {
namespace {

// The options in record order, each once: its type, its name (which is also the member of
// vornRT_opt that keeps it) and its label (no interface hints). The table and the check that every
// option sits where the record keeps it both come from this list.
#define VORN_RTOPT_OPTIONS(X)                                                                  \
    X(VORN_TYPE_BOOL, fast_ambient, "")                                                        \
    X(VORN_TYPE_BOOL, full_screen, "")                                                         \
    X(VORN_TYPE_BOOL, camera_above_ground, "")                                                 \
    X(VORN_TYPE_BOOL, intro, "")                                                               \
    X(VORN_TYPE_INT, camera_mode, "0 - default, 1 - arc")                                      \
    X(VORN_TYPE_ARRAY | VORN_TYPE_STRING, material_mapping, "material mapping")                \
    X(VORN_TYPE_ARRAY | VORN_TYPE_STRING, render_layer_names, "render layer names")            \
    X(VORN_TYPE_STRING, use_envmap, "use environment map")                                     \
    X(VORN_TYPE_STRING, use_backplate, "use backplate")                                        \
    X(VORN_TYPE_STRING, active_scene_set, "active scene set")                                  \
    X(VORN_TYPE_BOOL, detailed_indirect_illumination, "detailed indirect illumination")        \
    X(VORN_TYPE_BOOL, keep_aspect_ratio, "keep aspect ratio")                                  \
    X(VORN_TYPE_BOOL, lock_resolution, "lock resolution")                                      \
    X(VORN_TYPE_STRING, aspect_ratio, "aspect ratio")                                          \
    X(VORN_TYPE_MATRIX, import_transform, "imported object transformation")                    \
    X(VORN_TYPE_ARRAY | VORN_TYPE_STRING, vorn_paths, "vorn paths")                            \
    X(VORN_TYPE_ARRAY | VORN_TYPE_STRING, hidden, "hidden materials")                          \
    X(VORN_TYPE_INT, render_samples, "render samples")                                         \
    X(VORN_TYPE_FLOAT, render_anti_aliasing_level, "render antialiasing level")                \
    X(VORN_TYPE_INT, render_threads, "render threads")                                         \
    X(VORN_TYPE_INT, render_width, "render width")                                             \
    X(VORN_TYPE_INT, render_height, "render height")                                           \
    X(VORN_TYPE_FLOAT, render_shadow_quality, "render shadow quality")                         \
    X(VORN_TYPE_BOOL, render_sharp_shadows, "render sharp shadows")                            \
    X(VORN_TYPE_BOOL, render_motion_blur, "render motion blur")                                \
    X(VORN_TYPE_BOOL, render_interior_mode, "render interior mode")                            \
    X(VORN_TYPE_BOOL, render_nurbs, "render nurbs")                                            \
    X(VORN_TYPE_BOOL, render_focused_caustics, "render caustics")                              \
    X(VORN_TYPE_FLOAT, render_caustics_quality, "render caustics quality")                     \
    X(VORN_TYPE_INT, realtime_motion_blur_mode, "realtime motion blur mode")                   \
    X(VORN_TYPE_BOOL, render_standalone, "render standalone mode")                             \
    X(VORN_TYPE_BOOL, adjust_backplate, "adjust backplate")                                    \
    X(VORN_TYPE_BOOL, ground_indirect_illumination, "ground indirect illumination")            \
    X(VORN_TYPE_BOOL, region_rendering, "region rendering")                                    \
    X(VORN_TYPE_INT, region_sx, "")                                                            \
    X(VORN_TYPE_INT, region_sy, "")                                                            \
    X(VORN_TYPE_INT, region_ex, "")                                                            \
    X(VORN_TYPE_INT, region_ey, "")                                                            \
    X(VORN_TYPE_BOOL, realtime_region_rendering, "realtime region rendering")                  \
    X(VORN_TYPE_INT, realtime_region_sx, "")                                                   \
    X(VORN_TYPE_INT, realtime_region_sy, "")                                                   \
    X(VORN_TYPE_INT, realtime_region_ex, "")                                                   \
    X(VORN_TYPE_INT, realtime_region_ey, "")                                                   \
    X(VORN_TYPE_FLOAT, render_filter_size, "render filter size")                               \
    X(VORN_TYPE_FLOAT, render_gi_quality, "render gi quality")                                 \
    X(VORN_TYPE_FLOAT, render_dof_quality, "render dof quality")                               \
    X(VORN_TYPE_FLOAT, max_render_time, "maximum rendering time")                              \
    X(VORN_TYPE_INT, max_frames, "max frames for rendering")                                   \
    X(VORN_TYPE_FLOAT, fps, "fps")                                                             \
    X(VORN_TYPE_BOOL, render_sharper_texture_filtering, "render sharp texture filtering")      \
    X(VORN_TYPE_INT, realtime_trace_level, "realtime bounce level")                            \
    X(VORN_TYPE_INT, indirect_trace_level, "indirect trace level")                             \
    X(VORN_TYPE_BOOL, no_gi_cache, "no_gi_cache")                                              \
    X(VORN_TYPE_BOOL, use_realtime_renderer, "use realtime renderer")                          \
    X(VORN_TYPE_INT, render_output_type, "render output type")                                 \
    X(VORN_TYPE_INT, render_layer_output_type, "render layer output type")                     \
    X(VORN_TYPE_INT, render_output_alpha, "render output alpha")                               \
    X(VORN_TYPE_INT, render_dpi, "render dpi")                                                 \
    X(VORN_TYPE_INT, render_mode, "render mode")                                               \
    X(VORN_TYPE_INT, output_style_id, "output style id")                                       \
    X(VORN_TYPE_FLOAT, environment_height, "environment height")                               \
    X(VORN_TYPE_FLOAT, meter_scale, "scale of one meter in this scene")                        \
    X(VORN_TYPE_BOOL, effects, "effects")                                                      \
    X(VORN_TYPE_FLOAT, bloom_radius, "bloom radius")                                           \
    X(VORN_TYPE_FLOAT, bloom_intensity, "bloom intensity")                                     \
    X(VORN_TYPE_FLOAT, vignetting_intensity, "vignetting intensity")                           \
    X(VORN_TYPE_COLOR, vignetting_color, "vignetting color")                                   \
    X(VORN_TYPE_FLOAT, chromatic_aberration_strength, "chromatic_aberration_strength")         \
    X(VORN_TYPE_COLOR, chromatic_aberration_color, "chromatic_aberration_color")               \
    X(VORN_TYPE_INT, ext, "")                                                                  \
    X(VORN_TYPE_STRING, metadata_filename, "")                                                 \
    X(VORN_TYPE_STRING, software, "")                                                          \
    X(VORN_TYPE_BOOL, import_mode, "import mode")                                              \
    X(VORN_TYPE_BOOL, import_merge_groups, "import merge groups")                              \
    X(VORN_TYPE_BOOL, import_merge_objects, "import merge objects")                            \
    X(VORN_TYPE_INT, import_up_vector, "import up vector")                                     \
    X(VORN_TYPE_STRING, import_use_camera, "import use camera")                                \
    X(VORN_TYPE_INT, import_width, "import width")                                             \
    X(VORN_TYPE_INT, import_height, "import height")                                           \
    X(VORN_TYPE_BOOL, import_center_geometry, "center imported object")                        \
    X(VORN_TYPE_BOOL, import_snap_to_ground, "snap imported object to ground")                 \
    X(VORN_TYPE_BOOL, import_keep_original, "keep original size of imported object")           \
    X(VORN_TYPE_BOOL, import_se, "se")                                                         \
    X(VORN_TYPE_BOOL, import_adjust_environment, "")                                           \
    X(VORN_TYPE_BOOL, import_adjust_camera, "")                                                \
    X(VORN_TYPE_FLOAT, import_use_gamma, "use gamma from imported file")                       \
    X(VORN_TYPE_COLOR, import_use_background_color, "use background color from imported file") \
    X(VORN_TYPE_STRING, hdri_data, "hdri data")                                                \
    X(VORN_TYPE_STRING, vr_data, "vr data")                                                    \
    X(VORN_TYPE_ARRAY | VORN_TYPE_INT, render_layers, "render layers")                         \
    X(VORN_TYPE_BOOL, no_wait, "")                                                             \
    X(VORN_TYPE_BOOL, animation_rendering, "")                                                 \
    X(VORN_TYPE_BOOL, animation_respect_ordering, "")                                          \
    X(VORN_TYPE_FLOAT, work_area_begin_time, "")                                               \
    X(VORN_TYPE_FLOAT, work_area_end_time, "")                                                 \
    X(VORN_TYPE_FLOAT, animation_begin_time, "")                                               \
    X(VORN_TYPE_FLOAT, animation_end_time, "")                                                 \
    X(VORN_TYPE_FLOAT, animation_set_time, "")                                                 \
    X(VORN_TYPE_FLOAT, animation_work_area_begin_time, "")                                     \
    X(VORN_TYPE_FLOAT, animation_work_area_end_time, "")                                       \
    X(VORN_TYPE_INT, animation_number_of_frames, "")                                           \
    X(VORN_TYPE_INT, animation_first_frame, "")                                                \
    X(VORN_TYPE_INT, animation_last_frame, "")                                                 \
    X(VORN_TYPE_BOOL, animation_render_end_frame, "")                                          \
    X(VORN_TYPE_STRING, animation_filenames, "")                                               \
    X(VORN_TYPE_STRING, render_folder, "")                                                     \
    X(VORN_TYPE_STRING, render_filename, "")                                                   \
    X(VORN_TYPE_STRING, tonemap_driver, "")                                                    \
    X(VORN_TYPE_STRING, output_format, "")                                                     \
    X(VORN_TYPE_STRING, video_filename, "")                                                    \
    X(VORN_TYPE_STRING, render_job_filenames, "")                                              \
    X(VORN_TYPE_STRING, render_job_folder, "")                                                 \
    X(VORN_TYPE_INT, video_format, "")                                                         \
    X(VORN_TYPE_BOOL, video_output, "")                                                        \
    X(VORN_TYPE_BOOL, frames_output, "")                                                       \
    X(VORN_TYPE_BOOL, render_depth, "")                                                        \
    X(VORN_TYPE_BOOL, render_normals, "")                                                      \
    X(VORN_TYPE_BOOL, render_normals_camera_space, "")                                         \
    X(VORN_TYPE_BOOL, render_normals_no_output, "")                                            \
    X(VORN_TYPE_BOOL, render_render_layers, "")                                                \
    X(VORN_TYPE_BOOL, render_clown, "")                                                        \
    X(VORN_TYPE_BOOL, render_clown_object, "")                                                 \
    X(VORN_TYPE_BOOL, render_clown_labels, "")                                                 \
    X(VORN_TYPE_BOOL, diffuse_pass, "")                                                        \
    X(VORN_TYPE_BOOL, diffuse_pass_no_output, "")                                              \
    X(VORN_TYPE_BOOL, lighting_pass, "")                                                       \
    X(VORN_TYPE_BOOL, gi_pass, "")                                                             \
    X(VORN_TYPE_BOOL, ao_pass, "")                                                             \
    X(VORN_TYPE_BOOL, reflection_pass, "")                                                     \
    X(VORN_TYPE_BOOL, refraction_pass, "")                                                     \
    X(VORN_TYPE_BOOL, shadow_pass, "")                                                         \
    X(VORN_TYPE_BOOL, label_pass, "")                                                          \
    X(VORN_TYPE_BOOL, raw_pass, "")                                                            \
    X(VORN_TYPE_BOOL, caustics_pass, "")                                                       \
    X(VORN_TYPE_BOOL, performance_mode, "")                                                    \
    X(VORN_TYPE_INT, env_sampler, "")                                                          \
    X(VORN_TYPE_INT, render_engine, "")                                                        \
    X(VORN_TYPE_INT, offline_render_engine, "")                                                \
    X(VORN_TYPE_INT, gpu_usage, "")                                                            \
    X(VORN_TYPE_FLOAT, jpeg_quality, "")                                                       \
    X(VORN_TYPE_FLOAT, perf_gpu_time, "")                                                      \
    X(VORN_TYPE_FLOAT, perf_cpu_time, "")                                                      \
    X(VORN_TYPE_FLOAT, perf_scale, "")                                                         \
    X(VORN_TYPE_FLOAT, horizontal_viewport_scale, "")                                          \
    X(VORN_TYPE_FLOAT, vertical_viewport_scale, "")                                            \
    X(VORN_TYPE_INT, flags, "")                                                                \
    X(VORN_TYPE_INT, version, "")                                                              \
    X(VORN_TYPE_INT, revision, "")                                                             \
    /* the end of the list */

#define VORN_RTOPT_ROW(type, name, label) {type, #name, label},
constexpr vornParameter_info kOptionTable[] = {VORN_RTOPT_OPTIONS(VORN_RTOPT_ROW){VORN_TYPE_NONE, "", ""}};
#undef VORN_RTOPT_ROW

#define VORN_RTOPT_INDEX(type, name, label) kOption_##name,
enum OptionIndex : int { VORN_RTOPT_OPTIONS(VORN_RTOPT_INDEX) kListedOptions };
#undef VORN_RTOPT_INDEX

static_assert(kListedOptions == kOptionCount);
static_assert(vorn_parameter_count(kOptionTable) == kOptionCount);
#define VORN_RTOPT_CHECK(type, name, label)                                                           \
    static_assert(                                                                                    \
        vorn_parameter_storage_offset(kOptionTable, kOption_##name, 0) == offsetof(vornRT_opt, name), \
        "the option " #name " is not where vornRT_opt keeps it");
VORN_RTOPT_OPTIONS(VORN_RTOPT_CHECK)
#undef VORN_RTOPT_CHECK
#undef VORN_RTOPT_OPTIONS
static_assert(sizeof(vornRT_opt) == 912);

}  // namespace

const vornParameter_info* option_table() {
    return kOptionTable;
}

void options_defaults(vornRT_opt& record) {
    // The private bytes ahead of the last 8 are the node's own and stay as they are.
    uint8_t keep[sizeof record.node_private];
    std::memcpy(keep, record.node_private, sizeof keep);
    new (&record) vornRT_opt();
    std::memcpy(record.node_private, keep, sizeof keep);
    record.last = 0;
}

size_t OptionsInstaller::instance_size() const {
    return sizeof(vornRT_opt);
}

void* OptionsInstaller::construct(vornScene* scene, void* memory) const {
    vornRepository* entry = vorn_repository_open(scene, "vornRT_opt");
    auto* record = static_cast<vornRT_opt*>(vorn_repository_get_pointer(entry));
    if (!record && memory) {
        record = static_cast<vornRT_opt*>(memory);
        options_defaults(*record);
        vorn_repository_set_pointer(entry, record);
    }
    vorn_repository_close(entry);
    return record;
}

void* OptionsInstaller::build(vornScene* scene, void* instance) const {
    if (!instance) return instance;
    vornRender* render = vorn_get_scene_render(scene);
    if (!render) return instance;
    vornOptions*& settings = render->render_settings();
    if (settings && settings->render_settings_enabled)
        settings->meter_scale = static_cast<const vornRT_opt*>(instance)->meter_scale;
    return instance;
}

const vornParameter_info* OptionsInstaller::parameter_info() const {
    return kOptionTable;
}

int OptionsInstaller::parameter_offset() const {
    return 0;
}

const OptionsInstaller* options_installer() {
    static const OptionsInstaller installer;
    return &installer;
}

}  // namespace vorn::rtopt

void vorn_rtopt_initialize(vornScene* scene) {
    if (!scene) return;
    const char* file = vorn::rtopt::kModuleFile;
    if (!vorn_check_signature(*scene, VORN_BUILD_BANNER))
        vorn_warning("Loading module \"%s\"with different version number\n", file);
    if (!vorn_check_api_version(*scene, 0x40001)) {
        vorn_critical("Cannot load module \"%s\" with an incompatible API\n", file);
        return;
    }
    vorn_register_dso_installer(scene, file, vorn::rtopt::options_installer());
}
