#pragma once
// What the render thread's state holds, one part per kind: its links to the session and the
// sampler, the run and pause flags, the image hand-over, the clock, the environment cache and the
// render settings. rt_thread_state is made of these parts and adds the thread's work on them.

#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "vorn/matrix.h"
#include "vorn/rt_api.h"

struct rt_request;
class vornRender;
class scene_update_class;

// The session, options and renderer the thread works for, and the image sampler it uses.
struct rt_thread_links {
    explicit rt_thread_links(void** cell) : environment_cell(cell) {}

    vornRT_opt* options = nullptr;
    vornRT_api* session = nullptr;
    vornRender* render = nullptr;  // for the render resets a batch asks for
    void** environment_cell = nullptr;
    // The image sampler the render thread uses. Replaced only through set_sampler (by the render
    // thread, or by the session while the render thread does not run); any other thread reaches
    // it only through with_sampler, under the same lock, so that it never sees a sampler being
    // replaced or freed.
    vornImage_sampler* sampler = nullptr;
    void set_sampler(vornImage_sampler* s) {
        std::lock_guard<std::mutex> lock(sampler_mutex_);
        sampler = s;
    }
    template <class F>
    void with_sampler(F&& f) {
        std::lock_guard<std::mutex> lock(sampler_mutex_);
        if (sampler) f(*sampler);
    }
    // The sampler in use, read under the same lock: the real-time sampler, or the GPU sampler in
    // the GPU modes. For the frame hand-out, whose sampler keeps its frame locked until
    // release_frame (a call under this lock could wait on a pass that needs it).
    vornImage_sampler* current_sampler() {
        std::lock_guard<std::mutex> lock(sampler_mutex_);
        return sampler;
    }
    vornImage_sampler* realtime_sampler_clone = nullptr;  // the session's own clone, when made
    std::mutex sampler_mutex_;
    std::atomic<scene_update_class*> update_class{nullptr};
    vornError_info* error_info = nullptr;
    const char* application_name = "Vantor 10";  // the session's text, read through the pointer
    char* client_text = nullptr;                 // owned copies of the session's start-up texts
    char* client_text2 = nullptr;
};

// Flags shared between client threads and the render thread: running, stopping, pausing, the
// work in progress and a changed background gamma.
struct rt_thread_flags {
    std::atomic<bool> running{false};
    // From just before the render thread starts until its loop has returned: while it is set, the
    // thread may use the scene, and an image waits for it to park.
    std::atomic<bool> loop_active{false};
    std::atomic<bool> stop_requested{false};
    std::atomic<bool> hold_start{false};
    std::atomic<bool> process_again{false};
    std::atomic<bool> posted{false};
    std::atomic<bool> sampler_interrupted{false};
    bool idle_only = false;
    bool verbose_events = false;
    bool no_idle_sleep = false;
    std::atomic<bool> paused{false};
    std::atomic<bool> pause_requested{false};
    std::atomic<bool> finished{false};
    std::atomic<bool> busy{false};
    std::atomic<bool> external_job{false};
    std::atomic<bool> processing{false};
    std::atomic<bool> modified{false};
    std::atomic<bool> restart_pending{false};
    // A background gamma set by a client, for the next batch to hand to the environment shader.
    float background_gamma_pair[2] = {1.0f, 1.0f};
    std::atomic<int32_t> background_gamma_changed{0};
    bool background_gamma_override = true;
    int32_t free_images_countdown = 0;
};

// The hand-over of frames and images between the render loop and a waiting caller.
struct rt_image_handover {
    std::atomic<bool> frame_rendered{false};
    std::atomic<bool> first_image_shown{false};
    std::atomic<bool> image_requested{false};
    std::atomic<bool> image_in_progress{false};
    std::atomic<bool> parked{false};
    // Image hand-overs a waiting caller gave up on (the material preview): the tokens of such
    // RT_render_image requests still queued, which the loop consumes without parking, and the
    // token of the last one taken. Both under the scene lock. Token 0: an untagged request.
    std::vector<int32_t> image_requests_dropped;
    int32_t image_request_taken = 0;
    std::atomic<int32_t> image_request_tokens{0};
    // Attempts of the material preview's limited wait for the parked render thread.
    int park_attempt_limit = 5000;
    // Tags an RT_render_image request so that a caller can give it up later.
    int32_t image_request_tag(rt_request& r);
    // Set by render_image from before its hand-over until the image is done; render_stop waits
    // for it.
    std::atomic<bool> image_rendering{false};
};

// Time limits, render time and speed of the current rendering, and the render options record.
struct rt_render_clock {
    float time_limit = 0.0f;
    double deadline = 1.0e10;
    std::atomic<int32_t> pass_limit{0};
    double render_start = 0.0;
    double render_time = 0.0;
    double speed_time = 0.0;
    int32_t speed_pass = 1;
    std::atomic<float> passes_per_second{0.0f};
    // The pass count of the current rendering, published for other threads (the scene options'
    // copy is a plain field of the core's record).
    std::atomic<int32_t> pass_count{0};
    vornRT_render_options render_options;  // anim_time = animation_set_time, frames_per_second = fps

    void reset_speed() {
        speed_time = 0.0;
        speed_pass = 1;
    }
    // The pass count the user sees: passes are grouped by the sub-pass factor 16.
    static int displayed_pass_count(int pass, float sub_pass_factor) {
        return sub_pass_factor == 16.0f ? (pass + 15) / 16 : pass;
    }
};

// The environment settings as last read or set.
struct rt_environment_cache {
    uint8_t background_visible = 1;
    vornMatrix environment_transform;
    std::string environment_file = "none";
    float brightness = 1.0f;
    float gamma = 1.0f;
    float radius = 0.0f;
    float shadow_quality = 1.0f;
    uint8_t environment_visible = 1, ground_shadows = 1, ground_format = 1, ground_reflection = 0,
            detailed_shadows = 1, ambient_occlusion = 0;
    int32_t ground_size = 0;
    float faded_color[3] = {1.0f, 1.0f, 1.0f};
    float ground_shadow_color[3] = {0.0f, 0.0f, 0.0f};
    float environment_offset = 0.1f;
    int32_t environment_settings[120] = {};  // the block exchanged with the shader (8214 / 752), 480 bytes
};

// The render mode, the version, and where and how offline renderings go.
struct rt_render_settings {
    int32_t render_mode = 0;
    bool mode_initialised = false;
    uint64_t gpu_settings = 0;
    int32_t version = 0;
    std::string render_queue_folder;  // folder of the render queue file "q.ext"; empty: the current one
    std::string external_program;     // program of external renderings; empty: the running program
    std::string output_file_name;     // of the image being rendered
    std::vector<std::string> written_files;  // by the last offline rendering
    std::string output_path;                 // the session's output path
    uint64_t user_data = 0;
    // Asks the drivers whether they are done with the written files (tests put their own here).
    std::function<bool(vornScene*, const std::vector<std::string>&)> output_input_check;

    void set_version(int major, int minor, int patch) { version = (major << 24) + minor * 4096 + patch; }
    int major_version() const { return version / 0x1000000; }
    int minor_version() const { return (version >> 12) & 0xff; }
};
