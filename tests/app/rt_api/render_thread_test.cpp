#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "rt_thread_state.h"
#include "vorn/scene.h"
#include "vorn/threads.h"
#include "vorn_test_support.h"

namespace {

struct RenderThreadBatch : ::testing::Test {
    vorn_test::Session core;
    void* cell = nullptr;
    rt_thread_state state{&cell};
    vornScene* scene() { return core.scene(); }

    void post(int kind, uint8_t flag = 0) {
        rt_request* r = state.new_request();
        r->kind = kind;
        r->payload.flag = flag;
        state.post_request(r);
    }
    void post_call_back(rt_call_back_function f, void* arg) {
        rt_request* r = state.new_request();
        r->kind = RT_call_back;
        r->payload.call_back.function = f;
        r->payload.call_back.argument = arg;
        state.post_request(r);
    }
    bool batch(int pass, bool& done) { return state.process_requests(scene(), nullptr, pass, done); }
};

TEST_F(RenderThreadBatch, EmptyBatchTakesNoLock) {
    bool done = false;
    const uint64_t before = state.lock_count();
    EXPECT_FALSE(batch(1, done));
    EXPECT_EQ(state.lock_count(), before);
    post(RT_nop);
    EXPECT_FALSE(batch(1, done));
    EXPECT_EQ(state.lock_count(), before + 1);
}

TEST(RenderThread, DisplayedPassCountGroupsSubPasses) {
    struct Case {
        int pass;
        float factor;
        int shown;
    };
    for (Case c :
         {Case{1, 16, 1}, Case{16, 16, 1}, Case{17, 16, 2}, Case{32, 16, 2}, Case{33, 16, 3}, Case{5, 1, 5}})
        EXPECT_EQ(rt_thread_state::displayed_pass_count(c.pass, c.factor), c.shown) << c.pass;
}

TEST_F(RenderThreadBatch, RefreshRestartsAndNoResetBracketKeepsIt) {
    bool done = false;
    post(RT_refresh_render);
    EXPECT_TRUE(batch(3, done));
    post(RT_begin_no_reset);
    post(RT_refresh_render);
    post(RT_end_no_reset);
    EXPECT_FALSE(batch(3, done));
    // An end without a begin clears what came before.
    post(RT_refresh_render);
    post(RT_end_no_reset);
    EXPECT_FALSE(batch(3, done));
}

TEST_F(RenderThreadBatch, PassLimitReportsDoneUntilSomethingIsPosted) {
    state.pass_limit = 2;
    scene()->options.sub_pass_factor = 1.0f;
    bool done = false;
    EXPECT_FALSE(batch(1, done));
    EXPECT_FALSE(done);
    EXPECT_FALSE(batch(2, done));
    EXPECT_TRUE(done);
    for (int i = 0; i < 3; ++i) {
        bool again = false;
        batch(3, again);
        EXPECT_TRUE(again);
    }
    // A request wakes the rendering; a refresh restarts it.
    post(RT_refresh_render);
    done = true;
    EXPECT_TRUE(batch(3, done));
    EXPECT_FALSE(done);
    EXPECT_FALSE(state.finished.load());
}

TEST_F(RenderThreadBatch, PauseSetsDone) {
    bool done = false;
    post(RT_pause_render, 1);
    batch(1, done);
    EXPECT_TRUE(done);
    EXPECT_TRUE(state.paused.load());
    post(RT_pause_render, 0);
    batch(1, done);
    EXPECT_FALSE(done);
}

struct Inner {
    RenderThreadBatch* f;
    int outer_runs = 0;
    int inner_runs = 0;
};

TEST_F(RenderThreadBatch, CallBackPostedFromCallBackRunsInTheSameBatch) {
    Inner in{this};
    post_call_back(
        [](void* a) {
            auto* in = static_cast<Inner*>(a);
            ++in->outer_runs;
            in->f->post_call_back(
                [](void* b) {
                    ++static_cast<Inner*>(b)->inner_runs;
                    return false;
                },
                in);
            return in->outer_runs < 2;  // once more, in the next batch
        },
        &in);
    bool done = false;
    batch(1, done);
    EXPECT_EQ(in.outer_runs, 1);
    EXPECT_EQ(in.inner_runs, 1);
    batch(1, done);
    EXPECT_EQ(in.outer_runs, 2);
    EXPECT_EQ(in.inner_runs, 2);
    batch(1, done);
    EXPECT_EQ(in.outer_runs, 2);
}

struct Posting {
    std::vector<std::vector<int>>* seen;
    int thread;
    int index;
};

TEST_F(RenderThreadBatch, ManyPostersRunEveryRequestOnceAndInOrder) {
    constexpr int kThreads = 8, kEach = 10000;
    std::vector<std::vector<int>> seen(kThreads);
    std::vector<std::vector<Posting>> args(kThreads, std::vector<Posting>(kEach));
    std::atomic<int> finished_posters{0};
    std::thread consumer([&] {
        for (;;) {
            const bool all_posted = finished_posters.load() == kThreads;
            bool done = false;
            batch(1, done);
            if (all_posted && state.queue().empty()) break;
        }
    });
    std::vector<std::thread> posters;
    for (int t = 0; t < kThreads; ++t)
        posters.emplace_back([&, t] {
            for (int i = 0; i < kEach; ++i) {
                args[t][i] = Posting{&seen, t, i};
                post_call_back(
                    [](void* a) {
                        auto* p = static_cast<Posting*>(a);
                        (*p->seen)[p->thread].push_back(p->index);
                        return false;
                    },
                    &args[t][i]);
            }
            finished_posters.fetch_add(1);
        });
    for (auto& p : posters) p.join();
    consumer.join();
    for (int t = 0; t < kThreads; ++t) {
        ASSERT_EQ(seen[t].size(), static_cast<size_t>(kEach)) << t;
        for (int i = 0; i < kEach; ++i) ASSERT_EQ(seen[t][i], i);
    }
    // Producers freed what the consumer passed: only the current dummy and the last pushes stay.
    post(RT_nop);
    EXPECT_LE(state.queue().held(), 3);
}

// A client thread running a batch (sync_updates while the render thread is not yet marked
// running) and the render thread never consume at the same time.
TEST_F(RenderThreadBatch, TwoBatchingThreadsShareTheQueueSafely) {
    constexpr int kEach = 20000;
    std::vector<int> seen;
    std::atomic<bool> posting{true};
    auto consume = [&] {
        while (posting.load() || !state.queue().empty()) {
            bool done = false;
            batch(1, done);
        }
    };
    std::thread a(consume), b(consume);
    std::vector<std::pair<std::vector<int>*, int>> args(kEach);
    for (int i = 0; i < kEach; ++i) {
        args[i] = {&seen, i};
        post_call_back(
            [](void* p) {
                auto* arg = static_cast<std::pair<std::vector<int>*, int>*>(p);
                arg->first->push_back(arg->second);
                return false;
            },
            &args[i]);
    }
    posting = false;
    a.join();
    b.join();
    ASSERT_EQ(seen.size(), static_cast<size_t>(kEach));
    for (int i = 0; i < kEach; ++i) ASSERT_EQ(seen[i], i);
}

TEST(RenderThreadQueue, UnexecutedRequestsAreReleasedWithTheQueue) {
    rt_sync_cell* cell = rt_sync_cell::make();
    {
        rt_request_queue q;
        q.set_release([](rt_request& r) {
            if (r.kind == RT_sync) r.payload.sync->release();
        });
        auto* r = new rt_request;
        r->kind = RT_sync;
        r->payload.sync = cell;
        q.push(r);
        EXPECT_EQ(q.held(), 2);
    }
    // The waiter's reference is the last one.
    EXPECT_EQ(cell->references.load(), 1);
    cell->release();
}

// The render loop on its own thread: requests between passes, stop and start again.
TEST_F(RenderThreadBatch, RenderLoopServesRequestsAndRestarts) {
    for (int round = 0; round < 2; ++round) {
        state.stop_requested = false;
        std::atomic<int> ran{0};
        state.running = true;
        std::thread thread([&] {
            state.render_loop(scene(), nullptr);
            state.running = false;
        });
        for (int i = 0; i < 100; ++i)
            post_call_back(
                [](void* a) {
                    static_cast<std::atomic<int>*>(a)->fetch_add(1);
                    return false;
                },
                &ran);
        state.sync_updates(scene(), nullptr, true);
        EXPECT_EQ(ran.load(), 100);
        state.stop();
        thread.join();
    }
}

}  // namespace
