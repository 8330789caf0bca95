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
    float meter_scale = 1.0f;  // scene units per metre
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
};

// The scene. The options record comes first, then the current illumination module.
struct vornScene {
    vornOptions options;
    vornIllum_api* illum = nullptr;        // current illumination module; the program may set it
    std::atomic<int32_t> stop_request{0};  // non-zero stops the rendering
    int32_t stop_words[2] = {0, 0};
    int32_t scene_value = 0;
    uint8_t force_visibility = 0;
    struct vornScene_impl* impl = nullptr;  // the core's inside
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
