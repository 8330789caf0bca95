/*
 * Checks the task group and the task queue with tasks that wrap a lambda and count their own
 * destruction, so running and freeing can be verified separately. A test adds work from its own
 * thread, calls join, and then reads what the tasks left behind. Where a task has to be under way
 * at a known moment, a gate blocks the worker inside it. The last test follows the hold and
 * release callbacks around blocking render tasks.
 */
#include <gtest/gtest.h>
#include <ntask/NTask.h>
#include <ntask/NTaskQueue.h>
#include <ntask/NTaskSingleThreadGroup.h>

#include <atomic>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace {

// A task that runs a function and counts its own destruction.
class FunctionTask : public NTask {
public:
    FunctionTask(std::function<void()> f, bool deleteOnDone, std::atomic<int>* destroyed = nullptr)
        : f_(std::move(f)), destroyed_(destroyed) {
        setDeleteOnDone(deleteOnDone);
    }
    ~FunctionTask() override {
        if (destroyed_) ++*destroyed_;
    }

protected:
    void execute() override { f_(); }

private:
    std::function<void()> f_;
    // Not owned, and null where a test does not count. It is written from the task's destructor,
    // so it has to exist until the task is gone.
    std::atomic<int>* destroyed_;
};

// A gate that a task waits on until the test opens it.
struct Gate {
    std::mutex m;
    std::condition_variable cv;
    bool open = false;
    bool entered = false;
    // Called by the task: reports that it is running, then blocks. One condition variable serves
    // both waits, so each tests its own flag, and a release that came earlier is not missed.
    void waitOpen() {
        std::unique_lock l(m);
        entered = true;
        cv.notify_all();
        cv.wait(l, [&] { return open; });
    }
    void waitEntered() {
        std::unique_lock l(m);
        cv.wait(l, [&] { return entered; });
    }
    void release() {
        std::lock_guard l(m);
        open = true;
        cv.notify_all();
    }
};

}  // namespace

TEST(NTaskSingleThreadGroup, RunsTasksStrictlyInOrderOnOneThread) {
    NTaskSingleThreadGroup group;
    std::vector<int> order;
    std::vector<std::thread::id> threads;
    std::atomic<int> destroyed{0};
    constexpr int n = 500;
    std::list<NTask*> batch;
    for (int i = 0; i < n; ++i) {
        auto* t = new FunctionTask(
            [&, i] {
                // No lock is needed as long as the group keeps to one thread, and the test reads
                // the vectors only after join.
                order.push_back(i);
                threads.push_back(std::this_thread::get_id());
            },
            true, &destroyed);
        // Every third task is held back and goes in as a batch just before the next single one: 0
        // waits, then {0} and 1 are added, then an empty batch and 2.
        if (i % 3 == 0)
            batch.push_back(t);
        else {
            group.addTasks(batch);
            // Emptied so that no task pointer is handed over twice.
            batch.clear();
            group.addTask(t);
        }
    }
    // The last i is 499, and 499 % 3 is 1, so this batch is empty and has to be accepted as such.
    group.addTasks(batch);
    group.join();

    ASSERT_EQ(order.size(), size_t(n));
    std::vector<int> expected;
    // Batches are added before the single task that follows them.
    std::list<int> pending;
    // Replays the adding loop without a group. A batch holds one task at most, so the result is
    // simply 0, 1, 2 up to 499.
    for (int i = 0; i < n; ++i) {
        if (i % 3 == 0)
            pending.push_back(i);
        else {
            expected.insert(expected.end(), pending.begin(), pending.end());
            pending.clear();
            expected.push_back(i);
        }
    }
    expected.insert(expected.end(), pending.begin(), pending.end());
    EXPECT_EQ(order, expected);
    for (auto id : threads) {
        EXPECT_EQ(id, threads.front());
        EXPECT_NE(id, std::this_thread::get_id());
    }
    // Read right after join, so the last task has to be deleted, not just run, before join
    // returns.
    EXPECT_EQ(destroyed.load(), n);  // delete-on-done tasks are deleted after running
}

TEST(NTaskSingleThreadGroup, JoinWaitsForEverythingAddedSoFar) {
    NTaskSingleThreadGroup group;
    std::atomic<int> ran{0};
    for (int i = 0; i < 50; ++i)
        group.addTask(new FunctionTask(
            [&] {
                // Gives up the time slice, which makes it likelier that join starts while tasks
                // are still pending.
                std::this_thread::yield();
                ++ran;
            },
            true));
    group.join();
    EXPECT_EQ(ran.load(), 50);
    group.join();  // nothing pending: returns at once
    EXPECT_EQ(ran.load(), 50);
}

TEST(NTaskSingleThreadGroup, TaskNotDeleteOnDoneStaysWithItsCreator) {
    std::atomic<int> destroyed{0};
    std::atomic<int> ran{0};
    // Lives on the stack, so a delete by the group would be undefined behaviour. It is declared
    // outside the block to outlive the group.
    FunctionTask keep([&] { ++ran; }, false, &destroyed);
    {
        NTaskSingleThreadGroup group;
        group.addTask(&keep);
        group.addTask(nullptr);  // ignored
        // The block ends after this, so the checks below also cover the group's destructor.
        group.join();
    }
    EXPECT_EQ(ran.load(), 1);
    EXPECT_EQ(destroyed.load(), 0);
}

TEST(NTaskSingleThreadGroup, NoTaskRunsAfterTheDestructorReturns) {
    Gate gate;
    std::atomic<int> ranAfter{0};
    std::atomic<int> destroyed{0};
    std::atomic<bool> destructorReturned{false};
    std::atomic<bool> ranAfterDestruction{false};
    auto group = std::make_unique<NTaskSingleThreadGroup>();
    group->addTask(new FunctionTask([&] { gate.waitOpen(); }, true, &destroyed));
    for (int i = 0; i < 20; ++i)
        group->addTask(new FunctionTask(
            [&] {
                if (destructorReturned) ranAfterDestruction = true;
                ++ranAfter;
            },
            true, &destroyed));
    // Without this wait the group could be destroyed before its first task had started, and no
    // running task would be tested.
    gate.waitEntered();
    // Opened from another thread because reset blocks until the gated task ends. The gate may open
    // before reset begins, so some of the 20 tasks may run, and their number is not checked.
    std::thread opener([&] { gate.release(); });
    group.reset();  // waits for the running task, drops the rest
    destructorReturned = true;
    opener.join();
    EXPECT_FALSE(ranAfterDestruction.load());
    // The gated task and the 20 behind it make 21, whether they ran or were dropped.
    EXPECT_EQ(destroyed.load(), 21);  // dropped delete-on-done tasks are still freed
}

TEST(NTaskSingleThreadGroup, JoinFromOwnTaskDoesNotDeadlock) {
    NTaskSingleThreadGroup group;
    std::atomic<bool> done{false};
    group.addTask(new FunctionTask(
        [&] {
            // The task calling join is itself unfinished, so waiting for all tasks here would
            // never end.
            group.join();
            done = true;
        },
        true));
    group.join();
    EXPECT_TRUE(done.load());
}

TEST(NTaskSingleThreadGroup, ThrowingTaskDoesNotStopTheGroup) {
    NTaskSingleThreadGroup group;
    std::atomic<int> ran{0};
    // An exception that left the worker thread would end the whole process. The second task shows
    // that the worker goes on.
    group.addTask(new FunctionTask([] { throw std::runtime_error("boom"); }, true));
    group.addTask(new FunctionTask([&] { ++ran; }, true));
    group.join();
    EXPECT_EQ(ran.load(), 1);
}

TEST(NTaskQueue, BlockingRenderTasksRunInOrderWhileRenderingIsHeld) {
    NTaskQueue queue;
    std::mutex m;
    std::vector<std::string> log;
    auto note = [&](std::string s) {
        // The callbacks and tasks need not run on the test's thread, so the log is locked.
        std::lock_guard l(m);
        log.push_back(std::move(s));
    };
    queue.setRenderHold([&] { note("hold"); }, [&] { note("release"); });
    // A null task is refused and leaves no hold or release in the log.
    EXPECT_FALSE(queue.addBlockingRenderTask(nullptr));
    for (int i = 0; i < 3; ++i)
        EXPECT_TRUE(queue.addBlockingRenderTask(
            new FunctionTask([&, i] { note("task" + std::to_string(i)); }, true)));
    // The log is compared right after this, so join has to wait for the last release and not only
    // for the last task.
    queue.join();
    // Each task gets its own hold and release, three entries per task and nine in all; one hold
    // around all three would fail here.
    const std::vector<std::string> expected{"hold",    "task0", "release", "hold",   "task1",
                                            "release", "hold",  "task2",   "release"};
    EXPECT_EQ(log, expected);
}
