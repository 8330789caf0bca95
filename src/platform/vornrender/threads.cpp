/*
 * Provides threads, per-thread data blocks, locks, barriers, a task pool and timing. A scene keeps
 * one data block per thread id in impl.slots, and an offset from vorn_tls_alloc applies to all of
 * these blocks alike. Slots, contexts, spare ids and the storage offset are guarded by slot_mutex,
 * and the lazily made TaskPool by task_mutex. A pool worker first gets an id and a block, then
 * takes queued tasks until the pool stops.
 */
#include "vorn/threads.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <iterator>
#include <mutex>
#include <thread>

#include "scene_impl.h"
#include "vorn/messages.h"

struct vornLock {
    std::mutex mutex;
};

struct vornBarrier {
    std::mutex mutex;
    std::condition_variable cv;
    int arrived = 0;
    // Counts completed rounds, so a waiter can tell the end of its own round from a spurious
    // wake-up.
    unsigned long generation = 0;
};

namespace {
struct ThreadStart {
    vornThread_entry entry;
    void* arg;
};
}  // namespace

// Returns 0 on success and 1 on failure. The handle is the address of a heap-allocated
// std::thread, which vorn_thread_join deletes, so a handle may be joined only once.
int vorn_thread_start(vornThread_entry entry, void* arg, uint64_t* handle, int) {
    if (!entry || !handle) return 1;
    try {
        auto* t = new std::thread([entry, arg] { entry(arg); });
        *handle = reinterpret_cast<uint64_t>(t);
        return 0;
    } catch (...) {
        *handle = 0;
        return 1;
    }
}

void vorn_thread_join(uint64_t handle) {
    auto* t = reinterpret_cast<std::thread*>(handle);
    if (!t) return;
    if (t->joinable()) t->join();
    delete t;
}

int vorn_thread_id_get(vornScene* scene) {
    if (!scene || !scene->impl) return -1;
    vornScene_impl& impl = *scene->impl;
    std::lock_guard<std::mutex> lock(impl.slot_mutex);
    // Slots set up without an id from here (the primary ray of a thread number a caller chose)
    // are in use: never hand such an id out.
    while (impl.next_slot > 0 && (impl.slots.count(impl.next_slot) || impl.contexts.count(impl.next_slot)))
        ++impl.next_slot;
    if (impl.next_slot <= 0) return -1;  // wrapped round
    return impl.next_slot++;
}

// Setting up an existing id again zeroes its block in place: the address stays the same, but
// everything stored there is lost.
bool vorn_scene_thread_init(vornScene* scene, int id) {
    if (!scene || !scene->impl || id <= 0) return false;
    vornScene_impl& impl = *scene->impl;
    {
        // A slot that is set up already keeps its block: rays and contexts point into it.
        std::lock_guard<std::mutex> lock(impl.slot_mutex);
        auto it = impl.slots.find(id);
        if (it != impl.slots.end()) {
            std::memset(it->second->data.get(), 0, vorn::core::kThreadDataBytes);
            return true;
        }
    }
    // The block is allocated without holding the mutex, so the map has to be looked at again
    // before the new slot goes in.
    auto slot = std::make_unique<vorn::core::ThreadSlot>();
    slot->data.reset(new (std::nothrow) char[vorn::core::kThreadDataBytes]());
    if (!slot->data) return false;
    std::lock_guard<std::mutex> lock(impl.slot_mutex);
    auto& cell = impl.slots[id];
    if (!cell) cell = std::move(slot);  // another thread may have set it up meanwhile
    return true;
}

void vorn_scene_thread_exit(vornScene* scene, int id) {
    if (!scene || !scene->impl) return;
    vornScene_impl& impl = *scene->impl;
    std::unique_ptr<vornThread_context, vorn::core::ContextDeleter> context;
    std::unique_ptr<vorn::core::ThreadSlot> slot;
    std::lock_guard<std::mutex> lock(impl.slot_mutex);
    // The slot's context points into its block and goes with it.
    if (auto it = impl.contexts.find(id); it != impl.contexts.end()) {
        context = std::move(it->second);
        impl.contexts.erase(it);
    }
    if (auto it = impl.slots.find(id); it != impl.slots.end()) {
        slot = std::move(it->second);
        impl.slots.erase(it);
    }
    // Otherwise take_worker_slot could still pick this id as a spare after its slot is gone.
    impl.spare_worker_slots.erase(id);
}

namespace vorn::core {

// Prefers a slot that was given back over a new id, so the number of blocks does not grow with
// each new group of workers. Returns -1 when no slot can be set up.
int take_worker_slot(vornScene* scene) {
    if (!scene || !scene->impl) return -1;
    vornScene_impl& impl = *scene->impl;
    int id = -1;
    vornThread_context* context = nullptr;
    {
        // The lock must end before vorn_scene_thread_init below, which takes the same
        // non-recursive mutex.
        std::lock_guard<std::mutex> lock(impl.slot_mutex);
        if (!impl.spare_worker_slots.empty()) {
            id = *impl.spare_worker_slots.begin();
            impl.spare_worker_slots.erase(impl.spare_worker_slots.begin());
            if (auto it = impl.contexts.find(id); it != impl.contexts.end()) context = it->second.get();
        }
    }
    if (id < 0) {
        id = vorn_thread_id_get(scene);
        return id > 0 && vorn_scene_thread_init(scene, id) ? id : -1;
    }
    // Only its taker reaches a slot taken from the spares.
    if (!vorn_scene_thread_init(scene, id)) return -1;
    // A spare keeps its context from the previous taker, so it is reset here, after the data block
    // has been zeroed.
    if (context) reset_thread_context(*context);
    return id;
}

void give_back_worker_slot(vornScene* scene, int slot) {
    if (!scene || !scene->impl || slot <= 0) return;
    std::lock_guard<std::mutex> lock(scene->impl->slot_mutex);
    // An id whose slot was removed by vorn_scene_thread_exit is not put among the spares.
    if (scene->impl->slots.count(slot)) scene->impl->spare_worker_slots.insert(slot);
}

}  // namespace vorn::core

int32_t vorn_tls_alloc(vornScene* scene, size_t bytes) {
    if (!scene || !scene->impl) return -1;
    std::lock_guard<std::mutex> lock(scene->impl->slot_mutex);
    // Rounds up to a multiple of 16: with 20 bytes used, (20 + 15) / 16 * 16 gives offset 32.
    const size_t offset = (static_cast<size_t>(scene->impl->tls_used) + 15) / 16 * 16;
    // Testing bytes on its own first keeps a huge request from wrapping round in offset + bytes
    // and passing the second test.
    if (bytes > vorn::core::kThreadDataBytes || offset + bytes > vorn::core::kThreadDataBytes) {
        vorn_error("Out of thread-local storage (%zu bytes asked)\n", bytes);
        return -1;
    }
    scene->impl->tls_used = static_cast<int32_t>(offset + bytes);
    return static_cast<int32_t>(offset);
}

char* vorn_tls_get(const vornRay& ray, int32_t offset) {
    return ray.thread_data && offset >= 16 ? ray.thread_data + offset : nullptr;
}

int32_t vorn_tls_alloc(vornRay& ray, size_t bytes) {
    const int32_t offset = vorn_tls_alloc(ray.scene, bytes);
    // Failure is 0 here, not -1 as in the scene overload; vorn_tls_get turns any offset below 16
    // into nullptr.
    return offset > 0 ? offset : 0;
}

int vorn_tls_get_count(vornScene* scene) {
    if (!scene || !scene->impl) return 0;
    std::lock_guard<std::mutex> lock(scene->impl->slot_mutex);
    return static_cast<int>(scene->impl->slots.size());
}

// The index is a position among the slots, not a thread id. The count and this lookup lock
// separately, so a slot may vanish in between; an index past the end gives nullptr.
char* vorn_tls_get_by_index(vornScene* scene, int index) {
    if (!scene || !scene->impl || index < 0) return nullptr;
    std::lock_guard<std::mutex> lock(scene->impl->slot_mutex);
    auto& slots = scene->impl->slots;
    if (static_cast<size_t>(index) >= slots.size()) return nullptr;
    auto it = slots.begin();
    std::advance(it, index);
    return it->second->data.get();
}

char* vorn_thread_data(vornScene* scene, int id) {
    if (!scene || !scene->impl) return nullptr;
    std::lock_guard<std::mutex> lock(scene->impl->slot_mutex);
    auto it = scene->impl->slots.find(id);
    return it == scene->impl->slots.end() ? nullptr : it->second->data.get();
}

vornLock* vorn_lock_alloc() {
    return new (std::nothrow) vornLock;
}
void vorn_lock_free(vornLock* lock) {
    delete lock;
}
void vorn_lock(vornLock* lock) {
    if (lock) lock->mutex.lock();
}
void vorn_unlock(vornLock* lock) {
    if (lock) lock->mutex.unlock();
}
bool vorn_try_lock(vornLock* lock) {
    return lock && lock->mutex.try_lock();
}

vornBarrier* vorn_barrier_alloc() {
    return new (std::nothrow) vornBarrier;
}
void vorn_barrier_free(vornBarrier* barrier) {
    delete barrier;
}

// With threads = 3, the first two callers raise arrived to 1 and 2 and sleep; the third resets it
// to 0, advances generation and wakes them. The reset happens before anyone leaves, so the barrier
// can be used again at once. All callers of a round must pass the same count.
void vorn_barrier_wait(vornBarrier* barrier, int threads) {
    if (!barrier || threads <= 1) return;
    std::unique_lock<std::mutex> lock(barrier->mutex);
    const unsigned long generation = barrier->generation;
    if (++barrier->arrived >= threads) {
        barrier->arrived = 0;
        ++barrier->generation;
        barrier->cv.notify_all();
        return;
    }
    barrier->cv.wait(lock, [&] { return barrier->generation != generation; });
}

vornTask::~vornTask() = default;

namespace vorn::core {

TaskPool::TaskPool(vornScene* scene, int threads) : scene_(scene) {
    for (int i = 0; i < threads; ++i) {
        const int slot = vorn_thread_id_get(scene);
        // Stops at the first slot that cannot be set up, so the pool may have fewer workers than
        // asked for, even none; vorn_add_thread_task checks for that.
        if (slot < 0 || !vorn_scene_thread_init(scene, slot)) break;
        workers_.emplace_back([this, slot] { work(slot); });
    }
}

TaskPool::~TaskPool() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        stop_ = true;
    }
    wake_.notify_all();
    for (auto& w : workers_) w.join();
    // Workers leave only once the queue is empty, so tasks remain here only if the pool had no
    // workers. Owned ones are deleted without being run.
    for (auto& [task, owned] : queue_)
        if (owned) delete task;
}

void TaskPool::add(vornTask* task, bool delete_when_done) {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        queue_.emplace_back(task, delete_when_done);
    }
    wake_.notify_one();
}

// Must not be called from a task of this pool: that task counts in busy_ itself, so the wait would
// never end.
void TaskPool::wait_idle() {
    std::unique_lock<std::mutex> lock(mutex_);
    idle_.wait(lock, [this] { return queue_.empty() && busy_ == 0; });
}

void TaskPool::work(int slot) {
    for (;;) {
        std::pair<vornTask*, bool> job;
        {
            std::unique_lock<std::mutex> lock(mutex_);
            wake_.wait(lock, [this] { return stop_ || !queue_.empty(); });
            // Tested on the queue rather than on stop_, so tasks already queued still run during
            // shutdown.
            if (queue_.empty()) return;  // stopping
            job = queue_.front();
            queue_.pop_front();
            // Raised under the same lock as the pop; otherwise wait_idle could see an empty queue
            // and no busy worker while this job has yet to run.
            ++busy_;
        }
        job.first->run(slot);
        // Deleted before busy_ drops, so owned tasks that have run are gone by the time wait_idle
        // returns.
        if (job.second) delete job.first;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            --busy_;
            if (queue_.empty() && busy_ == 0) idle_.notify_all();
        }
    }
}

}  // namespace vorn::core

// The limit also applies when no thread count is set: threads 0 with limit 4 gives 4, and threads
// 16 with limit 8 gives 8. With neither set, the hardware count is used, or 1 if that is unknown.
int vorn_thread_count(vornScene* scene) {
    int n = scene ? scene->options.threads : 0;
    if (scene && scene->options.thread_limit > 0 && (n <= 0 || n > scene->options.thread_limit))
        n = scene->options.thread_limit;
    if (n <= 0) n = static_cast<int>(std::thread::hardware_concurrency());
    return n > 0 ? n : 1;
}

// True means the task was queued. False means it has already run on the calling thread with slot
// 0, or that task was null.
bool vorn_add_thread_task(vornScene* scene, vornTask* task, bool delete_when_done) {
    if (!task) return false;
    if (scene && scene->impl) {
        std::lock_guard<std::mutex> lock(scene->impl->task_mutex);
        if (!scene->impl->tasks)
            scene->impl->tasks = std::make_unique<vorn::core::TaskPool>(scene, vorn_thread_count(scene));
        if (scene->impl->tasks->size() > 0) {
            scene->impl->tasks->add(task, delete_when_done);
            return true;
        }
    }
    // No workers: run it here so the work is not lost.
    task->run(0);
    if (delete_when_done) delete task;
    return false;
}

void vorn_thread_barrier(vornScene* scene) {
    if (!scene || !scene->impl) return;
    vorn::core::TaskPool* pool = nullptr;
    {
        std::lock_guard<std::mutex> lock(scene->impl->task_mutex);
        // Only the pointer is read under the lock; waiting with task_mutex held would block every
        // thread that wants to add a task.
        pool = scene->impl->tasks.get();
    }
    if (pool) pool->wait_idle();
}

namespace {
std::atomic<double (*)()> t_time_now{nullptr};
std::atomic<void (*)(int)> t_time_sleep{nullptr};
}  // namespace

// A null function brings back the built-in behaviour for that call. Changing the clock between
// vorn_begin_timing and vorn_end_timing would mix two time bases.
void vorn_set_time_source(double (*now)(), void (*sleep)(int milliseconds)) {
    t_time_now.store(now);
    t_time_sleep.store(sleep);
}

void vorn_sleep(int milliseconds) {
    if (auto sleep = t_time_sleep.load()) {
        sleep(milliseconds);
        return;
    }
    if (milliseconds > 0)
        std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
    else
        std::this_thread::yield();
}

double vorn_get_time() {
    if (auto now = t_time_now.load()) return now();
    using clock = std::chrono::steady_clock;
    // The steady clock has an arbitrary start, so only differences between two readings mean
    // anything.
    return std::chrono::duration<double>(clock::now().time_since_epoch()).count();
}

namespace {
// Kept per thread, so begin, end and print must be called on the same thread.
thread_local double t_timing_start = 0.0;
thread_local double t_timing_last = 0.0;
}  // namespace

void vorn_begin_timing() {
    t_timing_start = vorn_get_time();
}

double vorn_end_timing(bool print) {
    t_timing_last = vorn_get_time() - t_timing_start;
    if (print) vorn_info("Time: %.3f s\n", t_timing_last);
    return t_timing_last;
}

void vorn_print_timing(const char* label) {
    vorn_info("%s: %.3f s\n", label ? label : "Time", t_timing_last);
}

bool vorn_cpu_has_sse2() {
#if defined(__x86_64__) || defined(__i386__)
    return __builtin_cpu_supports("sse2");
#else
    return false;
#endif
}
