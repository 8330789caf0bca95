/*
 * Checks the tool set for daylight autonomy, which combines a target value with the usual
 * colouring controls. A new target changes the metric itself, so it emits targetValueChanged and
 * then metricChanged with the new metric. Mapping, map and exposure only change how results are
 * drawn and are reported through parameterChanged. The values can come from the project, from the
 * toolbox widgets or from command line signals, and the same split between the two kinds of change
 * holds for the widgets and the command line.
 */
#include "dovuvuda_autonomy_toolset.h"

#include <gtest/gtest.h>

#include <QComboBox>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTest>

#include "color_mapping_toolset.h"
#include "false_color_settings.h"
#include "international_double_spin_box.h"
#include "render_settings.h"
#include "tool_containers.h"
#include "tool_widgets.h"

using namespace render_output;

namespace {

// Supplies the project map and an exposure of 0.3, a value the tests can recognise again in the
// tool set.
struct Project {
    false_color_settings scale;
    render_settings settings;
    Project() {
        installPredefinedFalseColorMapNames();
        scale.reset_illuminance();
        settings.exposure = 0.3f;
    }
};

// Returns the first tool of the wanted type, or null, so the result needs a check wherever the
// tool might be absent.
template <typename T>
T* toolOf(const ToolboxWidget& box) {
    for (Tool* t : box.tools())
        if (auto* found = qobject_cast<T*>(t)) return found;
    return nullptr;
}

// std::get throws if the metric holds another alternative, so a wrong kind of metric ends the test
// with an exception instead of a wrong number.
double targetOf(const dovuvuda_metric::CbdmMetric& metric) {
    return std::get<dovuvuda_metric::DovuvudaAutonomy>(metric).target;
}

}  // namespace

TEST(DovuvudaAutonomyToolset, ResultsWindowSetStartsAt300WithTheProjectMap) {
    Project p;
    DovuvudaAutonomyToolset set(p.scale, p.settings);
    ASSERT_TRUE(std::holds_alternative<dovuvuda_metric::DovuvudaAutonomy>(set.metric()));
    EXPECT_DOUBLE_EQ(targetOf(set.metric()), 300.0);
    EXPECT_EQ(set.mapping(), FalseColor);
    EXPECT_EQ(set.map().name(), p.scale.map_name());
    EXPECT_FLOAT_EQ(set.exposure(), 0.3f);

    const LegendDescription legend = set.legendDescription();
    EXPECT_EQ(legend.title, QStringLiteral("Daylight autonomy"));
    // The unit text contains the current target, so the legend tells which threshold the
    // percentages refer to.
    EXPECT_EQ(legend.unit, QStringLiteral("% (300)"));
    EXPECT_EQ(legend.minimum, 0.0f);
    // Autonomy is a percentage, so the range is 0 to 100 and does not come from the project's lux
    // or daylight factor ranges.
    EXPECT_EQ(legend.maximum, 100.0f);
    EXPECT_EQ(legend.decimals, 2);

    const std::vector<Rgb> values(4);
    const std::vector<bool> mask(4, true);
    auto chain = set.colorMapper(2.2f, &values, &mask, 2, 2);
    EXPECT_NE(dynamic_cast<const FalseColorMapper*>(chain.get()), nullptr);
}

TEST(DovuvudaAutonomyToolset, CommittedTargetEmitsTargetThenMetric) {
    Project p;
    DovuvudaAutonomyToolset set(p.scale, p.settings);
    ToolboxWidget box;
    set.setupTools(box);
    ASSERT_EQ(box.tools().size(), 3);
    auto* target = toolOf<DovuvudaAutonomyTargetValueWidget>(box);
    ASSERT_NE(target, nullptr);
    EXPECT_EQ(box.tools().at(0), target);
    EXPECT_NE(toolOf<ColorMappingWidget>(box), nullptr);
    EXPECT_NE(toolOf<ExposureWidget>(box), nullptr);
    EXPECT_DOUBLE_EQ(target->targetValue(), 300.0);

    // A spy counts one signal but cannot tell which of two came first, so both handlers write to
    // one shared list.
    QList<QString> order;
    QObject::connect(&set, &DovuvudaAutonomyToolset::targetValueChanged, &set, [&] { order << "target"; });
    QObject::connect(&set, &DovuvudaAutonomyToolset::metricChanged, &set, [&] { order << "metric"; });
    QSignalSpy targets(&set, &DovuvudaAutonomyToolset::targetValueChanged);
    QSignalSpy metrics(&set, &DovuvudaAutonomyToolset::metricChanged);

    // Typing alone commits nothing; Enter does.
    InternationalDoubleSpinBox* spin = target->spinBox();
    // With the old text selected, the typed digits replace 300; otherwise they would be inserted
    // into it.
    spin->findChild<QLineEdit*>()->selectAll();
    QTest::keyClicks(spin, QStringLiteral("250"));
    // The target must not change with each digit, or typing 250 would announce 2 and 25 as targets
    // on the way.
    EXPECT_EQ(targets.count(), 0);
    QTest::keyClick(spin, Qt::Key_Return);
    ASSERT_EQ(targets.count(), 1);
    EXPECT_FLOAT_EQ(targets[0][0].toFloat(), 250.0f);
    ASSERT_EQ(metrics.count(), 1);
    // The signal carries the complete new metric, so a receiver can use it without asking the tool
    // set again.
    EXPECT_DOUBLE_EQ(targetOf(metrics[0][0].value<dovuvuda_metric::CbdmMetric>()), 250.0);
    EXPECT_EQ(order, (QList<QString>{"target", "metric"}));
    EXPECT_FLOAT_EQ(set.target(), 250.0f);
}

TEST(DovuvudaAutonomyToolset, ColouringChangesAreParametersNotMetrics) {
    Project p;
    DovuvudaAutonomyToolset set(p.scale, p.settings);
    ToolboxWidget box;
    set.setupTools(box);
    QSignalSpy parameters(&set, &DovuvudaAutonomyToolset::parameterChanged);
    QSignalSpy maps(&set, &DovuvudaAutonomyToolset::falseColorMapChanged);
    QSignalSpy metrics(&set, &DovuvudaAutonomyToolset::metricChanged);
    auto* mapping = toolOf<ColorMappingWidget>(box);
    // The last entry of the box has to be the last predefined map, which the name check below
    // relies on.
    mapping->mapBox()->setCurrentIndex(mapping->mapBox()->count() - 1);
    EXPECT_EQ(maps.count(), 1);
    EXPECT_EQ(set.map().name(), predefinedFalseColorMaps().back().name());
    toolOf<ExposureWidget>(box)->setExposure(0.5f, true);
    EXPECT_FLOAT_EQ(set.exposure(), 0.5f);
    // One map change and one exposure change make two parameter changes. No metric is emitted,
    // since neither of them alters the values being drawn.
    EXPECT_EQ(parameters.count(), 2);
    EXPECT_EQ(metrics.count(), 0);
}

TEST(DovuvudaAutonomyTargetValueWidget, AcceptsWholeLuxFrom0To10000) {
    DovuvudaAutonomyTargetValueWidget w;
    InternationalDoubleSpinBox* spin = w.spinBox();
    EXPECT_EQ(spin->minimum(), 0.0);
    EXPECT_EQ(spin->maximum(), 10000.0);
    EXPECT_EQ(spin->decimals(), 0);
    // With keyboard tracking off, the spin box holds back its value signal until the entry is
    // finished.
    EXPECT_FALSE(spin->keyboardTracking());
    struct Case {
        double in, out;
    };
    // Values outside the range are held at its ends, so 12000 becomes 10000 and -5 becomes 0. With
    // no decimals, 12.6 is rounded to 13, not cut to 12.
    for (const Case c : {Case{12000.0, 10000.0}, Case{-5.0, 0.0}, Case{12.6, 13.0}, Case{450.0, 450.0}}) {
        w.setTargetValue(c.in, false);
        EXPECT_EQ(w.targetValue(), c.out) << c.in;
    }
}

TEST(DovuvudaAutonomyTargetValueWidget, SyncFromEmitsOnlyRealChanges) {
    DovuvudaAutonomyTargetValueWidget a, b;
    QSignalSpy spy(&a, &DovuvudaAutonomyTargetValueWidget::targetValueChanged);
    EXPECT_FALSE(a.differsFrom(b));
    // True means that the other tool is of the same type. Both start with the same target, so
    // nothing is emitted even though notify is on.
    EXPECT_TRUE(a.syncFrom(&b, true));
    EXPECT_EQ(spy.count(), 0);

    b.setTargetValue(500.0, false);
    EXPECT_TRUE(a.differsFrom(b));
    // The value is taken over silently when notify is false.
    EXPECT_TRUE(a.syncFrom(&b, false));
    EXPECT_EQ(a.targetValue(), 500.0);
    EXPECT_EQ(spy.count(), 0);

    b.setTargetValue(700.0, false);
    EXPECT_TRUE(a.syncFrom(&b, true));
    ASSERT_EQ(spy.count(), 1);
    EXPECT_EQ(spy[0][0].toDouble(), 700.0);

    // Setting a value directly with notify on emits as well, which brings the count to two.
    a.setTargetValue(100.0, true);
    EXPECT_EQ(spy.count(), 2);
    ExposureWidget other;
    EXPECT_FALSE(a.syncFrom(&other, true));
}

TEST(DovuvudaAutonomyToolset, CommandLineSignalsSetAllFourValues) {
    const FalseColorMap first = predefinedFalseColorMaps().front();
    const FalseColorMap last = predefinedFalseColorMaps().back();
    // This constructor takes the target, mapping, map and exposure directly and needs no project
    // settings.
    DovuvudaAutonomyToolset set(200.0f, NoMapping, first, 0.1f);
    EXPECT_DOUBLE_EQ(targetOf(set.metric()), 200.0);
    EXPECT_EQ(set.legendDescription().mode, NoMapping);

    DovuvudaAutonomyToolsetCli cli;
    // Once connected, each signal of the command line object acts like the matching tool, without
    // any widgets being created.
    set.connectCli(cli);
    QSignalSpy parameters(&set, &DovuvudaAutonomyToolset::parameterChanged);
    QSignalSpy metrics(&set, &DovuvudaAutonomyToolset::metricChanged);
    emit cli.changeColorMapping(IsoContour);
    emit cli.changeFalseColorMap(last);
    emit cli.changeExposure(0.75);
    emit cli.changeTargetValue(420.0f);
    EXPECT_EQ(set.mapping(), IsoContour);
    EXPECT_EQ(set.map().name(), last.name());
    // Comparing the number of entries as well as the name checks that the colours came along with
    // the map.
    EXPECT_EQ(set.map().entries().size(), last.entries().size());
    EXPECT_FLOAT_EQ(set.exposure(), 0.75f);
    EXPECT_FLOAT_EQ(set.target(), 420.0f);
    // Mapping, map and exposure count as parameters, which makes three. The target is not among
    // them and shows up as the single metric change instead.
    EXPECT_EQ(parameters.count(), 3);
    ASSERT_EQ(metrics.count(), 1);
    EXPECT_DOUBLE_EQ(targetOf(metrics[0][0].value<dovuvuda_metric::CbdmMetric>()), 420.0);
}
