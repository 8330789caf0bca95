#include <NDelayRunner.h>
#include <NMainThreadCallback.h>
#include <NSignalTask.h>
#include <gtest/gtest.h>
#include <ntask/NTaskSingleThreadGroup.h>

#include <QCoreApplication>
#include <QThread>
#include <QThreadPool>
#include <atomic>
#include <memory>

#include "test_support.h"

TEST(NMainThreadCallback, RunsOnTheMainThreadInOrder) {
    ensureApp();
    QStringList order;
    std::atomic<int> destroyed{0};
    QThread* mainThread = QCoreApplication::instance()->thread();
    bool allOnMain = true;
    QThreadPool::globalInstance()->start([&] {
        for (int i = 0; i < 3; ++i) {
            auto* cb = new NMainThreadCallback(
                [&, i] {
                    allOnMain = allOnMain && QThread::currentThread() == mainThread;
                    order.append(QString::number(i));
                },
                nullptr);
            QObject::connect(cb, &QObject::destroyed, [&] { ++destroyed; });
        }
    });
    // The main thread runs no events until the pool thread is done, so the
    // connections above are in place before any callback can run.
    QThreadPool::globalInstance()->waitForDone();
    // A callback made on a pool thread must still be deleted, on the main thread.
    ASSERT_TRUE(waitUntil([&] { return destroyed == 3; }));
    EXPECT_EQ(order, QStringList({"0", "1", "2"}));
    EXPECT_TRUE(allOnMain);
}

TEST(NMainThreadCallback, GoneContextSkipsTheFunctionButFreesTheCallback) {
    ensureApp();
    auto context = std::make_unique<QObject>();
    bool ran = false;
    bool destroyed = false;
    auto* cb = new NMainThreadCallback([&] { ran = true; }, context.get());
    QObject::connect(cb, &QObject::destroyed, [&] { destroyed = true; });
    context.reset();
    ASSERT_TRUE(waitUntil([&] { return destroyed; }));
    EXPECT_FALSE(ran);

    QObject alive;
    bool ranWithContext = false;
    new NMainThreadCallback([&] { ranWithContext = true; }, &alive);
    EXPECT_TRUE(waitUntil([&] { return ranWithContext; }));
}

TEST(NSignalTask, SignalsFromTheWorkerThread) {
    ensureApp();
    NSignalTask task;  // not delete-on-done: it stays with its creator
    std::atomic<bool> signaled{false};
    std::atomic<bool> onWorker{false};
    QObject::connect(
        &task, &NSignalTask::signaled, &task,
        [&] {
            onWorker = QThread::currentThread() != QCoreApplication::instance()->thread();
            signaled = true;
        },
        Qt::DirectConnection);
    NTaskSingleThreadGroup group;
    group.addTask(&task);
    group.join();
    EXPECT_TRUE(signaled.load());
    EXPECT_TRUE(onWorker.load());
}

TEST(QtDelayRunner, RunsEverythingTogetherAfterTheLastCall) {
    ensureApp();
    QtDelayRunner runner;
    QObject context;
    QStringList ran;
    runner.delayRun(
        &context, [&] { ran.append("first"); }, 100000);
    runner.delayRun(
        &context, [&] { ran.append("second"); }, 0);  // restarts the timer with 0 ms
    runner.delayRun(
        nullptr, [&] { ran.append("no context"); }, 0);
    {
        QObject gone;
        runner.delayRun(
            &gone, [&] { ran.append("gone"); }, 0);
    }
    ASSERT_TRUE(waitUntil([&] { return !ran.isEmpty(); }));
    EXPECT_EQ(ran, QStringList({"first", "second"}));
}

TEST(QtDelayRunner, CancelBeforeTheBatchRunsNothing) {
    ensureApp();
    QtDelayRunner runner;
    QObject context;
    bool ran = false;
    bool marker = false;
    runner.delayRun(
        &context, [&] { ran = true; }, 0);
    runner.cancelRuns();
    QtDelayRunner other;
    other.delayRun(
        &context, [&] { marker = true; }, 0);
    ASSERT_TRUE(waitUntil([&] { return marker; }));
    EXPECT_FALSE(ran);
}

TEST(ManualDelayRunner, RunsOnRequestAndQueuesWorkForTheNextBatch) {
    ensureApp();
    ManualDelayRunner runner;
    QObject context;
    QStringList ran;
    runner.delayRun(
        &context,
        [&] {
            ran.append("a");
            runner.delayRun(
                &context, [&] { ran.append("later"); }, 0);
        },
        0);
    runner.delayRun(
        &context, [&] { ran.append("b"); }, 0);
    EXPECT_TRUE(runner.hasQueue());
    runner.runQueued();
    EXPECT_EQ(ran, QStringList({"a", "b"}));
    EXPECT_TRUE(runner.hasQueue());
    runner.runQueued();
    EXPECT_EQ(ran, QStringList({"a", "b", "later"}));
    EXPECT_FALSE(runner.hasQueue());
}

TEST(ManualDelayRunner, DestroyedContextStaysQueuedUntilDroppedUnrun) {
    ensureApp();
    ManualDelayRunner runner;
    bool ran = false;
    auto context = std::make_unique<QObject>();
    runner.delayRun(
        context.get(), [&] { ran = true; }, 0);
    runner.delayRun(
        nullptr, [&] { ran = true; }, 0);
    context.reset();
    EXPECT_TRUE(runner.hasQueue());
    runner.runQueued();
    EXPECT_FALSE(ran);
    EXPECT_FALSE(runner.hasQueue());
}
