/*
 * Checks the widgets that hold or choose tools: the toolbox with its separators, the stack that
 * shows one page per key, and the zone picker. State passes between widgets through syncFrom,
 * whose result tells whether the other widget was of a kind it can take from. Values are set with
 * the notify argument off where signals are not the subject, and the zone tests attach a spy
 * before the list is set, so that signals sent by the setup count too.
 */
#include "tool_containers.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QSignalSpy>

#include "p_widgets.h"
#include "tool_widgets.h"
#include "zone_info.h"

using namespace render_output;

namespace {

// Zones with names only; their statistics have no samples.
std::vector<ZoneInfo> threeZones() {
    std::vector<ZoneInfo> zones;
    for (const char* name : {"A", "B", "C"})
        zones.push_back(
            ZoneInfo{QString::fromLatin1(name), value_statistics({}, dovuvuda_metric::Illuminance{})});
    return zones;
}

// isVisible() is also false while the box itself is not shown, so this counts correctly only after
// box.show().
int visibleSeparators(const ToolboxWidget& box) {
    int n = 0;
    for (QWidget* s : box.separators()) n += s->isVisible() ? 1 : 0;
    return n;
}

}  // namespace

TEST(ToolboxWidget, SeparatorsOnlyBetweenVisibleTools) {
    ToolboxWidget box;
    box.addTool(new ExposureWidget);
    box.addTool(new MeasureWidget);
    auto* last = new MonthSelectionWidget;
    box.addTool(last);
    // An explicit hide survives the parent's show(), so the third tool stays hidden when the box
    // appears.
    last->hide();
    box.show();
    // Two visible tools need one separator; showing the third below brings a second.
    EXPECT_EQ(visibleSeparators(box), 1);
    EXPECT_TRUE(box.separators()[0]->isVisible());
    last->show();
    EXPECT_EQ(visibleSeparators(box), 2);
}

// A shown box is destroyed with its tools still watched; a tool deleted on its own takes its
// separator along.
TEST(ToolboxWidget, ToolsLeaveAndBoxesDieCleanly) {
    auto* box = new ToolboxWidget;
    box->addTool(new ExposureWidget);
    auto* middle = new MeasureWidget;
    box->addTool(middle);
    box->addTool(new MonthSelectionWidget);
    box->show();
    delete middle;
    ASSERT_EQ(box->tools().size(), 2);
    // The box keeps as many separators as tools, but one of them has nothing to divide: two tools,
    // two separators, one visible.
    ASSERT_EQ(box->separators().size(), 2);
    EXPECT_EQ(visibleSeparators(*box), 1);
    delete box;
}

TEST(ToolboxWidget, SyncFromHandsEachToolToFirstAcceptingTool) {
    ToolboxWidget a, b;
    auto* exposureA = new ExposureWidget;
    auto* monthA = new MonthSelectionWidget;
    a.addTool(exposureA);
    a.addTool(monthA);
    // Added in the opposite order to box a, so matching by position would pair the wrong tools.
    auto* monthB = new MonthSelectionWidget;
    auto* exposureB = new ExposureWidget;
    b.addTool(monthB);
    b.addTool(exposureB);
    exposureB->setExposure(0.5f, false);
    monthB->setMonth(7, false);
    EXPECT_TRUE(a.syncFrom(&b, false));
    EXPECT_FLOAT_EQ(exposureA->exposure(), 0.5f);
    EXPECT_EQ(monthA->month(), 7);
    MeasureWidget measure;
    // A single tool is no toolbox, so there is nothing to take over and the call is refused.
    EXPECT_FALSE(a.syncFrom(&measure, false));
}

TEST(StackedToolWidget, UsedKeyFailsAndLeavesStack) {
    StackedToolWidget stack;
    auto* first = new ExposureWidget;
    ASSERT_TRUE(stack.addTool(first, 1));
    ExposureWidget second;
    EXPECT_FALSE(stack.addTool(&second, 1));
    EXPECT_EQ(stack.tools().size(), 1);
    EXPECT_EQ(stack.tool(1), first);
    // A key without a page gives null.
    EXPECT_EQ(stack.tool(2), nullptr);
    stack.syncInternalState();  // one page: nothing to hand over
}

TEST(StackedToolWidget, SyncInternalStateCopiesCurrentPage) {
    StackedToolWidget stack;
    auto* a = new ExposureWidget;
    auto* b = new ExposureWidget;
    stack.addTool(a, 0);
    // Keys are not page indexes: the second page has key 5.
    stack.addTool(b, 5);
    // The current page is the source of the sync, so b has to be shown before its value can reach
    // a.
    stack.showTool(5);
    b->setExposure(0.3f, false);
    stack.syncInternalState();
    EXPECT_FLOAT_EQ(a->exposure(), 0.3f);
}

TEST(ZoneSelectionWidget, SetupAndSelect) {
    ZoneSelectionWidget w;
    QSignalSpy spy(&w, &ZoneSelectionWidget::zoneSelected);
    w.setupZoneSelection(threeZones());
    EXPECT_EQ(w.spinBox()->suffix(), QStringLiteral(" / 3"));
    // Setting up a filled list selects nothing and sends no signal; the single signal counted
    // below comes from selectZone(1, true).
    EXPECT_EQ(w.currentZone(), -1);
    EXPECT_FALSE(w.selectZone(5, true));
    EXPECT_EQ(w.currentZone(), -1);
    EXPECT_TRUE(w.selectZone(1, true));
    EXPECT_EQ(w.nameLabel()->text(), QStringLiteral("B"));
    // Indexes count from 0 but the spin box from 1: zone 1 shows as "2 / 3".
    EXPECT_EQ(w.spinBox()->value(), 2);
    ASSERT_EQ(spy.count(), 1);
    EXPECT_EQ(spy[0][0].toInt(), 1);

    ZoneSelectionWidget other;
    EXPECT_TRUE(other.syncFrom(&w, false));
    EXPECT_EQ(other.currentZone(), 1);
    EXPECT_EQ(other.zoneNames().size(), 3);
}

TEST(ZoneSelectionWidget, EmptyListReportsNoZone) {
    ZoneSelectionWidget w;
    QSignalSpy spy(&w, &ZoneSelectionWidget::zoneSelected);
    w.setupZoneSelection({});
    EXPECT_EQ(w.spinBox()->value(), 0);
    // Unlike a filled list, an empty one reports at once, with -1 for no zone. Listeners have to
    // expect that value.
    ASSERT_EQ(spy.count(), 1);
    EXPECT_EQ(spy[0][0].toInt(), -1);
    EXPECT_EQ(w.currentZone(), -1);
}
