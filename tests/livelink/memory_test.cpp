#include <fcntl.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "link_test_support.h"

using link_test::Runtime;

namespace {

uint64_t in_use() {
    uint64_t value = 0;
    vorn_memory_usage(&value, nullptr, nullptr);
    return value;
}

using MemoryRuntime = Runtime;

TEST(LinkRuntime, OnlyTheLastExitStops) {
    ASSERT_EQ(vorn_runtime_count(), 0);
    vorn_runtime_init();
    vornLock* first = vorn_lock_new();
    EXPECT_TRUE(vorn_lock_in_pool(first));
    vorn_runtime_init();  // only counts
    EXPECT_EQ(vorn_runtime_count(), 2);
    vornLock* second = vorn_lock_new();
    EXPECT_EQ(reinterpret_cast<char*>(second) - reinterpret_cast<char*>(first), 64)
        << "a second start set up no new pool";
    vorn_runtime_exit();
    EXPECT_EQ(vorn_runtime_count(), 1);
    void* block = vorn_malloc(16);
    EXPECT_EQ(in_use(), 16u) << "still running after the first exit";
    vorn_free(block);
    vorn_runtime_exit();
    EXPECT_EQ(vorn_runtime_count(), 0);
}

TEST_F(MemoryRuntime, CountsUsePeakAndTotal) {
    void* a = vorn_malloc(100);
    void* b = vorn_malloc(50);
    uint64_t use = 0, peak = 0, total = 0;
    vorn_memory_usage(&use, &peak, &total);
    EXPECT_EQ(use, 150u);
    EXPECT_EQ(peak, 150u);
    EXPECT_EQ(total, 150u);
    vorn_free(a);
    vorn_memory_usage(&use, &peak, &total);
    EXPECT_EQ(use, 50u);
    EXPECT_EQ(peak, 150u);
    vorn_free(b);
    EXPECT_EQ(in_use(), 0u);

    vorn_free(nullptr);
    EXPECT_TRUE(reporter.has('w', "Warning: Trying to free NULL memory?\n"));
    EXPECT_EQ(in_use(), 0u);
}

TEST_F(MemoryRuntime, AlignedBlocks) {
    for (uint64_t alignment : {0u, 1u, 4u, 8u, 16u, 64u, 4096u}) {
        auto* p = static_cast<char*>(vorn_align_alloc(40, alignment));
        ASSERT_NE(p, nullptr) << alignment;
        const uint64_t needed = alignment < 8 ? 8 : alignment;
        EXPECT_EQ(reinterpret_cast<uintptr_t>(p) % needed, 0u) << alignment;
        uint64_t distance = 0;
        std::memcpy(&distance, p - 8, 8);
        EXPECT_GE(distance, 8u);
        EXPECT_LE(distance, needed + 7) << alignment;
        std::memset(p, 0x5A, 40);
        vorn_align_free(p);
        EXPECT_EQ(in_use(), 0u) << "the right block went back, alignment " << alignment;
    }
    EXPECT_EQ(vorn_align_alloc(40, 24), nullptr);
    EXPECT_TRUE(reporter.has('f', "Alignment must be a power of 2\n"));
}

TEST_F(MemoryRuntime, GuardTagsMarkLiveAndReleasedBlocks) {
    vorn_set_guard_tags(1);
    auto* p = static_cast<unsigned char*>(vorn_malloc(24));
    ASSERT_NE(p, nullptr);
    const unsigned char* tag = p - 32 - 4;
    EXPECT_EQ(std::memcmp(tag, "okok", 4), 0);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(p) % alignof(std::max_align_t), 0u) << "aligned as malloc's";
    EXPECT_EQ(p[0], 0xFF) << "a guarded block starts filled";
    vorn_free(p);
    // Released guarded allocations are held back, so the tag can still be read.
    EXPECT_EQ(std::memcmp(tag, "*kok", 4), 0);
    EXPECT_EQ(in_use(), 0u);
    vorn_free(p);
    EXPECT_EQ(reporter.entries().back().level, 'f');
    EXPECT_NE(reporter.entries().back().text.find("Trying to free memory twice?? at "), std::string::npos);
    EXPECT_EQ(in_use(), 0u);

    // Untracked guarded allocations.
    void* g = vorn_guard_alloc(8);
    EXPECT_EQ(std::memcmp(static_cast<char*>(g) - 4, "okok", 4), 0);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(g) % alignof(std::max_align_t), 0u);
    vorn_guard_free(g);
    vorn_guard_free(g);
    EXPECT_NE(reporter.entries().back().text.find("Trying to free memory twice??"), std::string::npos);
    int never = 0;
    vorn_guard_free(&never + 1);
    EXPECT_NE(reporter.entries().back().text.find("Trying to free memory at "), std::string::npos);
    vorn_guard_free(nullptr);
    EXPECT_TRUE(reporter.has('w', "Warning: Freeing NULL memory\n"));
    vorn_set_guard_tags(0);
}

TEST_F(MemoryRuntime, SecondReleaseWithoutGuardTagsIsNamedAndFreesNothing) {
    void* p = vorn_malloc(48);
    vorn_free(p);
    vorn_free(p);
    const auto last = reporter.entries().back();
    EXPECT_EQ(last.level, 'c');
    EXPECT_NE(last.text.find("has already been released? Possible size is 48 bytes"), std::string::npos);
    EXPECT_EQ(in_use(), 0u);
}

TEST(LinkRuntimeDeath, ReleaseOfAnAddressNeverHandedOutAborts) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    struct ToStandardError : vornSilentReporter {
        void fatal(const char* text) override { std::fputs(text, stderr); }
    };
    EXPECT_DEATH(
        {
            vorn_runtime_init();
            static ToStandardError to_stderr;
            vorn_report_set_reporter(&to_stderr);
            static char foreign[64];
            vorn_free(foreign + 32);
        },
        "vorn_free of memory at 0x[0-9a-f]+ not allocated by vorn_malloc\\?\\?");
}

TEST_F(MemoryRuntime, AutoForgetAndBulkRelease) {
    void* a = vorn_malloc(10);
    void* b = vorn_malloc(20);
    void* c = vorn_malloc(30);
    vorn_mark_auto(a);
    vorn_mark_auto(c);
    vorn_free_auto();
    EXPECT_EQ(in_use(), 20u) << "only the two marked blocks went";
    EXPECT_TRUE(reporter.has('n', "Memory free auto\n") || vorn_report_get_verbosity() < 3);
    vornMemoryStats stats{};
    vorn_memory_stats(&stats);
    EXPECT_EQ(stats.other, 20u);

    void* kinds[] = {vorn_malloc_kind(2, 2), vorn_malloc_kind(8, 8), vorn_malloc_kind(16, 16),
                     vorn_malloc_kind(32, 32), vorn_malloc_kind(4, 4)};
    vorn_memory_stats(&stats);
    EXPECT_EQ(stats.kind2, 2u);
    EXPECT_EQ(stats.kind8, 8u);
    EXPECT_EQ(stats.kind16, 16u);
    EXPECT_EQ(stats.kind32, 32u);
    EXPECT_EQ(stats.kind4, 4u);
    EXPECT_EQ(stats.in_use, 82u);

    vorn_forget_all();
    vorn_memory_stats(&stats);
    EXPECT_EQ(stats.in_use, 82u) << "forgotten blocks are still in use";
    EXPECT_EQ(stats.kind2 + stats.kind4 + stats.kind8 + stats.kind16 + stats.kind32 + stats.other, 0u);
    // Forgotten blocks stay valid and go back one by one, leaving the (new) list alone.
    void* after = vorn_malloc(5);
    vorn_free(b);
    for (void* k : kinds) vorn_free(k);
    vorn_memory_stats(&stats);
    EXPECT_EQ(stats.other, 5u);
    vorn_free_all();
    EXPECT_EQ(in_use(), 0u);
    (void)after;
}

TEST_F(MemoryRuntime, Reallocation) {
    auto* p = static_cast<char*>(vorn_realloc(nullptr, 10));
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(in_use(), 10u);
    std::memcpy(p, "0123456789", 10);
    void* other = vorn_malloc(7);  // p is no longer the head
    p = static_cast<char*>(vorn_realloc_kind(p, 4000, 8));
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(std::memcmp(p, "0123456789", 10), 0);
    vornMemoryStats stats{};
    vorn_memory_stats(&stats);
    EXPECT_EQ(stats.kind8, 4000u);
    EXPECT_EQ(stats.in_use, 4007u);

    // A failed reallocation leaves the block, its statistics and its place in the list.
    vorn_set_out_of_memory_handler([](uint64_t) {});
    EXPECT_EQ(vorn_realloc(p, UINT64_MAX / 2), nullptr);
    vorn_memory_stats(&stats);
    EXPECT_EQ(stats.kind8, 4000u);
    EXPECT_EQ(stats.in_use, 4007u);
    EXPECT_NE(reporter.entries().back().text.find("Out of memory (requesting"), std::string::npos);
    EXPECT_EQ(std::memcmp(p, "0123456789", 10), 0);
    vorn_free(p);
    vorn_free(other);
    EXPECT_EQ(in_use(), 0u);

    vorn_set_guard_tags(1);
    auto* g = static_cast<char*>(vorn_malloc(3));
    std::memcpy(g, "abc", 3);
    g = static_cast<char*>(vorn_realloc(g, 2));  // shrinking copies only what fits
    EXPECT_EQ(std::memcmp(g, "ab", 2), 0);
    vorn_free(g);
    vorn_set_guard_tags(0);
    EXPECT_EQ(in_use(), 0u);
}

TEST_F(MemoryRuntime, ReadBlockTakesOnlyAWholeRead) {
    int pipe_ends[2];
    ASSERT_EQ(pipe(pipe_ends), 0);
    ASSERT_EQ(write(pipe_ends[1], "abcdef", 6), 6);
    auto* block = static_cast<char*>(vorn_read_block(pipe_ends[0], 4));
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(std::memcmp(block, "abcd", 4), 0);
    vorn_free(block);
    close(pipe_ends[1]);  // two bytes left, six asked for
    EXPECT_EQ(vorn_read_block(pipe_ends[0], 6), nullptr);
    EXPECT_EQ(in_use(), 0u);
    close(pipe_ends[0]);

    char* copy = vorn_strdup("text");
    EXPECT_STREQ(copy, "text");
    vorn_free(copy);
}

TEST_F(MemoryRuntime, LocksComeFromThePoolFirst) {
    // The runtime's own reports, memory and paths took three slots.
    std::vector<vornLock*> locks;
    for (int i = 0; i < 125; ++i) {
        locks.push_back(vorn_lock_new());
        ASSERT_TRUE(vorn_lock_in_pool(locks.back())) << i;
        EXPECT_EQ(reinterpret_cast<uintptr_t>(locks.back()) % 64, 0u);
    }
    const uint64_t before = in_use();
    vornLock* beyond = vorn_lock_new();
    EXPECT_FALSE(vorn_lock_in_pool(beyond));
    EXPECT_GT(in_use(), before) << "the 129th lock is tracked memory";
    vorn_lock_enter(beyond);
    vorn_lock_enter(beyond);  // recursive, as critical sections are
    vorn_lock_leave(beyond);
    vorn_lock_leave(beyond);
    vorn_lock_delete(beyond);
    EXPECT_EQ(in_use(), before);
    for (vornLock* lock : locks) vorn_lock_delete(lock);  // pool locks stay until the stop
}

TEST(LinkRuntime, WithoutTheRuntimeTheSystemAllocatorServes) {
    ASSERT_EQ(vorn_runtime_count(), 0);
    void* p = vorn_malloc(32);
    ASSERT_NE(p, nullptr);
    vorn_free(p);
    vorn_runtime_init();
    EXPECT_EQ(in_use(), 0u);
    vorn_runtime_exit();
}

}  // namespace
