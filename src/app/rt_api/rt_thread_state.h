#pragma once
// The render thread of a real-time session: its state, the request queue it serves, the render
// loop, the batch that executes requests between passes, the real-time settings it takes from
// the real-time options record, and the render-mode switch. What the state holds (links, flags,
// image hand-over, clock, environment cache, render settings) lies in parts of its own
// (rt_thread_parts.h); the phases of an offline frame and of a mode switch are functions of their
// files that work on the state.

#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "rt_request_queue.h"
#include "rt_thread_parts.h"
#include "vorn/matrix.h"
#include "vorn/rt_api.h"

struct rt_batch_effects;
class vornRender;
class vornScene_api;

class rt_thread_state : public rt_thread_links,
                        public rt_thread_flags,
                        public rt_image_handover,
                        public rt_render_clock,
                        public rt_environment_cache,
                        public rt_render_settings {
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

    // ---- real-time settings and render modes ----
    void apply_render_settings(vornScene* scene);
    void set_render_mode(vornScene* scene, bool unlock_for_init, int mode, int performance,
                         bool keep_illumination);
    void set_env_sampler_options(vornScene* scene);
    void apply_illumination_flags(vornScene* scene);
    void read_environment_settings(vornRay* ray);
    void init_environment(vornRay* ray);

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

    // The caller gives its tagged request up (under the scene lock): true when the loop has parked
    // after all; otherwise the loop will not park for it (the queued request is dropped, or the
    // taken one no longer holds the image).
    bool image_request_give_up(int32_t token);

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

    rt_request_queue queue_;
    // Batches may run on the render thread or, through sync_updates, on a client thread; they
    // never overlap (the queue has one consumer). Recursive: a call-back may run a batch.
    std::recursive_mutex consumer_;
    std::atomic<std::thread::id> render_thread_id_{};
    vornLock* lock_ = nullptr;
    std::atomic<uint64_t> lock_count_{0};
};
