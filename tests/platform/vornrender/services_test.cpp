// Messages, memory, threads, per-thread storage, barriers and tasks.

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <set>
#include <thread>
#include <vector>

#include "vorn/memory.h"
#include "vorn/messages.h"
#include "vorn/ray.h"
#include "vorn/scene.h"
#include "vorn/threads.h"
#include "vorn_test_support.h"

using vorn_test::MessageCapture;
using vorn_test::Session;

namespace {

struct VerbosityGuard {
    int16_t saved = vorn_get_verbosity();
    ~VerbosityGuard() { vorn_set_verbosity(saved); }
};

TEST(Messages, VerbosityZeroSilencesInfoButNotCritical) {
    VerbosityGuard guard;
    MessageCapture capture;
    vorn_set_verbosity(0);
    vorn_info("quiet %d\n", 1);
    vorn_warning("quiet too\n");
    vorn_critical("loud %s\n", "critical");
    vorn_set_verbosity(VORN_MSG_INFO);
    vorn_info("heard\n");
    vorn_note("too detailed\n");
    const auto m = capture.messages();
    ASSERT_EQ(m.size(), 2u);
    EXPECT_EQ(m[0], std::make_pair(int(VORN_MSG_CRITICAL), std::string("loud critical\n")));
    EXPECT_EQ(m[1], std::make_pair(int(VORN_MSG_INFO), std::string("heard\n")));
}

TEST(Messages, LongTextsAreNotCut) {
    MessageCapture capture;
    const std::string long_text(3000, 'x');
    vorn_critical("%s\n", long_text.c_str());
    ASSERT_EQ(capture.messages().size(), 1u);
    EXPECT_EQ(capture.messages()[0].second.size(), long_text.size() + 1);
}

TEST(Messages, InfoQueryGivesThreadCount) {
    Session s;
    s.scene()->options.threads = 5;
    EXPECT_EQ(vorn_info(s.scene(), VORN_INFO_THREADS) & 0xffffffffu, 5u);
    s.scene()->options.threads = 0;
    EXPECT_GE(vorn_info(s.scene(), VORN_INFO_THREADS) & 0xffffffffu, 1u);
    EXPECT_EQ(vorn_info(s.scene(), 77), 0u);
}

TEST(Memory, AlignedStringsAndAutoFree) {
    void* p = vorn_malloc_aligned(100, 64);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(p) % 64, 0u);
    vorn_free_aligned(p);
    char* s = vorn_string_dup("abc");
    EXPECT_STREQ(s, "abc");
    vorn_free(s);
    EXPECT_EQ(vorn_string_dup(nullptr), nullptr);
    vorn_memory_debug(true);
    const long before = vorn_memory_live_blocks();
    {
        Session session;
        vorn_memory_auto_free(session.scene(), vorn_malloc(32));
        EXPECT_EQ(vorn_memory_live_blocks(), before + 1);
    }
    EXPECT_EQ(vorn_memory_live_blocks(), before);
    vorn_memory_debug(false);
}

TEST(ThreadData, SlotsAreFreshAndStorageIsZeroedAboveTheSentinels) {
    Session s;
    std::set<int> ids;
    for (int i = 0; i < 8; ++i) ids.insert(vorn_thread_id_get(s.scene()));
    EXPECT_EQ(ids.size(), 8u);
    EXPECT_GE(*ids.begin(), 1);

    const int id = *ids.begin();
    ASSERT_TRUE(vorn_scene_thread_init(s.scene(), id));
    const int32_t a = vorn_tls_alloc(s.scene(), 664);
    const int32_t b = vorn_tls_alloc(s.scene(), 36);
    // Both "-1 = not allocated" and "0 = failure" callers must see success.
    EXPECT_GE(a, 16);
    EXPECT_GE(b, a + 664);
    char* data = vorn_thread_data(s.scene(), id);
    ASSERT_NE(data, nullptr);
    for (int k = 0; k < 664; ++k) ASSERT_EQ(data[a + k], 0);
    EXPECT_EQ(vorn_tls_alloc(s.scene(), size_t(1) << 30), -1);
    vorn_scene_thread_exit(s.scene(), id);
    EXPECT_EQ(vorn_thread_data(s.scene(), id), nullptr);
}

// A primary ray of a thread number the caller chose sets that slot up without an id from
// vorn_thread_id_get; the id must never be handed out again while the slot lives, or its new
// owner's set-up would free the ray's data.
TEST(ThreadData, SlotsSetUpByPrimaryRaysAreNeverHandedOut) {
    Session s;
    const int32_t offset = vorn_tls_alloc(s.scene(), 8);
    ASSERT_GE(offset, 16);
    vornRay* ray = vorn_get_primary_ray(s.scene(), 0, VORN_RAY_CAMERA);  // thread 0 means slot 1
    ASSERT_NE(ray, nullptr);
    EXPECT_EQ(ray->thread_id, 1);
    char* data = ray->thread_data;
    ASSERT_EQ(data, vorn_thread_data(s.scene(), 1));
    std::memcpy(data + offset, "live", 5);
    // A chosen number ahead of the counter is taken as well.
    vornRay* ahead = vorn_get_primary_ray(s.scene(), 3, VORN_RAY_CAMERA);
    ASSERT_NE(ahead, nullptr);

    std::set<int> handed;
    for (int i = 0; i < 6; ++i) {
        const int id = vorn_thread_id_get(s.scene());
        ASSERT_TRUE(vorn_scene_thread_init(s.scene(), id));
        handed.insert(id);
    }
    EXPECT_EQ(handed.size(), 6u);
    EXPECT_EQ(handed.count(1), 0u);
    EXPECT_EQ(handed.count(3), 0u);
    EXPECT_EQ(vorn_thread_data(s.scene(), 1), data);
    EXPECT_STREQ(data + offset, "live");

    // Setting a live slot up again zeroes its block in place: pointers into it stay valid.
    ASSERT_TRUE(vorn_scene_thread_init(s.scene(), 1));
    EXPECT_EQ(vorn_thread_data(s.scene(), 1), data);
    EXPECT_EQ(data[offset], 0);
    vorn_release_primary_ray(s.scene(), ray);
    vorn_release_primary_ray(s.scene(), ahead);

    // An ended slot takes its context with it; its number is free again and a new primary ray
    // works on the new block.
    vorn_scene_thread_exit(s.scene(), 1);
    EXPECT_EQ(vorn_thread_data(s.scene(), 1), nullptr);
    vornRay* again = vorn_get_primary_ray(s.scene(), 1, VORN_RAY_CAMERA);
    ASSERT_NE(again, nullptr);
    EXPECT_NE(again->thread_data, nullptr);
    EXPECT_EQ(again->thread_data, vorn_thread_data(s.scene(), 1));
    EXPECT_NE(again->scratch(64), nullptr);
    vorn_release_primary_ray(s.scene(), again);
}

TEST(Threads, StartJoinLockAndBarrier) {
    constexpr int kThreads = 4;
    constexpr int kRounds = 50;
    struct Shared {
        vornLock* lock = vorn_lock_alloc();
        vornBarrier* barrier = vorn_barrier_alloc();
        long counter = 0;
        std::atomic<int> arrived{0};
        std::atomic<bool> early{false};
    } shared;
    auto body = [](void* arg) {
        auto* sh = static_cast<Shared*>(arg);
        for (int r = 0; r < kRounds; ++r) {
            vorn_lock(sh->lock);
            ++sh->counter;
            vorn_unlock(sh->lock);
            sh->arrived.fetch_add(1);
            vorn_barrier_wait(sh->barrier, kThreads);
            // Nobody passes round r before all have arrived in it.
            if (sh->arrived.load() < (r + 1) * kThreads) sh->early = true;
            vorn_barrier_wait(sh->barrier, kThreads);
        }
    };
    uint64_t handles[kThreads];
    for (auto& h : handles) ASSERT_EQ(vorn_thread_start(body, &shared, &h, 0), 0);
    for (auto h : handles) vorn_thread_join(h);
    EXPECT_EQ(shared.counter, kThreads * kRounds);
    EXPECT_FALSE(shared.early.load());
    vorn_lock_free(shared.lock);
    vorn_barrier_free(shared.barrier);
}

class CountingTask : public vornTask {
public:
    explicit CountingTask(std::atomic<int>& n, std::atomic<int>& bad, vornScene* scene)
        : n_(n), bad_(bad), scene_(scene) {}
    void run(int worker) override {
        if (!vorn_thread_data(scene_, worker)) bad_.fetch_add(1);
        vorn_sleep(1);
        n_.fetch_add(1);
    }

private:
    std::atomic<int>& n_;
    std::atomic<int>& bad_;
    vornScene* scene_;
};

TEST(Tasks, BarrierWaitsForEveryQueuedTask) {
    Session s;
    s.scene()->options.threads = 3;
    std::atomic<int> done{0}, bad{0};
    for (int i = 0; i < 40; ++i)
        vorn_add_thread_task(s.scene(), new CountingTask(done, bad, s.scene()), true);
    vorn_thread_barrier(s.scene());
    EXPECT_EQ(done.load(), 40);
    EXPECT_EQ(bad.load(), 0);
}

}  // namespace
