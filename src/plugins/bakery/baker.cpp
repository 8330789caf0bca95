// The baker, its task queue and the worker threads of a run.

#include "baker.h"

#include <cstdarg>
#include <cstdio>

#include "bake_target.h"
#include "illum_module.h"
#include "vorn/hierarchy.h"
#include "vorn/illum.h"
#include "vorn/messages.h"
#include "vorn/progress.h"
#include "vorn/ray.h"
#include "vorn/rt_api.h"
#include "vorn/scene.h"
#include "vorn/shader.h"
#include "vorn/threads.h"

namespace vorn::bake {

namespace {
// A hint to the processor inside spin loops; on other architectures it does nothing and the loop
// simply spins.
inline void cpu_pause() {
#if defined(__x86_64__) || defined(__i386__)
    __builtin_ia32_pause();
#endif
}

// Holds the baker's lock for a scope.
struct Locked {
    explicit Locked(vornLock* l) : lock(l) { vorn_lock(lock); }
    ~Locked() { vorn_unlock(lock); }
    vornLock* lock;
};
}  // namespace

// ---- queue ----

TaskQueue::~TaskQueue() {
    // Tasks still queued after a stopped run are owned by the queue and freed here.
    for (Task* t : tasks_) delete t;
}

void TaskQueue::acquire() {
    for (int tries = 0;; ++tries) {
        // Reset on each try, because a failed exchange overwrites expected with the value it
        // found.
        uint32_t expected = 0;
        if (spin_.compare_exchange_weak(expected, 1, std::memory_order_acquire)) return;
        // The first ten tries pause briefly, for a holder about to leave; later ones wait longer
        // to take load off the shared flag.
        const int pauses = tries < 10 ? 1 : 50;
        for (int i = 0; i < pauses; ++i) cpu_pause();
    }
}

void TaskQueue::post(Task* task) {
    if (!task) return;
    acquire();
    tasks_.push_back(task);
    ++count_;
    release();
    posted_.fetch_add(1);
}

// Hands ownership to the caller, which deletes the task after running it.
Task* TaskQueue::take() {
    acquire();
    Task* t = nullptr;
    if (!tasks_.empty()) {
        t = tasks_.front();
        tasks_.pop_front();
        --count_;
    }
    release();
    return t;
}

// ---- workers ----

void WorkerThread::run(vornRay& ray, int) {
    vornScene* scene = ray.scene;
    while (queue_->done() != queue_->posted()) {
        if (scene && scene->stop_request.load()) return;
        Task* task = queue_->take();
        // An empty queue isn't the end: tasks on other threads are still running and may post
        // more, so wait a little and look again.
        if (!task) {
            vorn_sleep(1);
            continue;
        }
        task->run(ray);
        // Counted only after run() returns, so that tasks posted from within it raise the posted
        // count before this one counts as done.
        queue_->mark_done();
        delete task;
        vorn_progress_set(scene, static_cast<float>(queue_->done()) / static_cast<float>(total_));
    }
}

// ---- baker ----

Baker::Baker() : lock_(vorn_lock_alloc()) {
    hidden_.max_load_factor(1.0f);
    hidden_.rehash(8);
}

Baker::~Baker() {
    // Runs before the lock is freed, since exit() takes it. If exit() was already called, it finds
    // no scene and returns at once.
    exit();
    vorn_lock_free(lock_);
    hidden_.clear();
    targets_.clear();
}

// Requires a baker created with new, as the plug-in's entry does; nothing may touch the object
// afterwards.
void Baker::release() {
    delete this;
}

void Baker::trace(const char* format, ...) {
    // The plug-in's debug trace prints nothing; the last line is kept for a look afterwards.
    char buffer[256];
    va_list args;
    va_start(args, format);
    // Lines longer than 255 characters are cut to fit the buffer.
    std::vsnprintf(buffer, sizeof buffer, format, args);
    va_end(args);
    last_trace_ = buffer;
}

// Binds the baker to a scene and creates the illumination module and queue that add_target()
// passes on. A null scene only clears the binding.
void Baker::init(vornScene* scene) {
    vorn_vnote("Baking api init\n");
    Locked hold(lock_);
    scene_ = scene;
    if (!scene) return;
    // The lock on the render API is held past this function, for the whole session, and is given
    // back only in exit().
    if (vornRT_api* rt = vorn_get_rt_api(scene)) {
        rt->lock();
        rt->set_busy(true);
    }
    vorn_call_exit_shaders(scene);
    illum_ = std::make_unique<IllumModule>();
    illum_->init(*scene);
    queue_ = std::make_unique<TaskQueue>();
    if (scene->illum) {
        scene->illum->init(*scene);
        scene->illum->init_frame(*scene);
    }
}

void Baker::exit() {
    Locked hold(lock_);
    // Makes a second call harmless, and keeps an unbound baker from unlocking what it never
    // locked.
    if (!scene_) return;
    queue_.reset();
    if (illum_) illum_->exit(*scene_);
    illum_.reset();
    targets_.clear();
    if (vornProgress_class* p = vorn_progress_class_get(scene_)) p->end();
    if (vornRT_api* rt = vorn_get_rt_api(scene_)) {
        rt->set_busy(false);
        rt->unlock();
    }
    scene_ = nullptr;
}

void Baker::set_options(const vornBake_options& options) {
    Locked hold(lock_);
    options_ = options;
}

void Baker::get_options(vornBake_options& options) {
    Locked hold(lock_);
    options = options_;
}

// Targets take the options in force now, so set_options() must come before. The baker keeps
// ownership and the pointer is good until exit(). Returns null when no scene is bound.
Target* Baker::add_target(vornObject* object) {
    Locked hold(lock_);
    if (!scene_) return nullptr;
    auto target = std::make_unique<BakeTarget>(object, queue_.get(), illum_.get(), scene_);
    target->set_flags(options_.flags);
    target->set_samples(options_.samples);
    target->set_margin(options_.margin);
    target->set_megapixels(options_.megapixels);
    targets_.push_back(std::move(target));
    return targets_.back().get();
}

// Walks the group tree and takes the traced geometry away from instances whose geometries 1 and 3
// are the same object. Returns whether anything was hidden, so that the caller can skip a costly
// update.
bool Baker::hide_generated(vornGroup_item* group) {
    bool any = false;
    for (vornGroup_item* item = group ? group->first_child : nullptr; item; item = item->next) {
        if (item->kind == VORN_ITEM_GROUP) {
            // The recursive call stands first on purpose: with any in front, short-circuiting
            // would skip the remaining subgroups after the first success.
            any = hide_generated(item) || any;
        } else if (item->kind == VORN_ITEM_INSTANCE && item->object) {
            vornGeometry* g1 = vorn_object_geometry(item->object, 1);
            vornGeometry* g3 = vorn_object_geometry(item->object, 3);
            if (!g1 || g1 != g3) continue;
            // Our own reference is taken before the object lets go, or the geometry could be
            // destroyed while it is hidden.
            vorn_geometry_ref(g1);
            vorn_object_set_traced_geometry(scene_, item->object, nullptr);
            hidden_[static_cast<uint32_t>(item->id)] = g1;
            vorn_object_changed(item->object);
            any = true;
        }
    }
    return any;
}

void Baker::update_render() {
    vornRender* render = vorn_get_scene_render(scene_);
    vorn_scene_force_geometry_update(scene_);
    vorn_render_changed(render, VORN_RENDER_CHANGED_GEOMETRY);
}

void Baker::restore_generated() {
    vorn_vnote("Restoring generated geometry\n");
    for (auto& [id, geometry] : hidden_) {
        vornGroup_item* item = vorn_group_item_from_id(scene_, static_cast<int>(id));
        if (!item || item->kind != VORN_ITEM_INSTANCE || !item->object) continue;
        if (geometry) {
            // The object gets its geometry back before the reference from hide_generated() is
            // dropped.
            vorn_object_set_traced_geometry(scene_, item->object, geometry);
            vorn_geometry_unref(geometry);
        }
        vorn_object_changed(item->object);
    }
    hidden_.clear();
    update_render();
}

// Runs the queued tasks to the end or to a stop, and returns false when stopped or when no scene
// is bound. Geometry is hidden before the threads start and restored after they have finished, so
// no task sees the change midway.
bool Baker::bake() {
    if (!scene_) return false;
    vorn_scene_rendering_set(scene_, 1);
    vornProgress_class* progress = vorn_progress_class_get(scene_);
    vorn_progress_set(scene_, "Baking", 0.0f);
    if (progress) progress->begin();

    vorn_vnote("Hiding generated geometry for baking\n");
    vornHierarchy* hierarchy = vorn_scene_hierarchy_get(scene_);
    if (hide_generated(hierarchy ? hierarchy->root : nullptr)) update_render();

    int32_t total = 0;
    for (auto& t : targets_) total += t->work_estimate();

    worker_ = new WorkerThread(queue_.get(), total);
    // A negative thread count would turn into a huge unsigned number, hence the floor of 0.
    if (worker_->start_threads(*scene_, static_cast<unsigned>(std::max(scene_->options.threads, 0))))
        worker_->wait_for_threads();
    delete worker_;
    worker_ = nullptr;

    vorn_progress_set(scene_, 1.0f);
    if (!hidden_.empty()) restore_generated();
    if (progress) progress->end();

    // Read before the request is cleared on the next line, or a stopped run would be reported as
    // completed.
    const bool stopped = scene_->stop_request.load() != 0;
    vorn_stop_clear(scene_);
    vorn_scene_rendering_set(scene_, 0);
    trace("Baking done: %s\n", stopped ? "stopped" : "completed");
    return !stopped;
}

}  // namespace vorn::bake
