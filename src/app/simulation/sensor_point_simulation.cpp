/*
 * Splits the evaluation points of a simulation into blocks that worker threads claim from a shared
 * atomic counter, and waits for the result without blocking the caller's event loop.
 * run_simulation_thread wraps a simulation in a Thread, and run_ray_thread starts it, forwards its
 * progress and joins the workers. Thread::start must fix the plan, reset the counters and prepare
 * the simulation before a worker exists, because run reads all of these. SimulationChain makes two
 * simulations look like one job, with a separate counter for each. The worker count comes from the
 * renderer itself and is cached for the process.
 */
#include "sensor_point_simulation.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QThread>
#include <QTimer>
#include <algorithm>
#include <cmath>
#include <limits>

#include "ray_thread_progress.h"
#include "render_session.h"
#include "rt_api_entry.h"
#include "vorn/messages.h"
#include "vorn/ray.h"
#include "vorn/render.h"
#include "vorn/rt_api.h"
#include "vorn/scene.h"

namespace sensor_point_simulation {

// Every worker starts its part of the job from the same seed, so results do not depend on which
// worker took which block.
constexpr uint64_t worker_seed = 10000;

bool BlockRange::Cursor::next() {
    // fetch_add gives each caller a different block index, so no block is handed out twice.
    // Without a counter, the index equals block_count and the cursor ends at once.
    const std::size_t k = range_.counter ? range_.counter->fetch_add(1) : range_.block_count;
    if (k >= range_.block_count) {
        begin_ = end_ = range_.n;
        return false;
    }
    begin_ = k * range_.block_size;
    // The plan may hold more blocks than cover n; such a block gives the same empty range as the
    // end.
    if (begin_ >= range_.n) {
        begin_ = end_ = range_.n;
        return false;
    }
    // The last block is cut at n: with n = 100 and blocks of 12, block 8 covers 96 to 99.
    end_ = std::min(begin_ + range_.block_size, range_.n);
    return true;
}

// With fewer points than threads, one worker takes them all as a single block. Otherwise blocks
// hold at most 32 points, so that a slow block holds up little work: 1000 points on 8 threads give
// min(125, 32) = 32 points a block and ceil(31.25) = 32 blocks. No points give block size 0 and no
// blocks, hence the test before the division.
BlockPlan plan_blocks(std::size_t n, unsigned threads) {
    BlockPlan plan;
    plan.threads = std::max(1u, threads);
    if (n < plan.threads) {
        plan.threads = 1;
        plan.block_size = n;
    } else {
        plan.block_size = std::min<std::size_t>(n / plan.threads, 32);
    }
    plan.block_count = plan.block_size == 0
                           ? 0
                           : static_cast<std::size_t>(std::ceil(static_cast<double>(n) / plan.block_size));
    return plan;
}

Thread::Thread(std::unique_ptr<Simulation> simulation, const std::vector<vornVector>& positions,
               const std::vector<std::size_t>& normal_indices, const std::vector<vornVector>& normals)
    : simulation_(std::move(simulation)),
      positions_(positions),
      normals_(normals),
      normal_indices_(normal_indices) {}

Thread::~Thread() {
    // The workers use the simulation and the emitter; they must be gone first.
    wait_for_threads();
}

std::weak_ptr<VornRayThreadProgressProvider> Thread::start(vornScene& scene, unsigned thread_count) {
    BlockPlan plan = plan_blocks(positions_.size(), thread_count);
    const std::size_t items =
        simulation_ ? simulation_->work_items(positions_.size(), std::max(1u, thread_count)) : 0;
    // A simulation that counts its own work items replaces the point blocks: items are claimed one
    // at a time, and all threads run even when there are fewer points than threads.
    if (items > 0) {
        plan.threads = std::max(1u, thread_count);
        plan.block_size = 1;
        plan.block_count = items;
    }
    thread_count_ = static_cast<int>(plan.threads);
    block_size_ = plan.block_size;
    block_count_ = plan.block_count;
    counter_.store(0);
    scene_ = &scene;
    finished_ = 0;
    if (simulation_) simulation_->prepare(scene, positions_.size());
    emitter_ = std::make_shared<VornRayThreadProgressEmitter>(plan.threads);
    if (!start_threads(scene, plan.threads)) {
        // No worker: report for all of them, so the waiting caller still gets its answer.
        vorn_error("Could not start the renderer threads\n");
        for (int i = 0; i < thread_count_; ++i) emitter_->setThreadFailed(i);
    }
    return emitter_;
}

void Thread::run(vornRay& ray, int index) {
    // Held weakly, so the progress callback does not prolong the emitter's life; reports after it
    // has gone are dropped.
    std::weak_ptr<VornRayThreadProgressEmitter> weak = emitter_;
    if (auto e = weak.lock()) e->setThreadProgress(index, 0.0);
    ray.reset_samples(worker_seed);

    // Each worker passes on one report in every thread-count calls.
    auto calls = std::make_shared<int>(0);
    const int count = thread_count_;
    // The call count runs modulo the thread count, so with 4 workers, worker 2 reports on its
    // calls 2, 6, 10 and worker 0 on its calls 4, 8, 12.
    ProgressFunction progress = [weak, calls, count, index](double fraction) {
        *calls = (*calls + 1) % count;
        if (*calls != index) return;
        if (auto e = weak.lock()) e->setThreadProgress(index, fraction);
    };
    if (simulation_)
        simulation_->compute(index, count, ray, positions_, normal_indices_, normals_, block_count_,
                             block_size_, counter_, progress);
    if (auto e = weak.lock()) e->setThreadDone(index);

    // The lock makes the count exact, so only the last worker to get here calls finish(), after
    // every compute() has returned.
    std::lock_guard<std::mutex> lock(mutex_);
    if (++finished_ == count && simulation_) simulation_->finish();
}

SimulationChain::SimulationChain(std::unique_ptr<Simulation> first, std::unique_ptr<Simulation> second)
    : first_(std::move(first)), second_(std::move(second)) {
    counters_[0].store(0);
    counters_[1].store(0);
}

// Also stores both item counts, which compute() needs for its ranges and progress, so it has to be
// called first. The sum is at least 1, because 0 would make Thread::start fall back to point
// blocks.
std::size_t SimulationChain::work_items(std::size_t point_count, unsigned threads) const {
    items_[0] = first_->work_items(point_count, threads);
    items_[1] = second_->work_items(point_count, threads);
    return std::max<std::size_t>(1, items_[0] + items_[1]);
}

bool SimulationChain::prepare(vornScene& scene, std::size_t point_count) {
    counters_[0].store(0);
    counters_[1].store(0);
    left_first_.store(0);
    first_finished_.store(false);
    return first_->prepare(scene, point_count) && second_->prepare(scene, point_count);
}

// The exchange lets one caller through, so the first simulation is finished once per prepare()
// even though both compute() and finish() come here.
void SimulationChain::finish_first() {
    if (!first_finished_.exchange(true)) first_->finish();
}

void SimulationChain::compute(int thread, int thread_count, vornRay& ray,
                              const std::vector<vornVector>& positions,
                              const std::vector<std::size_t>& normal_indices,
                              const std::vector<vornVector>& normals, std::size_t, std::size_t,
                              std::atomic<std::size_t>& counter, const ProgressFunction& progress) {
    // Progress is shared out by item count: with 30 and 10 items the first simulation spans 0 to
    // 0.75, and the second, when half done, reports 0.75 + 0.25 * 0.5 = 0.875.
    const double total = static_cast<double>(std::max<std::size_t>(1, items_[0] + items_[1]));
    const double share = static_cast<double>(items_[0]) / total;
    const ProgressFunction first_progress = [&progress, share](double f) {
        if (progress) progress(share * f);
    };
    const ProgressFunction second_progress = [&progress, share](double f) {
        if (progress) progress(share + (1.0 - share) * f);
    };
    first_->compute(thread, thread_count, ray, positions, normal_indices, normals, items_[0], 1, counters_[0],
                    first_progress);
    // The last worker out of the first finishes it (or finish() does, should a worker not start).
    if (left_first_.fetch_add(1) + 1 == thread_count) finish_first();
    // A stopped job gives the second nothing more.
    if (counter.load() >= BlockRange::stopped_mark) return;
    // There is no barrier between the two: a worker may start here while others are still in the
    // first, so the second must not depend on the first's finish().
    second_->compute(thread, thread_count, ray, positions, normal_indices, normals, items_[1], 1,
                     counters_[1], second_progress);
}

void SimulationChain::finish() {
    finish_first();
    second_->finish();
}

}  // namespace sensor_point_simulation

namespace render {

namespace {
std::atomic<int> cached_thread_count{0};
}  // namespace

int ask_renderer_thread_count() {
    // A short-lived real-time session answers how many workers the renderer uses. Its init sets
    // the process-wide verbosity, so the level found here is put back afterwards.
    const int16_t level = vorn_get_verbosity();
    int count = 0;
    vornRT_api* session = vorn_rt_api_init();
    if (!session) return 0;
    // Kept in a local because options.application_path points into its buffer during init.
    const QByteArray path = QCoreApplication::applicationFilePath().toLocal8Bit();
    vornRT_init_options options;
    options.application_path = path.isEmpty() ? nullptr : path.constData();
    options.threads = 0;
    options.verbosity = 2;
    // On failure count stays 0, which makes renderer_thread_count() fall back to Qt's ideal thread
    // count.
    if (session->init(options) == 0 && session->scene_get())
        count = static_cast<int>(static_cast<uint32_t>(vorn_info(session->scene_get(), VORN_INFO_THREADS)));
    session->exit();
    vorn_rt_api_exit(session);
    vorn_set_verbosity(level);
    return count;
}

void override_renderer_thread_count(int count) {
    // 0 or less clears the cache, so the next renderer_thread_count() asks the renderer again.
    cached_thread_count.store(std::max(0, count));
}

int renderer_thread_count() {
    const int cached = cached_thread_count.load();
    if (cached > 0) return cached;
    int count = ask_renderer_thread_count();
    if (count <= 0) count = std::max(1, QThread::idealThreadCount());
    cached_thread_count.store(count);
    return count;
}

// Runs a nested event loop until the job reports done, so other events of the calling thread are
// handled in the meantime.
bool run_ray_thread(VornRayThreadWithProgress& job, unsigned thread_count, const RenderSession& session,
                    QObject* context, const ProgressFunction& progress) {
    if (!session.scene) return false;
    std::weak_ptr<VornRayThreadProgressProvider> weak = job.start(*session.scene, thread_count);

    // The connections outlive nothing of this frame: the result lives in shared state and both
    // connections are cut before returning, so a late signal cannot write into a finished wait.
    struct Wait {
        QEventLoop loop;
        bool result = false;
    };
    auto wait = std::make_shared<Wait>();
    bool result = false;
    if (std::shared_ptr<VornRayThreadProgressProvider> provider = weak.lock()) {
        QObject* receiver = context ? context : provider.get();
        std::weak_ptr<Wait> weak_wait = wait;
        ProgressFunction forward = progress;
        const QMetaObject::Connection on_progress = QObject::connect(
            provider.get(), &VornRayThreadProgressProvider::progress, receiver, [forward](double p) {
                if (forward) forward(p);
            });
        const QMetaObject::Connection on_done = QObject::connect(
            provider.get(), &VornRayThreadProgressProvider::done, receiver, [weak_wait](bool ok) {
                if (auto w = weak_wait.lock()) {
                    w->result = ok;
                    w->loop.quit();
                }
            });
        provider.reset();  // the job owns it; holding it here would keep a finished job's emitter alive
        // A stopped scene stops the workers' points too, not only the core's own loops.
        QTimer watch;
        watch.setInterval(20);
        vornScene* scene = session.scene;
        // Capturing job by reference holds because the timer is destroyed at the end of this
        // block, while the job is still there.
        QObject::connect(&watch, &QTimer::timeout, [&job, scene] {
            if (vorn_stop_requested(scene)) job.stop_blocks();
        });
        watch.start();
        wait->loop.exec();
        QObject::disconnect(on_progress);
        QObject::disconnect(on_done);
        result = wait->result;
    } else {
        // The emitter has already gone, so no signal will come and the job's own state gives the
        // answer.
        result = !job.failed();
    }
    // The last worker reports done before it calls finish(), so the results are complete only
    // after this join.
    job.wait_for_threads();
    return result;
}

bool run_simulation_thread(const RenderSession& session, const std::vector<vornVector>& positions,
                           const std::vector<std::size_t>& normal_indices,
                           const std::vector<vornVector>& normals,
                           std::unique_ptr<sensor_point_simulation::Simulation> simulation, QObject* context,
                           const ProgressFunction& progress) {
    sensor_point_simulation::Thread thread(std::move(simulation), positions, normal_indices, normals);
    return run_ray_thread(thread, static_cast<unsigned>(renderer_thread_count()), session, context, progress);
}

}  // namespace render
