#pragma once
// The real-time session interface of the renderer (vornRT_api), the records its operations
// exchange, and the scene services a session relies on (session registration, the scene
// repository, the error record).
//
// vornRT_api is a binary contract with plug-ins of other deliverables: its operations keep their
// order (slot numbers in the comments) and it has no virtual destructor. Sessions are made and
// released only by the program (vorn_rt_api_init and vorn_rt_api_exit, declared in its own
// rt_api_entry.h); plug-ins reach a session through its scene (vorn_get_rt_api).
//
// Other names for the same things, as some callers spell them: slot 21 call_back_post is
// "post_main_thread_callback", slot 84 node_edit_set is "node_parameters_apply", and the record
// vornRT_render_options is "vornRender_options".

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "vorn/matrix.h"
#include "vorn/types.h"

struct vornFrame;
struct vornImage_block;
struct vornNode;
struct vornTrimesh;
class vornRT_api;

// ---- start-up options (copied by init) ----
struct vornRT_init_options {
    const char* application_path = nullptr;  // a file in the program folder; null = "."
    const char* client_text = nullptr;
    int32_t threads = 0;  // > 0 overrides the scene's thread count
    int32_t reserved0 = 0;
    int16_t verbosity = 2;
    int16_t reserved1 = 0;
    uint8_t render_directly = 0;
    uint8_t write_log = 0;
    uint8_t reserved2 = 0;
    uint8_t material_api = 0;
    uint8_t skip_environment_checks = 0;
    uint8_t check_hierarchy = 0;
    uint8_t reserved3 = 0;
    uint8_t verbose_events = 0;
    uint8_t keep_scene_flag = 0;
    uint8_t no_idle_sleep = 0;
};
static_assert(offsetof(vornRT_init_options, threads) == 16);
static_assert(offsetof(vornRT_init_options, verbosity) == 24);
static_assert(offsetof(vornRT_init_options, render_directly) == 28);
static_assert(offsetof(vornRT_init_options, no_idle_sleep) == 37);

// ---- real-time options record, shared through the scene repository "vornRT_opt" ----
// A list is a pointer to its first element followed by a 64-bit count; only the low 32 bits of
// the count are set by the record's own defaults.
struct vornRT_text_list {
    char** items = nullptr;
    uint64_t count = 0;
};
struct vornRT_int_list {
    int32_t* items = nullptr;
    uint64_t count = 0;
};

struct vornRT_opt {
    int32_t fast_ambient = 1;         // 0
    int32_t full_screen = 0;          // 4
    int32_t camera_above_ground = 0;  // 8
    int32_t intro = 1;                // 12
    int32_t camera_mode = 1;          // 16: 0 default, 1 arc
    int32_t pad20 = 0;
    vornRT_text_list material_mapping;           // 24
    vornRT_text_list render_layer_names;         // 40
    char* use_envmap = nullptr;                  // 56
    char* use_backplate = nullptr;               // 64
    char* active_scene_set = nullptr;            // 72
    int32_t detailed_indirect_illumination = 0;  // 80
    int32_t keep_aspect_ratio = 0;               // 84
    int32_t lock_resolution = 0;                 // 88
    int32_t pad92 = 0;
    char* aspect_ratio = nullptr;                                            // 96
    double import_transform[16] = {};                                        // 104
    vornRT_text_list vorn_paths;                                             // 232
    vornRT_text_list hidden;                                                 // 248: hidden materials
    int32_t render_samples = 16;                                             // 264
    float render_anti_aliasing_level = 1.0f;                                 // 268
    int32_t render_threads = 0;                                              // 272
    int32_t render_width = -1;                                               // 276
    int32_t render_height = -1;                                              // 280
    float render_shadow_quality = 1.0f;                                      // 284
    int32_t render_sharp_shadows = 1;                                        // 288
    int32_t render_motion_blur = 0;                                          // 292
    int32_t render_interior_mode = 0;                                        // 296: the legacy interior flag
    int32_t render_nurbs = 0;                                                // 300
    int32_t render_focused_caustics = 0;                                     // 304
    float render_caustics_quality = 1.0f;                                    // 308
    int32_t realtime_motion_blur_mode = 1;                                   // 312
    int32_t render_standalone = 0;                                           // 316
    int32_t adjust_backplate = 0;                                            // 320
    int32_t ground_indirect_illumination = 0;                                // 324
    int32_t region_rendering = 0;                                            // 328
    int32_t region_sx = -1, region_sy = -1, region_ex = -1, region_ey = -1;  // 332
    int32_t realtime_region_rendering = 0;                                   // 348
    int32_t realtime_region_sx = -1, realtime_region_sy = -1;                // 352
    int32_t realtime_region_ex = -1, realtime_region_ey = -1;                // 360
    float render_filter_size = 1.5f;                                         // 368
    float render_gi_quality = 1.0f;                                          // 372
    float render_dof_quality = 3.0f;                                         // 376
    float max_render_time = 0.0f;                                            // 380
    int32_t max_frames = 0;                                                  // 384
    float fps = 30.0f;                                                       // 388
    int32_t render_sharper_texture_filtering = 0;                            // 392
    int32_t realtime_trace_level = 6;                                        // 396
    int32_t indirect_trace_level = 1;                                        // 400
    int32_t no_gi_cache = 0;                                                 // 404
    int32_t use_realtime_renderer = 0;                                       // 408
    int32_t render_output_type = 0;                                          // 412
    int32_t render_layer_output_type = 5;                                    // 416
    int32_t render_output_alpha = -1;                                        // 420
    int32_t render_dpi = 0;                                                  // 424
    int32_t render_mode = 0;                                                 // 428
    int32_t output_style_id = 0;                                             // 432
    float environment_height = 0.0f;                                         // 436
    float meter_scale = 0.0f;                                                // 440: 0 = not set
    int32_t effects = 0;                                                     // 444
    float bloom_radius = 4.0f;                                               // 448
    float bloom_intensity = 0.5f;                                            // 452
    float vignetting_intensity = 0.0f;                                       // 456
    float vignetting_color[3] = {0.0f, 0.0f, 0.0f};                          // 460
    float chromatic_aberration_strength = 0.0f;                              // 472
    float chromatic_aberration_color[3] = {1.0f, 0.1f, -0.5f};               // 476
    int32_t ext = 1;                                                         // 488
    int32_t pad492 = 0;
    char* metadata_filename = nullptr;                             // 496
    char* software = nullptr;                                      // 504
    int32_t import_mode = 0;                                       // 512
    int32_t import_merge_groups = 0;                               // 516
    int32_t import_merge_objects = 1;                              // 520
    int32_t import_up_vector = 1;                                  // 524
    char* import_use_camera = nullptr;                             // 528
    int32_t import_width = -1;                                     // 536
    int32_t import_height = -1;                                    // 540
    int32_t import_center_geometry = 1;                            // 544
    int32_t import_snap_to_ground = 1;                             // 548
    int32_t import_keep_original = 0;                              // 552
    int32_t import_se = 0;                                         // 556
    int32_t import_adjust_environment = 1;                         // 560
    int32_t import_adjust_camera = 1;                              // 564
    float import_use_gamma = 0.0f;                                 // 568
    float import_use_background_color[3] = {-1.0f, -1.0f, -1.0f};  // 572
    void* hdri_data = nullptr;                                     // 584
    void* vr_data = nullptr;                                       // 592
    vornRT_int_list render_layers;                                 // 600
    int32_t no_wait = 0;                                           // 616
    int32_t animation_rendering = 0;                               // 620
    int32_t animation_respect_ordering = 0;                        // 624
    float work_area_begin_time = 0.0f;                             // 628
    float work_area_end_time = 1.0f;                               // 632
    float animation_begin_time = 0.0f;                             // 636
    float animation_end_time = 1.0f;                               // 640
    float animation_set_time = 0.0f;                               // 644
    float animation_work_area_begin_time = -1.0f;                  // 648
    float animation_work_area_end_time = -1.0f;                    // 652
    int32_t animation_number_of_frames = 10;                       // 656
    int32_t animation_first_frame = 0;                             // 660
    int32_t animation_last_frame = 10;                             // 664
    int32_t animation_render_end_frame = 0;                        // 668
    const char* animation_filenames = "frame.%d.jpg";              // 672
    const char* render_folder = "";                                // 680
    const char* render_filename = "";                              // 688
    char* tonemap_driver = nullptr;                                // 696
    char* output_format = nullptr;                                 // 704
    const char* video_filename = "default.mp4";                    // 712
    void* render_job_filenames = nullptr;                          // 720
    char* render_job_folder = nullptr;                             // 728
    int32_t video_format = 0;                                      // 736
    int32_t video_output = 0;                                      // 740
    int32_t frames_output = 0;
    int32_t render_depth = 0;
    int32_t render_normals = 0;
    int32_t render_normals_camera_space = 0;
    int32_t render_normals_no_output = 0;
    int32_t render_render_layers = 0;
    int32_t render_clown = 0;
    int32_t render_clown_object = 0;
    int32_t render_clown_labels = 0;
    int32_t diffuse_pass = 0;
    int32_t diffuse_pass_no_output = 0;
    int32_t lighting_pass = 0;
    int32_t gi_pass = 0;
    int32_t ao_pass = 0;
    int32_t reflection_pass = 0;
    int32_t refraction_pass = 0;
    int32_t shadow_pass = 0;
    int32_t label_pass = 0;
    int32_t raw_pass = 0;
    int32_t caustics_pass = 0;               // 820
    int32_t performance_mode = 0;            // 824
    int32_t env_sampler = 0;                 // 828
    int32_t render_engine = 0;               // 832
    int32_t offline_render_engine = -1;      // 836: -1 = none
    int32_t gpu_usage = 0;                   // 840
    float jpeg_quality = 0.99f;              // 844
    float perf_gpu_time = -1.0f;             // 848
    float perf_cpu_time = -1.0f;             // 852
    float perf_scale = -1.0f;                // 856
    float horizontal_viewport_scale = 0.0f;  // 860
    float vertical_viewport_scale = 0.0f;    // 864
    int32_t flags = 1;                       // 868
    int32_t version = 0;                     // 872
    int32_t revision = 1;                    // 876
    // Members of the options node of another deliverable; this side never reads them.
    uint8_t node_private[24] = {};  // 880
    uint64_t last = 0;              // 904
};
static_assert(sizeof(vornRT_opt) == 912);
static_assert(offsetof(vornRT_opt, material_mapping) == 24);
static_assert(offsetof(vornRT_opt, render_layer_names) == 40);
static_assert(offsetof(vornRT_opt, use_envmap) == 56);
static_assert(offsetof(vornRT_opt, active_scene_set) == 72);
static_assert(offsetof(vornRT_opt, detailed_indirect_illumination) == 80);
static_assert(offsetof(vornRT_opt, aspect_ratio) == 96);
static_assert(offsetof(vornRT_opt, import_transform) == 104);
static_assert(offsetof(vornRT_opt, vorn_paths) == 232);
static_assert(offsetof(vornRT_opt, hidden) == 248);
static_assert(offsetof(vornRT_opt, render_samples) == 264);
static_assert(offsetof(vornRT_opt, render_width) == 276);
static_assert(offsetof(vornRT_opt, render_nurbs) == 300);
static_assert(offsetof(vornRT_opt, realtime_motion_blur_mode) == 312);
static_assert(offsetof(vornRT_opt, adjust_backplate) == 320);
static_assert(offsetof(vornRT_opt, region_sx) == 332);
static_assert(offsetof(vornRT_opt, region_ey) == 344);
static_assert(offsetof(vornRT_opt, realtime_region_rendering) == 348);
static_assert(offsetof(vornRT_opt, realtime_region_ey) == 364);
static_assert(offsetof(vornRT_opt, render_filter_size) == 368);
static_assert(offsetof(vornRT_opt, fps) == 388);
static_assert(offsetof(vornRT_opt, realtime_trace_level) == 396);
static_assert(offsetof(vornRT_opt, render_dpi) == 424);
static_assert(offsetof(vornRT_opt, output_style_id) == 432);
static_assert(offsetof(vornRT_opt, meter_scale) == 440);
static_assert(offsetof(vornRT_opt, bloom_radius) == 448);
static_assert(offsetof(vornRT_opt, vignetting_color) == 460);
static_assert(offsetof(vornRT_opt, chromatic_aberration_strength) == 472);
static_assert(offsetof(vornRT_opt, chromatic_aberration_color) == 476);
static_assert(offsetof(vornRT_opt, ext) == 488);
static_assert(offsetof(vornRT_opt, metadata_filename) == 496);
static_assert(offsetof(vornRT_opt, import_mode) == 512);
static_assert(offsetof(vornRT_opt, import_use_camera) == 528);
static_assert(offsetof(vornRT_opt, import_use_gamma) == 568);
static_assert(offsetof(vornRT_opt, import_use_background_color) == 572);
static_assert(offsetof(vornRT_opt, hdri_data) == 584);
static_assert(offsetof(vornRT_opt, render_layers) == 600);
static_assert(offsetof(vornRT_opt, no_wait) == 616);
static_assert(offsetof(vornRT_opt, animation_respect_ordering) == 624);
static_assert(offsetof(vornRT_opt, animation_work_area_begin_time) == 648);
static_assert(offsetof(vornRT_opt, animation_render_end_frame) == 668);
static_assert(offsetof(vornRT_opt, animation_filenames) == 672);
static_assert(offsetof(vornRT_opt, tonemap_driver) == 696);
static_assert(offsetof(vornRT_opt, output_format) == 704);
static_assert(offsetof(vornRT_opt, video_filename) == 712);
static_assert(offsetof(vornRT_opt, render_job_folder) == 728);
static_assert(offsetof(vornRT_opt, video_format) == 736);
static_assert(offsetof(vornRT_opt, video_output) == 740);
static_assert(offsetof(vornRT_opt, caustics_pass) == 820);
static_assert(offsetof(vornRT_opt, performance_mode) == 824);
static_assert(offsetof(vornRT_opt, env_sampler) == 828);
static_assert(offsetof(vornRT_opt, render_engine) == 832);
static_assert(offsetof(vornRT_opt, offline_render_engine) == 836);
static_assert(offsetof(vornRT_opt, jpeg_quality) == 844);
static_assert(offsetof(vornRT_opt, horizontal_viewport_scale) == 860);
static_assert(offsetof(vornRT_opt, flags) == 868);
static_assert(offsetof(vornRT_opt, version) == 872);
static_assert(offsetof(vornRT_opt, revision) == 876);
static_assert(offsetof(vornRT_opt, last) == 904);

// ---- settings block of settings_get / settings_set (80 bytes) ----
struct vornRT_settings {
    uint32_t color_a[3] = {};
    uint32_t color_b[3] = {};
    float color_c[3] = {};
    uint32_t unused36 = 0;
    union {
        int32_t i;
        float f;
        uint8_t b;
        void* p;
        double d;
        uint64_t u64;
    } value = {};
    // value2 overlaps the upper half of value; bytes 48-55 also serve as a 64-bit pointer.
    int32_t value3 = 0;
    int32_t value4 = 0;
    int32_t value5 = 0;
    int32_t value6 = 0;
    int32_t value7 = 0;
    uint8_t flag0 = 0, flag1 = 0, flag2 = 0, flag3 = 0, flag4 = 0, flag5 = 0, flag6 = 0, flag7 = 0, flag8 = 0;
    uint8_t unused77[3] = {};

    int32_t& value2() { return reinterpret_cast<int32_t*>(&value)[1]; }
};
static_assert(sizeof(vornRT_settings) == 80);
// Settings kinds of the GPU renderer: 82 the GPU memory in use and in all (unsigned 64-bit bytes
// at offsets 40 and 48); 83 the GPU status of the illumination module "gpupt" (int32 at 40).
enum : unsigned { VORN_RT_SETTINGS_GPU_MEMORY = 82, VORN_RT_SETTINGS_GPU_STATUS = 83 };
static_assert(offsetof(vornRT_settings, value) == 40);
static_assert(offsetof(vornRT_settings, value3) == 48);
static_assert(offsetof(vornRT_settings, value7) == 64);
static_assert(offsetof(vornRT_settings, flag0) == 68);
static_assert(offsetof(vornRT_settings, flag8) == 76);

// ---- cameras, picking ----
struct vornRT_camera {
    float position[3] = {};     // mask 0x1
    float direction[3] = {};    // mask 0x2
    float up[3] = {};           // mask 0x4
    float target[3] = {};       // mask 0x20 with target_flag
    float fov = 0.0f;           // mask 0x8
    float half_angles[4] = {};  // mask 0x10 with window
    float target_distance = 0.0f;
    float focal_length = 0.0f;  // mask 0x40 with lens_valid
    float fstop = 0.0f;
    float focus_distance = 0.0f;
    int32_t blades = 0;
    float shutter_offset = 0.0f;
    uint32_t id = 0xFFFFFFFFu;  // -1 = the current camera where allowed
    uint32_t flags = 0;         // mask 0x80
    uint8_t window = 0;
    uint8_t lens_valid = 0;
    uint8_t target_flag = 0;
    uint8_t panoramic = 0;  // the camera's lens is a panorama lens
    uint32_t mask = 0;
    uint8_t environment_locked = 0;
    void* environment_data = nullptr;
};

struct vornRT_pick {
    vornRay* ray = nullptr;
    double position[3] = {};
    double distance = 0.0;
    int32_t object_id = -1;
    int32_t material_id = -1;
    int32_t value = 0;
};

// ---- offline rendering ----
// The render options of an offline rendering; the image writer and other callers name this record
// vornRender_options.
struct vornRT_render_options {
    const char* output_driver = "qtgui";  // driver of the main image output
    const char* tonemap_driver = nullptr;
    const char* output_format = nullptr;
    int32_t output_style_id = 0;
    int32_t pad0 = 0;
    std::string render_folder;
    std::string render_filename;
    std::string output_path;
    int32_t render_width = 0, render_height = 0, render_samples = 16;
    int32_t trace_level = 6;            // clamped to 0..256 for the rendering
    int32_t indirect_trace_level = -1;  // -1 = the real-time option
    float render_anti_aliasing_level = 1.0f, render_shadow_quality = 1.0f, render_gi_quality = 1.0f;
    float render_caustics_quality = 1.0f;
    float render_filter_size = 1.5f, render_dof_quality = 1.0f;
    int32_t render_output_type = 0;
    int32_t render_dpi = 0, render_mode = 0;
    int32_t offline_render_engine = -1;
    std::string unused_text;
    uint8_t standalone = 0;
    uint8_t unused_byte = 0;
    int32_t region_sx = -1, region_sy = -1, region_ex = -1, region_ey = -1;
    uint8_t region_rendering = 0, render_sharp_shadows = 1, render_sharper_texture_filtering = 0,
            render_output_alpha = 0;
    uint8_t unused_bytes[2] = {};
    int32_t unused_int2 = 0;
    uint8_t use_realtime_renderer = 0;
    float max_render_time = 0.0f;
    int32_t max_frames = 0;
    float fps = 25.0f;  // "frames_per_second" of the real-time loop
    int32_t video_format = 0;
    uint8_t video_output = 0, frames_output = 0;
    std::string video_filename = "default.mp4";
    uint8_t unused_byte2 = 0;
    uint8_t animation_rendering = 0;
    uint8_t animation_abort = 0;  // ends a sequence after the current frame
    float animation_begin_time = 0.0f, animation_end_time = 1.0f;
    float animation_set_time = 0.0f;  // "anim_time" of the real-time loop
    int32_t animation_number_of_frames = 10, animation_first_frame = 0, animation_last_frame = 10;
    std::string animation_filenames = "frame.%d.png";
    uint64_t user_data = 0;
    uint8_t render_standalone = 0, render_queue = 0, render_direct = 0;
    uint8_t unused_bytes2[2] = {};
    uint8_t prepare_only = 0, no_wait = 0, no_gi_cache = 0;
    int32_t render_layer_output_type = 5;
    uint8_t render_depth = 0, render_normals = 0, render_normals_no_output = 0,
            render_normals_camera_space = 0, render_clown = 0, render_clown_object = 0,
            render_clown_labels = 0, render_render_layers = 0;
    std::vector<int32_t> render_layer_selection;
    int32_t render_layer_selection_value = 0;
    uint8_t diffuse_pass = 0, diffuse_pass_no_output = 0, lighting_pass = 0, gi_pass = 0, label_pass = 0,
            raw_pass = 0, ao_pass = 0, reflection_pass = 0, refraction_pass = 0, shadow_pass = 0,
            caustics_pass = 0;
    int32_t render_threads = 0;
    uint8_t render_raw = 0;
    uint8_t unused_raw_bytes[7] = {};
    vornImage_block* render_raw_block = nullptr;
    uint64_t unused_word = 0;
    const char* metadata_filename = nullptr;
    // The frame arguments of a still image: animation mode, first frame, animation end.
    uint8_t frame_animation_mode = 0, frame_first_frame = 0, frame_animation_end = 0;
    float jpeg_quality = 0.99f;
    int32_t unused_words2[4] = {};
    std::vector<std::string> layer_names, layer_files;
    uint64_t layer_word2 = 0;
    std::vector<int32_t> layer_ints_a, layer_ints_b;
    std::vector<int32_t> layer_triples;  // three ints per entry
    std::vector<std::string> layer_texts;
    std::vector<int32_t> layer_ints_c;
    std::vector<int32_t> layer_ints_d;
    int32_t layer_ints_d_value = 0;
    std::string unused_texts[4];
    std::string render_job_filenames, render_job_folder;
};

struct vornRT_image_info {
    int32_t width = 0, height = 0;
    int32_t region_left = 0, region_top = 0, region_right = 0, region_bottom = 0;
    int32_t channels = 0;
    int32_t first_frame = 0, last_frame = 0;
    uint8_t interior = 0, caustics = 0, motion_blur = 0, animation = 0;
    std::vector<std::string> layer_names;
};

// ---- events the render thread hands to the session (slots 86, 87) ----
enum : int32_t { VORN_RT_EVENT_GEOMETRY_DIRTY = 5001, VORN_RT_EVENT_GEOMETRY_SHADERS = 5002 };
// The GPU renderer's status changed (the event is a vornRT_gpu_status_event).
enum : int32_t { VORN_RT_EVENT_GPU_STATUS = 5003 };
class vornRT_feedback_event {
public:
    explicit vornRT_feedback_event(int32_t c = 0) : code(c) {}
    virtual ~vornRT_feedback_event() = default;
    vornRT_feedback_event* next = nullptr;  // list link while queued
    int32_t code = 0;
};

class vornRT_gpu_status_event : public vornRT_feedback_event {
public:
    explicit vornRT_gpu_status_event(int32_t s)
        : vornRT_feedback_event(VORN_RT_EVENT_GPU_STATUS), status(s) {}
    int32_t status = 0;  // the GPU renderer's status word
};

// A client's event posted with custom_event_post (slot 88). handle() runs on the render thread
// and answers bits: 0x1 release the event (release(1) is called), 0x2 post it again after the
// batch, 0x4 the rendering must restart. 0x1 and 0x2 together are refused (0x2 is dropped).
class vornRT_custom_event {
public:
    virtual void release(int free_memory) = 0;      // 0: deletes the event when free_memory is 1
    virtual unsigned handle(vornScene* scene) = 0;  // 1
};

// The client's scene update class (slots 125, 126); called on the render thread.
class scene_update_class {
public:
    virtual ~scene_update_class() = default;                               // 0
    virtual void begin_batch() {}                                          // 1
    virtual void end_batch() {}                                            // 2
    virtual void object_changed(uint32_t /*id*/, uint32_t /*flags*/) {}    // 3
    virtual void material_changed(uint32_t /*id*/, uint32_t /*flags*/) {}  // 4
    virtual void environment_changed(int /*level*/) {}                     // 5
    virtual void render_settings_changed(int /*value*/) {}                 // 6
    virtual void camera_changed(int /*value*/) {}                          // 7
    virtual void file_changed(const char* /*path*/) {}                     // 8
    virtual void scene_changed() {}                                        // 9
    virtual void time_changed(int /*kind*/, uint32_t /*flags*/) {}         // 10
};

// ---- renderer-API helper records ----
// An editable snapshot of the parameters of one animation (kind 0), node (1) or shader (2, with
// its sub-shaders), made on a client thread and written back on the render thread. The program
// defines the members (renderer plug-ins link the same definitions).
//
// Sub-edits, element edits, matrix copies and gathered arrays are held by shared ownership: copies
// and shallow clones share them with their source, and each is freed once, by whichever holder
// goes last.
class vornParameter_edit;

struct vornParameter_entry {
    char name[32] = {};  // at most 30 characters, always terminated
    int32_t type = 0;
    uint32_t hints = 0;                       // shader edits: 0x1 "-tex-", 0x2 "-color-", 0x4 "-specular-"
    alignas(8) unsigned char value[16] = {};  // inline value; arrays: data pointer, then count
    std::shared_ptr<vornParameter_edit> subshader_edit;
    std::shared_ptr<vornParameter_edit> const_subshader_edit;
    std::vector<std::shared_ptr<vornParameter_edit>> element_edits;  // shader arrays
    const char* help = nullptr;                                      // owned by the core
    uint32_t offset = 0;                                             // in the target's parameter block
    uint32_t size = 0;
    uint32_t index = 0;             // in the target's parameter list
    std::shared_ptr<void> storage;  // the matrix copy or the gathered array the value points to

    // The pointer and the element count of an array value (count as the block keeps it).
    void* array_data() const;
    int64_t array_count() const;
    void set_array(void* data, int64_t count);
};

class vornParameter_edit {
public:
    enum : int32_t { KIND_ANIMATION = 0, KIND_NODE = 1, KIND_SHADER = 2 };
    enum : uint32_t {
        FLAG_EMITTER = 0x1,
        FLAG_COLOR = 0x2,
        FLAG_SPECULAR = 0x4,
        FLAG_NOT_LIGHT = 0x8,
        FLAG_APPLIED = 0x10,
        FLAG_FORCE_GEOMETRY = 0x20,
        FLAG_SKIP_HIDDEN = 0x40,
    };

    vornParameter_edit();
    vornParameter_edit(const vornParameter_edit& other);
    vornParameter_edit& operator=(const vornParameter_edit& other);
    ~vornParameter_edit();

    vornParameter_edit* clone(bool deep) const;
    void print(int indent) const;
    // Writes every entry back into the target (render thread). An entry whose offset, size or
    // type no longer matches the target's parameter is refused with a message.
    void set_parameters(vornRay& ray) const;
    void set_parameters(vornRay* ray) const;

    void* target = nullptr;
    vornMaterial* material = nullptr;
    int32_t kind = KIND_SHADER;
    std::vector<vornParameter_entry> entries;
    uint32_t count = 0;
    uint32_t flags = 0;
    const char* attributes = nullptr;  // shader edits: the attribute text when the edit was made

    // The edit's own copy of the attribute text (attributes points into it).
    void keep_attributes(const char* text);

    // The first entry named exactly `name` with the matrix type: its 16 doubles into out.
    bool findMatrix(const char* name, vornMatrix& out) const {
        if (!name) return false;
        for (const vornParameter_entry& e : entries) {
            if (e.type != VORN_TYPE_MATRIX || std::strncmp(e.name, name, sizeof e.name) != 0) continue;
            const void* m = nullptr;
            std::memcpy(&m, e.value, sizeof m);
            if (!m) return false;
            std::memcpy(static_cast<void*>(&out), m, 128);
            return true;
        }
        return false;
    }

private:
    std::shared_ptr<const std::string> attribute_text_;
};

// A triangle mesh of one scene object with its placement (object_mesh_get / object_mesh_set).
// The default construction gives the record a mesh of its own (the core's empty vornTrimesh);
// copies share that mesh, and it is released once, with the last record that shares it. A mesh
// the caller puts into `mesh` stays the caller's.
struct vornRT_mesh {
    vornRT_mesh();
    ~vornRT_mesh();
    vornRT_mesh(const vornRT_mesh& other);
    vornRT_mesh& operator=(const vornRT_mesh& other);

    vornMatrix transform;
    vornTrimesh* mesh = nullptr;
    vornMaterial* material = nullptr;
    vornObject* object = nullptr;
    uint32_t id = 0;

private:
    std::shared_ptr<vornTrimesh> own_mesh_;
};

// A plain triangle record of the core (seven 32-bit members whose meaning is the core's).
struct vornSource_triangle {
    vornSource_triangle() = default;
    vornSource_triangle(const vornSource_triangle& other) = default;
    vornSource_triangle& operator=(const vornSource_triangle& other);
    vornSource_triangle& operator=(vornSource_triangle&& other);

    uint32_t words[7] = {};
};
static_assert(sizeof(vornSource_triangle) == 28);

// The surface-sampling utility of a session; it has no data of its own, so assignment leaves it
// as it is.
class vornRT_utility {
public:
    vornRT_utility() = default;
    vornRT_utility(const vornRT_utility& other) = default;
    vornRT_utility& operator=(const vornRT_utility& other);
    vornRT_utility& operator=(vornRT_utility&& other);

    // Surface sampling for plug-ins: begin parks the real-time rendering, lights the scene with a
    // uniform environment of radiance pi and no direct light, and returns the ray to shade with;
    // end restores the scene and restarts the rendering. Calls come in pairs, one pair at a time.
    static vornRay* begin_surface_sampling(vornRT_api& session);
    static void end_surface_sampling(vornRT_api& session);
};

// Meta data of a material (slot 92): a JSON value (as text), a 64-bit value and named children,
// each a further record. The slot hands a deep copy to the render thread, where the tree becomes
// one JSON object: the value's members, then every child under its name.
struct material_meta_data {
    std::string json;  // the value as JSON text; empty for none
    uint64_t value = 0;
    std::map<std::string, material_meta_data> children;
};

// Preview settings of one material picture (slots 104, 108, 109).
struct sphere_render_settings {
    int32_t width = 0, height = 0;
    float samples = 0.0f;  // 0 = the preview's default
    float brightness = 1.0f;
    float exposure = 0.0f;  // stops; 0 (or NaN) = no contrast curve
    float gamma = 1.0f;
    uint8_t filmic = 0;  // the filmic tone curve
};
static_assert(offsetof(sphere_render_settings, samples) == 8);
static_assert(offsetof(sphere_render_settings, gamma) == 20);
static_assert(offsetof(sphere_render_settings, filmic) == 24);
static_assert(sizeof(sphere_render_settings) == 28);

// Scene options of a material-ball scene (slot 106).
struct material_scene_settings {
    int32_t samples = 0;
    int32_t trace_depth = 6;
    int32_t indirect_trace_level = 1;
    uint8_t caustics = 0;
    uint8_t global_illumination = 0;
};
static_assert(offsetof(material_scene_settings, caustics) == 12);
static_assert(sizeof(material_scene_settings) == 16);

using vornRT_texture_names = std::map<std::string, std::string>;

// ---- the session interface ----
class vornRT_api {
public:
    virtual int init(const vornRT_init_options& options) = 0;                                     // 0
    virtual void reserved1();                                                                     // 1
    virtual void reserved2();                                                                     // 2
    virtual int set_application_version(int major, int minor, int patch) = 0;                     // 3
    virtual int scene_open(const char* path) = 0;                                                 // 4
    virtual int scene_import(const char* path) = 0;                                               // 5
    virtual void reserved6();                                                                     // 6
    virtual unsigned last_error_take() = 0;                                                       // 7
    virtual bool settings_update() = 0;                                                           // 8
    virtual int setup() = 0;                                                                      // 9
    virtual bool render_begin() = 0;                                                              // 10
    virtual void render_stop() = 0;                                                               // 11
    virtual void exit() = 0;                                                                      // 12
    virtual void stop_request() = 0;                                                              // 13
    virtual bool stop_requested() = 0;                                                            // 14
    virtual void stop_clear() = 0;                                                                // 15
    virtual bool is_busy() = 0;                                                                   // 16
    virtual bool set_busy(bool busy) = 0;                                                         // 17
    virtual bool sync() = 0;                                                                      // 18
    virtual void process_updates(bool wait) = 0;                                                  // 19
    virtual void render_restart(bool force) = 0;                                                  // 20
    virtual void call_back_post(bool (*function)(void*), void* argument) = 0;                     // 21
    virtual void pause(bool pause, bool wait) = 0;                                                // 22
    virtual bool is_paused() = 0;                                                                 // 23
    virtual void pause_state_get(bool* paused, bool* pause_requested) = 0;                        // 24
    virtual void lock() = 0;                                                                      // 25
    virtual void unlock() = 0;                                                                    // 26
    virtual bool is_locked() = 0;                                                                 // 27
    virtual void begin_hierarchy_update() = 0;                                                    // 28
    virtual void end_hierarchy_update() = 0;                                                      // 29
    virtual bool get_frame(vornFrame& frame) = 0;                                                 // 30
    virtual const unsigned char* get_byte_frame(bool take) = 0;                                   // 31
    virtual const float* get_float_frame(bool take) = 0;                                          // 32
    virtual bool release_frame(vornFrame& frame) = 0;                                             // 33
    virtual float passes_per_second_get() = 0;                                                    // 34
    virtual bool render_image(vornRT_render_options& options) = 0;                                // 35
    virtual bool render_options_get(vornRT_render_options& options) = 0;                          // 36
    virtual bool render_options_set(const vornRT_render_options& options) = 0;                    // 37
    virtual bool render_image_info_get(vornRT_image_info& info) = 0;                              // 38
    virtual bool output_begin() = 0;                                                              // 39
    virtual void output_block(const vornImage_block* block) = 0;                                  // 40
    virtual bool output_end() = 0;                                                                // 41
    virtual vornScene* scene_get() = 0;                                                           // 42
    virtual void scene_save(const char* path, int flags, void* filter) = 0;                       // 43
    virtual void scene_link(vornScene_api* target) = 0;                                           // 44
    virtual void scene_write(const char* path) = 0;                                               // 45
    virtual void model_clear() = 0;                                                               // 46
    virtual void clear_scene_changed() = 0;                                                       // 47
    virtual bool scene_changed_flag(bool clear, bool set) = 0;                                    // 48
    virtual void scene_save_package(const char* path, const char* folder, int flags) = 0;         // 49
    virtual void password_set(const char* password) = 0;                                          // 50
    virtual bool settings_get(vornRT_settings* block, unsigned kind) = 0;                         // 51
    virtual bool settings_set(const vornRT_settings* block, unsigned kind) = 0;                   // 52
    virtual bool environment_settings_get(void* record, unsigned camera_id, bool alternate) = 0;  // 53
    virtual bool environment_settings_set(const void* record) = 0;                                // 54
    virtual bool camera_get_active(vornRT_camera& record) = 0;                                    // 55
    virtual bool camera_get(unsigned id, vornRT_camera& record) = 0;                              // 56
    virtual bool camera_use(unsigned id) = 0;                                                     // 57
    virtual unsigned camera_new(const char* name) = 0;                                            // 58
    virtual bool camera_update_active(const vornRT_camera& record) = 0;                           // 59
    virtual bool camera_set(unsigned id, const vornRT_camera& record, bool sync_environment,
                            bool activate) = 0;                                                   // 60
    virtual bool camera_remove(unsigned id) = 0;                                                  // 61
    virtual bool pick(int x, int y, vornRT_pick& result, int flags) = 0;                          // 62
    virtual bool primary_ray_get(int x, int y, double origin[3], double direction[3]) = 0;        // 63
    virtual vornRay* ray_get() = 0;                                                               // 64
    virtual bool object_mesh_set(unsigned item_id, vornRT_mesh& mesh) = 0;                        // 65
    virtual bool object_mesh_get(unsigned item_id, vornRT_mesh& mesh) = 0;                        // 66
    virtual bool object_hide(unsigned object_id) = 0;                                             // 67
    virtual bool object_unhide(unsigned object_id) = 0;                                           // 68
    virtual bool object_delete(int object_id) = 0;                                                // 69
    virtual bool object_undelete(int object_id) = 0;                                              // 70
    virtual bool object_center_get(unsigned object_id, double centre[3]) = 0;                     // 71
    virtual bool object_bounds_get(unsigned object_id, double min[3], double max[3]) = 0;         // 72
    virtual bool object_rounded_edges_set(unsigned object_id, float value1, float value2) = 0;    // 73
    virtual bool object_rounded_edges_get(unsigned object_id, float* value1, float* value2) = 0;  // 74
    virtual bool object_transform_set(unsigned object_id, const vornMatrix& first, const vornMatrix& second,
                                      bool fast) = 0;                                             // 75
    virtual bool group_transform(vornObject* group, const vornMatrix& matrix, bool fast) = 0;     // 76
    virtual bool group_item_transform(unsigned item_id, const vornMatrix& matrix, int mode) = 0;  // 77
    virtual bool time_set(float time) = 0;                                                        // 78
    virtual bool animation_eval(int mask) = 0;                                                    // 79
    virtual vornParameter_edit* animation_parameters_get(void* animation) = 0;                    // 80
    virtual bool animation_edit_set(vornParameter_edit* edit) = 0;                                // 81
    virtual void animation_edit_free(vornParameter_edit* edit) = 0;                               // 82
    virtual vornParameter_edit* node_type_parameters_get(vornNode* node) = 0;                     // 83
    virtual bool node_edit_set(vornParameter_edit* edit) = 0;                                     // 84
    virtual void node_edit_free(vornParameter_edit* edit) = 0;                                    // 85
    virtual void feedback_event_push(vornRT_feedback_event* event) = 0;                           // 86
    virtual vornRT_feedback_event* feedback_event_pop() = 0;                                      // 87
    virtual void custom_event_post(void* event) = 0;                                              // 88
    virtual bool object_material_set(unsigned material_id, unsigned object_id) = 0;               // 89
    virtual void material_delete(int material_id) = 0;                                            // 90
    virtual void material_rename(int material_id, const char* name) = 0;                          // 91
    virtual void material_meta_data_set(int material_id, const material_meta_data& data) = 0;     // 92
    virtual bool multi_material_select(unsigned material_id, unsigned index) = 0;                 // 93
    virtual void geometry_shaders_execute(int material_id) = 0;                                   // 94
    virtual unsigned material_clone(unsigned material_id, int option) = 0;                        // 95
    virtual vornParameter_edit* material_shader_parameters_get(unsigned material_id,
                                                               vornShader* shader) = 0;  // 96
    virtual bool material_edit_set(void* edit, int value) = 0;                           // 97
    virtual void material_shader_remove(int material_id, int shader_kind) = 0;           // 98
    virtual void material_edit_free(uint64_t value) = 0;                                 // 99
    virtual bool project_materials_list(std::vector<unsigned>& ids) = 0;                 // 100
    virtual unsigned material_file_read(const char* path, std::vector<vornMaterial*>& materials,
                                        uint64_t option) = 0;  // 101
    virtual bool material_file_write(const char* path, int version, const char* const* names,
                                     vornMaterial** materials, int count, const void* icon,
                                     int icon_length) = 0;  // 102
    virtual void sphere_render_begin(int mode) = 0;         // 103
    virtual void sphere_render(vornMaterial* material, int width, int height, void* output,
                               float samples) = 0;                                                    // 104
    virtual void sphere_render_end() = 0;                                                             // 105
    virtual bool material_scene_load(const char* path, const material_scene_settings& settings) = 0;  // 106
    virtual bool material_scene_load_samples(const char* path, int samples) = 0;                      // 107
    virtual void material_render_with(vornMaterial* material, const sphere_render_settings& settings,
                                      void* output) = 0;  // 108
    virtual void material_render(vornMaterial* material, int width, int height, void* output,
                                 float samples) = 0;                                   // 109
    virtual void material_render_finish() = 0;                                         // 110
    virtual void material_library_set(uint64_t value) = 0;                             // 111
    virtual bool material_length_range_get(unsigned material_id, float range[2]) = 0;  // 112
    virtual void material_texture_filenames_get(const vornMaterial& material,
                                                vornRT_texture_names& names) = 0;            // 113
    virtual void get_texture_filenames(vornRT_texture_names& names, bool skip_cameras) = 0;  // 114
    virtual bool texture_reload(const char* path) = 0;                                       // 115
    virtual void material_texture_rename(const char* old_name, const char* new_name,
                                         const vornMaterial& material) = 0;                 // 116
    virtual void texture_rename(const char* old_name, const char* new_name, int mode) = 0;  // 117
    virtual void texture_delete(const char* name) = 0;                                      // 118
    virtual void group_item_move(int value1, int value2, int value3) = 0;                   // 119
    virtual int scene_file_header_read(const char* path, unsigned* version) = 0;            // 120
    virtual int scene_file_version_get(const char* path, int* major, int* minor) = 0;       // 121
    virtual void add_path(const char* path, int flag) = 0;                                  // 122
    virtual int archive_use(const char* archive, const char* text) = 0;                     // 123
    virtual void camera_switch(unsigned item_id) = 0;                                       // 124
    virtual void scene_update_class_set(scene_update_class* update_class) = 0;              // 125
    virtual scene_update_class* scene_update_class_get() = 0;                               // 126
};

// ---- scene services a session relies on ----
// The session registered with a scene (null when none).
VORN_API void vorn_set_rt_api(vornScene* scene, vornRT_api* session);
VORN_API vornRT_api* vorn_get_rt_api(vornScene* scene);

// The scene repository: named pointers shared by the parts of one scene (the real-time options
// record lives under "vornRT_opt"). open/close bracket a look-up so that two parties creating the
// same entry do not race; the repository never owns what it points to.
struct vornRepository;
VORN_API vornRepository* vorn_repository_open(vornScene* scene, const char* name);
VORN_API void* vorn_repository_get_pointer(vornRepository* entry);
VORN_API void vorn_repository_set_pointer(vornRepository* entry, void* pointer);
VORN_API void vorn_repository_close(vornRepository* entry);

// The scene's error record: the operations note what changed so that cached results that depend
// on it are dropped. 2: the renderer changed; 3: a material (id); 4: an object (id); 5: geometry.
class VORN_API vornError_info {
public:
    virtual ~vornError_info();
    virtual void reserved1();
    virtual void renderer_changed();             // 2
    virtual void material_changed(uint32_t id);  // 3
    virtual void object_changed(uint32_t id);    // 4
    virtual void geometry_changed();             // 5
    // 6: a UV mapping met an object without texture coordinates (object id, material id).
    virtual void missing_uv(int32_t object_id, int32_t material_id);
    // 7 (the eighth, counted from 1): a material's shader has no GPU program.
    virtual void no_gpu_program(int32_t material_id, vornShader* shader);
    // 8: the context of the warning that follows (material number, object name, shader).
    virtual void set_context(int32_t material_number, const char* object_name, vornShader* shader);
    virtual void reserved9();
    // 10 (the eleventh): a GPU back end cannot show a geometry (node index, installer name).
    virtual void unsupported_geometry(int32_t node_index, const char* installer_name);
    uint64_t changes = 0;  // counts every note (read by tests and caches)
    // What the reports recorded, in order.
    std::vector<std::pair<int32_t, int32_t>> missing_uvs;                  // (object id, material id)
    std::vector<std::pair<int32_t, vornShader*>> shaders_without_program;  // (material id, shader)
    struct Context {
        int32_t material_number = 0;
        std::string object_name;
        vornShader* shader = nullptr;
    };
    std::vector<Context> contexts;
    std::vector<std::pair<int32_t, std::string>> unsupported_geometries;  // (node index, installer)
};
VORN_API vornError_info* vorn_get_error_info(vornScene* scene);
