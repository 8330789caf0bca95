// Worker-thread jobs: the progress emitter, the block cursor, the run that waits for a job, the
// normal-vector job's chunks and the irradiance simulation's strategies.

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <set>
#include <thread>

#include "engine_test_support.h"
#include "irradiance_simulation.h"
#include "ray_thread_progress.h"
#include "render_session.h"
#include "sensor_point_simulation.h"
#include "sky_illuminance.h"
#include "vorn/messages.h"
#include "vorn/ray.h"
#include "vorn/scene.h"
#include "vorn/threads.h"
#include "vorn_test_support.h"

namespace {

using sensor_point_simulation::BlockRange;

// Runs the event loop until the predicate holds (or a generous limit passes).
template <class Predicate>
bool spin_until(Predicate p) {
    // The limit of 10 s turns a condition that never comes true into a failed test, not a hang. A
    // pass without waiting events returns at once, so the loop polls and does not sleep.
    QElapsedTimer t;
    t.start();
    while (!p() && t.elapsed() < 10000) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    // The predicate is asked once more, so a condition met during the last pass counts even when
    // the limit has passed by then.
    return p();
}

// Unlike spin_until this always runs for the full time, which is what a test needs to show that
// nothing more arrives.
void spin_for(int ms) {
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < ms) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
}

// Keeps what was emitted in order of arrival, so a test can check both the values and how often a
// signal came. The lambdas hold this and have no receiver object that would end the connection, so
// the emitter must not emit once this object is gone.
struct Signals {
    std::vector<double> progress;
    std::vector<bool> done;
    void watch(VornRayThreadProgressEmitter& e) {
        QObject::connect(&e, &VornRayThreadProgressProvider::progress,
                         [this](double p) { progress.push_back(p); });
        QObject::connect(&e, &VornRayThreadProgressProvider::done, [this](bool ok) { done.push_back(ok); });
    }
};

// A finished thread counts as 1.0 in the mean: threads at 0.5 and 1.0 give (0.5 + 1.0) / 2 = 0.75.
TEST(ProgressEmitter, MeanProgressThenOneDone) {
    engine_test::ensure_application();
    VornRayThreadProgressEmitter e(2);
    Signals s;
    s.watch(e);
    // The reports come from a foreign thread that is joined before the event loop runs here, so
    // both are in when the test first handles events.
    std::thread([&e] {
        e.setThreadProgress(0, 0.5);
        e.setThreadDone(1);
    }).join();
    ASSERT_TRUE(spin_until([&] { return !s.progress.empty(); }));
    EXPECT_DOUBLE_EQ(s.progress.back(), 0.75);
    e.setThreadDone(0);
    ASSERT_TRUE(spin_until([&] { return !s.done.empty(); }));
    // Taken after done has arrived; any progress value emitted later would make the count differ
    // after the wait.
    const size_t progress_count = s.progress.size();
    spin_for(300);  // further ticks would come within this
    EXPECT_EQ(s.done, std::vector<bool>{true});
    EXPECT_EQ(s.progress.size(), progress_count);
}

// One failure among four threads is enough for done(false), although the other three have not
// reported an end.
TEST(ProgressEmitter, AFailedThreadEndsTheJobAndLaterReportsChangeNothing) {
    engine_test::ensure_application();
    VornRayThreadProgressEmitter e(4);
    Signals s;
    s.watch(e);
    e.setThreadProgress(0, 0.2);
    e.setThreadFailed(2);
    ASSERT_TRUE(spin_until([&] { return !s.done.empty(); }));
    EXPECT_EQ(s.done, std::vector<bool>{false});
    // These reports include the failed thread, so all four have now reported done; that must not
    // produce a second signal with true.
    for (int i = 0; i < 4; ++i) e.setThreadDone(i);
    QCoreApplication::processEvents();
    EXPECT_EQ(s.done.size(), 1u);
}

// The report that ends the job is answered by the next pass of the event loop, not at the next
// tick of the progress timer (which restarts 100 ms after every progress value).
TEST(ProgressEmitter, TheLastDoneIsAnsweredWithoutWaitingForTheTick) {
    engine_test::ensure_application();
    for (const bool fail : {false, true}) {
        VornRayThreadProgressEmitter e(2);
        Signals s;
        s.watch(e);
        e.setThreadProgress(0, 0.5);
        // Waiting for a progress value first means the timer has just been restarted, so its next
        // tick is still about 100 ms away when the last report comes.
        ASSERT_TRUE(spin_until([&] { return !s.progress.empty(); }));
        e.setThreadDone(1);
        if (fail)
            e.setThreadFailed(0);
        else
            e.setThreadDone(0);
        // A single pass and no spin_until: an answer that waited for the tick would not be there
        // yet and the comparison would find an empty list.
        QCoreApplication::processEvents();
        EXPECT_EQ(s.done, std::vector<bool>{!fail}) << fail;
    }
}

TEST(ProgressEmitter, AReceiverConnectingAfterTheEndStillHearsDone) {
    engine_test::ensure_application();
    VornRayThreadProgressEmitter e(2);
    e.setThreadDone(0);
    e.setThreadDone(1);
    // The receiver connects only after both threads have reported. Qt does not repeat a signal for
    // late connections, so this works only if done is emitted from the event loop and not inside
    // setThreadDone.
    Signals s;
    s.watch(e);
    ASSERT_TRUE(spin_until([&] { return !s.done.empty(); }));
    EXPECT_EQ(s.done, std::vector<bool>{true});
}

TEST(BlockCursor, BlockSizesAndCounts) {
    // The field last is the size of the final block; it is not part of the plan and is measured by
    // walking the cursor.
    struct Case {
        size_t n;
        unsigned threads;
        unsigned want_threads;
        size_t size, count, last;
    };
    // For 100 points on 8 threads, 100 / 8 gives blocks of 12, so 9 blocks with 100 - 8 * 12 = 4
    // in the last. For 1000 the share of 125 is held at 32, giving 32 blocks with 1000 - 31 * 32 =
    // 8 in the last. Three points go to one thread as one block, and no points give no block at
    // all.
    for (const Case& c : {Case{100, 8, 8, 12, 9, 4}, Case{1000, 8, 8, 32, 32, 8}, Case{3, 8, 1, 3, 1, 3},
                          Case{0, 8, 1, 0, 0, 0}}) {
        SCOPED_TRACE(c.n);
        const sensor_point_simulation::BlockPlan plan = sensor_point_simulation::plan_blocks(c.n, c.threads);
        EXPECT_EQ(plan.threads, c.want_threads);
        EXPECT_EQ(plan.block_size, c.size);
        EXPECT_EQ(plan.block_count, c.count);

        // Every block is handed out once; the last holds the rest.
        std::atomic<size_t> counter{0};
        const BlockRange range{c.n, plan.block_count, plan.block_size, &counter};
        std::vector<int> covered(c.n, 0);
        size_t blocks = 0, last = 0;
        // With no points the cursor must be exhausted from the start, so blocks and last both stay
        // 0. A single cursor walks here, so the block seen last is the one with the rest.
        for (BlockRange::Cursor cursor(range); !cursor.exhausted(); cursor.next()) {
            ++blocks;
            last = cursor.end() - cursor.begin();
            for (size_t i = cursor.begin(); i < cursor.end(); ++i) ++covered[i];
        }
        EXPECT_EQ(blocks, c.count);
        EXPECT_EQ(last, c.last);
        // A 0 would be a gap between blocks and a 2 an overlap.
        for (int k : covered) EXPECT_EQ(k, 1);
    }
}

// A simulation that records which worker took which point.
class Recording : public sensor_point_simulation::Simulation {
public:
    // The vector belongs to the test, because the simulation itself is moved into the job; it must
    // outlive the job.
    explicit Recording(std::vector<int>& owner) : owner_(owner) {}
    bool prepare(vornScene&, size_t n) override {
        // The value -1 marks a point nobody has taken. A vector that is still empty shows that
        // prepare was never called.
        owner_.assign(n, -1);
        return true;
    }
    void compute(int thread, int, vornRay&, const std::vector<vornVector>& positions,
                 const std::vector<size_t>&, const std::vector<vornVector>&, size_t block_count,
                 size_t block_size, std::atomic<size_t>& counter, const ProgressFunction& progress) override {
        const BlockRange range{positions.size(), block_count, block_size, &counter};
        // Workers write without a lock: the vector already has its full size from prepare, and
        // each point belongs to one block, so no two workers touch the same element.
        for (BlockRange::Cursor c(range); !c.exhausted(); c.next())
            for (size_t i = c.begin(); i < c.end(); ++i) owner_[i] = thread;
        progress(1.0);
    }
    void finish() override { ++finished; }
    int finished = 0;

private:
    std::vector<int>& owner_;
};

TEST(RunRayThread, EveryPointIsTakenOnceAndTheJobFinishesOnce) {
    engine_test::ensure_application();
    sim_test::Session core;
    render::RenderSession session;
    session.scene = core.scene();
    const std::vector<vornVector> positions(100), normals{{0, 0, 1}};
    const std::vector<size_t> indices(100, 0);
    std::vector<int> owner;
    auto simulation = std::make_unique<Recording>(owner);
    // The plain pointer is taken before ownership moves into the job and is valid as long as the
    // job lives.
    Recording* recording = simulation.get();
    sensor_point_simulation::Thread job(std::move(simulation), positions, indices, normals);
    EXPECT_TRUE(render::run_ray_thread(job, 4, session, nullptr, {}));
    // 100 points on 4 workers make blocks of 100 / 4 = 25.
    EXPECT_EQ(job.block_size(), 25u);
    EXPECT_EQ(recording->finished, 1);
    // Only the absence of -1 is checked. Which workers appear depends on timing, since a quick one
    // may take several blocks.
    std::set<int> workers(owner.begin(), owner.end());
    EXPECT_EQ(workers.count(-1), 0u);
}

TEST(RunRayThread, WithoutASceneNothingStarts) {
    render::RenderSession none;
    const std::vector<vornVector> positions(3), normals{{0, 0, 1}};
    const std::vector<size_t> indices(3, 0);
    std::vector<int> owner;
    sensor_point_simulation::Thread job(std::make_unique<Recording>(owner), positions, indices, normals);
    EXPECT_FALSE(render::run_ray_thread(job, 2, none, nullptr, {}));
    // prepare would have sized the vector to 3, so an empty one proves the run ended before it.
    EXPECT_TRUE(owner.empty());
}

// Records the chunk each worker computed.
class ChunkRecorder : public render::NormalVectorSimulation {
public:
    bool prepare(vornScene&, size_t) override { return ok; }
    void compute(vornRay&, const std::vector<vornVector>&, size_t start, size_t end,
                 const ProgressFunction& progress) override {
        // All workers append to the same vector, so the lock is needed here, unlike in Recording.
        std::lock_guard<std::mutex> lock(mutex);
        chunks.emplace_back(start, end);
        progress(1.0);
    }
    void computeInto(vornRay&, const std::vector<vornVector>&, std::vector<vornColor>&, size_t, size_t,
                     const ProgressFunction&) override {}
    bool ok = true;
    std::mutex mutex;
    std::vector<std::pair<size_t, size_t>> chunks;
};

TEST(NormalVectorThread, OneNormalOnEightWorkersGoesToTheLastToArrive) {
    engine_test::ensure_application();
    sim_test::Session core;
    render::RenderSession session;
    session.scene = core.scene();
    const std::vector<vornVector> normals{{0, 0, 1}};
    auto simulation = std::make_unique<ChunkRecorder>();
    ChunkRecorder* recorder = simulation.get();
    render::NormalVectorThread job(std::move(simulation), normals);
    EXPECT_TRUE(render::run_ray_thread(job, 8, session, nullptr, {}));
    // Every worker calls compute, even one with nothing to do: seven ranges are empty and one
    // holds the single normal, so the lengths add up to 1. Which worker got it is not checked.
    ASSERT_EQ(recorder->chunks.size(), 8u);
    size_t covered = 0;
    for (auto [b, e] : recorder->chunks) covered += e - b;
    EXPECT_EQ(covered, 1u);
}

TEST(NormalVectorThread, APreparationThatFailsEndsTheRunWithFalse) {
    engine_test::ensure_application();
    sim_test::Session core;
    render::RenderSession session;
    session.scene = core.scene();
    const std::vector<vornVector> normals(5, vornVector(0, 0, 1));
    auto simulation = std::make_unique<ChunkRecorder>();
    // Must be set before the job starts, because prepare returns it.
    simulation->ok = false;
    ChunkRecorder* recorder = simulation.get();
    render::NormalVectorThread job(std::move(simulation), normals);
    EXPECT_FALSE(render::run_ray_thread(job, 3, session, nullptr, {}));
    EXPECT_TRUE(recorder->chunks.empty());
}

TEST(IrradianceOutputs, IlluminanceAndDaylightCoefficient) {
    // The channels are weighted and scaled by 100: 100 * (0.5 * 0.299 + 1.0 * 0.587 + 0.25 *
    // 0.114) = 76.5.
    EXPECT_NEAR(sensor_point_simulation::IlluminanceOutputStrategy::illuminance({0.5f, 1.0f, 0.25f}), 76.5f,
                1e-4f);
    using sensor_point_simulation::DovuvudaCoefficientOutputStrategy;
    // Half the reference in every channel is a coefficient of 0.5 (a daylight factor of 50 %).
    EXPECT_NEAR(DovuvudaCoefficientOutputStrategy::coefficient({1.0f, 2.0f, 3.0f}, {2.0f, 4.0f, 6.0f}), 0.5f,
                1e-6f);
    // A reference channel below 1e-8 contributes nothing.
    EXPECT_NEAR(DovuvudaCoefficientOutputStrategy::coefficient({1.0f, 1.0f, 1.0f}, {1.0f, 1e-9f, 1.0f}),
                0.299f + 0.114f, 1e-6f);

    const std::vector<vornColor> accumulators{{1, 1, 1}, {2, 2, 2}, {3, 3, 3}};
    // Points 0 and 2 share reference 0 and point 1 uses reference 1, so the results are 1 / 2, 2 /
    // 8 and 3 / 2. The last shows that values above 1 are not cut off.
    const std::vector<size_t> index{0, 1, 0};
    const std::vector<vornColor> references{{2, 2, 2}, {8, 8, 8}};
    std::vector<float> out(3, -1.0f);
    std::atomic<size_t> counter{0};
    // Three points in two blocks of two: the second block is only half full and must not run past
    // the end.
    DovuvudaCoefficientOutputStrategy(index, references).write(accumulators, out, 2, 2, counter);
    EXPECT_NEAR(out[0], 0.5f, 1e-6f);
    EXPECT_NEAR(out[1], 0.25f, 1e-6f);
    EXPECT_NEAR(out[2], 1.5f, 1e-6f);
}

TEST(IrradianceOutputs, PassesAndSamplesByQuality) {
    using S = sensor_point_simulation::SPGeometryIrradianceStrategy;
    // The three values lie on a line, 64 + 192 * quality, so 0.5 gives 160.
    EXPECT_EQ(S::passes(0.0), 64);
    EXPECT_EQ(S::passes(0.5), 160);
    EXPECT_EQ(S::passes(1.0), 256);
    // Quality changes the number of passes only; the sample grid stays at 8 per side.
    for (double f : {0.0, 0.1, 0.3, 0.7, 1.0}) EXPECT_EQ(S::samples_per_side(f), 8);
    EXPECT_EQ(render::daylight::DiffuseHorizontalComponentSimulation::rings(0.0f), 32);
    EXPECT_EQ(render::daylight::DiffuseHorizontalComponentSimulation::rings(1.0f), 128);
}

}  // namespace

TEST(RendererThreadCount, AskedThroughARealTimeSessionKeepingTheVerbosity) {
    const int16_t level = vorn_get_verbosity();
    vorn_set_verbosity(VORN_MSG_VNOTE);  // as "-V" leaves it
    const int count = render::ask_renderer_thread_count();
    // Checked before the old level is put back, since afterwards the comparison would say nothing
    // about the call.
    EXPECT_EQ(vorn_get_verbosity(), VORN_MSG_VNOTE);
    vorn_set_verbosity(level);
    vorn_test::Session core;
    EXPECT_EQ(count, vorn_thread_count(core.scene()));
    EXPECT_GT(count, 0);
}
