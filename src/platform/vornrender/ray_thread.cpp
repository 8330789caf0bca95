/*
 * Calls run() on several pool workers at once, each with the primary ray of its own slot and an
 * index counted from 0. start_threads takes the slots, sets the count of running jobs and hands
 * the jobs to the pool; the done step lowers the count, and wait_for_threads sleeps until it
 * reaches zero. Slots stay taken until that wait, even when the jobs have long ended. Each start
 * waits for the previous batch first, so one object drives one batch at a time.
 */
#include "vorn/ray_thread.h"

#include <condition_variable>
#include <mutex>
#include <vector>

#include "scene_impl.h"
#include "vorn/ray.h"
#include "vorn/threads.h"
#include "worker_pool.h"

struct vornRay_thread::Workers {
    vornScene* scene = nullptr;
    std::vector<int> slots;
    std::mutex mutex;
    std::condition_variable finished;
    std::size_t running = 0;
};

vornRay_thread::vornRay_thread() : workers_(new Workers) {}

vornRay_thread::~vornRay_thread() {
    wait_for_threads();
    delete workers_;
}

bool vornRay_thread::start_threads(vornScene& scene, unsigned n) {
    wait_for_threads();
    workers_->scene = &scene;
    const unsigned count = n ? n : static_cast<unsigned>(vorn_thread_count(&scene));
    for (unsigned i = 0; i < count; ++i) {
        const int slot = vorn::core::take_worker_slot(&scene);
        // With too few free slots the batch runs smaller; the result is false only when there was
        // none.
        if (slot < 0) break;
        workers_->slots.push_back(slot);
    }
    {
        std::lock_guard<std::mutex> lock(workers_->mutex);
        // The full count is set before the first job starts, or a quick job could bring it to zero
        // while others are still to come.
        workers_->running = workers_->slots.size();
    }
    const auto done = [this] {
        std::lock_guard<std::mutex> lock(workers_->mutex);
        if (--workers_->running == 0) workers_->finished.notify_all();
    };
    for (size_t i = 0; i < workers_->slots.size(); ++i) {
        const int slot = workers_->slots[i];
        const auto work = [this, &scene, slot, i] {
            vornRay* ray = vorn_get_primary_ray(&scene, slot, VORN_RAY_CAMERA);
            if (!ray) return;
            run(*ray, static_cast<int>(i));
            vorn_release_primary_ray(&scene, ray);
        };
        try {
            vorn::core::run_on_worker({work, done});
        } catch (...) {
            // The workers not started are not waited for.
            std::lock_guard<std::mutex> lock(workers_->mutex);
            // With 4 slots and a throw at i = 2, the count drops by 2 and covers just the two jobs
            // already handed over.
            workers_->running -= workers_->slots.size() - i;
            throw;
        }
    }
    return !workers_->slots.empty();
}

void vornRay_thread::wait_for_threads() {
    {
        std::unique_lock<std::mutex> lock(workers_->mutex);
        workers_->finished.wait(lock, [this] { return workers_->running == 0; });
    }
    if (workers_->scene)
        for (int s : workers_->slots) vorn::core::give_back_worker_slot(workers_->scene, s);
    workers_->slots.clear();
}
