#pragma once
// The scene of a render object, its options record and the scene-level services.

#include <atomic>

#include "vorn/types.h"

// Options and settings of a scene. The image section, the options section and the program's
// set-up write it; modules read and write their settings here.
struct vornOptions {
    // Tracing. trace_depth is the first unsigned field.
    uint32_t trace_depth = 10;
    int32_t indirect_depth = 6;
    int32_t max_depth = 10;
    // Image (image section).
    int32_t width = 640;
    int32_t height = 480;
    int32_t samples = 16;          // samples per pixel of a full rendering
    int32_t floats_per_pixel = 7;  // stride of a pixel in image blocks (output_driver.h)
    float gamma = 1.0f;
    int32_t block_size = 32;  // edge of an image block in pixels
    float feature_size = 2.0f;
    float filter_width = 2.0f;
    char filter[16] = "gauss";
    int32_t region[4] = {0, 0, -1, -1};  // start x, start y, end x, end y; a negative end = the image edge
    // Threads: 0 = one per core.
    int32_t threads = 0;
    int32_t preview_threads = 0;
    int32_t thread_limit = 0;
    // Module settings.
    uint8_t caustics = 0;
    uint8_t caustics_by_module = 0;
    uint8_t indirect_illumination = 1;
    uint8_t caustics_seen = 0;
    uint8_t module_ready = 0;
    uint8_t module_active = 0;
    uint8_t clamp_level = 0;
    uint8_t environment_info_alt = 0;
    uint8_t preview = 0;
    uint8_t copy_layer_data = 0;
    uint8_t first_bounce_smoothing = 1;
    uint8_t shadows = 1;
    int32_t frames_per_pass = 1;
    float photon_flux_scale = 0.0f;
    // Session switches the program sets: the per-session flag, three switches, and the
    // illumination mode (2 renderings, 1 simulations).
    int32_t session_flag = 0;
    int32_t switches[3] = {0, 0, 0};
    int32_t illumination_mode = 0;
    uint32_t flags = 0;  // bit 2: visibility steps running
    int32_t session_value = 0;
    // Scene units per metre. The options node of a scene hands its "meter_scale" over while
    // render_settings_enabled is set, 0 when the scene sets none: every reader takes 0 as 1.
    float meter_scale = 1.0f;
    // Default filtering mode of image textures (VORN_FILTER_..., "texture filtering" in the
    // options; 0 = none given, taken as 1).
    int32_t texture_filtering = 0;
    // Options section.
    uint8_t ambient = 1;
    float ambient_color[3] = {0.0f, 0.0f, 0.0f};
    float ambient_precision = 0.5f;
    float ambient_complexity = 1.0f;
    float ambient_feature_size = 4.0f;
    int32_t ambient_trace_level = 6;
    int32_t photonmap_trace_level = 20;
    float shadows_precision = 0.5f;
    float shadows_contrast = 0.05f;
    // Files.
    int32_t format_version = 20;
    int64_t time_stamp = 0;

    // ---- session switches of the real-time interface ----
    uint32_t material_instance_flag = 0;  // materials are instanced per object
    uint32_t debug_memory_flag = 0;
    uint32_t hierarchy_check_flag = 0;
    uint8_t realtime = 1;                      // a real-time (progressive) session; the preview clears it
    uint8_t merge = 0;                         // a scene read is merged into the current one
    uint8_t offline = 0;                       // an offline (final) rendering
    uint8_t detailed = 0;                      // detailed geometry
    float background_gamma[2] = {1.0f, 1.0f};  // in, out
    // Caustics and illumination.
    int32_t caustics_quality = 0;
    uint8_t caustics_only = 0;
    uint32_t trace_depth_copy = 10;  // second copy of trace_depth kept by the interface
    uint8_t no_caustics = 0;
    uint8_t interior = 0;
    uint8_t photons = 0;
    uint8_t photons_extra = 0;  // the byte after photons
    uint8_t product_v2 = 0;
    uint8_t global_illumination = 1;
    uint8_t performance = 0;
    uint8_t nurbs = 1;  // render surfaces of NURBS objects
    uint8_t motion_blur = 0;
    uint8_t ordering = 0;
    uint8_t ground_illumination = 0;
    uint8_t alpha_output = 0;
    uint8_t float_output = 0;
    // Progressive rendering.
    uint32_t fast_update_flag = 0;
    float sub_pass_factor = 1.0f;
    float progressive_blend = 1.0f;
    int32_t pass_count = 0;
    int32_t displayed_pass_count = 0;
    // Animation.
    double animation_time = 0.0;
    int32_t frame_number = 0;
    int32_t frame_count = 1;
    float shutter = 0.0f;
    float shutter_open = 0.0f;
    float shutter_close = 0.0f;
    int32_t sequence_mark = 0;
    uint8_t frame_output = 0;
    uint8_t animation_mode = 0;
    uint8_t animation_end = 0;
    // Set while the render object owning these settings is started (vornRender::render_settings).
    uint8_t render_settings_enabled = 0;
    // Output.
    float output_percentage = 100.0f;
    char output_name[256] = "";
    float dpi = 72.0f;
    float filter_size = 1.5f;
    float tolerances[3] = {0.05f, 0.05f, 0.05f};
    float sampling_radii[3] = {0.0f, 0.0f, 0.0f};
    int32_t pixel_samples = 1;
    float pixel_samples_inverse = 1.0f;
    float sample_offsets[2] = {0.0f, 0.0f};
    int32_t pass_mode = 0;
    float gain = 1.0f;
    float contrast = 1.0f;
    // Denoising and engines.
    uint32_t denoiser_flag = 0;
    float denoiser_values[2] = {0.0f, 0.0f};
    int32_t engine = 0;
    uint32_t saved_flags = 0;        // the flag saved under "flags"
    uint32_t inverted_settings = 0;  // the flag settings that settings kind 58 inverts
    uint32_t settings_updated = 0;   // marker: settings changed since the last set-up
    uint8_t layer_switch = 0;
    uint8_t large_blocks = 0;
    float texture_scale = 1.0f;
    float sample_target = 0.0f;  // 0 = samples decides
    // Interface flag word: 0x1, 0x2, 0x4, 0x8, 0x40 are the interface's own bits, 0x200 = the
    // outputs are open. (flags above keeps the core's own bits.)
    uint32_t interface_flags = 0;
    // Members the material preview saves, sets and restores (see the mapping below).
    float adaptive_threshold = 0.2f;
    uint8_t glossy_indirect = 1;
    uint8_t progressive_refine = 1;
    uint8_t environment_visible = 1;
    float feature_size_min = 0.0f;
    float filter_sharpness = 0.0f;
    int32_t pixel_sample_limit = 16;
    uint8_t preview_scene_lights = 1;
    uint8_t preview_scene_environment = 1;
    // Mixed into every pixel's random stream: another seed renders the same image on other
    // streams (0: the streams of the pixel and pass alone).
    uint32_t image_seed = 0;
    // ---- values output drivers read (see the names below) ----
    float exposure = 1.0f;         // scale of the colours written into 8-bit and 16-bit files
    uint8_t linear_output = 0;     // write the values without exposure and gamma
    int32_t product_version = 0;   // written into the files' software tag
    int32_t jpeg_quality = -1;     // 0..100; otherwise the driver's own "quality" decides
    uint8_t deferred_display = 0;  // blocks are shown only when the image is finished
    uint32_t frame_buffer_mode = 0;
    int32_t block_format = 0;  // format word ahead of blocks that filters hand on
    // Shaders that cast rays of their own (occlusion, curvature) skip them and answer their
    // open-surface result ("no texture rays" in the options).
    uint8_t no_texture_rays = 0;
    // Animations of one item are chained: each receives the transform produced so far and its
    // result applies at once (otherwise all see the item's own transform and their results are
    // combined as translations, rotations and world moves).
    uint8_t animation_chained = 0;
    // Shaders that can show a plain colour instead of their full scattering do so ("simplified
    // shading" in the options).
    uint8_t simplified_shading = 0;
    // ---- GPU rendering (the GPU image sampler reads these; see the names below) ----
    uint32_t output_flags = 0;              // 2: output blocks carry alpha
    uint8_t gpu_mode = 0;                   // set while a GPU image sampler renders
    int32_t current_pass = 0;               // pass index (from 0) of a running image rendering
    int32_t band_granularity = 16;          // row step of the bands of very large images (<= 0: 1)
    float time_limit = 0.0f;                // seconds of an image rendering; 0 = the pass count decides
    uint8_t progressive_flags[2] = {1, 1};  // progressive image rendering (flag 0 is the one read)
    uint8_t application_buffer = 0;         // the image goes into the application's own buffer
};

// Names output drivers use for values that have one field here (one name per value):
//   elements per pixel  -> floats_per_pixel (the floats of each pixel in a block)
//   tile size           -> block_size (the edge of the renderer's blocks)
//   resolution dpi      -> dpi (a float here; an integer reader rounds it, 0 = none)
//   region              -> region (left, top, right, bottom; -1 = unset: the image edge)
//   display gamma       -> gamma
// and for the GPU image sampler:
//   alpha request       -> alpha_output     floating-point frame buffer -> float_output
//   pass count          -> samples          channels of output blocks   -> floats_per_pixel
//   display scale       -> exposure         display exponent            -> 1 / gamma (1 when gamma <= 0)
//   shutter open, close -> shutter_open, shutter_close (with motion_blur)

// Members of the options that the material preview names by their place in another layout, and
// the fields that hold them here:
//    0 trace_depth               4 indirect_depth            20 adaptive_threshold
//   26 caustics                 27 glossy_indirect           28 global_illumination
//   30 progressive_refine       34 environment_visible       92 texture_scale
//  112 interface_flags         168 width                    172 height
//  176 feature_size            180 feature_size_min         184 filter_sharpness
//  200 filter                  208 filter_size              216 samples
//  224 pixel_sample_limit      244/248/252 tolerances[0..2] 296 realtime
//  298 preview_scene_lights    299 preview_scene_environment
//  336 sample_target           344 thread_limit

// The scene. The options record comes first, then the current illumination module.
struct vornScene {
    vornOptions options;
    vornIllum_api* illum = nullptr;        // current illumination module; the program may set it
    std::atomic<int32_t> stop_request{0};  // non-zero stops the rendering
    int32_t stop_words[2] = {0, 0};
    int32_t scene_value = 0;
    uint8_t force_visibility = 0;
    // Non-zero: a final image is handed on or written at the end only when a save was asked
    // for (vorn_save_requested).
    int32_t save_on_request = 0;
    struct vornScene_impl* impl = nullptr;  // the core's inside
    std::atomic<int32_t> pause_request{0};  // non-zero pauses an image rendering
};

VORN_API void vorn_stop_request(vornScene* scene);
VORN_API bool vorn_stop_requested(const vornScene* scene);
VORN_API void vorn_stop_clear(vornScene* scene);

// Scene queries: 0 eye point (3 floats); 1 two positive hash scales (2 floats); 2 surface offset
// of secondary rays (float); 3 bounding sphere: centre (3 doubles) then radius (double);
// 4 scene box (6 doubles, minimum xyz then maximum xyz). A scene without geometry answers a
// unit box round the origin. False for unknown kinds.
enum : int {
    VORN_QUERY_EYE = 0,
    VORN_QUERY_HASH_SCALES = 1,
    VORN_QUERY_SURFACE_OFFSET = 2,
    VORN_QUERY_BOUNDING_SPHERE = 3,
    VORN_QUERY_BOX = 4
};
VORN_API bool vorn_query(vornScene* scene, int kind, void* out);

// Progress of the current rendering, 0..1.
VORN_API float vorn_progress_get(vornScene* scene);
VORN_API void vorn_progress_set(vornScene* scene, float fraction);

// The scene time of the next pass (motion blur): kept in options.animation_time.
VORN_API void vorn_scene_set_time(vornScene* scene, double time);

// Search paths (plug-ins, files) and the application folder.
VORN_API void vorn_add_path(vornScene* scene, const char* path, int flag);
VORN_API int vorn_get_path_count(vornScene* scene);
VORN_API const char* vorn_get_path(vornScene* scene, int index);
VORN_API void vorn_application_path_set(vornScene* scene, const char* dir);
VORN_API const char* vorn_get_filename_from_path(const char* path);
VORN_API int vorn_getenv(const char* name, char* buffer, int size);  // length, or -1 when unset

// Called after callers changed the options record or the camera.
VORN_API void vorn_options_update(vornOptions* options);
VORN_API void vorn_render_update(vornScene* scene);

// The render object of a scene.
VORN_API vornRender* vorn_get_scene_render(vornScene* scene);

// Empties a scene for a new set of statements. Level 1 removes the geometry: every object,
// instance and group with its items (the root stays, with its id), the render layers and the
// acceleration structure; materials, shaders, cameras, outputs, modules and options stay, so new
// statements can use them. Level 3 removes besides every material (with the extra and temporary
// ones), every camera and its item, and forgets the remapped ids; shaders stay alive (callers may
// still hold them) until the scene ends. Other levels act as level 1.
VORN_API void vorn_clear_scene(vornScene* scene, int level);
