#include <gtest/gtest.h>

#include <QAction>
#include <QFile>
#include <QSignalSpy>
#include <QTest>
#include <QThread>

#include "nactionstate.h"

namespace {

TEST(ActionState, NotCheckableIgnoresSetChecked) {
    NActionState state(false);
    QSignalSpy spy(&state, &NActionState::checkStateChanged);
    state.setChecked(true);
    EXPECT_FALSE(state.checked());
    EXPECT_EQ(spy.count(), 0);
}

TEST(ActionState, DisablingTwiceEmitsOnceAndReachesEveryAction) {
    NActionState state(false);
    QAction* first = state.createAction();
    QAction* second = state.createAction();
    EXPECT_EQ(first->parent(), &state);
    EXPECT_TRUE(first->isEnabled());
    EXPECT_EQ(first->data().value<QPointer<NActionState>>().data(), &state);
    QSignalSpy spy(&state, &NActionState::enabledStateChanged);
    state.setEnabled(false);
    state.setEnabled(false);
    EXPECT_EQ(spy.count(), 1);
    EXPECT_FALSE(first->isEnabled());
    EXPECT_FALSE(second->isEnabled());
}

TEST(ActionState, ToggledActionUpdatesTheOthers) {
    NActionState state(true);
    QAction* first = state.createAction();
    QAction* second = state.createAction();
    EXPECT_TRUE(first->isCheckable());
    QSignalSpy triggered(&state, &NActionState::triggered);
    first->trigger();
    EXPECT_TRUE(state.checked());
    EXPECT_TRUE(second->isChecked());
    EXPECT_EQ(triggered.count(), 1);
    EXPECT_EQ(triggered.at(0).at(0), QVariant(true));
    state.setChecked(false);
    EXPECT_FALSE(first->isChecked());
    EXPECT_FALSE(second->isChecked());
}

TEST(ActionState, AsyncCallsArriveOnTheObjectsThread) {
    NActionState state(true);
    QThread* changedOn = nullptr;
    QObject::connect(&state, &NActionState::enabledStateChanged,
                     [&] { changedOn = QThread::currentThread(); });
    QThread* worker = QThread::create([&] {
        state.setEnabledAsync(false);
        state.setCheckedAsync(true);
    });
    worker->start();
    ASSERT_TRUE(worker->wait(10000));
    delete worker;
    EXPECT_TRUE(state.enabled());
    EXPECT_TRUE(QTest::qWaitFor([&] { return !state.enabled() && state.checked(); }));
    EXPECT_EQ(changedOn, state.thread());
}

TEST(AdaptiveTimer, IntervalDoublesUpToTheCeiling) {
    NAdaptiveTimer timer(1000);
    EXPECT_FALSE(timer.isSingleShot());
    // Follows the doubling through the timeouts without real waiting.
    timer.setInterval(100);
    QList<int> intervals;
    for (int i = 0; i < 5; ++i) {
        QMetaObject::invokeMethod(&timer, "timeout", Qt::DirectConnection);
        intervals << timer.interval();
    }
    EXPECT_EQ(intervals, (QList<int>{200, 400, 800, 1600, 1600}));
}

TEST(AdaptiveTimer, DoublingOfZeroGivesOneMillisecond) {
    NAdaptiveTimer timer(1000);
    timer.setInterval(0);
    QMetaObject::invokeMethod(&timer, "timeout", Qt::DirectConnection);
    EXPECT_EQ(timer.interval(), 1);
}

TEST(AdaptiveTimer, RealTimeoutsDouble) {
    NAdaptiveTimer timer(40);
    timer.setInterval(10);
    timer.start();
    QList<int> intervals;
    QObject::connect(&timer, &QTimer::timeout, [&] { intervals << timer.interval(); });
    EXPECT_TRUE(QTest::qWaitFor([&] { return intervals.size() >= 3; }, 10000));
    ASSERT_GE(intervals.size(), 3);
    EXPECT_EQ(intervals.mid(0, 3), (QList<int>{20, 40, 40}));
}

TEST(AdaptiveTimer, NewIntervalAimsFromThePreviousStart) {
    struct Case {
        int requested;
        bool overdue;
    };
    for (const Case c : {Case{500, false}, Case{250, true}}) {
        SCOPED_TRACE(c.requested);
        NAdaptiveTimer timer(1000);
        timer.start(1000);
        // Wait until at least 300 ms have run on the timer (a loaded machine may take longer).
        ASSERT_TRUE(QTest::qWaitFor([&] { return timer.remainingTime() <= 700; }, 10000));
        const int elapsed = 1000 - timer.remainingTime();
        if (elapsed >= 490) GTEST_SKIP() << "the machine stalled past the case's moment";
        EXPECT_EQ(timer.setNewInterval(c.requested), c.overdue);
        if (c.overdue) {
            EXPECT_EQ(timer.interval(), c.requested);
        } else {
            // About 200 ms: the next timeout still comes 500 ms after the start.
            EXPECT_NEAR(timer.interval(), c.requested - elapsed, 2);
        }
    }
}

TEST(AdaptiveTimer, StoppedTimerCountsAsOverdue) {
    NAdaptiveTimer timer(1000);
    timer.setInterval(300);
    EXPECT_TRUE(timer.setNewInterval(301));
    EXPECT_EQ(timer.interval(), 301);
    EXPECT_FALSE(timer.setNewInterval(303));
    EXPECT_EQ(timer.interval(), 1);
}

TEST(LibraryResources, InitRegistersThePictures) {
    EXPECT_EQ(vantorwidgets_init_resources(), 1);
    QFile file(QStringLiteral(":/res/hsv.png"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_GT(file.size(), 0);
}

}  // namespace
