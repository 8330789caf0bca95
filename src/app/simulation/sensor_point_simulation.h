#pragma once
// Ray work of the simulations on the renderer core's worker threads. A job starts its workers
// through the core, each worker reports progress through a VornRayThreadProgressEmitter, and the
// caller (a pool thread) waits in a local event loop until the job reports completion.
// Evaluation points are handed out to the workers in blocks from one shared counter.

#include <QObject>
#include <atomic>
#include <cstddef>
#include <functional>
#include <limits>
#include <memory>
#include <mutex>
#include <vector>

#include "vorn/ray_thread.h"
#include "vorn/vector.h"

class VornRayThreadProgressProvider;
class VornRayThreadProgressEmitter;

using ProgressFunction = std::function<void(double)>;

namespace render {
struct RenderSession;
}

// A job that runs on the core's worker threads and reports its progress.
class VornRayThreadWithProgress : public vornRay_thread {
public:
    // Starts thread_count workers; the caller watches the returned provider (it may already be
    // gone when the job ended at once).
    virtual std::weak_ptr<VornRayThreadProgressProvider> start(vornScene& scene, unsigned thread_count) = 0;
    // True when preparing the job failed.
    virtual bool failed() const = 0;
    // Asks the workers to take no more points (the scene was stopped). Any thread.
    virtual void stop_blocks() {}
};

namespace sensor_point_simulation {

// The blocks of n points: block k is [k * block_size, min((k + 1) * block_size, n)).
struct BlockRange {
    // A counter at or above this mark hands out nothing and ends the block in hand.
    static constexpr std::size_t stopped_mark = std::numeric_limits<std::size_t>::max() / 2;
    std::size_t n = 0;
    std::size_t block_count = 0;
    std::size_t block_size = 1;
    std::atomic<std::size_t>* counter = nullptr;

    // Takes blocks from the shared counter until none is left; every block goes to one taker.
    class Cursor {
    public:
        explicit Cursor(const BlockRange& range) : range_(range) { next(); }
        // Moves to the next free block; false (and [n, n)) when there is none.
        bool next();
        bool exhausted() const { return begin_ == range_.n && end_ == range_.n; }
        std::size_t begin() const { return begin_; }
        // The block in hand ends early once the range was stopped.
        std::size_t end() const {
            return range_.counter && range_.counter->load(std::memory_order_relaxed) >= stopped_mark ? begin_
                                                                                                     : end_;
        }

    private:
        const BlockRange& range_;
        std::size_t begin_ = 0, end_ = 0;
    };
};

// Block size and count of n points on the given number of threads; fewer points than threads
// run on one thread in one block.
struct BlockPlan {
    unsigned threads = 1;
    std::size_t block_size = 1;
    std::size_t block_count = 0;
};
BlockPlan plan_blocks(std::size_t n, unsigned threads);

// The ray work of one simulation over evaluation points.
class Simulation {
public:
    virtual ~Simulation() = default;
    // Sizes the outputs before the workers start.
    virtual bool prepare(vornScene& scene, std::size_t point_count) = 0;
    // The body of worker `thread` of `thread_count`.
    virtual void compute(int thread, int thread_count, vornRay& ray, const std::vector<vornVector>& positions,
                         const std::vector<std::size_t>& normal_indices,
                         const std::vector<vornVector>& normals, std::size_t block_count,
                         std::size_t block_size, std::atomic<std::size_t>& counter,
                         const ProgressFunction& progress) = 0;
    // Once, after the last worker left compute.
    virtual void finish() = 0;
    // Work cut into items of the simulation's own (a point's share of its directions, say)
    // instead of blocks of points: the number of items for so many points on so many workers, 0
    // for blocks of points. With items, every worker starts, compute gets block size 1 and the
    // items as the block count, and the workers take one item at a time from the shared counter:
    // every worker has work however few the points, and none waits long for the last item.
    // Asked once per run, before prepare.
    virtual std::size_t work_items(std::size_t point_count, unsigned threads) const {
        (void)point_count;
        (void)threads;
        return 0;
    }
};

// The global fraction of a simulation's items done, for its workers' progress functions.
class ItemProgress {
public:
    // One more item done: the fraction of all done so far.
    double step(std::size_t items) {
        const std::size_t done = done_.fetch_add(1, std::memory_order_relaxed) + 1;
        return items ? static_cast<double>(done) / static_cast<double>(items) : 1.0;
    }
    // The fraction done with the current item `within` done.
    double at(std::size_t items, double within) const {
        const double done = static_cast<double>(done_.load(std::memory_order_relaxed)) + within;
        return items ? done / static_cast<double>(items) : 1.0;
    }

private:
    std::atomic<std::size_t> done_{0};
};

// Two item simulations over the same points as one job: each worker goes on to the second's
// items as soon as the first has none left for it, so neither waits for the other's slowest
// item (a job of a millisecond, the direct sun's, kept 16 threads waking and parting for
// itself). The first finishes once the last worker has left it; progress runs over both by
// their items.
class SimulationChain : public Simulation {
public:
    SimulationChain(std::unique_ptr<Simulation> first, std::unique_ptr<Simulation> second);
    bool prepare(vornScene& scene, std::size_t point_count) override;
    void compute(int thread, int thread_count, vornRay& ray, const std::vector<vornVector>& positions,
                 const std::vector<std::size_t>& normal_indices, const std::vector<vornVector>& normals,
                 std::size_t block_count, std::size_t block_size, std::atomic<std::size_t>& counter,
                 const ProgressFunction& progress) override;
    void finish() override;
    std::size_t work_items(std::size_t point_count, unsigned threads) const override;

private:
    void finish_first();

    std::unique_ptr<Simulation> first_, second_;
    mutable std::size_t items_[2] = {0, 0};  // set by work_items, asked once before prepare
    std::atomic<std::size_t> counters_[2];
    std::atomic<int> left_first_{0};
    std::atomic<bool> first_finished_{false};
};

// Runs a simulation over the evaluation points on the core's workers.
class Thread : public VornRayThreadWithProgress {
public:
    Thread(std::unique_ptr<Simulation> simulation, const std::vector<vornVector>& positions,
           const std::vector<std::size_t>& normal_indices, const std::vector<vornVector>& normals);
    ~Thread() override;

    void run(vornRay& ray, int index) override;
    std::weak_ptr<VornRayThreadProgressProvider> start(vornScene& scene, unsigned thread_count) override;
    bool failed() const override { return failed_; }
    void stop_blocks() override { counter_.store(BlockRange::stopped_mark); }

    int thread_count() const { return thread_count_; }
    std::size_t block_count() const { return block_count_; }
    std::size_t block_size() const { return block_size_; }

private:
    int thread_count_ = 1;
    std::unique_ptr<Simulation> simulation_;
    const std::vector<vornVector>& positions_;
    const std::vector<vornVector>& normals_;
    const std::vector<std::size_t>& normal_indices_;
    bool failed_ = false;
    std::size_t block_count_ = 0;
    std::size_t block_size_ = 1;
    std::atomic<std::size_t> counter_{0};
    vornScene* scene_ = nullptr;
    std::mutex mutex_;
    int finished_ = 0;
    std::shared_ptr<VornRayThreadProgressEmitter> emitter_;
};

}  // namespace sensor_point_simulation

namespace render {

// The renderer's worker count, found once per process (at least 1).
int renderer_thread_count();
// Makes the simulations run on `count` workers from now on (0: the renderer's own count again),
// for the tests that check the numbers do not depend on it.
void override_renderer_thread_count(int count);
// The workers a simulation cuts its work into items for, whatever the machine has: each item
// draws a random stream of its own, so the cut decides the numbers, and the same project gives
// the same ones on a machine with more or fewer cores. More items than a machine's workers only
// take turns; a machine of far more workers may leave some idle while a few points take their
// last chunks.
constexpr unsigned work_cut_workers = 16;
// Asks a short-lived real-time session every time (renderer_thread_count keeps the answer).
int ask_renderer_thread_count();

// Starts the job on the session's scene and waits in a local event loop until it is done;
// progress arrives in this thread. True when the job completed without errors.
bool run_ray_thread(VornRayThreadWithProgress& job, unsigned thread_count, const RenderSession& session,
                    QObject* context, const ProgressFunction& progress);

// A Thread over the points and the simulation, on renderer_thread_count() workers.
bool run_simulation_thread(const RenderSession& session, const std::vector<vornVector>& positions,
                           const std::vector<std::size_t>& normal_indices,
                           const std::vector<vornVector>& normals,
                           std::unique_ptr<sensor_point_simulation::Simulation> simulation, QObject* context,
                           const ProgressFunction& progress);

}  // namespace render
