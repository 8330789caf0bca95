/*
 * Checks how the metric selection changes and when it reports this: by call, by click and by
 * syncing from another widget. The button ids serve as the metric's values, so ids and enumerators
 * must keep the same order.
 */
#include "cbdm_metric_selection_widget.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QButtonGroup>
#include <QSignalSpy>

#include "tool_widgets.h"

using namespace render_output;
using Selection = CbdmMetricSelectionWidget;

TEST(CbdmMetricSelectionWidget, FourChoicesInIdOrderWithDaylightAutonomySelected) {
    Selection shown(true), hidden(false);
    const QStringList texts{"DA", "UDI", "Illuminance", "TAI"};
    for (int id = 0; id < 4; ++id) EXPECT_EQ(shown.group()->button(id)->text(), texts[id]);
    EXPECT_EQ(shown.selectedMetric(), Selection::DovuvudaAutonomy);
    // Asks isHidden() because the widget itself is never shown, which would make isVisible() false
    // for every button.
    EXPECT_FALSE(shown.group()->button(2)->isHidden());
    // The illuminance button is hidden, not left out, so TAI keeps the id 3.
    EXPECT_TRUE(hidden.group()->button(2)->isHidden());
    EXPECT_FALSE(hidden.group()->button(3)->isHidden());
}

TEST(CbdmMetricSelectionWidget, SelectMetricNotifiesOnlyWhenAsked) {
    Selection w(false);
    QSignalSpy spy(&w, &Selection::metricChanged);
    w.selectMetric(1, false);
    EXPECT_EQ(w.selectedMetric(), Selection::UsefulDovuvudaIlluminance);
    EXPECT_EQ(spy.count(), 0);
    // Back to the first metric in silence, so that the next call is a real change.
    w.selectMetric(0, false);
    w.selectMetric(1, true);
    ASSERT_EQ(spy.count(), 1);
    EXPECT_EQ(spy[0][0].value<Selection::CbdmMetric>(), Selection::UsefulDovuvudaIlluminance);
    // No button has the id 9: the selection stays and nothing is emitted, even though a notice was
    // asked for.
    w.selectMetric(9, true);
    EXPECT_EQ(w.selectedMetric(), 1);
    EXPECT_EQ(spy.count(), 1);
}

TEST(CbdmMetricSelectionWidget, ClicksEmitOnlyForANewChoice) {
    Selection w(false);
    QSignalSpy spy(&w, &Selection::metricChanged);
    // Daylight autonomy is selected from the start, so this click changes nothing.
    w.group()->button(0)->click();
    EXPECT_EQ(spy.count(), 0);
    w.group()->button(3)->click();
    ASSERT_EQ(spy.count(), 1);
    EXPECT_EQ(spy[0][0].value<Selection::CbdmMetric>(), Selection::TotalAnnualIlluminance);
}

TEST(CbdmMetricSelectionWidget, SyncFromTakesOverTheOthersChoice) {
    Selection a(false), b(true);
    QSignalSpy spy(&a, &Selection::metricChanged);
    EXPECT_FALSE(a.differsFrom(b));
    // Syncing with an equal choice still succeeds; it just sends no signal.
    EXPECT_TRUE(a.syncFrom(&b, true));
    EXPECT_EQ(spy.count(), 0);
    b.selectMetric(3, false);
    EXPECT_TRUE(a.differsFrom(b));
    EXPECT_TRUE(Selection::differsFrom(*a.group(), *b.group()));
    EXPECT_TRUE(a.syncFrom(&b, true));
    EXPECT_EQ(a.selectedMetric(), Selection::TotalAnnualIlluminance);
    EXPECT_EQ(spy.count(), 1);
    ExposureWidget other;
    // A tool of another kind has no metric to take over, so the sync reports false.
    EXPECT_FALSE(a.syncFrom(&other, true));
}
