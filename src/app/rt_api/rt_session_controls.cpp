// Session controls that the render thread honours, and the operations that post requests to it
// and, for some, wait for it.

#include "rt_session_controls.h"

#include <cstdlib>
#include <cstring>

#include "rt_thread_state.h"
#include "vorn/image_sampler.h"
#include "vorn/messages.h"
#include "vorn/scene.h"
#include "vorn/threads.h"

void rt_session_core::post_request(rt_request* record) {
    links_.post_request(record);
}

// Posting takes two steps: this gives a record of the wanted kind, the caller fills its payload,
// and post_request() hands it over. The callers do not touch the record after that.
rt_request* rt_session_core::post(int32_t kind) {
    return links_.post(kind);
}

// ---- stop flag ----

void rt_session_controls::stop_request() {
    // The three stop calls do nothing before init and after exit(), when there is no state or
    // scene to act on.
    if (links_.state && links_.scene) vorn_stop_request(links_.scene);
}

bool rt_session_controls::stop_requested() {
    return links_.state && links_.scene && vorn_stop_requested(links_.scene);
}

void rt_session_controls::stop_clear() {
    if (links_.state && links_.scene) vorn_stop_clear(links_.scene);
}

// ---- busy and pause ----

bool rt_session_controls::is_busy() {
    // Busy has three sources: the flag that the application sets through set_busy(), an external
    // job, and an image in progress.
    if (busy_.load(std::memory_order_relaxed)) return true;
    if (!links_.state) return false;
    return links_.state->external_job.load(std::memory_order_relaxed) ||
           links_.state->image_in_progress.load(std::memory_order_relaxed);
}

bool rt_session_controls::set_busy(bool busy) {
    // Gives the earlier value in the same atomic step, so of two threads that set the flag only
    // one sees false and may take itself as the owner.
    return busy_.exchange(busy, std::memory_order_relaxed);
}

// Pauses nest: each pause(true) raises a count and each pause(false) lowers it, and rendering is
// meant to be paused while the count is above zero. With wait the call stays until the render
// thread has reached the wanted state or can no longer answer.
void rt_session_controls::pause(bool pause, bool wait) {
    {
        // Count and post together, so that pauses from several threads reach the render thread in
        // the order in which they moved the count.
        std::lock_guard<std::mutex> serial(pause_mutex_);
        // Going 0, 1, 2, 1, 0 posts twice: a pause at the first step and a resume at the last.
        const int32_t before = pause_count_;
        pause_count_ += pause ? 1 : -1;
        if (!render_started_.load() || !links_.state) return;
        bool send = false;
        if (pause_count_ < 0) {
            vorn_critical("Negative pause state reached %d\n", static_cast<int>(pause_count_));
            // A resume without a pause takes the count from 0 to -1. It is put back to 0, and a
            // resume is posted so that the render thread agrees with the corrected count.
            pause_count_ = 0;
            send = true;
        } else {
            // Only a crossing between 0 and 1 changes whether the rendering is paused; nested
            // pairs post nothing.
            send = (before == 0 && pause_count_ == 1) || (before == 1 && pause_count_ == 0);
        }
        if (send) {
            rt_request* r = post(RT_pause_render);
            r->payload.flag = pause_count_ != 0 ? 1 : 0;
            post_request(r);
        }
    }
    if (!wait) return;
    for (int i = 0;; ++i) {
        // The wanted state is the one the count asks for now: another thread may have moved it
        // since this call posted.
        bool target;
        {
            std::lock_guard<std::mutex> serial(pause_mutex_);
            target = pause_count_ != 0;
        }
        // The paused flag alone is not enough: the render thread may still be working on requests,
        // so processing has to be over as well.
        if (links_.state->paused.load(std::memory_order_acquire) == target &&
            !links_.state->processing.load(std::memory_order_acquire))
            break;
        // A render thread that has ended will never answer.
        if (!links_.state->running.load(std::memory_order_acquire) || links_.state->stop_requested.load())
            break;
        // The first eleven rounds only yield, which keeps short waits quick; after that the thread
        // sleeps between looks to spare the processor.
        vorn_sleep(i <= 10 ? 0 : 5);
    }
}

bool rt_session_controls::is_paused() {
    // Also true while a pause is asked for but not yet reached. pause_state_get() reports the two
    // apart.
    return links_.state && (links_.state->paused.load(std::memory_order_relaxed) ||
                            links_.state->pause_requested.load(std::memory_order_relaxed));
}

void rt_session_controls::pause_state_get(bool* paused, bool* pause_requested) {
    // Either pointer may be null when the caller wants only one answer. Without a state both
    // answers are false.
    if (paused) *paused = links_.state && links_.state->paused.load(std::memory_order_relaxed);
    if (pause_requested)
        *pause_requested = links_.state && links_.state->pause_requested.load(std::memory_order_relaxed);
}

// ---- waiting ----

bool rt_session_controls::sync() {
    // Without a started renderer there is nothing to wait for, so this counts as done.
    if (!render_started_.load() || !links_.state) return true;
    // The cell is shared with the request: whichever side lets go last frees it.
    rt_sync_cell* cell = rt_sync_cell::make();
    rt_request* r = post(RT_sync);
    r->payload.sync = cell;
    post_request(r);
    unsigned i = 0, n = 0;
    // The request running on the render thread is what makes the value nonzero. The acquire load
    // lets this thread see what was written before that.
    while (cell->value.load(std::memory_order_acquire) == 0) {
        // A render thread told to stop will not run the request.
        if (links_.state->stop_requested.load(std::memory_order_acquire)) break;
        vorn_sleep(i <= 10 ? 0 : 5);
        // Each 1000 rounds give one warning and start the count again, including its eleven quick
        // rounds. After the tenth warning, at 10000 rounds, the wait is given up.
        if (++i == 1000) {
            ++n;
            vorn_warning("Waiting in sync counter #%u. Expect slow response.\n", n);
            i = 0;
            if (n == 10) {
                vorn_critical("Possibly stuck in sync counter. This may lead to instabilities.\n");
                break;
            }
        }
    }
    // Needed after an early break too: the request may still hold the cell, and this lets go of
    // the caller's share only.
    cell->release();
    return true;
}

void rt_session_controls::process_updates(bool wait) {
    if (links_.state) links_.state->sync_updates(links_.scene, links_.ray, wait);
}

// Clears the model through the render thread and returns when the request has been carried out. A
// busy session is left as it is, with a warning.
void rt_session_controls::model_clear() {
    if (!links_.state) return;
    if (is_busy()) {
        vorn_warning("Busy\n");
        return;
    }
    // Set before the post: a quick render thread could otherwise finish and clear the flag first,
    // and setting it afterwards would leave the loop below waiting.
    links_.state->busy.store(true);
    post_request(post(RT_model_clear));
    while (links_.state->busy.load(std::memory_order_acquire)) {
        // Without a render thread nobody else would run the request: run it here.
        if (!links_.state->running.load(std::memory_order_acquire)) {
            links_.state->sync_updates(links_.scene, links_.ray, false);
            // If the updates run here did not carry out the request, the loop sleeps and tries
            // again.
            if (!links_.state->busy.load(std::memory_order_acquire)) break;
        }
        vorn_sleep(50);
    }
}

// ---- plain posts ----

void rt_session_controls::render_restart(bool force) {
    // In this and the following posts a null record means that nothing can be posted, and the call
    // is silently dropped.
    if (rt_request* r = post(RT_refresh_render)) {
        r->payload.flag = force ? 1 : 0;
        post_request(r);
    }
}

void rt_session_controls::call_back_post(bool (*function)(void*), void* argument) {
    // The function runs later, when the request is handled, so the argument has to stay valid
    // until then.
    if (rt_request* r = post(RT_call_back)) {
        r->payload.call_back.function = function;
        r->payload.call_back.argument = argument;
        post_request(r);
    }
}

// The result is true even if nothing was posted, and it does not say that the new time has taken
// effect yet.
bool rt_session_controls::time_set(float time) {
    if (rt_request* r = post(RT_set_time)) {
        r->payload.number = time;
        post_request(r);
    }
    return true;
}

bool rt_session_controls::animation_eval(int mask) {
    if (rt_request* r = post(RT_animation_eval)) {
        r->payload.value = mask;
        post_request(r);
    }
    return true;
}

bool rt_session_controls::node_edit_set(vornParameter_edit* edit) {
    if (rt_request* r = post(RT_node_edit_set)) {
        // The request holds just the pointer, so the edit has to outlive this call. The matching
        // node_edit_free() posts its release instead of freeing it here.
        r->payload.edit = edit;
        post_request(r);
    }
    return true;
}

void rt_session_controls::node_edit_free(vornParameter_edit* edit) {
    if (rt_request* r = post(RT_node_edit_free)) {
        r->payload.edit = edit;
        post_request(r);
    }
}

bool rt_session_controls::animation_edit_set(vornParameter_edit* edit) {
    if (rt_request* r = post(RT_animation_edit_set)) {
        r->payload.edit = edit;
        post_request(r);
    }
    return true;
}

void rt_session_controls::animation_edit_free(vornParameter_edit* edit) {
    if (rt_request* r = post(RT_animation_edit_free)) {
        r->payload.edit = edit;
        post_request(r);
    }
}

void rt_session_controls::custom_event_post(void* event) {
    if (rt_request* r = post(RT_custom_event)) {
        // The cast is unchecked: the caller has to pass a vornRT_custom_event.
        r->payload.custom_event = static_cast<vornRT_custom_event*>(event);
        post_request(r);
    }
}

void rt_session_controls::geometry_shaders_execute(int material_id) {
    if (rt_request* r = post(RT_execute_geometry_shaders)) {
        r->payload.value = material_id;
        post_request(r);
    }
}

void rt_session_controls::clear_scene_changed() {
    if (rt_request* r = post(RT_clear_scene_changed)) post_request(r);
}

// Reads the flag and can change it at once, without a request. clear comes before set, so with
// both given the flag ends up true; the result is the value from before.
bool rt_session_controls::scene_changed_flag(bool clear, bool set) {
    if (!links_.state) return false;
    const bool before = links_.state->modified.load();
    if (clear) links_.state->modified.store(false);
    if (set) links_.state->modified.store(true);
    return before;
}

// ---- scene lock ----

void rt_session_controls::lock() {
    if (!links_.state) return;
    links_.state->scene_lock();
    // Set only once the lock is held, so is_locked() does not report a thread that is still
    // waiting for it.
    locked_.store(true);
}

void rt_session_controls::unlock() {
    if (!links_.state) return;
    // Cleared while the lock is still held. If it came after the unlock, it could wipe out the
    // mark of a thread that has just taken the lock.
    locked_.store(false);
    links_.state->scene_unlock();
}

bool rt_session_controls::is_locked() {
    // Tells that some thread holds the lock through lock(), not that the caller does.
    return locked_.load();
}

void rt_session_controls::begin_hierarchy_update() {
    // Waits for the render thread to pause before the lock is taken, so the hierarchy is changed
    // with rendering at rest. end_hierarchy_update() has to follow to lower the pause count again.
    pause(true, true);
    lock();
}

void rt_session_controls::end_hierarchy_update() {
    // An unmatched end is turned away here, because going on would release a lock that is not held
    // and lower the pause count once too often.
    if (!locked_.load()) {
        vorn_critical("End hierarchy update called without a begin hierarchy update (ignoring)\n");
        return;
    }
    // Undone in reverse order: the lock is free before rendering is told to resume. There is no
    // need to wait for the resume.
    unlock();
    pause(false, false);
}

// ---- scene update class ----

void rt_session_controls::scene_update_class_set(scene_update_class* update_class) {
    if (!links_.state) {
        vorn_critical("Cannot install scene update class before api is initialized\n");
        return;
    }
    // The release store pairs with the acquire load in the getter and in that way makes the
    // object's contents visible to the thread that picks up the pointer. Only the pointer is
    // stored, so the object has to outlive its use.
    links_.state->update_class.store(update_class, std::memory_order_release);
}

scene_update_class* rt_session_controls::scene_update_class_get() {
    return links_.state ? links_.state->update_class.load(std::memory_order_acquire) : nullptr;
}
