#pragma once
// The render thread of a real-time session: its state, the request queue it serves, the render
// loop, the batch that executes requests between passes, the real-time settings it takes from
// the real-time options record, and the render-mode switch.

#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "rt_request_queue.h"
#include "vorn/matrix.h"
#include "vorn/rt_api.h"

struct rt_batch_effects;
class vornRender;
class vornScene_api;

class rt_thread_state {
public:
    explicit rt_thread_state(void** environment_cell);
    ~rt_thread_state();
    rt_thread_state(const rt_thread_state&) = delete;
    rt_thread_state& operator=(const rt_thread_state&) = delete;

    // ---- requests ----
    rt_request* new_request() { return new rt_request; }
    // Interrupts the sampler where the kind asks for it, queues the record (the queue owns it)
    // and marks the state posted. Never waits except on the queue's spin lock.
    void post_request(rt_request* record);
    // One batch: executes every queued request under the scene lock and returns whether the
    // rendering must restart. pass is the pass about to be rendered; done is the caller's
    // finished-or-paused flag, which the batch may set.
    bool process_requests(vornScene* scene, vornRay* ray, int pass, bool& done);
    // Makes pending requests take effect, from any thread (slot 19). With wait, waits until the
    // render thread has run them (or the scene is stopped).
    void sync_updates(vornScene* scene, vornRay* ray, bool wait);

    void render_loop(vornScene* scene, vornRay* ray);
    void idle_loop(vornScene* scene, vornRay* ray);
    void stop();
    void reset_speed() {
        speed_time = 0.0;
        speed_pass = 1;
    }

    // ---- real-time settings and render modes ----
    void apply_render_settings(vornScene* scene);
    void set_render_mode(vornScene* scene, bool unlock_for_init, int mode, int performance,
                         bool keep_illumination);
    void set_env_sampler_options(vornScene* scene);
    void apply_illumination_flags(vornScene* scene);
    void read_environment_settings(vornRay* ray);
    void init_environment(vornRay* ray);

    void set_version(int major, int minor, int patch) { version = (major << 24) + minor * 4096 + patch; }
    int major_version() const { return version / 0x1000000; }
    int minor_version() const { return (version >> 12) & 0xff; }

    // The pass count the user sees: passes are grouped by the sub-pass factor 16.
    static int displayed_pass_count(int pass, float sub_pass_factor) {
        return sub_pass_factor == 16.0f ? (pass + 15) / 16 : pass;
    }

    // How often the state took its scene lock (tests check that idle batches take none).
    uint64_t lock_count() const { return lock_count_.load(std::memory_order_relaxed); }
    void scene_lock();
    void scene_unlock();
    bool scene_try_lock();

    rt_request_queue& queue() { return queue_; }
    // Frees what an unexecuted camera, environment or render-setting request owns.
    static void release_setting_payload(rt_request& record);

    // Posting waits (other than on the render thread itself) while this many requests are
    // queued and unexecuted, so a stalled render thread cannot make the queue grow without end.
    static constexpr uint64_t max_backlog = uint64_t{1} << 20;

    // ---- links ----
    vornRT_opt* options = nullptr;
    vornRT_api* session = nullptr;
    vornRender* render = nullptr;  // for the render resets a batch asks for
    void** environment_cell = nullptr;
    // The image sampler the render thread uses. Replaced only through set_sampler (by the render
    // thread, or by the session while the render thread does not run); any other thread reaches
    // it only through with_sampler, under the same lock, so that it never sees a sampler being
    // replaced or freed.
    vornImage_sampler* sampler = nullptr;
    void set_sampler(vornImage_sampler* s);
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

    // ---- flags shared between client threads and the render thread ----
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
    std::atomic<bool> frame_rendered{false};
    std::atomic<bool> first_image_shown{false};
    std::atomic<bool> paused{false};
    std::atomic<bool> pause_requested{false};
    std::atomic<bool> finished{false};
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
    // The caller gives its tagged request up (under the scene lock): true when the loop has parked
    // after all; otherwise the loop will not park for it (the queued request is dropped, or the
    // taken one no longer holds the image).
    bool image_request_give_up(int32_t token);
    std::atomic<bool> busy{false};
    std::atomic<bool> external_job{false};
    std::atomic<bool> processing{false};
    std::atomic<bool> modified{false};
    std::atomic<bool> restart_pending{false};
    float background_gamma_pair[2] = {1.0f, 1.0f};
    std::atomic<int32_t> background_gamma_changed{0};
    bool background_gamma_override = true;
    int32_t free_images_countdown = 0;

    // ---- time and speed ----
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

    // ---- environment cache ----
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

    // ---- modes ----
    int32_t render_mode = 0;
    bool mode_initialised = false;
    uint64_t gpu_settings = 0;
    int32_t version = 0;
    std::string render_queue_folder;  // folder of the render queue file "q.ext"; empty: the current one
    std::string external_program;     // program of external renderings; empty: the running program

    // ---- offline image and animation rendering (rt_offline_render.cpp) ----
    // False when the rendering stopped, or a picture it asked for could not be written (its
    // driver named the file and the reason; the rendering says that it was not saved).
    bool render_offline(vornScene* scene, vornRay* ray);
    bool render_animation(vornScene* scene, vornRay* ray);
    bool render_offline_frame(vornScene* scene, vornRay* ray, const std::string& name, bool wait_for_input,
                              bool animation_mode, bool animation_end, bool first_frame);
    void install_outputs(vornScene* scene, const vornRT_render_options& settings,
                         vornScene_api* scene_interface, const std::string& name, bool animation_mode,
                         bool animation_end, bool write_outputs);
    void set_output_layers(vornScene* scene, const vornRT_render_options& settings);
    bool output_begin(vornScene* scene, const vornRT_render_options& settings);
    // Saves and closes the client's outputs; false when a picture could not be written.
    bool output_end(vornScene* scene);
    std::string output_file_name;            // of the image being rendered
    std::vector<std::string> written_files;  // by the last offline rendering
    std::string output_path;                 // the session's output path
    uint64_t user_data = 0;
    // Set by render_image from before its hand-over until the image is done; render_stop waits
    // for it.
    std::atomic<bool> image_rendering{false};
    // Asks the drivers whether they are done with the written files (tests put their own here).
    std::function<bool(vornScene*, const std::vector<std::string>&)> output_input_check;

private:
    using batch_effects = rt_batch_effects;
    void execute(rt_request* record, vornScene* scene, vornRay* ray, bool& done, batch_effects& fx,
                 rt_request*& repost_head, rt_request*& repost_tail);
    // The phases of process_requests.
    void check_limits(vornScene* scene, int pass, bool pending, bool& done);
    void begin_batch(vornScene* scene, batch_effects& fx);
    void run_batch(vornScene* scene, vornRay* ray, bool& done, batch_effects& fx);
    void end_batch_locked(vornScene* scene, vornRay* ray, batch_effects& fx);
    bool end_batch_unlocked(vornScene* scene, vornRay* ray, batch_effects& fx, scene_update_class* uc,
                            bool dirty_before, bool& done);
    // The groups of execute, each true when it handled (and consumed) the record.
    bool execute_control_request(rt_request* record, vornScene* scene, vornRay* ray, bool& done,
                                 batch_effects& fx, rt_request*& repost_head, rt_request*& repost_tail);
    bool execute_object_request(rt_request* record, vornScene* scene, vornRay* ray, batch_effects& fx);
    bool execute_group_request(rt_request* record, vornScene* scene, vornRay* ray, batch_effects& fx);
    bool execute_frame_request(rt_request* record, vornScene* scene, batch_effects& fx);
    bool execute_material_request(rt_request* record, vornScene* scene, vornRay* ray, batch_effects& fx);
    // RT_scene_save, RT_scene_link, RT_export_obj and the temporary scenes of kinds 7 and 8
    // (rt_scene_output.cpp).
    void execute_scene_output(rt_request* record, vornScene* scene, vornRay* ray, bool& done);
    // The camera, environment and render-setting kinds (rt_thread_settings.cpp); false for a
    // kind it does not handle (the record is then still queued).
    bool execute_setting_request(rt_request* record, vornScene* scene, vornRay* ray, batch_effects& fx);
    // What its handlers work on, and the handlers, one row per kind (rt_thread_settings.cpp).
    struct setting_run;
    struct setting_requests;
    void interrupt_sampler();
    void park_for_image(vornScene* scene);
    void idle_sleep(int milliseconds) const;

    // The phases of render_offline_frame, in their order (rt_offline_render.cpp).
    struct offline_frame;
    bool begin_offline_frame(offline_frame& f);
    void set_offline_image_options(offline_frame& f);
    void set_offline_light_options(offline_frame& f);
    void write_shared_outputs(offline_frame& f);
    void install_offline_renderer(offline_frame& f);
    void prepare_offline_sampler(offline_frame& f);
    void render_and_save_frame(offline_frame& f);
    bool restore_realtime_options(offline_frame& f);
    void restore_realtime_renderer(offline_frame& f);

    // The phases of set_render_mode, in their order (render_modes.cpp).
    struct mode_switch;
    void begin_mode_switch(mode_switch& x, int mode, int performance);
    void use_mode_sampler(mode_switch& x);
    void set_mode_illumination_flags(mode_switch& x);
    void use_realtime_illumination(mode_switch& x);
    bool use_gpu_illumination(mode_switch& x);
    void finish_mode_switch(mode_switch& x);

    rt_request_queue queue_;
    // Batches may run on the render thread or, through sync_updates, on a client thread; they
    // never overlap (the queue has one consumer). Recursive: a call-back may run a batch.
    std::recursive_mutex consumer_;
    std::atomic<std::thread::id> render_thread_id_{};
    vornLock* lock_ = nullptr;
    std::atomic<uint64_t> lock_count_{0};
};
