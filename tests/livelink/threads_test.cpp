#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "link_test_support.h"
#include "solmere_test_paths.h"

using link_test::Runtime;

namespace {

using Threads = Runtime;

TEST(LinkPaths, SearchPathsFromTheEnvironment) {
    setenv("VORNPATH", "a;b\\;;c/;a;", 1);
    vorn_runtime_init();
    unsetenv("VORNPATH");
    ASSERT_EQ(vorn_path_count(), 3);
    EXPECT_STREQ(vorn_path_get(0), "a\\");
    EXPECT_STREQ(vorn_path_get(1), "b\\");
    EXPECT_STREQ(vorn_path_get(2), "c/");
    EXPECT_EQ(vorn_path_get(-1), nullptr);
    EXPECT_EQ(vorn_path_get(3), nullptr);

    const std::string folder = std::filesystem::temp_directory_path().string();
    vorn_path_add("/no/such/folder");
    EXPECT_EQ(vorn_path_count(), 3);
    vorn_path_add(folder.c_str());
    vorn_path_add(folder.c_str());
    ASSERT_EQ(vorn_path_count(), 4);
    EXPECT_EQ(std::string(vorn_path_get(3)), folder + "\\");
    vorn_path_add_raw("/no/such/folder/");
    EXPECT_STREQ(vorn_path_get(4), "/no/such/folder/");
    EXPECT_TRUE(vorn_is_directory(folder.c_str()));
    EXPECT_FALSE(vorn_is_directory("/proc/self/status"));
    vorn_path_clear();
    EXPECT_EQ(vorn_path_count(), 0);
    vorn_runtime_exit();
}

TEST_F(Threads, StackSizeAndCycleCounter) {
    EXPECT_EQ(vorn_thread_get_stack_size(), 2097152);
    vorn_thread_set_stack_size(50000);
    EXPECT_TRUE(
        reporter.has('w', "Warning: Requested stacksize (50000) is below the limit (100000) (ignoring)\n"));
    EXPECT_EQ(vorn_thread_get_stack_size(), 2097152);

    // The counter is process-wide: bring it to 0 first.
    while (vorn_cycle_next(1000000) != 0) {
    }
    int values[4];
    for (int& v : values) v = vorn_cycle_next(3);
    EXPECT_EQ(values[0], 1);
    EXPECT_EQ(values[1], 2);
    EXPECT_EQ(values[2], 0);
    EXPECT_EQ(values[3], 1);
    EXPECT_GE(vorn_processor_count(), 1);
}

struct BarrierRun {
    vornBarrier* barrier;
    std::atomic<int> arrived{0};
    std::atomic<int> passed_early{0};
};

void* barrier_worker(void* argument) {
    auto* run = static_cast<BarrierRun*>(argument);
    for (int round = 1; round <= 2; ++round) {
        run->arrived.fetch_add(1);
        vorn_barrier_wait(run->barrier, 4);
        // Nobody passes a round before all four arrived at it.
        if (run->arrived.load() < 4 * round) run->passed_early.fetch_add(1);
        vorn_barrier_wait(run->barrier, 4);
    }
    return nullptr;
}

TEST_F(Threads, BarrierReleasesOnlyAfterTheLastArrival) {
    BarrierRun run;
    run.barrier = vorn_barrier_new();
    ASSERT_NE(run.barrier, nullptr);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(run.barrier) % 64, 0u);
    vornThreadHandle* handles[3];
    for (auto& handle : handles) ASSERT_EQ(vorn_thread_create(barrier_worker, &run, &handle, 0), 0);
    barrier_worker(&run);
    for (auto* handle : handles) EXPECT_TRUE(vorn_thread_join(handle));
    EXPECT_EQ(run.arrived.load(), 8);
    EXPECT_EQ(run.passed_early.load(), 0);
    vorn_barrier_wait(run.barrier, 1);  // one thread passes at once
    vorn_barrier_delete(run.barrier);
}

TEST_F(Threads, TimedJoinKeepsTheHandleOpen) {
    static std::atomic<bool> release{false};
    release = false;
    vornThreadHandle* handle = nullptr;
    ASSERT_EQ(vorn_thread_create(
                  [](void*) -> void* {
                      while (!release.load()) vorn_sleep(1);
                      return nullptr;
                  },
                  nullptr, &handle, 200000),
              0);
    EXPECT_FALSE(vorn_thread_join_timed(handle, 20));
    release = true;
    EXPECT_TRUE(vorn_thread_join(handle));
}

TEST_F(Threads, Semaphores) {
    vornSemaphore* semaphore = vorn_semaphore_new(2);
    vorn_semaphore_wait(semaphore);
    vorn_semaphore_wait(semaphore);
    vorn_semaphore_post(semaphore);
    vorn_semaphore_wait(semaphore);
    vorn_semaphore_delete(semaphore);
    EXPECT_EQ(reporter.size(), 0u);
}

// The plug-in host program prints the processor count and whether a thread plug-in serves.
std::string run_host(const std::filesystem::path& host) {
    const std::string out = (host.parent_path() / "out.txt").string();
    const std::string command = host.string() + " > " + out;
    EXPECT_EQ(std::system(command.c_str()), 0);
    std::ifstream in(out);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

TEST(LinkThreadPlugin, LoadedOnlyFromTheLibrarysOwnFolder) {
    namespace fs = std::filesystem;
    const fs::path folder = fs::temp_directory_path() / ("link_plugin_" + std::to_string(getpid()));
    fs::create_directories(folder);
    const fs::path bin = fs::path(SOLMERE_BIN_DIR).parent_path() / "test_bin";
    fs::copy_file(bin / "livelink_plugin_host", folder / "livelink_plugin_host",
                  fs::copy_options::overwrite_existing);

    // Without the plug-in (even with one in the working folder) the system's threads serve.
    const fs::path work = folder / "work";
    fs::create_directories(work);
    fs::copy_file(bin / "vornwinpar_test.so", work / "vornwinpar.so", fs::copy_options::overwrite_existing);
    const fs::path old = fs::current_path();
    fs::current_path(work);
    const std::string without = run_host(folder / "livelink_plugin_host");
    fs::current_path(old);
    EXPECT_EQ(without.rfind("plugin 0 threads ", 0), 0u) << without;
    EXPECT_EQ(without.find("Warning"), std::string::npos) << "a missing plug-in is silent";

    fs::copy_file(bin / "vornwinpar_test.so", folder / "vornwinpar.so", fs::copy_options::overwrite_existing);
    const std::string with = run_host(folder / "livelink_plugin_host");
    EXPECT_EQ(with, "plugin 1 threads 3 created 1 ran 1 joined 1\n");
    fs::remove_all(folder);
}

}  // namespace
