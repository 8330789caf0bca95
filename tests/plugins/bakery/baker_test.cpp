// The baker and its run, through vornbakery.so loaded into a real core session of a real RT API
// session.

#include "baker.h"

#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <set>
#include <thread>
#include <vector>

#include "bake_scenes.h"
#include "bake_target.h"
#include "rt_session.h"
#include "solmere_test_paths.h"
#include "vorn/progress.h"
#include "vorn/rt_api.h"
#include "vorn/threads.h"

namespace {

using vorn::bake::Baker;
// A string parameter is passed as the address of a pointer, so the name needs a variable of its
// own. The text has to match the name of the square that InstanceScene builds.
const char* kSource = "source";

// The constructor sets render as its last step, so a null render means that some step before it
// failed. scene(), api() and baker() dereference it unchecked, so check render before calling
// them. messages is declared before session, so it exists while the session comes up and is
// destroyed after the session has been shut down.
struct RtBake {
    vorn_test::MessageCapture messages;
    vornRT_api* session = vorn_rt_api_init();
    vornRender* render = nullptr;
    RtBake() {
        vorn_set_verbosity(VORN_MSG_VNOTE);
        vornRT_init_options o;
        o.application_path = SOLMERE_BIN_DIR "/obrant";
        o.verbosity = 6;
        o.skip_environment_checks = 1;
        if (session->init(o) != 0) return;
        vornRender* r = static_cast<rt_session*>(session)->render_object();
        // render is set once both plugins are in; the && chain stops at the first one that fails.
        // baker() relies on this, since it casts what the scene hands out without a check.
        if (r && r->load_plugin("vornbsdf.so") && r->load_plugin("vornbakery.so")) render = r;
    }
    ~RtBake() { vorn_rt_api_exit(session); }
    vornScene* scene() { return render->scene(); }
    vornScene_api& api() { return *render->scene_api(); }
    Baker* baker() { return static_cast<Baker*>(vorn_get_baker(scene())); }
};

// Records the text and the values its scene's progress takes.
struct Progress : vornProgress_class {
    std::atomic<int> begins{0}, ends{0};
    std::vector<std::pair<std::string, float>> updates;
    void begin() override { ++begins; }
    void end() override { ++ends; }
    // Building a std::string from a null pointer is undefined, so a null text is recorded as an
    // empty one.
    void update(const char* text, float value) override { updates.emplace_back(text ? text : "", value); }
};

TEST(Baker, InitLocksTheSessionUntilExitAndBakesNothingWithoutTargets) {
    RtBake b;
    ASSERT_NE(b.render, nullptr);
    Baker* baker = b.baker();
    ASSERT_NE(baker, nullptr);
    EXPECT_EQ(baker->add_target(nullptr), nullptr);  // before init
    b.api().end_scene();
    ASSERT_TRUE(b.render->setup(VORN_SETUP_ALL));
    Progress progress;
    vorn_progress_class_set(b.scene(), &progress);

    baker->init(b.scene());
    EXPECT_EQ(b.messages.count("Baking api init\n"), 1);
    EXPECT_TRUE(b.session->is_locked());
    EXPECT_TRUE(b.session->is_busy());
    EXPECT_TRUE(baker->bake());
    ASSERT_FALSE(progress.updates.empty());
    EXPECT_EQ(progress.updates.front().first, "Baking");
    EXPECT_EQ(progress.updates.front().second, 0.0f);
    EXPECT_EQ(vorn_progress_get(b.scene()), 1.0f);
    EXPECT_EQ(baker->last_trace(), "Baking done: completed\n");
    EXPECT_EQ(b.messages.count("Restoring generated geometry\n"), 0);
    EXPECT_TRUE(b.session->is_locked());

    baker->exit();
    EXPECT_FALSE(b.session->is_locked());
    EXPECT_FALSE(b.session->is_busy());
    const int ends = progress.ends.load();
    baker->exit();  // nothing the second time
    EXPECT_EQ(progress.ends.load(), ends);
    EXPECT_EQ(progress.begins.load(), 1);
    // progress is declared after b and so is destroyed first; without this the scene would still
    // point at it while the session shuts down.
    vorn_progress_class_set(b.scene(), nullptr);
}

// Counts its runs and where they happened; the first may post ten more.
struct CountingTask : vorn::bake::Task {
    CountingTask(vorn::bake::TaskQueue* q, std::atomic<int>* runs, std::mutex* m,
                 std::set<std::thread::id>* threads, std::vector<float>* seen, int children)
        : q(q), runs(runs), m(m), threads(threads), seen(seen), children(children) {}
    // Several workers can be in here at once, so the set and the vector are filled under the
    // mutex. It is still held during post(), which therefore must queue the child and not run it
    // on the spot: std::mutex is not recursive, and the child would wait for it forever.
    void run(vornRay& ray) override {
        runs->fetch_add(1);
        std::lock_guard<std::mutex> lock(*m);
        threads->insert(std::this_thread::get_id());
        seen->push_back(vorn_progress_get(ray.scene));
        // Children get a count of 0, so posting ends after one generation.
        for (int i = 0; i < children; ++i) q->post(new CountingTask(q, runs, m, threads, seen, 0));
    }
    vorn::bake::TaskQueue* q;
    std::atomic<int>* runs;
    std::mutex* m;
    std::set<std::thread::id>* threads;
    std::vector<float>* seen;
    int children;
};

TEST(Baker, QueuedTasksRunOnceOnTheRenderThreadsAndProgressFollowsThem) {
    for (int threads : {1, 4}) {
        RtBake b;
        ASSERT_NE(b.render, nullptr);
        vorn_test::grey(b.api(), "grey", 0.5f);
        bake_test::square(b.api(), "floor", "grey");
        b.api().end_scene();
        ASSERT_TRUE(b.render->setup(VORN_SETUP_ALL));
        b.scene()->options.threads = threads;
        Baker* baker = b.baker();
        baker->init(b.scene());
        auto* target =
            static_cast<vorn::bake::BakeTarget*>(baker->add_target(vorn_object_find(b.scene(), "floor")));
        ASSERT_NE(target, nullptr);
        target->create_channel(1, "mask");
        target->set_size(100, 96, true);  // (3 + 1) x (3 + 1) + 1 = 17 tasks expected
        EXPECT_EQ(target->work_estimate(), 17);

        std::atomic<int> runs{0};
        std::mutex m;
        std::set<std::thread::id> where;
        std::vector<float> seen;
        baker->queue()->post(new CountingTask(baker->queue(), &runs, &m, &where, &seen, 10));
        for (int i = 0; i < 5; ++i)
            baker->queue()->post(new CountingTask(baker->queue(), &runs, &m, &where, &seen, 0));
        EXPECT_TRUE(baker->bake());
        // One task with 10 children and 5 without make 16. The target's estimate of 17 does not
        // show up in this count, though it is what progress is divided by below.
        EXPECT_EQ(runs.load(), 16);
        EXPECT_EQ(baker->queue()->done(), 16u);
        EXPECT_EQ(where.count(std::this_thread::get_id()), 0u);
        // With four workers the tasks overlap and reach the lock in any order, so the sequence is
        // predictable just for a single worker: the fourth entry, for one, is 3 / 17, about 0.176.
        if (threads == 1) {
            // One worker takes them in order: each task sees the tasks done before it over 17.
            ASSERT_EQ(seen.size(), 16u);
            for (size_t i = 1; i < seen.size(); ++i) EXPECT_FLOAT_EQ(seen[i], float(i) / 17.0f) << i;
        }
        baker->exit();
    }
}

// An instance of the square 1 m above a point looks through it to the sky.
struct InstanceScene {
    RtBake b;
    explicit InstanceScene(bool nested) {
        auto& api = b.api();
        vorn_test::grey(api, "grey", 0.5f);
        bake_test::square(api, "source", "grey", 1.0, 0.0, 10.0, 0.0);
        // The groups put the copy two levels down, so the run has to find instances below the top
        // level too.
        if (nested) api.group_begin("outer", true), api.group_begin("inner", true);
        api.object_begin("copy", true);
        api.geometry_begin("instance");
        api.parameter("source", VORN_TYPE_STRING, &kSource);
        api.geometry_end();
        api.material_use("grey");
        // The source is centred at x = 10, so moving by -10 puts the copy over the origin at z =
        // 1, while the source itself stays clear of the test ray.
        api.translate(-10, 0, 1);
        api.object_end();
        if (nested) api.group_end(), api.group_end();
        api.end_scene();
    }
    // Whether a ray from below the copy gets through it.
    bool passes() {
        vornRay* ray = vorn_get_primary_ray(b.scene(), 0, VORN_RAY_VISIBILITY);
        ray->set_visibility({0, 0, 0.5}, {0, 0, 1}, 1e-4, 10.0);
        vornColor t(1.0f);
        const bool v = ray->visible(t);
        vorn_release_primary_ray(b.scene(), ray);
        return v;
    }
};

// Run from the queue, this looks at the scene in the middle of bake(), while the test thread is
// waiting for that call. The result is 1 for free and 0 for blocked; the tests start from -1 to
// tell a task that did not run.
struct PassTask : vorn::bake::Task {
    explicit PassTask(InstanceScene* s, int* seen) : s(s), seen(seen) {}
    void run(vornRay&) override { *seen = s->passes() ? 1 : 0; }
    InstanceScene* s;
    int* seen;
};

TEST(Baker, GeneratedGeometryIsHiddenDuringTheRunAndRestoredAfterwards) {
    for (bool nested : {false, true}) {
        InstanceScene s(nested);
        ASSERT_NE(s.b.render, nullptr);
        ASSERT_TRUE(s.b.render->setup(VORN_SETUP_ALL));
        // Shows that the copy does block the ray beforehand; without this a free ray during the
        // run would prove nothing.
        ASSERT_FALSE(s.passes());
        Baker* baker = s.b.baker();
        baker->init(s.b.scene());
        s.b.scene()->options.threads = 1;
        int seen = -1;
        baker->queue()->post(new PassTask(&s, &seen));
        EXPECT_TRUE(baker->bake());
        EXPECT_EQ(seen, 1) << nested;
        EXPECT_EQ(s.b.messages.count("Hiding generated geometry for baking\n"), 1);
        EXPECT_EQ(s.b.messages.count("Restoring generated geometry\n"), 1);
        EXPECT_FALSE(s.passes());
        baker->exit();
    }
}

TEST(Baker, InstanceWithOtherTracedGeometryStays) {
    InstanceScene s(false);
    ASSERT_NE(s.b.render, nullptr);
    vornObject* copy = vorn_object_find(s.b.scene(), "copy");
    vornObject* source = vorn_object_find(s.b.scene(), "source");
    ASSERT_TRUE(copy && source);
    // Traced with a geometry of its own (the source's object record stands for another mesh).
    vorn_test::grey(s.b.api(), "grey2", 0.5f);
    vorn_object_set_traced_geometry(s.b.scene(), copy, reinterpret_cast<vornGeometry*>(copy));
    ASSERT_TRUE(s.b.render->setup(VORN_SETUP_ALL));
    Baker* baker = s.b.baker();
    baker->init(s.b.scene());
    s.b.scene()->options.threads = 1;
    int seen = -1;
    baker->queue()->post(new PassTask(&s, &seen));
    EXPECT_TRUE(baker->bake());
    // The copy still carries two different geometries and nothing was reported as restored, so the
    // run left this instance alone.
    EXPECT_NE(vorn_object_geometry(copy, 1), vorn_object_geometry(copy, 3));
    EXPECT_EQ(s.b.messages.count("Restoring generated geometry\n"), 0);
    baker->exit();
}

struct StopTask : vorn::bake::Task {
    void run(vornRay& ray) override { vorn_stop_request(ray.scene); }
};

TEST(Baker, AStopRequestEndsTheRunAndClearsTheFlags) {
    RtBake b;
    ASSERT_NE(b.render, nullptr);
    b.api().end_scene();
    ASSERT_TRUE(b.render->setup(VORN_SETUP_ALL));
    Baker* baker = b.baker();
    baker->init(b.scene());
    baker->queue()->post(new StopTask);
    // More tasks keep the queue filled when the first request arrives, so there is work left for
    // the stop to cut off.
    for (int i = 0; i < 50; ++i) baker->queue()->post(new StopTask);
    EXPECT_FALSE(baker->bake());
    EXPECT_EQ(baker->last_trace(), "Baking done: stopped\n");
    // The request is cleared by the run it stopped, so it cannot carry over to a later one.
    EXPECT_FALSE(vorn_stop_requested(b.scene()));
    EXPECT_EQ(vorn_scene_rendering_get(b.scene()), 0);
    EXPECT_EQ(vorn_progress_get(b.scene()), 1.0f);
    baker->exit();
}

TEST(Baker, OptionsGoIntoTargetsAddedAfterThem) {
    RtBake b;
    ASSERT_NE(b.render, nullptr);
    vorn_test::grey(b.api(), "grey", 0.5f);
    bake_test::square(b.api(), "floor", "grey");
    b.api().end_scene();
    Baker* baker = b.baker();
    baker->init(b.scene());
    vornObject* floor = vorn_object_find(b.scene(), "floor");
    auto* first = static_cast<vorn::bake::BakeTarget*>(baker->add_target(floor));
    EXPECT_EQ(first->margin(), 0.0f);  // the baker's margin replaces the target's own 1.5
    vornBake_options o;
    o.megapixels = 0.5;
    o.samples = 4;
    o.margin = 2.0f;
    o.flags = 3;
    baker->set_options(o);
    vornBake_options back;
    baker->get_options(back);
    EXPECT_EQ(back.samples, 4);
    // The same object may be added again and gets a separate target, which takes the new options
    // while the first keeps its own.
    auto* second = static_cast<vorn::bake::BakeTarget*>(baker->add_target(floor));
    EXPECT_EQ(second->samples(), 4);
    EXPECT_EQ(second->margin(), 2.0f);
    EXPECT_EQ(second->flags(), 3);
    EXPECT_EQ(first->samples(), 1);
    // Options out of range leave the target at its own defaults: 0 samples become 1 and a margin
    // of -1 becomes 1.5. A margin of 0 is accepted, as the first target showed.
    o.samples = 0;
    o.margin = -1.0f;
    baker->set_options(o);
    auto* third = static_cast<vorn::bake::BakeTarget*>(baker->add_target(floor));
    EXPECT_EQ(third->samples(), 1);
    EXPECT_EQ(third->margin(), 1.5f);
    baker->exit();
}

}  // namespace
