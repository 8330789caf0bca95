#pragma once
// The baker: binds to a scene, holds the targets and the shared task queue, and runs the queued
// work on the core's render threads.

#include <atomic>
#include <cstdint>
#include <list>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "vorn/bake.h"
#include "vorn/ray_thread.h"

class vornIllum_api;
struct vornLock;

namespace vorn::bake {

class BakeTarget;

class Task {
public:
    virtual ~Task() = default;
    virtual void run(vornRay& ray) = 0;
};

// FIFO of tasks shared by all targets: a spin flag guards the list; the posted counter rises
// after a task is appended, the done counter after one has run.
class TaskQueue {
public:
    TaskQueue() = default;
    ~TaskQueue();
    TaskQueue(const TaskQueue&) = delete;
    TaskQueue& operator=(const TaskQueue&) = delete;

    void post(Task* task);  // takes ownership
    Task* take();           // null when empty
    void mark_done() { done_.fetch_add(1); }
    uint32_t posted() const { return posted_.load(); }
    uint32_t done() const { return done_.load(); }
    size_t size() const { return count_; }

private:
    void acquire();
    void release() { spin_.store(0, std::memory_order_release); }

    std::list<Task*> tasks_;
    size_t count_ = 0;
    std::atomic<uint32_t> spin_{0};
    std::atomic<uint32_t> posted_{0};
    std::atomic<uint32_t> done_{0};
};

class WorkerThread : public vornRay_thread {
public:
    WorkerThread(TaskQueue* queue, int32_t total) : queue_(queue), total_(total) {}
    void run(vornRay& ray, int index) override;

private:
    TaskQueue* queue_;
    int32_t total_;
};

class Baker : public vornBake_api {
public:
    Baker();
    ~Baker() override;

    void release() override;
    void init(vornScene* scene) override;
    void exit() override;
    void set_options(const vornBake_options& options) override;
    void get_options(vornBake_options& options) override;
    Target* add_target(vornObject* object) override;
    bool bake() override;

    vornScene* scene() const { return scene_; }
    TaskQueue* queue() const { return queue_.get(); }
    vornIllum_api* illum() const { return illum_.get(); }
    const std::vector<std::unique_ptr<BakeTarget>>& targets() const { return targets_; }
    // The last line of the run's debug trace ("Baking done: completed\n" or "... stopped\n").
    const std::string& last_trace() const { return last_trace_; }

private:
    bool hide_generated(vornGroup_item* group);
    void restore_generated();
    void update_render();
    void trace(const char* format, ...) __attribute__((format(printf, 2, 3)));

    vornLock* lock_;
    vornScene* scene_ = nullptr;
    std::unique_ptr<TaskQueue> queue_;
    std::unique_ptr<vornIllum_api> illum_;
    vornBake_options options_;
    std::vector<std::unique_ptr<BakeTarget>> targets_;
    WorkerThread* worker_ = nullptr;
    std::unordered_map<uint32_t, vornGeometry*> hidden_;
    std::string last_trace_;
};

}  // namespace vorn::bake
