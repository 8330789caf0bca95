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

// The options in record order; the labels carry no interface hints.
constexpr vornParameter_info kOptionTable[] = {
    {VORN_TYPE_BOOL, "fast_ambient", ""},
    {VORN_TYPE_BOOL, "full_screen", ""},
    {VORN_TYPE_BOOL, "camera_above_ground", ""},
    {VORN_TYPE_BOOL, "intro", ""},
    {VORN_TYPE_INT, "camera_mode", "0 - default, 1 - arc"},
    {VORN_TYPE_ARRAY | VORN_TYPE_STRING, "material_mapping", "material mapping"},
    {VORN_TYPE_ARRAY | VORN_TYPE_STRING, "render_layer_names", "render layer names"},
    {VORN_TYPE_STRING, "use_envmap", "use environment map"},
    {VORN_TYPE_STRING, "use_backplate", "use backplate"},
    {VORN_TYPE_STRING, "active_scene_set", "active scene set"},
    {VORN_TYPE_BOOL, "detailed_indirect_illumination", "detailed indirect illumination"},
    {VORN_TYPE_BOOL, "keep_aspect_ratio", "keep aspect ratio"},
    {VORN_TYPE_BOOL, "lock_resolution", "lock resolution"},
    {VORN_TYPE_STRING, "aspect_ratio", "aspect ratio"},
    {VORN_TYPE_MATRIX, "import_transform", "imported object transformation"},
    {VORN_TYPE_ARRAY | VORN_TYPE_STRING, "vorn_paths", "vorn paths"},
    {VORN_TYPE_ARRAY | VORN_TYPE_STRING, "hidden", "hidden materials"},
    {VORN_TYPE_INT, "render_samples", "render samples"},
    {VORN_TYPE_FLOAT, "render_anti_aliasing_level", "render antialiasing level"},
    {VORN_TYPE_INT, "render_threads", "render threads"},
    {VORN_TYPE_INT, "render_width", "render width"},
    {VORN_TYPE_INT, "render_height", "render height"},
    {VORN_TYPE_FLOAT, "render_shadow_quality", "render shadow quality"},
    {VORN_TYPE_BOOL, "render_sharp_shadows", "render sharp shadows"},
    {VORN_TYPE_BOOL, "render_motion_blur", "render motion blur"},
    {VORN_TYPE_BOOL, "render_interior_mode", "render interior mode"},
    {VORN_TYPE_BOOL, "render_nurbs", "render nurbs"},
    {VORN_TYPE_BOOL, "render_focused_caustics", "render caustics"},
    {VORN_TYPE_FLOAT, "render_caustics_quality", "render caustics quality"},
    {VORN_TYPE_INT, "realtime_motion_blur_mode", "realtime motion blur mode"},
    {VORN_TYPE_BOOL, "render_standalone", "render standalone mode"},
    {VORN_TYPE_BOOL, "adjust_backplate", "adjust backplate"},
    {VORN_TYPE_BOOL, "ground_indirect_illumination", "ground indirect illumination"},
    {VORN_TYPE_BOOL, "region_rendering", "region rendering"},
    {VORN_TYPE_INT, "region_sx", ""},
    {VORN_TYPE_INT, "region_sy", ""},
    {VORN_TYPE_INT, "region_ex", ""},
    {VORN_TYPE_INT, "region_ey", ""},
    {VORN_TYPE_BOOL, "realtime_region_rendering", "realtime region rendering"},
    {VORN_TYPE_INT, "realtime_region_sx", ""},
    {VORN_TYPE_INT, "realtime_region_sy", ""},
    {VORN_TYPE_INT, "realtime_region_ex", ""},
    {VORN_TYPE_INT, "realtime_region_ey", ""},
    {VORN_TYPE_FLOAT, "render_filter_size", "render filter size"},
    {VORN_TYPE_FLOAT, "render_gi_quality", "render gi quality"},
    {VORN_TYPE_FLOAT, "render_dof_quality", "render dof quality"},
    {VORN_TYPE_FLOAT, "max_render_time", "maximum rendering time"},
    {VORN_TYPE_INT, "max_frames", "max frames for rendering"},
    {VORN_TYPE_FLOAT, "fps", "fps"},
    {VORN_TYPE_BOOL, "render_sharper_texture_filtering", "render sharp texture filtering"},
    {VORN_TYPE_INT, "realtime_trace_level", "realtime bounce level"},
    {VORN_TYPE_INT, "indirect_trace_level", "indirect trace level"},
    {VORN_TYPE_BOOL, "no_gi_cache", "no_gi_cache"},
    {VORN_TYPE_BOOL, "use_realtime_renderer", "use realtime renderer"},
    {VORN_TYPE_INT, "render_output_type", "render output type"},
    {VORN_TYPE_INT, "render_layer_output_type", "render layer output type"},
    {VORN_TYPE_INT, "render_output_alpha", "render output alpha"},
    {VORN_TYPE_INT, "render_dpi", "render dpi"},
    {VORN_TYPE_INT, "render_mode", "render mode"},
    {VORN_TYPE_INT, "output_style_id", "output style id"},
    {VORN_TYPE_FLOAT, "environment_height", "environment height"},
    {VORN_TYPE_FLOAT, "meter_scale", "scale of one meter in this scene"},
    {VORN_TYPE_BOOL, "effects", "effects"},
    {VORN_TYPE_FLOAT, "bloom_radius", "bloom radius"},
    {VORN_TYPE_FLOAT, "bloom_intensity", "bloom intensity"},
    {VORN_TYPE_FLOAT, "vignetting_intensity", "vignetting intensity"},
    {VORN_TYPE_COLOR, "vignetting_color", "vignetting color"},
    {VORN_TYPE_FLOAT, "chromatic_aberration_strength", "chromatic_aberration_strength"},
    {VORN_TYPE_COLOR, "chromatic_aberration_color", "chromatic_aberration_color"},
    {VORN_TYPE_INT, "ext", ""},
    {VORN_TYPE_STRING, "metadata_filename", ""},
    {VORN_TYPE_STRING, "software", ""},
    {VORN_TYPE_BOOL, "import_mode", "import mode"},
    {VORN_TYPE_BOOL, "import_merge_groups", "import merge groups"},
    {VORN_TYPE_BOOL, "import_merge_objects", "import merge objects"},
    {VORN_TYPE_INT, "import_up_vector", "import up vector"},
    {VORN_TYPE_STRING, "import_use_camera", "import use camera"},
    {VORN_TYPE_INT, "import_width", "import width"},
    {VORN_TYPE_INT, "import_height", "import height"},
    {VORN_TYPE_BOOL, "import_center_geometry", "center imported object"},
    {VORN_TYPE_BOOL, "import_snap_to_ground", "snap imported object to ground"},
    {VORN_TYPE_BOOL, "import_keep_original", "keep original size of imported object"},
    {VORN_TYPE_BOOL, "import_se", "se"},
    {VORN_TYPE_BOOL, "import_adjust_environment", ""},
    {VORN_TYPE_BOOL, "import_adjust_camera", ""},
    {VORN_TYPE_FLOAT, "import_use_gamma", "use gamma from imported file"},
    {VORN_TYPE_COLOR, "import_use_background_color", "use background color from imported file"},
    {VORN_TYPE_STRING, "hdri_data", "hdri data"},
    {VORN_TYPE_STRING, "vr_data", "vr data"},
    {VORN_TYPE_ARRAY | VORN_TYPE_INT, "render_layers", "render layers"},
    {VORN_TYPE_BOOL, "no_wait", ""},
    {VORN_TYPE_BOOL, "animation_rendering", ""},
    {VORN_TYPE_BOOL, "animation_respect_ordering", ""},
    {VORN_TYPE_FLOAT, "work_area_begin_time", ""},
    {VORN_TYPE_FLOAT, "work_area_end_time", ""},
    {VORN_TYPE_FLOAT, "animation_begin_time", ""},
    {VORN_TYPE_FLOAT, "animation_end_time", ""},
    {VORN_TYPE_FLOAT, "animation_set_time", ""},
    {VORN_TYPE_FLOAT, "animation_work_area_begin_time", ""},
    {VORN_TYPE_FLOAT, "animation_work_area_end_time", ""},
    {VORN_TYPE_INT, "animation_number_of_frames", ""},
    {VORN_TYPE_INT, "animation_first_frame", ""},
    {VORN_TYPE_INT, "animation_last_frame", ""},
    {VORN_TYPE_BOOL, "animation_render_end_frame", ""},
    {VORN_TYPE_STRING, "animation_filenames", ""},
    {VORN_TYPE_STRING, "render_folder", ""},
    {VORN_TYPE_STRING, "render_filename", ""},
    {VORN_TYPE_STRING, "tonemap_driver", ""},
    {VORN_TYPE_STRING, "output_format", ""},
    {VORN_TYPE_STRING, "video_filename", ""},
    {VORN_TYPE_STRING, "render_job_filenames", ""},
    {VORN_TYPE_STRING, "render_job_folder", ""},
    {VORN_TYPE_INT, "video_format", ""},
    {VORN_TYPE_BOOL, "video_output", ""},
    {VORN_TYPE_BOOL, "frames_output", ""},
    {VORN_TYPE_BOOL, "render_depth", ""},
    {VORN_TYPE_BOOL, "render_normals", ""},
    {VORN_TYPE_BOOL, "render_normals_camera_space", ""},
    {VORN_TYPE_BOOL, "render_normals_no_output", ""},
    {VORN_TYPE_BOOL, "render_render_layers", ""},
    {VORN_TYPE_BOOL, "render_clown", ""},
    {VORN_TYPE_BOOL, "render_clown_object", ""},
    {VORN_TYPE_BOOL, "render_clown_labels", ""},
    {VORN_TYPE_BOOL, "diffuse_pass", ""},
    {VORN_TYPE_BOOL, "diffuse_pass_no_output", ""},
    {VORN_TYPE_BOOL, "lighting_pass", ""},
    {VORN_TYPE_BOOL, "gi_pass", ""},
    {VORN_TYPE_BOOL, "ao_pass", ""},
    {VORN_TYPE_BOOL, "reflection_pass", ""},
    {VORN_TYPE_BOOL, "refraction_pass", ""},
    {VORN_TYPE_BOOL, "shadow_pass", ""},
    {VORN_TYPE_BOOL, "label_pass", ""},
    {VORN_TYPE_BOOL, "raw_pass", ""},
    {VORN_TYPE_BOOL, "caustics_pass", ""},
    {VORN_TYPE_BOOL, "performance_mode", ""},
    {VORN_TYPE_INT, "env_sampler", ""},
    {VORN_TYPE_INT, "render_engine", ""},
    {VORN_TYPE_INT, "offline_render_engine", ""},
    {VORN_TYPE_INT, "gpu_usage", ""},
    {VORN_TYPE_FLOAT, "jpeg_quality", ""},
    {VORN_TYPE_FLOAT, "perf_gpu_time", ""},
    {VORN_TYPE_FLOAT, "perf_cpu_time", ""},
    {VORN_TYPE_FLOAT, "perf_scale", ""},
    {VORN_TYPE_FLOAT, "horizontal_viewport_scale", ""},
    {VORN_TYPE_FLOAT, "vertical_viewport_scale", ""},
    {VORN_TYPE_INT, "flags", ""},
    {VORN_TYPE_INT, "version", ""},
    {VORN_TYPE_INT, "revision", ""},
    {VORN_TYPE_NONE, "", ""},
};

static_assert(vorn_parameter_count(kOptionTable) == kOptionCount);
// Every option sits where the record of the RT API keeps it.
static_assert(vorn_parameter_storage_offset(kOptionTable, 0, 0) == offsetof(vornRT_opt, fast_ambient));
static_assert(vorn_parameter_storage_offset(kOptionTable, 1, 0) == offsetof(vornRT_opt, full_screen));
static_assert(vorn_parameter_storage_offset(kOptionTable, 2, 0) == offsetof(vornRT_opt, camera_above_ground));
static_assert(vorn_parameter_storage_offset(kOptionTable, 3, 0) == offsetof(vornRT_opt, intro));
static_assert(vorn_parameter_storage_offset(kOptionTable, 4, 0) == offsetof(vornRT_opt, camera_mode));
static_assert(vorn_parameter_storage_offset(kOptionTable, 5, 0) == offsetof(vornRT_opt, material_mapping));
static_assert(vorn_parameter_storage_offset(kOptionTable, 6, 0) == offsetof(vornRT_opt, render_layer_names));
static_assert(vorn_parameter_storage_offset(kOptionTable, 7, 0) == offsetof(vornRT_opt, use_envmap));
static_assert(vorn_parameter_storage_offset(kOptionTable, 8, 0) == offsetof(vornRT_opt, use_backplate));
static_assert(vorn_parameter_storage_offset(kOptionTable, 9, 0) == offsetof(vornRT_opt, active_scene_set));
static_assert(vorn_parameter_storage_offset(kOptionTable, 10, 0) ==
              offsetof(vornRT_opt, detailed_indirect_illumination));
static_assert(vorn_parameter_storage_offset(kOptionTable, 11, 0) == offsetof(vornRT_opt, keep_aspect_ratio));
static_assert(vorn_parameter_storage_offset(kOptionTable, 12, 0) == offsetof(vornRT_opt, lock_resolution));
static_assert(vorn_parameter_storage_offset(kOptionTable, 13, 0) == offsetof(vornRT_opt, aspect_ratio));
static_assert(vorn_parameter_storage_offset(kOptionTable, 14, 0) == offsetof(vornRT_opt, import_transform));
static_assert(vorn_parameter_storage_offset(kOptionTable, 15, 0) == offsetof(vornRT_opt, vorn_paths));
static_assert(vorn_parameter_storage_offset(kOptionTable, 16, 0) == offsetof(vornRT_opt, hidden));
static_assert(vorn_parameter_storage_offset(kOptionTable, 17, 0) == offsetof(vornRT_opt, render_samples));
static_assert(vorn_parameter_storage_offset(kOptionTable, 18, 0) ==
              offsetof(vornRT_opt, render_anti_aliasing_level));
static_assert(vorn_parameter_storage_offset(kOptionTable, 19, 0) == offsetof(vornRT_opt, render_threads));
static_assert(vorn_parameter_storage_offset(kOptionTable, 20, 0) == offsetof(vornRT_opt, render_width));
static_assert(vorn_parameter_storage_offset(kOptionTable, 21, 0) == offsetof(vornRT_opt, render_height));
static_assert(vorn_parameter_storage_offset(kOptionTable, 22, 0) ==
              offsetof(vornRT_opt, render_shadow_quality));
static_assert(vorn_parameter_storage_offset(kOptionTable, 23, 0) ==
              offsetof(vornRT_opt, render_sharp_shadows));
static_assert(vorn_parameter_storage_offset(kOptionTable, 24, 0) == offsetof(vornRT_opt, render_motion_blur));
static_assert(vorn_parameter_storage_offset(kOptionTable, 25, 0) ==
              offsetof(vornRT_opt, render_interior_mode));
static_assert(vorn_parameter_storage_offset(kOptionTable, 26, 0) == offsetof(vornRT_opt, render_nurbs));
static_assert(vorn_parameter_storage_offset(kOptionTable, 27, 0) ==
              offsetof(vornRT_opt, render_focused_caustics));
static_assert(vorn_parameter_storage_offset(kOptionTable, 28, 0) ==
              offsetof(vornRT_opt, render_caustics_quality));
static_assert(vorn_parameter_storage_offset(kOptionTable, 29, 0) ==
              offsetof(vornRT_opt, realtime_motion_blur_mode));
static_assert(vorn_parameter_storage_offset(kOptionTable, 30, 0) == offsetof(vornRT_opt, render_standalone));
static_assert(vorn_parameter_storage_offset(kOptionTable, 31, 0) == offsetof(vornRT_opt, adjust_backplate));
static_assert(vorn_parameter_storage_offset(kOptionTable, 32, 0) ==
              offsetof(vornRT_opt, ground_indirect_illumination));
static_assert(vorn_parameter_storage_offset(kOptionTable, 33, 0) == offsetof(vornRT_opt, region_rendering));
static_assert(vorn_parameter_storage_offset(kOptionTable, 34, 0) == offsetof(vornRT_opt, region_sx));
static_assert(vorn_parameter_storage_offset(kOptionTable, 35, 0) == offsetof(vornRT_opt, region_sy));
static_assert(vorn_parameter_storage_offset(kOptionTable, 36, 0) == offsetof(vornRT_opt, region_ex));
static_assert(vorn_parameter_storage_offset(kOptionTable, 37, 0) == offsetof(vornRT_opt, region_ey));
static_assert(vorn_parameter_storage_offset(kOptionTable, 38, 0) ==
              offsetof(vornRT_opt, realtime_region_rendering));
static_assert(vorn_parameter_storage_offset(kOptionTable, 39, 0) == offsetof(vornRT_opt, realtime_region_sx));
static_assert(vorn_parameter_storage_offset(kOptionTable, 40, 0) == offsetof(vornRT_opt, realtime_region_sy));
static_assert(vorn_parameter_storage_offset(kOptionTable, 41, 0) == offsetof(vornRT_opt, realtime_region_ex));
static_assert(vorn_parameter_storage_offset(kOptionTable, 42, 0) == offsetof(vornRT_opt, realtime_region_ey));
static_assert(vorn_parameter_storage_offset(kOptionTable, 43, 0) == offsetof(vornRT_opt, render_filter_size));
static_assert(vorn_parameter_storage_offset(kOptionTable, 44, 0) == offsetof(vornRT_opt, render_gi_quality));
static_assert(vorn_parameter_storage_offset(kOptionTable, 45, 0) == offsetof(vornRT_opt, render_dof_quality));
static_assert(vorn_parameter_storage_offset(kOptionTable, 46, 0) == offsetof(vornRT_opt, max_render_time));
static_assert(vorn_parameter_storage_offset(kOptionTable, 47, 0) == offsetof(vornRT_opt, max_frames));
static_assert(vorn_parameter_storage_offset(kOptionTable, 48, 0) == offsetof(vornRT_opt, fps));
static_assert(vorn_parameter_storage_offset(kOptionTable, 49, 0) ==
              offsetof(vornRT_opt, render_sharper_texture_filtering));
static_assert(vorn_parameter_storage_offset(kOptionTable, 50, 0) ==
              offsetof(vornRT_opt, realtime_trace_level));
static_assert(vorn_parameter_storage_offset(kOptionTable, 51, 0) ==
              offsetof(vornRT_opt, indirect_trace_level));
static_assert(vorn_parameter_storage_offset(kOptionTable, 52, 0) == offsetof(vornRT_opt, no_gi_cache));
static_assert(vorn_parameter_storage_offset(kOptionTable, 53, 0) ==
              offsetof(vornRT_opt, use_realtime_renderer));
static_assert(vorn_parameter_storage_offset(kOptionTable, 54, 0) == offsetof(vornRT_opt, render_output_type));
static_assert(vorn_parameter_storage_offset(kOptionTable, 55, 0) ==
              offsetof(vornRT_opt, render_layer_output_type));
static_assert(vorn_parameter_storage_offset(kOptionTable, 56, 0) ==
              offsetof(vornRT_opt, render_output_alpha));
static_assert(vorn_parameter_storage_offset(kOptionTable, 57, 0) == offsetof(vornRT_opt, render_dpi));
static_assert(vorn_parameter_storage_offset(kOptionTable, 58, 0) == offsetof(vornRT_opt, render_mode));
static_assert(vorn_parameter_storage_offset(kOptionTable, 59, 0) == offsetof(vornRT_opt, output_style_id));
static_assert(vorn_parameter_storage_offset(kOptionTable, 60, 0) == offsetof(vornRT_opt, environment_height));
static_assert(vorn_parameter_storage_offset(kOptionTable, 61, 0) == offsetof(vornRT_opt, meter_scale));
static_assert(vorn_parameter_storage_offset(kOptionTable, 62, 0) == offsetof(vornRT_opt, effects));
static_assert(vorn_parameter_storage_offset(kOptionTable, 63, 0) == offsetof(vornRT_opt, bloom_radius));
static_assert(vorn_parameter_storage_offset(kOptionTable, 64, 0) == offsetof(vornRT_opt, bloom_intensity));
static_assert(vorn_parameter_storage_offset(kOptionTable, 65, 0) ==
              offsetof(vornRT_opt, vignetting_intensity));
static_assert(vorn_parameter_storage_offset(kOptionTable, 66, 0) == offsetof(vornRT_opt, vignetting_color));
static_assert(vorn_parameter_storage_offset(kOptionTable, 67, 0) ==
              offsetof(vornRT_opt, chromatic_aberration_strength));
static_assert(vorn_parameter_storage_offset(kOptionTable, 68, 0) ==
              offsetof(vornRT_opt, chromatic_aberration_color));
static_assert(vorn_parameter_storage_offset(kOptionTable, 69, 0) == offsetof(vornRT_opt, ext));
static_assert(vorn_parameter_storage_offset(kOptionTable, 70, 0) == offsetof(vornRT_opt, metadata_filename));
static_assert(vorn_parameter_storage_offset(kOptionTable, 71, 0) == offsetof(vornRT_opt, software));
static_assert(vorn_parameter_storage_offset(kOptionTable, 72, 0) == offsetof(vornRT_opt, import_mode));
static_assert(vorn_parameter_storage_offset(kOptionTable, 73, 0) ==
              offsetof(vornRT_opt, import_merge_groups));
static_assert(vorn_parameter_storage_offset(kOptionTable, 74, 0) ==
              offsetof(vornRT_opt, import_merge_objects));
static_assert(vorn_parameter_storage_offset(kOptionTable, 75, 0) == offsetof(vornRT_opt, import_up_vector));
static_assert(vorn_parameter_storage_offset(kOptionTable, 76, 0) == offsetof(vornRT_opt, import_use_camera));
static_assert(vorn_parameter_storage_offset(kOptionTable, 77, 0) == offsetof(vornRT_opt, import_width));
static_assert(vorn_parameter_storage_offset(kOptionTable, 78, 0) == offsetof(vornRT_opt, import_height));
static_assert(vorn_parameter_storage_offset(kOptionTable, 79, 0) ==
              offsetof(vornRT_opt, import_center_geometry));
static_assert(vorn_parameter_storage_offset(kOptionTable, 80, 0) ==
              offsetof(vornRT_opt, import_snap_to_ground));
static_assert(vorn_parameter_storage_offset(kOptionTable, 81, 0) ==
              offsetof(vornRT_opt, import_keep_original));
static_assert(vorn_parameter_storage_offset(kOptionTable, 82, 0) == offsetof(vornRT_opt, import_se));
static_assert(vorn_parameter_storage_offset(kOptionTable, 83, 0) ==
              offsetof(vornRT_opt, import_adjust_environment));
static_assert(vorn_parameter_storage_offset(kOptionTable, 84, 0) ==
              offsetof(vornRT_opt, import_adjust_camera));
static_assert(vorn_parameter_storage_offset(kOptionTable, 85, 0) == offsetof(vornRT_opt, import_use_gamma));
static_assert(vorn_parameter_storage_offset(kOptionTable, 86, 0) ==
              offsetof(vornRT_opt, import_use_background_color));
static_assert(vorn_parameter_storage_offset(kOptionTable, 87, 0) == offsetof(vornRT_opt, hdri_data));
static_assert(vorn_parameter_storage_offset(kOptionTable, 88, 0) == offsetof(vornRT_opt, vr_data));
static_assert(vorn_parameter_storage_offset(kOptionTable, 89, 0) == offsetof(vornRT_opt, render_layers));
static_assert(vorn_parameter_storage_offset(kOptionTable, 90, 0) == offsetof(vornRT_opt, no_wait));
static_assert(vorn_parameter_storage_offset(kOptionTable, 91, 0) ==
              offsetof(vornRT_opt, animation_rendering));
static_assert(vorn_parameter_storage_offset(kOptionTable, 92, 0) ==
              offsetof(vornRT_opt, animation_respect_ordering));
static_assert(vorn_parameter_storage_offset(kOptionTable, 93, 0) ==
              offsetof(vornRT_opt, work_area_begin_time));
static_assert(vorn_parameter_storage_offset(kOptionTable, 94, 0) == offsetof(vornRT_opt, work_area_end_time));
static_assert(vorn_parameter_storage_offset(kOptionTable, 95, 0) ==
              offsetof(vornRT_opt, animation_begin_time));
static_assert(vorn_parameter_storage_offset(kOptionTable, 96, 0) == offsetof(vornRT_opt, animation_end_time));
static_assert(vorn_parameter_storage_offset(kOptionTable, 97, 0) == offsetof(vornRT_opt, animation_set_time));
static_assert(vorn_parameter_storage_offset(kOptionTable, 98, 0) ==
              offsetof(vornRT_opt, animation_work_area_begin_time));
static_assert(vorn_parameter_storage_offset(kOptionTable, 99, 0) ==
              offsetof(vornRT_opt, animation_work_area_end_time));
static_assert(vorn_parameter_storage_offset(kOptionTable, 100, 0) ==
              offsetof(vornRT_opt, animation_number_of_frames));
static_assert(vorn_parameter_storage_offset(kOptionTable, 101, 0) ==
              offsetof(vornRT_opt, animation_first_frame));
static_assert(vorn_parameter_storage_offset(kOptionTable, 102, 0) ==
              offsetof(vornRT_opt, animation_last_frame));
static_assert(vorn_parameter_storage_offset(kOptionTable, 103, 0) ==
              offsetof(vornRT_opt, animation_render_end_frame));
static_assert(vorn_parameter_storage_offset(kOptionTable, 104, 0) ==
              offsetof(vornRT_opt, animation_filenames));
static_assert(vorn_parameter_storage_offset(kOptionTable, 105, 0) == offsetof(vornRT_opt, render_folder));
static_assert(vorn_parameter_storage_offset(kOptionTable, 106, 0) == offsetof(vornRT_opt, render_filename));
static_assert(vorn_parameter_storage_offset(kOptionTable, 107, 0) == offsetof(vornRT_opt, tonemap_driver));
static_assert(vorn_parameter_storage_offset(kOptionTable, 108, 0) == offsetof(vornRT_opt, output_format));
static_assert(vorn_parameter_storage_offset(kOptionTable, 109, 0) == offsetof(vornRT_opt, video_filename));
static_assert(vorn_parameter_storage_offset(kOptionTable, 110, 0) ==
              offsetof(vornRT_opt, render_job_filenames));
static_assert(vorn_parameter_storage_offset(kOptionTable, 111, 0) == offsetof(vornRT_opt, render_job_folder));
static_assert(vorn_parameter_storage_offset(kOptionTable, 112, 0) == offsetof(vornRT_opt, video_format));
static_assert(vorn_parameter_storage_offset(kOptionTable, 113, 0) == offsetof(vornRT_opt, video_output));
static_assert(vorn_parameter_storage_offset(kOptionTable, 114, 0) == offsetof(vornRT_opt, frames_output));
static_assert(vorn_parameter_storage_offset(kOptionTable, 115, 0) == offsetof(vornRT_opt, render_depth));
static_assert(vorn_parameter_storage_offset(kOptionTable, 116, 0) == offsetof(vornRT_opt, render_normals));
static_assert(vorn_parameter_storage_offset(kOptionTable, 117, 0) ==
              offsetof(vornRT_opt, render_normals_camera_space));
static_assert(vorn_parameter_storage_offset(kOptionTable, 118, 0) ==
              offsetof(vornRT_opt, render_normals_no_output));
static_assert(vorn_parameter_storage_offset(kOptionTable, 119, 0) ==
              offsetof(vornRT_opt, render_render_layers));
static_assert(vorn_parameter_storage_offset(kOptionTable, 120, 0) == offsetof(vornRT_opt, render_clown));
static_assert(vorn_parameter_storage_offset(kOptionTable, 121, 0) ==
              offsetof(vornRT_opt, render_clown_object));
static_assert(vorn_parameter_storage_offset(kOptionTable, 122, 0) ==
              offsetof(vornRT_opt, render_clown_labels));
static_assert(vorn_parameter_storage_offset(kOptionTable, 123, 0) == offsetof(vornRT_opt, diffuse_pass));
static_assert(vorn_parameter_storage_offset(kOptionTable, 124, 0) ==
              offsetof(vornRT_opt, diffuse_pass_no_output));
static_assert(vorn_parameter_storage_offset(kOptionTable, 125, 0) == offsetof(vornRT_opt, lighting_pass));
static_assert(vorn_parameter_storage_offset(kOptionTable, 126, 0) == offsetof(vornRT_opt, gi_pass));
static_assert(vorn_parameter_storage_offset(kOptionTable, 127, 0) == offsetof(vornRT_opt, ao_pass));
static_assert(vorn_parameter_storage_offset(kOptionTable, 128, 0) == offsetof(vornRT_opt, reflection_pass));
static_assert(vorn_parameter_storage_offset(kOptionTable, 129, 0) == offsetof(vornRT_opt, refraction_pass));
static_assert(vorn_parameter_storage_offset(kOptionTable, 130, 0) == offsetof(vornRT_opt, shadow_pass));
static_assert(vorn_parameter_storage_offset(kOptionTable, 131, 0) == offsetof(vornRT_opt, label_pass));
static_assert(vorn_parameter_storage_offset(kOptionTable, 132, 0) == offsetof(vornRT_opt, raw_pass));
static_assert(vorn_parameter_storage_offset(kOptionTable, 133, 0) == offsetof(vornRT_opt, caustics_pass));
static_assert(vorn_parameter_storage_offset(kOptionTable, 134, 0) == offsetof(vornRT_opt, performance_mode));
static_assert(vorn_parameter_storage_offset(kOptionTable, 135, 0) == offsetof(vornRT_opt, env_sampler));
static_assert(vorn_parameter_storage_offset(kOptionTable, 136, 0) == offsetof(vornRT_opt, render_engine));
static_assert(vorn_parameter_storage_offset(kOptionTable, 137, 0) ==
              offsetof(vornRT_opt, offline_render_engine));
static_assert(vorn_parameter_storage_offset(kOptionTable, 138, 0) == offsetof(vornRT_opt, gpu_usage));
static_assert(vorn_parameter_storage_offset(kOptionTable, 139, 0) == offsetof(vornRT_opt, jpeg_quality));
static_assert(vorn_parameter_storage_offset(kOptionTable, 140, 0) == offsetof(vornRT_opt, perf_gpu_time));
static_assert(vorn_parameter_storage_offset(kOptionTable, 141, 0) == offsetof(vornRT_opt, perf_cpu_time));
static_assert(vorn_parameter_storage_offset(kOptionTable, 142, 0) == offsetof(vornRT_opt, perf_scale));
static_assert(vorn_parameter_storage_offset(kOptionTable, 143, 0) ==
              offsetof(vornRT_opt, horizontal_viewport_scale));
static_assert(vorn_parameter_storage_offset(kOptionTable, 144, 0) ==
              offsetof(vornRT_opt, vertical_viewport_scale));
static_assert(vorn_parameter_storage_offset(kOptionTable, 145, 0) == offsetof(vornRT_opt, flags));
static_assert(vorn_parameter_storage_offset(kOptionTable, 146, 0) == offsetof(vornRT_opt, version));
static_assert(vorn_parameter_storage_offset(kOptionTable, 147, 0) == offsetof(vornRT_opt, revision));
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
