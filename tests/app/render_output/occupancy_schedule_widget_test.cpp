/*
 * Checks how an occupancy schedule widget keeps its choice and its two times consistent, and when
 * it reports a change. A change starts a single delay timer in the widget, and scheduleChanged
 * carries a new filter once that timer runs out, so the tests look at the timer for what is
 * pending and wait in the event loop for the signal. Calls that take a notify flag of false must
 * leave the timer idle. Start and end push each other so that start is not later than end.
 */
#include "occupancy_schedule_widget.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QButtonGroup>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

#include "p_time_edit.h"

using namespace render_output;
using cbdm::occupancy::CustomFilter;
using cbdm::occupancy::DovuvudaHoursFilter;
using cbdm::occupancy::Filter;

namespace {

// Unpacks the first argument of emission i, which must exist. A value of another type gives a null
// pointer, so the casts in the tests fail along with it.
std::shared_ptr<Filter> filterAt(const QSignalSpy& spy, int i) {
    return spy.at(i).at(0).value<std::shared_ptr<Filter>>();
}

// Finds the delay timer by type. findChild() searches the whole tree below the widget and returns
// one match, so another QTimer in there could be picked up instead.
QTimer* delayOf(const OccupancyScheduleWidget& w) {
    return w.findChild<QTimer*>();
}

}  // namespace

TEST(OccupancyScheduleWidget, StartsWithDaylightHoursAndOfficeTimes) {
    OccupancyScheduleWidget w;
    EXPECT_EQ(w.checkedSchedule(), OccupancyScheduleWidget::DovuvudaHours);
    EXPECT_EQ(w.group()->button(0)->text(), QStringLiteral("All Daylight Hours"));
    EXPECT_EQ(w.group()->button(1)->text(), QStringLiteral("Custom"));
    EXPECT_EQ(w.startTime(), QTime(9, 0));
    EXPECT_EQ(w.endTime(), QTime(17, 0));
    EXPECT_EQ(w.startEdit()->displayFormat(), QStringLiteral("hh:mm"));
    EXPECT_FALSE(w.customTimes()->isEnabled());
}

TEST(OccupancyScheduleWidget, StartEditedPastEndDragsEndAndEmitsOnceAfterQuiet) {
    OccupancyScheduleWidget w;
    // Chosen silently and before the spy exists, so only the two edits below can cause an
    // emission.
    w.selectSchedule(OccupancyScheduleWidget::Custom, false);
    QSignalSpy spy(&w, &OccupancyScheduleWidget::scheduleChanged);
    w.startEdit()->setTime(QTime(17, 30));
    // Each edit pushes the end along, from 17:00 to 17:30 and then 18:00, and both fall within one
    // 300 ms delay.
    w.startEdit()->setTime(QTime(18, 0));
    EXPECT_EQ(w.endTime(), QTime(18, 0));
    EXPECT_EQ(spy.count(), 0);
    ASSERT_TRUE(delayOf(w)->isActive());
    EXPECT_EQ(delayOf(w)->interval(), 300);
    ASSERT_TRUE(spy.wait(3000));
    // Longer than the 300 ms delay, so a second emission left over from the first edit would be
    // caught by the count.
    QTest::qWait(350);
    ASSERT_EQ(spy.count(), 1);
    const auto custom = std::dynamic_pointer_cast<CustomFilter>(filterAt(spy, 0));
    ASSERT_TRUE(custom);
    EXPECT_EQ(custom->start(), QTime(18, 0));
    // Equal start and end are allowed; the end is moved up to the start and no further.
    EXPECT_EQ(custom->end(), QTime(18, 0));
}

TEST(OccupancyScheduleWidget, EndEditedBeforeStartDragsStart) {
    OccupancyScheduleWidget w;
    // Earlier than the initial start of 09:00, which therefore moves back to 08:00.
    w.endEdit()->setTime(QTime(8, 0));
    EXPECT_EQ(w.startTime(), QTime(8, 0));
    EXPECT_EQ(delayOf(w)->interval(), 300);
}

TEST(OccupancyScheduleWidget, SettersMoveTheOtherTimeAndNotifyOnlyWhenAsked) {
    OccupancyScheduleWidget w;
    QSignalSpy spy(&w, &OccupancyScheduleWidget::scheduleChanged);
    w.setStartTime(QTime(18, 0), false);
    EXPECT_EQ(w.endTime(), QTime(18, 0));
    // The start was 18:00 after the previous setter, so an end of 07:00 pulls it down to 07:00.
    w.setEndTime(QTime(7, 0), false);
    EXPECT_EQ(w.startTime(), QTime(7, 0));
    EXPECT_FALSE(delayOf(w)->isActive());
    w.setEndTime(QTime(16, 0), true);
    EXPECT_TRUE(delayOf(w)->isActive());
    // The timer is running but the event loop has not, so nothing can have been emitted yet.
    EXPECT_EQ(spy.count(), 0);
}

TEST(OccupancyScheduleWidget, BackToDaylightHoursDisablesTimesAndEmitsAfterOneMillisecond) {
    OccupancyScheduleWidget w;
    QSignalSpy spy(&w, &OccupancyScheduleWidget::scheduleChanged);
    w.group()->button(1)->click();
    EXPECT_TRUE(w.customTimes()->isEnabled());
    ASSERT_TRUE(spy.wait(3000));
    EXPECT_TRUE(std::dynamic_pointer_cast<CustomFilter>(filterAt(spy, 0)));

    w.group()->button(0)->click();
    EXPECT_FALSE(w.customTimes()->isEnabled());
    // Choosing a button needs no quiet period as typing a time does, but the signal still comes
    // from the event loop and not from within click().
    EXPECT_EQ(delayOf(w)->interval(), 1);
    ASSERT_TRUE(spy.wait(3000));
    ASSERT_EQ(spy.count(), 2);
    EXPECT_TRUE(std::dynamic_pointer_cast<DovuvudaHoursFilter>(filterAt(spy, 1)));
}

TEST(OccupancyScheduleWidget, SilentSelectionAndResetEmitNothing) {
    OccupancyScheduleWidget w;
    QSignalSpy spy(&w, &OccupancyScheduleWidget::scheduleChanged);
    w.selectSchedule(OccupancyScheduleWidget::Custom, false);
    EXPECT_EQ(w.checkedSchedule(), OccupancyScheduleWidget::Custom);
    w.resetToDovuvudaHours(false);
    EXPECT_EQ(w.checkedSchedule(), OccupancyScheduleWidget::DovuvudaHours);
    EXPECT_FALSE(w.customTimes()->isEnabled());
    EXPECT_FALSE(delayOf(w)->isActive());
    // No button has the id 7: the choice stays and, despite the request to notify, nothing is
    // sent.
    w.selectSchedule(7, true);
    EXPECT_EQ(w.checkedSchedule(), OccupancyScheduleWidget::DovuvudaHours);
    // Far longer than the 1 ms delay of a schedule change, so a timer started by mistake would
    // have fired.
    QTest::qWait(20);
    EXPECT_EQ(spy.count(), 0);
}

TEST(OccupancyScheduleWidget, EnabledStateOfTheTimesFollowsWidgetAndChoice) {
    OccupancyScheduleWidget w;
    w.setEnabled(false);
    w.setEnabled(true);
    // Enabling the widget must not enable the times along with it; they also need the custom
    // choice.
    EXPECT_FALSE(w.customTimes()->isEnabled());  // daylight hours chosen

    w.group()->button(1)->click();
    w.setEnabled(false);
    EXPECT_FALSE(w.customTimes()->isEnabled());
    EXPECT_FALSE(w.startEdit()->isEnabled());
    w.setEnabled(true);
    EXPECT_TRUE(w.customTimes()->isEnabled());
    EXPECT_TRUE(w.endEdit()->isEnabled());
}

TEST(OccupancyScheduleWidget, SyncFromTakesOverScheduleAndTimes) {
    OccupancyScheduleWidget a, b;
    QSignalSpy spy(&a, &OccupancyScheduleWidget::scheduleChanged);
    // The result tells that there was a widget to copy from, not that something changed: it is
    // true for identical widgets and false for null.
    EXPECT_TRUE(a.syncFrom(&b, true));
    EXPECT_FALSE(delayOf(a)->isActive());  // identical: nothing follows
    QTest::qWait(10);
    EXPECT_EQ(spy.count(), 0);

    b.selectSchedule(OccupancyScheduleWidget::Custom, false);
    b.setEndTime(QTime(20, 0), false);
    // Neither setter crosses the other time (20:00 is after 09:00, 10:30 before 20:00), so both
    // values stay as given.
    b.setStartTime(QTime(10, 30), false);
    EXPECT_TRUE(a.syncFrom(&b, false));
    EXPECT_EQ(a.checkedSchedule(), OccupancyScheduleWidget::Custom);
    EXPECT_TRUE(a.customTimes()->isEnabled());
    EXPECT_EQ(a.startTime(), QTime(10, 30));
    EXPECT_EQ(a.endTime(), QTime(20, 0));
    EXPECT_FALSE(delayOf(a)->isActive());

    b.resetToDovuvudaHours(false);
    EXPECT_TRUE(a.syncFrom(&b, true));
    EXPECT_FALSE(a.customTimes()->isEnabled());
    ASSERT_TRUE(spy.wait(3000));
    // One emission in total: the identical and the silent sync before it added none.
    ASSERT_EQ(spy.count(), 1);
    EXPECT_TRUE(std::dynamic_pointer_cast<DovuvudaHoursFilter>(filterAt(spy, 0)));

    EXPECT_FALSE(a.syncFrom(nullptr, true));
}
