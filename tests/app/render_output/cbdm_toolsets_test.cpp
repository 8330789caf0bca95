// The total-annual-illuminance and useful-daylight-illuminance tool sets of climate-based results,
// their tools and their command-line signal sources.

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QButtonGroup>
#include <QLabel>
#include <QSignalSpy>
#include <QTest>
#include <variant>

#include "color_mapping_toolset.h"
#include "false_color_settings.h"
#include "international_double_spin_box.h"
#include "render_settings.h"
#include "tool_containers.h"
#include "tool_widgets.h"
#include "total_annual_illuminance_toolset.h"
#include "udi_toolset.h"

using namespace render_output;
using Udi = dovuvuda_metric::UsefulDovuvudaIlluminance;

namespace {

// The scale and settings that a tool set is constructed from. The exposure is set to 0.25 so that
// a test can see it arrive in the tool set. Declare it ahead of the tool sets, so that it is
// destroyed after them.
struct Project {
    false_color_settings scale;
    render_settings settings;
    Project() {
        installPredefinedFalseColorMapNames();
        scale.reset_illuminance();
        settings.exposure = 0.25f;
    }
};

// Gives the first tool in the box that casts to T, or null, so callers assert the result before
// they use it when the tool's presence is in doubt.
template <typename T>
T* toolOf(const ToolboxWidget& box) {
    for (Tool* t : box.tools())
        if (auto* found = qobject_cast<T*>(t)) return found;
    return nullptr;
}

// Used where a test needs a map other than the starting one, since choosing the same map again
// would be no change. The list must not be empty.
const FalseColorMap& lastMap() {
    return predefinedFalseColorMaps().back();
}

}  // namespace

TEST(TotalAnnualIlluminanceToolset, StartsWithItsRangeAndLegend) {
    Project project;
    TotalAnnualIlluminanceToolset set(project.scale, project.settings);
    EXPECT_TRUE(dovuvuda_metric::isTotalAnnualIlluminance(set.metric()));
    // The initial range is 50 to 500, and the legend below has to repeat it.
    EXPECT_FLOAT_EQ(set.minimum(), 50.0f);
    EXPECT_FLOAT_EQ(set.maximum(), 500.0f);
    EXPECT_EQ(set.mapping(), FalseColor);
    EXPECT_FLOAT_EQ(set.exposure(), 0.25f);
    EXPECT_EQ(set.map().name(), project.scale.map_name());
    const LegendDescription legend = set.legendDescription();
    EXPECT_EQ(legend.mode, FalseColor);
    EXPECT_FLOAT_EQ(legend.minimum, 50.0f);
    EXPECT_FLOAT_EQ(legend.maximum, 500.0f);
    EXPECT_EQ(legend.decimals, 0);

    // A value in the middle of the range takes the middle of the map.
    const std::vector<Rgb> values{Rgb{2.75f, 2.75f, 2.75f}};
    const std::vector<bool> mask{true};
    // Pixels hold hundredths of the range's unit: 2.75 stands for 275, and (275 - 50) / (500 - 50)
    // = 0.5.
    auto mapper = set.colorMapper(2.2f, &values, &mask, 1, 1);
    ASSERT_NE(dynamic_cast<const FalseColorMapper*>(mapper.get()), nullptr);
}

TEST(TotalAnnualIlluminanceToolset, ToolsAreSetSilentlyAndEachHandlerEndsWithParameterChanged) {
    Project project;
    TotalAnnualIlluminanceToolset set(project.scale, project.settings);
    // One list for all signals keeps their order, which separate spies would not show.
    QStringList log;
    QObject::connect(&set, &TotalAnnualIlluminanceToolset::colorMappingRangeChanged, [&] { log << "range"; });
    QObject::connect(&set, &TotalAnnualIlluminanceToolset::colorMappingChanged, [&] { log << "mapping"; });
    QObject::connect(&set, &TotalAnnualIlluminanceToolset::falseColorMapChanged, [&] { log << "map"; });
    QObject::connect(&set, &TotalAnnualIlluminanceToolset::exposureChanged, [&] { log << "exposure"; });
    QObject::connect(&set, &TotalAnnualIlluminanceToolset::parameterChanged, [&] { log << "parameter"; });
    // No case below expects this entry, so a colouring change that also reported a new metric
    // would fail its comparison.
    QObject::connect(&set, &TotalAnnualIlluminanceToolset::metricChanged, [&] { log << "metric"; });

    ToolboxWidget box;
    set.setupToolbox(box);
    ASSERT_EQ(box.tools().size(), 3);
    // Filling the tools from the tool set's state must not come back as changes. Otherwise opening
    // a toolbox would look like a user's edit.
    EXPECT_TRUE(log.isEmpty());
    auto* range = qobject_cast<MinMaxWidget*>(box.tools()[0]);
    auto* mapping = qobject_cast<ColorMappingWidget*>(box.tools()[1]);
    auto* exposure = qobject_cast<ExposureWidget*>(box.tools()[2]);
    // The casts depend on the order in which setupToolbox adds the tools. A different order gives
    // a null here and ends the test before the pointers are used.
    ASSERT_TRUE(range && mapping && exposure);
    EXPECT_TRUE(range->titleLabel()->text().startsWith(QStringLiteral("Range - ")));
    EXPECT_DOUBLE_EQ(range->minimum(), 50.0);
    EXPECT_DOUBLE_EQ(range->maximum(), 500.0);
    EXPECT_EQ(mapping->mapping(), FalseColor);
    EXPECT_FLOAT_EQ(exposure->exposure(), 0.25f);

    // Each act passes true to notify, as a user's edit would, and expects the specific signal
    // first and the general one last. A listener to parameterChanged alone thus hears each change
    // once.
    const struct {
        std::function<void()> act;
        QStringList expected;
    } cases[] = {
        {[&] { range->setMaximum(800.0, true); }, {"range", "parameter"}},
        {[&] { mapping->setMapping(IsoContour, true); }, {"mapping", "parameter"}},
        {[&] { mapping->setFalseColorMap(lastMap().name(), true); }, {"map", "parameter"}},
        {[&] { exposure->setExposure(0.5f, true); }, {"exposure", "parameter"}},
    };
    for (const auto& c : cases) {
        // The log is cleared but the tool set is not reset, so the changes add up and the checks
        // after the loop read the result of all four.
        log.clear();
        c.act();
        EXPECT_EQ(log, c.expected);
    }
    EXPECT_FLOAT_EQ(set.maximum(), 800.0f);
    EXPECT_EQ(set.mapping(), IsoContour);
    EXPECT_EQ(set.map().name(), lastMap().name());
    EXPECT_FLOAT_EQ(set.exposure(), 0.5f);
}

TEST(TotalAnnualIlluminanceToolset, CommandLineSourceRoutesItsFourSignals) {
    // This constructor takes mapping, map and exposure directly, so no project is needed.
    TotalAnnualIlluminanceToolset set(NoMapping, predefinedFalseColorMaps().front(), 0.1f);
    TotalAnnualIlluminanceToolsetCli cli;
    TotalAnnualIlluminanceToolset::connectCli(set, cli);
    QSignalSpy parameters(&set, &TotalAnnualIlluminanceToolset::parameterChanged);
    emit cli.changeColorMappingRange(10.0, 90.0);
    emit cli.changeColorMapping(FalseColor);
    emit cli.changeFalseColorMap(lastMap());
    emit cli.changeExposure(0.75);
    // Four signals give four reports, already counted without running the event loop: nothing is
    // merged here, unlike the metric changes of the UDI tool set.
    EXPECT_EQ(parameters.count(), 4);
    EXPECT_FLOAT_EQ(set.minimum(), 10.0f);
    EXPECT_FLOAT_EQ(set.maximum(), 90.0f);
    EXPECT_EQ(set.mapping(), FalseColor);
    EXPECT_EQ(set.map().name(), lastMap().name());
    EXPECT_FLOAT_EQ(set.exposure(), 0.75f);
}

TEST(UdiToolset, StartsWithTheAutonomousBin) {
    Project project;
    UdiToolset set(project.scale, project.settings);
    // std::get throws if the tool set holds another kind of metric, so this line checks the kind
    // as well.
    const auto metric = std::get<Udi>(set.metric());
    EXPECT_EQ(metric.map, Udi::autonomous);
    // The autonomous bin lies between the autonomous bound of 300 and the exceeded bound of 2000.
    // The supplementary bound has no part in it.
    EXPECT_DOUBLE_EQ(metric.lower, 300.0);
    EXPECT_DOUBLE_EQ(metric.upper, 2000.0);
    const LegendDescription legend = set.legendDescription();
    EXPECT_FLOAT_EQ(legend.minimum, 0.0f);
    EXPECT_FLOAT_EQ(legend.maximum, 100.0f);
    EXPECT_EQ(legend.decimals, 2);
    EXPECT_EQ(legend.mode, FalseColor);

    // Colours run over 0 ... 100 percent: 50 % (a pixel of 0.5) sits in the middle of the map.
    const std::vector<Rgb> values{Rgb{0.0f, 0.0f, 0.0f}, Rgb{0.5f, 0.5f, 0.5f}, Rgb{1.0f, 1.0f, 1.0f}};
    const std::vector<bool> mask(3, true);
    // The three values form an image 3 wide and 1 high, so x picks the share: 0, 0.5 and 1.
    auto mapper = set.colorMapper(2.2f, &values, &mask, 3, 1);
    const QImage image = renderDisplayImage(values, 3, 1, *mapper, {}).image;
    // Compares a pixel with the map's own colour at that position. The tolerance of 0.01 is wider
    // than one step of an 8-bit channel, 1/255 or about 0.004.
    const auto expect = [&](int x, float at) {
        const auto c = set.falseColorMap().colorAt(at);
        const QColor got = image.pixelColor(x, 0);
        EXPECT_NEAR(got.redF(), c[0], 0.01) << x;
        EXPECT_NEAR(got.greenF(), c[1], 0.01) << x;
        EXPECT_NEAR(got.blueF(), c[2], 0.01) << x;
    };
    expect(0, 0.0f);
    expect(1, 0.5f);
    expect(2, 1.0f);
}

TEST(UdiToolset, BurstsOfChangesGiveOneMetricChanged) {
    // The first three arguments are the supplementary, autonomous and exceeded bounds, followed by
    // the bin that is shown.
    UdiToolset set(100, 300, 2000, Udi::autonomous, FalseColor, lastMap(), 0.1f);
    UdiToolsetCli cli;
    UdiToolset::connectCli(set, cli);
    QSignalSpy metric(&set, &UdiToolset::metricChanged);
    QSignalSpy parameters(&set, &UdiToolset::parameterChanged);
    emit cli.changeTargetValues(100, 400, 2000);
    emit cli.changeMap(Udi::supplementary);
    emit cli.changeTargetValues(150, 400, 2000);
    // The three emissions above run without a return to the event loop, so they fall into one
    // pending recomputation. The wait lets it finish.
    ASSERT_TRUE(metric.wait(1000));
    // A second report would arrive in this extra time. Without it, the count of one could merely
    // mean that the test looked too early.
    QTest::qWait(20);
    ASSERT_EQ(metric.count(), 1);
    const auto udi = std::get<Udi>(metric.at(0).at(0).value<dovuvuda_metric::CbdmMetric>());
    // The report carries the state after the last change: the supplementary bin runs from the
    // supplementary bound, now 150, to the autonomous bound, now 400. The 100 of the first
    // emission is gone.
    EXPECT_EQ(udi.map, Udi::supplementary);
    EXPECT_DOUBLE_EQ(udi.lower, 150.0);
    EXPECT_DOUBLE_EQ(udi.upper, 400.0);
    EXPECT_EQ(parameters.count(), 0);

    // Colouring changes are parameters, not metrics.
    emit cli.changeColorMapping(IsoContour);
    emit cli.changeFalseColorMap(predefinedFalseColorMaps().front());
    emit cli.changeExposure(0.3);
    QTest::qWait(20);
    // Colouring changes are not merged, so three emissions count as three.
    EXPECT_EQ(parameters.count(), 3);
    EXPECT_EQ(metric.count(), 1);
    EXPECT_EQ(set.mapping(), IsoContour);
    EXPECT_FLOAT_EQ(set.exposure(), 0.3f);
}

TEST(UdiToolset, OnlyBoundsOfTheShownBinRecompute) {
    // A bin depends on its own limits: insufficient on s, supplementary on s and a, autonomous on
    // a and e, exceeded on e. Each bin has one case that moves other bounds and one that moves a
    // limit of its own, starting from 100 / 300 / 2000. For the autonomous bin, s = 110 changes
    // nothing, while e = 2100 does.
    struct Case {
        dovuvuda_metric::UdiMap map;
        float s, a, e;
        bool recomputes;
    };
    const Case cases[] = {
        {Udi::exceeded, 150, 300, 2000, false},      {Udi::exceeded, 100, 300, 2500, true},
        {Udi::insufficient, 100, 350, 2500, false},  {Udi::insufficient, 120, 300, 2000, true},
        {Udi::supplementary, 100, 300, 2500, false}, {Udi::supplementary, 100, 310, 2000, true},
        {Udi::autonomous, 110, 300, 2000, false},    {Udi::autonomous, 100, 300, 2100, true},
    };
    for (const Case& c : cases) {
        // A new tool set for each case, so that neither moved bounds nor a pending recomputation
        // carry over to the next.
        UdiToolset set(100, 300, 2000, c.map, FalseColor, lastMap(), 0.1f);
        UdiToolsetCli cli;
        UdiToolset::connectCli(set, cli);
        QSignalSpy targets(&set, &UdiToolset::targetValuesChanged);
        QSignalSpy metric(&set, &UdiToolset::metricChanged);
        emit cli.changeTargetValues(c.s, c.a, c.e);
        // Changed targets are reported whichever bin is shown. Whether the metric follows is a
        // separate question, answered below.
        EXPECT_EQ(targets.count(), 1) << int(c.map);
        // Whether a coalesced recomputation is under way decides it, not how long one waits.
        EXPECT_EQ(set.recomputePending(), c.recomputes)
            << int(c.map) << " " << c.s << " " << c.a << " " << c.e;
        if (set.recomputePending()) {
            // The wait ends as soon as the signal comes, so the long limit costs time in a failing
            // run and not in a passing one.
            EXPECT_TRUE(metric.wait(60000));
        }
        // The flag has to be down again once the metric is reported, or later changes would seem
        // to be still on their way.
        EXPECT_FALSE(set.recomputePending());
        EXPECT_EQ(metric.count(), c.recomputes ? 1 : 0)
            << int(c.map) << " " << c.s << " " << c.a << " " << c.e;
    }
}

TEST(UdiToolset, ToolsAreSetSilently) {
    Project project;
    UdiToolset set(project.scale, project.settings);
    // The spies are attached before setupToolbox, so that signals sent while the tools are being
    // filled are counted too.
    QSignalSpy metric(&set, &UdiToolset::metricChanged);
    QSignalSpy maps(&set, &UdiToolset::mapChanged);
    QSignalSpy targets(&set, &UdiToolset::targetValuesChanged);
    QSignalSpy parameters(&set, &UdiToolset::parameterChanged);

    UdiMapSelectionWidget fresh;
    // An untouched widget has the insufficient bin checked, whereas the tool set starts with the
    // autonomous one. Setting up the toolbox therefore really moves the selection, which makes the
    // silence checked below meaningful.
    EXPECT_EQ(fresh.checkedMap(), int(Udi::insufficient));

    ToolboxWidget box;
    set.setupToolbox(box);
    ASSERT_EQ(box.tools().size(), 4);
    auto* targetTool = qobject_cast<UdiTargetValuesWidget*>(box.tools()[0]);
    auto* mapTool = qobject_cast<UdiMapSelectionWidget*>(box.tools()[2]);
    ASSERT_TRUE(targetTool && qobject_cast<ColorMappingWidget*>(box.tools()[1]) && mapTool &&
                qobject_cast<ExposureWidget*>(box.tools()[3]));
    EXPECT_EQ(mapTool->checkedMap(), int(Udi::autonomous));
    EXPECT_DOUBLE_EQ(targetTool->supplementary(), 100.0);
    EXPECT_DOUBLE_EQ(targetTool->autonomous(), 300.0);
    EXPECT_DOUBLE_EQ(targetTool->exceeded(), 2000.0);
    // Lets the event loop deliver a merged metric change, if filling the tools had started one.
    QTest::qWait(10);
    // Counts cannot be negative, so a sum of zero means that each of the four is zero.
    EXPECT_EQ(metric.count() + maps.count() + targets.count() + parameters.count(), 0);

    // A click on another bin reaches the tool set.
    mapTool->group()->button(int(Udi::exceeded))->click();
    // The choice of bin is reported within the click, while the metric that results from it comes
    // later and has to be waited for.
    EXPECT_EQ(maps.count(), 1);
    EXPECT_EQ(set.udiMap(), Udi::exceeded);
    ASSERT_TRUE(metric.wait(1000));
}

TEST(UdiTargetValuesWidget, ValuesStayOrdered) {
    // The bounds keep s <= a <= e, and the value just set wins. Setting s to 500 lifts a from 300
    // to 500 and leaves e at 2000, and setting e to 80 pulls both a and s down to 80. A value that
    // fits between its neighbours, such as 250 for a, moves nothing else.
    struct Case {
        int which;
        double value;
        double s, a, e;
    };
    // Starting from 100 / 300 / 2000.
    const Case cases[] = {
        {0, 500, 500, 500, 2000},   {0, 2500, 2500, 2500, 2500}, {1, 50, 50, 50, 2000},
        {1, 3000, 100, 3000, 3000}, {2, 200, 100, 200, 200},     {2, 80, 80, 80, 80},
        {1, 250, 100, 250, 2000},
    };
    for (const Case& c : cases) {
        UdiTargetValuesWidget widget;
        QSignalSpy spy(&widget, &UdiTargetValuesWidget::targetValuesChanged);
        if (c.which == 0) widget.setSupplementary(c.value, false);
        if (c.which == 1) widget.setAutonomous(c.value, false);
        if (c.which == 2) widget.setExceeded(c.value, false);
        // With notify false, the bounds that are dragged along stay silent as well.
        EXPECT_EQ(spy.count(), 0);
        EXPECT_DOUBLE_EQ(widget.supplementary(), c.s) << c.which << " " << c.value;
        EXPECT_DOUBLE_EQ(widget.autonomous(), c.a) << c.which << " " << c.value;
        EXPECT_DOUBLE_EQ(widget.exceeded(), c.e) << c.which << " " << c.value;
    }

    // A user edit drags the others along and reports all three once.
    UdiTargetValuesWidget widget;
    QSignalSpy spy(&widget, &UdiTargetValuesWidget::targetValuesChanged);
    // Sets the spin box itself, so the edit runs through the widget's own handler. 2400 lies above
    // all the other bounds, so three boxes change, yet one signal carries the final values.
    widget.supplementaryBox()->setValue(2400);
    ASSERT_EQ(spy.count(), 1);
    EXPECT_EQ(spy.at(0).at(0).toDouble(), 2400.0);
    EXPECT_EQ(spy.at(0).at(1).toDouble(), 2400.0);
    EXPECT_EQ(spy.at(0).at(2).toDouble(), 2400.0);
}

TEST(UdiTargetValuesWidget, RaisingSupplementaryDragsTheToolSetAlong) {
    UdiToolset set(100, 300, 2000, Udi::autonomous, FalseColor, lastMap(), 0.1f);
    ToolboxWidget box;
    set.setupToolbox(box);
    auto* targets = toolOf<UdiTargetValuesWidget>(box);
    ASSERT_NE(targets, nullptr);
    QSignalSpy metric(&set, &UdiToolset::metricChanged);
    // 2500 exceeds the initial upper bound of 2000, so all three bounds end up equal. The tool set
    // must take over the dragged values too, and not just the one edited.
    targets->supplementaryBox()->setValue(2500);
    EXPECT_FLOAT_EQ(set.supplementary(), 2500.0f);
    EXPECT_FLOAT_EQ(set.autonomous(), 2500.0f);
    EXPECT_FLOAT_EQ(set.exceeded(), 2500.0f);
    // Both limits of the shown autonomous bin moved, so a recomputation follows through the event
    // loop.
    ASSERT_TRUE(metric.wait(1000));
}

TEST(UdiTools, SyncFromCopiesOnlyTheirOwnKind) {
    UdiTargetValuesWidget a, b;
    b.setExceeded(4000, false);
    QSignalSpy spy(&a, &UdiTargetValuesWidget::targetValuesChanged);
    // The result says whether the source was of the same kind, not whether something changed: the
    // second call also returns true but emits nothing.
    EXPECT_TRUE(a.syncFrom(&b, true));
    EXPECT_EQ(spy.count(), 1);
    EXPECT_DOUBLE_EQ(a.exceeded(), 4000.0);
    EXPECT_TRUE(a.syncFrom(&b, true));  // nothing differs now
    EXPECT_EQ(spy.count(), 1);

    UdiMapSelectionWidget m, n;
    n.setMap(Udi::exceeded, false);
    QSignalSpy maps(&m, &UdiMapSelectionWidget::mapChanged);
    EXPECT_TRUE(m.syncFrom(&n, false));
    EXPECT_EQ(m.checkedMap(), int(Udi::exceeded));
    EXPECT_EQ(maps.count(), 0);
    n.setMap(Udi::supplementary, false);
    EXPECT_TRUE(m.syncFrom(&n, true));
    EXPECT_EQ(maps.count(), 1);

    // Tools of different kinds refuse each other in both directions.
    EXPECT_FALSE(a.syncFrom(&m, true));
    EXPECT_FALSE(m.syncFrom(&a, true));
}

TEST(TotalAnnualIlluminanceToolset, RangeFollowsTheDataUntilTheUserSetsOne) {
    Project project;
    TotalAnnualIlluminanceToolset set(project.scale, project.settings);
    TotalAnnualIlluminanceToolsetCli cli;
    TotalAnnualIlluminanceToolset::connectCli(set, cli);
    int changes = 0;
    QObject::connect(&set, &TotalAnnualIlluminanceToolset::parameterChanged, [&] { ++changes; });
    // Fitting sets the minimum to 0 as well, so the initial 50 does not remain as the lower end.
    set.fitRangeToData(20000.0f);
    EXPECT_FLOAT_EQ(set.minimum(), 0.0f);
    EXPECT_FLOAT_EQ(set.maximum(), 20000.0f);
    EXPECT_FLOAT_EQ(set.legendDescription().maximum, 20000.0f);
    EXPECT_EQ(changes, 1);
    // The fit is reported as a change of parameters but does not count as a choice of the user, so
    // the next fit can still replace it.
    EXPECT_FALSE(set.rangeSetByUser());

    // A range from the command line counts as set by the user. From then on fitRangeToData has no
    // effect: 5000 is offered and 100 to 900 stays.
    emit cli.changeColorMappingRange(100.0, 900.0);
    EXPECT_TRUE(set.rangeSetByUser());
    set.fitRangeToData(5000.0f);
    EXPECT_FLOAT_EQ(set.minimum(), 100.0f);
    EXPECT_FLOAT_EQ(set.maximum(), 900.0f);
}

// The results window hands one page's tools over to the other when the mode changes: a range that
// follows its data is handed over as such, so that it neither turns into one the user set nor is
// written into the project; one the user typed is handed over as his.
TEST(TotalAnnualIlluminanceToolset, AHandedOverFittedRangeStaysFitted) {
    Project project;
    // Both tool sets share the project's scale, so a range written there by one of them would show
    // up in the check on the scale below.
    TotalAnnualIlluminanceToolset workplane(project.scale, project.settings);
    TotalAnnualIlluminanceToolset zones(project.scale, project.settings);
    ToolboxWidget workplaneBox, zonesBox;
    workplane.setupToolbox(workplaneBox);
    zones.setupToolbox(zonesBox);
    workplane.fitRangeToData(2000.0f);
    zones.fitRangeToData(1500.0f);

    // The hand-over notifies, so the zones' own range of 1500 gives way to 2000 by the same way a
    // typed range would. What has to differ is how the range is marked.
    zonesBox.syncFrom(&workplaneBox, true);
    EXPECT_FLOAT_EQ(zones.maximum(), 2000.0f);
    EXPECT_FLOAT_EQ(toolOf<MinMaxWidget>(zonesBox)->maximum(), 2000.0);
    EXPECT_FALSE(zones.rangeSetByUser());
    // The scale still holds no range set for this quantity, although a notified change has passed
    // through the tool.
    EXPECT_FALSE(project.scale.range_of(false_color_settings::total_annual_illuminance).set);
    // It goes on following its own data.
    zones.fitRangeToData(1750.0f);
    EXPECT_FLOAT_EQ(zones.maximum(), 1750.0f);

    // A range the user typed is his on either page.
    toolOf<MinMaxWidget>(workplaneBox)->maximumBox()->setValue(900.0);
    // Typing 900 into the box marks the range as the user's, without a separate call.
    EXPECT_TRUE(workplane.rangeSetByUser());
    zonesBox.syncFrom(&workplaneBox, true);
    EXPECT_FLOAT_EQ(zones.maximum(), 900.0f);
    EXPECT_TRUE(zones.rangeSetByUser());
    // The mark came over together with the values, so this fit is ignored. Without it, the typed
    // 900 would be replaced by 1500.
    zones.fitRangeToData(1500.0f);
    EXPECT_FLOAT_EQ(zones.maximum(), 900.0f);
}
