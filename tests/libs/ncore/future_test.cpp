#include <NFuture.h>
#include <gtest/gtest.h>

#include <QThread>
#include <atomic>
#include <cmath>
#include <thread>

#include "test_support.h"

TEST(NFuture, DefaultFutureHasCompleted) {
    ensureApp();
    NFuture<void> f;
    EXPECT_FLOAT_EQ(f.completionPercentage(), 1.0f);
    int finished = 0;
    QObject::connect(static_cast<NFutureBaseImpl*>(f.signalObject()), &NFutureBaseImpl::finished,
                     [&] { ++finished; });
    f.wait();  // returns at once and tells once more
    EXPECT_EQ(finished, 1);
}

TEST(NFuture, CompletesWhenItsPromiseIsFulfilled) {
    ensureApp();
    NPromise<void> p;
    NFuture<void> f = p.future();
    int completions = 0;
    int finished = 0;
    f.setOnFutureCompleted([&] { ++completions; });
    QObject::connect(static_cast<NFutureBaseImpl*>(f.signalObject()), &NFutureBaseImpl::finished,
                     [&] { ++finished; });
    EXPECT_FLOAT_EQ(f.completionPercentage(), 0.0f);
    p.fulfill();
    p.fulfill();  // only once
    EXPECT_EQ(completions, 1);
    EXPECT_EQ(finished, 1);
    EXPECT_FLOAT_EQ(f.completionPercentage(), 1.0f);
}

TEST(NFuture, AggregateCountsEveryStateAndCopiesRecount) {
    ensureApp();
    NPromise<void> a, b, c;
    NFuture<void> all = NFuture<void>::makeAggregate({a.future(), b.future(), c.future()});
    int completions = 0;
    all.setOnFutureCompleted([&] { ++completions; });
    a.fulfill();
    EXPECT_NEAR(all.completionPercentage(), 1.0f / 3.0f, 1e-6);

    NFuture<void> copy = all;  // counted again from the states
    EXPECT_NEAR(copy.completionPercentage(), 1.0f / 3.0f, 1e-6);
    b.fulfill();
    c.fulfill();
    EXPECT_FLOAT_EQ(all.completionPercentage(), 1.0f);
    EXPECT_FLOAT_EQ(copy.completionPercentage(), 1.0f);
    EXPECT_EQ(completions, 2);  // the original's function and the copy of it
}

TEST(NFuture, AggregateOfNoFutures) {
    ensureApp();
    NFuture<void> none = NFuture<void>::makeAggregate({});
    int completions = 0;
    int finished = 0;
    none.setOnFutureCompleted([&] { ++completions; });
    QObject::connect(static_cast<NFutureBaseImpl*>(none.signalObject()), &NFutureBaseImpl::finished,
                     [&] { ++finished; });
    EXPECT_TRUE(std::isnan(none.completionPercentage()));
    none.wait();
    EXPECT_EQ(finished, 1);
    EXPECT_EQ(completions, 0);
}

TEST(NFuture, SameStateListedTwiceCountsTwice) {
    ensureApp();
    NPromise<void> a, b;
    NFuture<void> fa = a.future();
    NFuture<void> twice = NFuture<void>::makeAggregate({fa, fa, b.future()});
    int completions = 0;
    twice.setOnFutureCompleted([&] { ++completions; });
    a.fulfill();
    EXPECT_NEAR(twice.completionPercentage(), 2.0f / 3.0f, 1e-6);
    EXPECT_EQ(completions, 0);
    b.fulfill();
    EXPECT_EQ(completions, 1);

    NPromise<void> c;
    NFuture<void> fc = c.future();
    NFuture<void> onlyTwice = NFuture<void>::makeAggregate({fc, fc});
    int done = 0;
    onlyTwice.setOnFutureCompleted([&] { ++done; });
    c.fulfill();
    EXPECT_EQ(done, 1);
}

TEST(NFuture, AssignmentToItselfChangesNothing) {
    ensureApp();
    NPromise<void> a, b;
    NFuture<void> f = NFuture<void>::makeAggregate({a.future(), b.future()});
    a.fulfill();
    QObject* before = f.signalObject();
    auto& self = f;
    f = self;
    EXPECT_EQ(f.signalObject(), before);
    EXPECT_FLOAT_EQ(f.completionPercentage(), 0.5f);
}

TEST(NFuture, MoveLeavesTheSourceWithoutStates) {
    ensureApp();
    NPromise<void> a;
    NFuture<void> src = a.future();
    int completions = 0;
    src.setOnFutureCompleted([&] { ++completions; });
    NFuture<void> moved(std::move(src));
    a.fulfill();
    EXPECT_EQ(completions, 1);
    EXPECT_FLOAT_EQ(moved.completionPercentage(), 1.0f);
    NFuture<void> target;
    target = std::move(moved);
    EXPECT_FLOAT_EQ(target.completionPercentage(), 1.0f);
}

TEST(NFuture, WaitReturnsWhenAnotherThreadFulfils) {
    ensureApp();
    NPromise<void> p;
    NFuture<void> f = p.future();
    std::atomic<bool> completedOnWorker{false};
    const auto mainThread = std::this_thread::get_id();
    f.setOnFutureCompleted([&] { completedOnWorker = std::this_thread::get_id() != mainThread; });
    std::thread worker([&] {
        QThread::msleep(20);
        p.fulfill();
    });
    f.wait();
    worker.join();
    EXPECT_FLOAT_EQ(f.completionPercentage(), 1.0f);
    EXPECT_TRUE(completedOnWorker.load());  // the completion runs on the fulfilling thread
}
