#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "rt_sessions.h"

namespace {

using rt_test::Owned;
using rt_test::plain;
using rt_test::PlaneScene;

// Shows the render thread's event log for the life of the object.
struct EventLog {
    int16_t before = vorn_get_verbosity();
    EventLog() { vorn_set_verbosity(VORN_MSG_INFO); }
    ~EventLog() { vorn_set_verbosity(before); }
};

int pause_events(vorn_test::MessageCapture& m) {
    return m.count("Process event \"RT_pause_render\"\n");
}

// Waits until the render thread has executed every request posted so far.
void settle(vornRT_api& s) {
    ASSERT_TRUE(s.sync());
}

TEST(RtPause, NestedPausesPostOnceAndHoldUntilTheOuterUnpause) {
    PlaneScene p(0);
    ASSERT_TRUE(p.ready);
    p.o.s().state()->verbose_events = true;
    EventLog log;
    vornRT_api& s = *p.o.session;
    ASSERT_TRUE(s.render_begin());
    ASSERT_TRUE(p.wait_for_passes(2));
    s.pause(true, false);
    s.pause(true, false);
    settle(s);
    EXPECT_EQ(pause_events(p.messages), 1);
    EXPECT_TRUE(s.is_paused());
    s.pause(false, false);
    settle(s);
    EXPECT_EQ(pause_events(p.messages), 1);  // the nested pair posts nothing
    EXPECT_TRUE(s.is_paused());
    // No pass is rendered while the outer pause holds.
    const int passes = p.o.s().state()->pass_count.load();
    vorn_sleep(100);
    EXPECT_EQ(p.o.s().state()->pass_count.load(), passes);
    s.pause(false, true);
    EXPECT_EQ(pause_events(p.messages), 2);
    EXPECT_FALSE(s.is_paused());
    s.render_stop();
}

TEST(RtPause, UnpauseAtCountZeroIsCorrectedAndPostsFalse) {
    PlaneScene p(0);
    ASSERT_TRUE(p.ready);
    p.o.s().state()->verbose_events = true;
    EventLog log;
    vornRT_api& s = *p.o.session;
    ASSERT_TRUE(s.render_begin());
    s.pause(false, false);
    EXPECT_EQ(p.messages.count("Negative pause state reached -1\n"), 1);
    settle(s);
    EXPECT_EQ(pause_events(p.messages), 1);
    EXPECT_FALSE(s.is_paused());
    // The count is back at 0: the next pause crosses to 1 and posts.
    s.pause(true, true);
    EXPECT_EQ(pause_events(p.messages), 2);
    EXPECT_TRUE(s.is_paused());
    s.pause(false, true);
    s.render_stop();
}

TEST(RtSync, WithoutARenderingReturnsAtOnceAndPostsNothing) {
    vorn_test::MessageCapture messages;
    Owned o;
    ASSERT_EQ(o.session->init(plain()), 0);
    EXPECT_TRUE(o.session->sync());
    EXPECT_TRUE(o.s().state()->queue().empty());
}

TEST(RtSync, ReturnsAfterEveryEarlierRequestRan) {
    PlaneScene p(0);
    ASSERT_TRUE(p.ready);
    vornRT_api& s = *p.o.session;
    ASSERT_TRUE(s.render_begin());
    std::atomic<int> calls{0};
    for (int i = 0; i < 20; ++i)
        s.call_back_post(
            [](void* a) {
                static_cast<std::atomic<int>*>(a)->fetch_add(1);
                return false;
            },
            &calls);
    EXPECT_TRUE(s.sync());
    EXPECT_EQ(calls.load(), 20);
    s.render_stop();
}

TEST(RtSync, ManyThreadsSyncWhileOthersPost) {
    PlaneScene p(0);
    ASSERT_TRUE(p.ready);
    vornRT_api& s = *p.o.session;
    ASSERT_TRUE(s.render_begin());
    std::atomic<int> calls{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&] {
            for (int i = 0; i < 25; ++i) {
                const int before = calls.load();
                s.call_back_post(
                    [](void* a) {
                        static_cast<std::atomic<int>*>(a)->fetch_add(1);
                        return false;
                    },
                    &calls);
                s.sync();
                EXPECT_GT(calls.load(), before);
                s.pause(true, false);
                s.pause(false, false);
            }
        });
    for (auto& t : threads) t.join();
    EXPECT_EQ(calls.load(), 100);
    EXPECT_EQ(p.messages.count_containing("Negative pause"), 0);
    s.render_stop();
}

TEST(RtControls, EndHierarchyUpdateWithoutBeginReleasesNothing) {
    vorn_test::MessageCapture messages;
    Owned o;
    ASSERT_EQ(o.session->init(plain()), 0);
    rt_thread_state& st = *o.s().state();
    st.scene_lock();  // held by someone else than the session's lock()
    o.session->end_hierarchy_update();
    EXPECT_EQ(messages.count("End hierarchy update called without a begin hierarchy update (ignoring)\n"), 1);
    bool taken = true;
    std::thread([&] { taken = st.scene_try_lock(); }).join();
    EXPECT_FALSE(taken);
    st.scene_unlock();
}

TEST(RtControls, HierarchyUpdateLocksAndUnlocks) {
    Owned o;
    ASSERT_EQ(o.session->init(plain()), 0);
    o.session->begin_hierarchy_update();
    EXPECT_TRUE(o.session->is_locked());
    o.session->end_hierarchy_update();
    EXPECT_FALSE(o.session->is_locked());
    bool taken = false;
    std::thread([&] {
        taken = o.s().state()->scene_try_lock();
        if (taken) o.s().state()->scene_unlock();
    }).join();
    EXPECT_TRUE(taken);
}

TEST(RtControls, SceneChangedFlagReturnsTheOldValue) {
    Owned o;
    ASSERT_EQ(o.session->init(plain()), 0);
    o.s().state()->modified.store(false);
    EXPECT_FALSE(o.session->scene_changed_flag(true, true));
    EXPECT_TRUE(o.s().state()->modified.load());
    EXPECT_TRUE(o.session->scene_changed_flag(true, false));
    EXPECT_FALSE(o.s().state()->modified.load());
}

TEST(RtControls, SaveWhileASaveRunsIsBusy) {
    vorn_test::MessageCapture messages;
    Owned o;
    ASSERT_EQ(o.session->init(plain()), 0);
    o.session->scene_save("/tmp/a.mzl", 0, nullptr);
    EXPECT_TRUE(o.session->is_busy());
    EXPECT_EQ(o.s().state()->queue().backlog(), 1u);
    o.session->scene_save("/tmp/b.mzl", 0, nullptr);
    EXPECT_EQ(messages.count("Busy\n"), 1);
    EXPECT_EQ(o.s().state()->queue().backlog(), 1u);
}

TEST(RtControls, SaveChecksItsArguments) {
    struct Case {
        void (*call)(vornRT_api&);
        const char* message;
    };
    const Case cases[] = {
        {[](vornRT_api& s) { s.scene_save(nullptr, 0, nullptr); }, "Missing filename\n"},
        {[](vornRT_api& s) { s.scene_write(nullptr); }, "Missing filename\n"},
        {[](vornRT_api& s) { s.scene_save_package("/tmp/a.nsp", nullptr, 0); },
         "Missing filename or folder\n"},
        {[](vornRT_api& s) { s.scene_link(nullptr); }, "Missing scene api\n"},
    };
    for (const Case& c : cases) {
        vorn_test::MessageCapture messages;
        Owned o;
        ASSERT_EQ(o.session->init(plain()), 0);
        c.call(*o.session);
        EXPECT_EQ(messages.count(c.message), 1) << c.message;
        EXPECT_TRUE(o.s().state()->queue().empty());
        EXPECT_FALSE(o.session->is_busy());
    }
    vorn_test::MessageCapture messages;
    Owned bare;
    bare.session->scene_save("/tmp/a.mzl", 0, nullptr);
    EXPECT_EQ(messages.count("API not initialized\n"), 1);
}

TEST(RtControls, FeedbackEventsComeBackInPushOrder) {
    Owned o;
    ASSERT_EQ(o.session->init(plain()), 0);
    EXPECT_EQ(o.session->feedback_event_pop(), nullptr);
    auto* a = new vornRT_feedback_event(1);
    auto* b = new vornRT_feedback_event(2);
    o.session->feedback_event_push(a);
    o.session->feedback_event_push(b);
    EXPECT_EQ(o.session->feedback_event_pop(), a);
    EXPECT_EQ(o.session->feedback_event_pop(), b);
    EXPECT_EQ(o.session->feedback_event_pop(), nullptr);
    delete a;
    delete b;
}

TEST(RtControls, ByteFrameIsHandedOutOncePerPass) {
    PlaneScene p(0);
    ASSERT_TRUE(p.ready);
    vornRT_api& s = *p.o.session;
    ASSERT_TRUE(s.render_begin());
    ASSERT_TRUE(p.wait_for_passes(2));
    s.pause(true, true);
    p.o.s().state()->frame_rendered.store(true);  // a pass was rendered since the last take
    EXPECT_NE(s.get_byte_frame(true), nullptr);
    EXPECT_EQ(s.get_byte_frame(true), nullptr);
    s.pause(false, false);
    s.render_stop();
}

TEST(RtControls, ByteFrameWhileRenderingAndWhileAFrameIsHeld) {
    PlaneScene p(0);
    ASSERT_TRUE(p.ready);
    vornRT_api& s = *p.o.session;
    ASSERT_TRUE(s.render_begin());
    ASSERT_TRUE(p.wait_for_passes(2));
    // Taken while passes go on, and by a client that holds the frame (which must not block).
    p.o.s().state()->frame_rendered.store(true);
    EXPECT_NE(s.get_byte_frame(false), nullptr);
    vornFrame frame{};
    ASSERT_TRUE(s.get_frame(frame));
    p.o.s().state()->frame_rendered.store(true);
    EXPECT_NE(s.get_byte_frame(false), nullptr);
    EXPECT_TRUE(s.release_frame(frame));
    s.render_stop();
}

TEST(RtControls, StopFlagAndSceneUpdateClass) {
    vorn_test::MessageCapture messages;
    Owned bare;
    bare.session->stop_request();
    EXPECT_FALSE(bare.session->stop_requested());
    scene_update_class uc;
    bare.session->scene_update_class_set(&uc);
    EXPECT_EQ(messages.count("Cannot install scene update class before api is initialized\n"), 1);
    EXPECT_EQ(bare.session->scene_update_class_get(), nullptr);

    PlaneScene p(0);
    ASSERT_TRUE(p.ready);
    p.o.session->stop_request();
    EXPECT_TRUE(p.o.session->stop_requested());
    p.o.session->stop_clear();
    EXPECT_FALSE(p.o.session->stop_requested());
    p.o.session->scene_update_class_set(&uc);
    EXPECT_EQ(p.o.session->scene_update_class_get(), &uc);
}

}  // namespace
