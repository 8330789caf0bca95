/*
 * Exercises a toolbox that holds one page of tools per climate-based metric, from building the
 * pages to switching between them and copying from another toolbox. A fixture makes three tool
 * sets over one shared scale and settings and hands them to the widget. The tests then act through
 * the tools or the choice buttons and read what the widget signals. Pages go by the keys 0, 1 and
 * 3, because the choice with id 2 is hidden and has no page. Some changes arrive through the event
 * loop, so a test that expects silence lets the loop run before it counts.
 */
#include "cbdm_toolbox_widget.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QButtonGroup>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

#include "dovuvuda_autonomy_toolset.h"
#include "false_color_settings.h"
#include "render_settings.h"
#include "tool_containers.h"
#include "tool_widgets.h"
#include "total_annual_illuminance_toolset.h"
#include "udi_toolset.h"

using namespace render_output;
namespace dm = dovuvuda_metric;

namespace {

// Members are destroyed in reverse order, so the box goes before the tool sets, and these before
// the scale and settings they were built from. The factory captures this, so a Sets has to stay
// where it was constructed for as long as the factory may run.
struct Sets {
    false_color_settings scale;
    render_settings settings;
    std::shared_ptr<DovuvudaAutonomyToolset> da;
    std::shared_ptr<UdiToolset> udi;
    std::shared_ptr<TotalAnnualIlluminanceToolset> tai;
    int factoryCalls = 0;
    std::unique_ptr<CbdmToolboxWidget> box;

    Sets() {
        installPredefinedFalseColorMapNames();
        scale.reset_illuminance();
        da = std::make_shared<DovuvudaAutonomyToolset>(scale, settings);
        udi = std::make_shared<UdiToolset>(scale, settings);
        tai = std::make_shared<TotalAnnualIlluminanceToolset>(scale, settings);
        box = std::make_unique<CbdmToolboxWidget>(da, udi, tai, [this](ToolboxWidget& page) {
            ++factoryCalls;
            page.addTool(new ZoneSelectionWidget);
        });
    }

    // Returns the first tool of the page that casts to T, or null when there is none. The page
    // itself has to exist: key 2 yields a null page, which is dereferenced here.
    template <typename T>
    T* tool(int page) const {
        for (Tool* t : box->page(page)->tools())
            if (auto* found = qobject_cast<T*>(t)) return found;
        return nullptr;
    }
    // Clicks the real button, so the change takes the same way as a user's choice and not that of
    // selectMetric.
    void choose(int id) const { box->metricSelection()->group()->button(id)->click(); }
    // The stack knows positions while the tests speak of keys, and the two part ways after the gap
    // at 2: with pages in the order 0, 1, 3, key 3 sits at position 2. Comparing the position of
    // each key's tool with the current index gives the key back, and -1 means that none matched.
    int shownKey() const {
        for (int key : {0, 1, 3})
            if (box->pages()->tools().indexOf(box->pages()->tool(key)) == box->pages()->currentIndex())
                return key;
        return -1;
    }
};

// Unpacks the first argument of emission i. The index must be below the spy's count, which is why
// the tests assert the count first.
dm::CbdmMetric metricAt(const QSignalSpy& spy, int i) {
    return spy.at(i).at(0).value<dm::CbdmMetric>();
}

}  // namespace

TEST(CbdmToolboxWidget, ThreePagesOfToolsAndTheFactorysAdditions) {
    Sets s;
    EXPECT_TRUE(s.box->metricSelection()->group()->button(2)->isHidden());
    EXPECT_EQ(s.factoryCalls, 3);
    for (int key : {0, 1, 3}) {
        ASSERT_NE(s.box->page(key), nullptr) << key;
        // The zone tool comes last, so the factory ran after the tool set had added its own tools.
        // On page 0 that makes three plus one.
        EXPECT_NE(qobject_cast<ZoneSelectionWidget*>(s.box->page(key)->tools().last()), nullptr) << key;
    }
    EXPECT_EQ(s.box->page(2), nullptr);
    EXPECT_EQ(s.box->page(0)->tools().size(), 4);
    EXPECT_NE(s.tool<DovuvudaAutonomyTargetValueWidget>(0), nullptr);
    EXPECT_NE(s.tool<UdiTargetValuesWidget>(1), nullptr);
    EXPECT_NE(s.tool<MinMaxWidget>(3), nullptr);
    EXPECT_EQ(s.box->activeToolset(), s.da.get());
    EXPECT_EQ(s.shownKey(), 0);

    Sets t;
    // Calling an empty std::function throws, so this also shows that the constructor itself calls
    // the factory and does not put it off until a page is shown.
    EXPECT_THROW(CbdmToolboxWidget(t.da, t.udi, t.tai, CbdmToolboxWidget::ZoneSelectionFactory()),
                 std::bad_function_call);
}

TEST(CbdmToolboxWidget, ChoosingAMetricShowsItsPageAndReportsItsMetricOnce) {
    Sets s;
    QSignalSpy spy(s.box.get(), &CbdmToolboxWidget::metricChanged);
    s.choose(1);
    EXPECT_EQ(s.shownKey(), 1);
    ASSERT_EQ(spy.count(), 1);
    EXPECT_EQ(metricAt(spy, 0), s.udi->metric());
    EXPECT_EQ(s.box->activeToolset(), s.udi.get());
    // Choosing the metric that is already active is not a change, so the count stays at one.
    s.choose(1);
    EXPECT_EQ(spy.count(), 1);

    s.choose(3);
    EXPECT_EQ(s.shownKey(), 3);
    ASSERT_EQ(spy.count(), 2);
    EXPECT_TRUE(dm::isTotalAnnualIlluminance(metricAt(spy, 1)));
}

TEST(CbdmToolboxWidget, OnlyTheActiveToolSetIsHeard) {
    Sets s;
    QSignalSpy metrics(s.box.get(), &CbdmToolboxWidget::metricChanged);
    QSignalSpy visuals(s.box.get(), &CbdmToolboxWidget::visualParameterChanged);

    // Inactive: the UDI tool set's colouring and bounds.
    s.tool<ExposureWidget>(1)->setExposure(0.4f, true);
    s.tool<UdiTargetValuesWidget>(1)->setAutonomous(400.0, true);
    // The UDI tool set reports a moved bound later, through the event loop. Without this wait the
    // counts would be zero even if the widget did forward an inactive tool set.
    QTest::qWait(30);
    EXPECT_EQ(visuals.count(), 0);
    EXPECT_EQ(metrics.count(), 0);

    // Active: daylight autonomy.
    s.tool<ExposureWidget>(0)->setExposure(0.6f, true);
    EXPECT_EQ(visuals.count(), 1);
    EXPECT_EQ(metrics.count(), 0);
    s.tool<DovuvudaAutonomyTargetValueWidget>(0)->setTargetValue(250.0, true);
    // The daylight autonomy target is reported within the call, so no wait is needed here.
    ASSERT_EQ(metrics.count(), 1);
    EXPECT_EQ(metricAt(metrics, 0), dm::CbdmMetric(dm::DovuvudaAutonomy(250.0)));
}

TEST(CbdmToolboxWidget, SyncFromADifferentDaylightAutonomyTargetForwardsAtOnce) {
    Sets a, b;
    b.tool<DovuvudaAutonomyTargetValueWidget>(0)->setTargetValue(500.0, false);
    QSignalSpy spy(a.box.get(), &CbdmToolboxWidget::metricChanged);
    bool loopRan = false;
    QObject guard;  // the probe dies with the test when it has not run
    // A zero timer fires as soon as an event loop runs. If the flag is still false after syncFrom,
    // the metric was forwarded without spinning the loop inside the call.
    QTimer::singleShot(0, &guard, [&] { loopRan = true; });
    EXPECT_TRUE(a.box->syncFrom(b.box.get(), true));
    EXPECT_FALSE(loopRan);
    ASSERT_EQ(spy.count(), 1);
    EXPECT_EQ(metricAt(spy, 0), dm::CbdmMetric(dm::DovuvudaAutonomy(500.0)));
    EXPECT_FLOAT_EQ(a.da->target(), 500.0f);
}

TEST(CbdmToolboxWidget, SyncFromAnotherChoiceAndOtherTargetsReportsTheChoiceOnce) {
    Sets a, b;
    b.tool<DovuvudaAutonomyTargetValueWidget>(0)->setTargetValue(500.0, false);
    b.tool<UdiTargetValuesWidget>(1)->setAutonomous(400.0, false);
    b.box->metricSelection()->selectMetric(1, false);
    QSignalSpy spy(a.box.get(), &CbdmToolboxWidget::metricChanged);
    EXPECT_TRUE(a.box->syncFrom(b.box.get(), true));
    ASSERT_EQ(spy.count(), 1);
    const auto udi = std::get<dm::UsefulDovuvudaIlluminance>(metricAt(spy, 0));
    // A lower bound of 400 and not the initial 300 shows that the targets were copied before the
    // metric was reported.
    EXPECT_DOUBLE_EQ(udi.lower, 400.0);
    EXPECT_EQ(a.box->metricSelection()->selectedMetric(), 1);
    EXPECT_EQ(a.shownKey(), 1);
    EXPECT_FLOAT_EQ(a.da->target(), 500.0f);
    // Gives a delayed report of the copied UDI bound time to turn up, which would raise the count
    // to two.
    QTest::qWait(30);
    EXPECT_EQ(spy.count(), 1);
}

TEST(CbdmToolboxWidget, SyncFromWithABoundOutsideTheShownBinWaitsForNothing) {
    Sets a, b;
    // The supplementary bound does not bound the autonomous bin: the UDI metric stays.
    b.tool<UdiTargetValuesWidget>(1)->setSupplementary(50.0, false);
    b.box->metricSelection()->selectMetric(3, false);
    QSignalSpy spy(a.box.get(), &CbdmToolboxWidget::metricChanged);
    bool loopRan = false;
    QObject guard;  // the probe dies with the test when it has not run
    QTimer::singleShot(0, &guard, [&] { loopRan = true; });
    // The supplementary bound falls from 100 to 50, while the autonomous bin runs from 300 to
    // 2000. No recomputation is started, so there is nothing to wait for.
    EXPECT_TRUE(a.box->syncFrom(b.box.get(), true));
    EXPECT_FALSE(loopRan);
    ASSERT_EQ(spy.count(), 1);
    EXPECT_TRUE(dm::isTotalAnnualIlluminance(metricAt(spy, 0)));
}

TEST(CbdmToolboxWidget, SyncFromWithoutNotifyIsSilent) {
    Sets a, b;
    b.tool<DovuvudaAutonomyTargetValueWidget>(0)->setTargetValue(500.0, false);
    b.box->metricSelection()->selectMetric(3, false);
    QSignalSpy spy(a.box.get(), &CbdmToolboxWidget::metricChanged);
    EXPECT_TRUE(a.box->syncFrom(b.box.get(), false));
    EXPECT_EQ(a.box->metricSelection()->selectedMetric(), 3);
    EXPECT_EQ(spy.count(), 0);
    ExposureWidget other;
    // A source of another type is refused with false, as opposed to the true above, which says
    // that the types matched.
    EXPECT_FALSE(a.box->syncFrom(&other, true));
}

TEST(BottomRowWidget, PrefersAHeightOf130) {
    BottomRowWidget row;
    EXPECT_EQ(row.sizeHint().height(), 130);
}
