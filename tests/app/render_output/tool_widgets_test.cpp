/*
 * Checks that single tool widgets keep their controls, stored value and signals in step. Each test
 * changes a value through a control or a setter, then reads the other controls and counts the
 * signals. A setter called with notify off must change the value without a signal, and a refused
 * value must leave both untouched.
 */
#include "tool_widgets.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QSignalSpy>
#include <QTabBar>

#include "international_double_spin_box.h"
#include "p_tab_bar.h"
#include "p_widgets.h"

using namespace render_output;

TEST(ExposureWidget, SpinBoxAndSliderFollowEachOther) {
    ExposureWidget w;
    // The slider counts ten-thousandths of the exposure: 200 is 0.02 and 5000 is 0.5.
    EXPECT_EQ(w.slider()->value(), 200);
    QSignalSpy spy(&w, &ExposureWidget::exposureChanged);
    w.spinBox()->setValue(0.5);
    EXPECT_EQ(w.slider()->value(), 5000);
    w.slider()->setValue(1234);
    EXPECT_DOUBLE_EQ(w.spinBox()->value(), 0.1234);
    EXPECT_FLOAT_EQ(w.exposure(), 0.1234f);
    // Each change moves the other control too, yet is reported once.
    EXPECT_EQ(spy.count(), 2);
    w.setExposure(0.02f, false);
    EXPECT_EQ(w.slider()->value(), 200);
    EXPECT_EQ(spy.count(), 2);
}

TEST(MinMaxWidget, LoweringMaximumBelowMinimumPushesIt) {
    MinMaxWidget w(QStringLiteral("Range"));
    w.setMinimum(400.0, false);
    QSignalSpy spy(&w, &MinMaxWidget::rangeChanged);
    // The maximum falls below the minimum of 400, which follows it down to 300. One signal carries
    // both new limits, so a listener never sees a reversed range.
    w.maximumBox()->setValue(300.0);
    ASSERT_EQ(spy.count(), 1);
    EXPECT_EQ(spy[0][0].toDouble(), 300.0);
    EXPECT_EQ(spy[0][1].toDouble(), 300.0);
    EXPECT_EQ(w.minimum(), 300.0);
    EXPECT_EQ(w.minimumLabel()->text(), QStringLiteral("minimum"));
}

TEST(MinMaxWidget, SyncFromEqualRangeEmitsNothing) {
    MinMaxWidget a(QStringLiteral("A")), b(QStringLiteral("B"));
    QSignalSpy spy(&a, &MinMaxWidget::rangeChanged);
    EXPECT_TRUE(a.syncFrom(&b, true));
    EXPECT_EQ(spy.count(), 0);
    // The title is taken over even when the ranges are equal and no signal is sent.
    EXPECT_EQ(a.titleLabel()->text(), QStringLiteral("B"));
    b.setMaximum(800.0, false);
    EXPECT_TRUE(a.syncFrom(&b, true));
    EXPECT_EQ(spy.count(), 1);
    ExposureWidget e;
    EXPECT_FALSE(a.syncFrom(&e, true));
}

TEST(MonthSelectionWidget, WrapsAndRejectsOutOfRange) {
    MonthSelectionWidget w;
    ASSERT_TRUE(w.setMonth(12, false));
    QSignalSpy spy(&w, &MonthSelectionWidget::monthSelected);
    // Stepping up from December wraps to January and is reported as month 1.
    w.spinBox()->stepUp();
    ASSERT_EQ(spy.count(), 1);
    EXPECT_EQ(spy[0][0].toInt(), 1);
    EXPECT_FALSE(w.setMonth(13, true));
    EXPECT_EQ(w.month(), 1);
    EXPECT_EQ(spy.count(), 1);
}

TEST(ModeBar, ProgressTitleAndModes) {
    ModeBar bar;
    // The percentage is cut, not rounded: 0.426 gives 42.
    bar.setModeProgress(ModeBar::Zones, 0.426);
    EXPECT_EQ(bar.tabBar()->tabText(1), QStringLiteral("Zones [42%]"));
    bar.resetModeText(ModeBar::Zones);
    EXPECT_EQ(bar.tabBar()->tabText(1), QStringLiteral("Zones"));
    EXPECT_EQ(bar.currentMode(), ModeBar::Camera);
    EXPECT_EQ(bar.modeAt(-1), ModeBar::None);
    QSignalSpy spy(&bar, &ModeBar::modeChanged);
    // Zones is not the current mode, so nothing is announced. Camera is, and it is announced
    // although the mode did not change.
    bar.announceMode(ModeBar::Zones, true);
    EXPECT_EQ(spy.count(), 0);
    bar.announceMode(ModeBar::Camera, true);
    EXPECT_EQ(spy.count(), 1);
}
