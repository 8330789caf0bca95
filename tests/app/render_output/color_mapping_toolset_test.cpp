/*
 * Checks how the colour mapping tool set, its tool widgets and the project settings work together.
 * The tool set takes its starting values from the project, fills a toolbox with widgets for one
 * result type, and follows their signals. It then emits its own specific signal together with a
 * general parameterChanged. From the resulting state it builds the mapper chain and the legend
 * text for whichever result type the caller asks for, so both must agree with the mapping that is
 * currently switched on.
 */
#include "color_mapping_toolset.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QSignalSpy>

#include "false_color_settings.h"
#include "p_widgets.h"
#include "render_settings.h"
#include "tool_containers.h"
#include "tool_widgets.h"

using namespace render_output;

namespace {

// Holds the settings that a tool set reads and also writes back to. It has to outlive the tool
// set, so each test declares it first.
struct Project {
    false_color_settings scale;
    render_settings settings;
    Project(int kind, int type) {
        installPredefinedFalseColorMapNames();
        scale.reset_illuminance();
        settings.simulation_kind = kind;
        settings.result_type = type;
        settings.exposure = 0.25f;
    }
};

// Returns the first tool of the wanted type, or null if the toolbox has none.
template <typename T>
T* toolOf(const ToolboxWidget& box) {
    for (Tool* t : box.tools())
        if (auto* found = qobject_cast<T*>(t)) return found;
    return nullptr;
}

// Gives null for a mapper of another type and also for a null pointer, so a chain that is too
// short fails at the assertion instead of crashing in the cast.
template <typename T>
const T* as(const ColorMapper* m) {
    return dynamic_cast<const T*>(m);
}

}  // namespace

TEST(ColorMappingToolset, StartingMappingFollowsTheKindOfResult) {
    struct Case {
        int kind, type;
        ColorMapping expected;
    };
    // Result type 0 is luminance, 1 illuminance and 2 the daylight factor. Among these pairs only
    // plain luminance, kind 0 with type 0, opens without a mapping; with kind 3 even type 0 opens
    // in false colour.
    const Case cases[] = {{3, 1, FalseColor}, {3, 0, FalseColor}, {0, 2, FalseColor},
                          {1, 2, FalseColor}, {0, 0, NoMapping},  {0, 1, FalseColor}};
    for (const Case& c : cases) {
        Project p(c.kind, c.type);
        ColorMappingToolset set(p.scale, p.settings);
        EXPECT_EQ(set.mapping(), c.expected) << c.kind << ' ' << c.type;
        EXPECT_FLOAT_EQ(set.exposure(), 0.25f);
        // Each render type's own range: the daylight factor's 0 to 8 %, the others' 0 to 500.
        EXPECT_FLOAT_EQ(set.maximum(), c.type == 2 ? 8.0f : 500.0f) << c.kind << ' ' << c.type;
    }
}

TEST(ColorMappingWidget, CheckBoxesExcludeEachOther) {
    ColorMappingWidget w;
    // The spy counts one signal per user action. Clicking one box also clears the other, and that
    // second change must not be reported as a mapping of its own.
    QSignalSpy spy(&w, &ColorMappingWidget::mappingChanged);
    w.isoContourBox()->click();
    ASSERT_EQ(spy.count(), 1);
    w.falseColorBox()->click();
    EXPECT_FALSE(w.isoContourBox()->isChecked());
    EXPECT_EQ(w.mapping(), FalseColor);
    ASSERT_EQ(spy.count(), 2);
    EXPECT_EQ(spy.at(1).at(0).value<ColorMapping>(), FalseColor);
    // A click on the box that is already checked clears it, which leaves neither box checked and
    // so means NoMapping.
    w.falseColorBox()->click();
    ASSERT_EQ(spy.count(), 3);
    EXPECT_EQ(spy.at(2).at(0).value<ColorMapping>(), NoMapping);
    // Set from outside: the boxes change, nothing is echoed without notify.
    w.setMapping(IsoContour, false);
    EXPECT_EQ(w.mapping(), IsoContour);
    EXPECT_EQ(spy.count(), 3);
}

TEST(ColorMappingWidget, MapByExactNameAndSync) {
    ColorMappingWidget a, b;
    QSignalSpy maps(&a, &ColorMappingWidget::falseColorMapChanged);
    // Names are compared with their case, so the lower-case spelling is refused. A refused name
    // emits nothing, even though notify is true.
    EXPECT_FALSE(a.setFalseColorMap(QStringLiteral("obrant"), true));
    EXPECT_EQ(maps.count(), 0);
    EXPECT_TRUE(b.setFalseColorMap(QStringLiteral("Obrant"), false));
    b.setMapping(IsoContour, false);
    QSignalSpy mappings(&a, &ColorMappingWidget::mappingChanged);
    // Mapping and map both differ from b, so one call emits one signal for each. The return value
    // says that the other tool is of a matching type, not that something changed, which is why the
    // repeated call below returns true as well.
    EXPECT_TRUE(a.syncFrom(&b, true));
    EXPECT_EQ(a.mapping(), IsoContour);
    EXPECT_EQ(a.falseColorMap().name(), QStringLiteral("Obrant"));
    EXPECT_EQ(mappings.count(), 1);
    EXPECT_EQ(maps.count(), 1);
    EXPECT_TRUE(a.syncFrom(&b, true));  // nothing differs any more
    EXPECT_EQ(mappings.count() + maps.count(), 2);
    ExposureWidget other;
    // A tool of another type has nothing to copy, and the call reports that with false.
    EXPECT_FALSE(a.syncFrom(&other, true));
}

TEST(ColorMappingToolset, ToolsDriveTheToolSet) {
    Project p(0, 1);
    ColorMappingToolset set(p.scale, p.settings);
    ToolboxWidget box;
    // The argument is the result type whose range the widgets show and edit, here illuminance.
    set.setupTools(1, box);
    ASSERT_EQ(box.tools().size(), 3);
    // The tests below rely on this order in the toolbox: range, mapping, exposure.
    auto* range = qobject_cast<MinMaxWidget*>(box.tools()[0]);
    auto* mapping = qobject_cast<ColorMappingWidget*>(box.tools()[1]);
    auto* exposure = qobject_cast<ExposureWidget*>(box.tools()[2]);
    ASSERT_TRUE(range && mapping && exposure);
    EXPECT_EQ(range->titleLabel()->text(), QStringLiteral("Target values - I"));
    EXPECT_DOUBLE_EQ(range->maximum(), 500.0);
    EXPECT_FLOAT_EQ(exposure->exposure(), 0.25f);

    // The spies are attached after setupTools, so they count only the changes made from here on.
    QSignalSpy params(&set, &ColorMappingToolset::parameterChanged);
    QSignalSpy ranges(&set, &ColorMappingToolset::colorMappingRangeChanged);
    // A change below the project's resolution updates the tool set but not the project.
    emit range->rangeChanged(3e-7, 500.0);
    EXPECT_EQ(p.scale.minimum(false_color_settings::illuminance), 0.0);
    EXPECT_FLOAT_EQ(set.minimum(), 3e-7f);
    EXPECT_EQ(ranges.count(), 1);
    EXPECT_EQ(params.count(), 1);
    // This change is large enough for the project, so it is stored there, but only under the
    // result type the tools were set up for.
    emit range->rangeChanged(20.0, 400.0);
    EXPECT_EQ(p.scale.minimum(false_color_settings::illuminance), 20.0);
    EXPECT_EQ(p.scale.maximum(false_color_settings::illuminance), 400.0);
    EXPECT_EQ(p.scale.maximum(false_color_settings::daylight_factor), 8.0) << "only its own type's";

    // Illuminance opens in false colour; the box turns it off and on.
    QSignalSpy mappings(&set, &ColorMappingToolset::colorMappingChanged);
    ASSERT_EQ(set.mapping(), FalseColor);
    mapping->falseColorBox()->click();
    EXPECT_EQ(set.mapping(), NoMapping);
    mapping->falseColorBox()->click();
    EXPECT_EQ(set.mapping(), FalseColor);
    EXPECT_EQ(mappings.count(), 2);

    // The chosen map is used, not written to the project.
    const QString before = p.scale.map_name();
    // The entry is looked up by the map name kept as its item data, not by the text shown in the
    // box.
    mapping->mapBox()->setCurrentIndex(mapping->mapBox()->findData(QStringLiteral("Obrant")));
    EXPECT_EQ(set.map().name(), QStringLiteral("Obrant"));
    EXPECT_EQ(p.scale.map_name(), before);

    QSignalSpy exposures(&set, &ColorMappingToolset::exposureChanged);
    // The slider works in whole numbers; position 5000 stands for exposure 0.5.
    exposure->slider()->setValue(5000);
    EXPECT_FLOAT_EQ(set.exposure(), 0.5f);
    EXPECT_EQ(exposures.count(), 1);
    // Every change also counts as a parameter change: two ranges, two mapping clicks, one map and
    // one exposure make six.
    EXPECT_EQ(params.count(), 6);
}

TEST(ColorMappingToolset, MapperChains) {
    Project p(0, 1);
    ColorMappingToolset set(p.scale, p.settings);
    ToolboxWidget box;
    set.setupTools(1, box);
    auto* mapping = toolOf<ColorMappingWidget>(box);
    // Buffer and mask hold one entry per pixel of the 2 x 2 image.
    const std::vector<Rgb> pixels(4, Rgb{1.0f, 1.0f, 1.0f});
    const std::vector<bool> mask(4, true);
    const Rgb sky{0.5f, 1.0f, 1.5f};

    ASSERT_EQ(set.mapping(), FalseColor);
    // False colour works on the raw values, so nothing may run before it: a gamma step inside
    // would shift each value to a wrong place on the scale.
    auto fc = set.createColorMapper(1, sky, 2.2f, &pixels, &mask, 2, 2);
    ASSERT_NE(as<FalseColorMapper>(fc.get()), nullptr);
    EXPECT_EQ(fc->inner(), nullptr);

    mapping->isoContourBox()->click();
    auto iso = set.createColorMapper(1, sky, 2.2f, &pixels, &mask, 2, 2);
    ASSERT_NE(as<IsoContourColorMapper>(iso.get()), nullptr);
    // Read from the inside out, the image is averaged to grey, then gamma corrected, and the
    // contour lines are drawn last so that they keep their map colours.
    ASSERT_NE(as<GammaCorrectionColorMapper>(iso->inner()), nullptr);
    ASSERT_NE(as<AverageColorMapper>(iso->inner()->inner()), nullptr);
    EXPECT_EQ(iso->inner()->inner()->inner(), nullptr);

    mapping->isoContourBox()->click();  // none
    // The result type is an argument of this call, so the same tool set can build chains for types
    // other than the one its tools were set up for.
    auto df = set.createColorMapper(2, sky, 2.2f, &pixels, &mask, 2, 2);
    ASSERT_NE(as<GammaCorrectionColorMapper>(df.get()), nullptr);
    const auto* weighted = as<DovuvudaFactorColorMapper>(df->inner());
    ASSERT_NE(weighted, nullptr);
    EXPECT_FLOAT_EQ(weighted->apply({1.0f, 1.0f, 1.0f}, 0, 0)[0], 1.0f);  // (0.5 + 1 + 1.5) / 3
    auto lum = set.createColorMapper(0, sky, 2.2f, &pixels, &mask, 2, 2);
    EXPECT_NE(as<DirectColorMapper>(lum->inner()), nullptr);
}

TEST(ColorMappingToolset, LegendDescription) {
    Project p(0, 2);
    ColorMappingToolset set(p.scale, p.settings);
    // The daylight factor's range of 0 to 8 needs two decimals on its labels, while 0 to 500 lux
    // is shown in whole numbers.
    const LegendDescription df = set.legendDescription(2);
    EXPECT_EQ(df.mode, FalseColor);
    EXPECT_EQ(df.title, QStringLiteral("Daylight factor"));
    EXPECT_EQ(df.unit, QStringLiteral("%"));
    EXPECT_EQ(df.decimals, 2);
    EXPECT_EQ(set.legendDescription(1).decimals, 0);
    EXPECT_EQ(set.legendDescription(1).title, QStringLiteral("Illuminance"));
    EXPECT_EQ(set.legendDescription(1).unit, QStringLiteral("lux"));
    const LegendDescription luminance = set.legendDescription(0);
    EXPECT_EQ(luminance.title, QStringLiteral("Luminance"));
    EXPECT_EQ(luminance.unit, QStringLiteral("cd/m\u00B2"));

    Project lum(0, 0);
    // Plain luminance starts without a mapping, so there is no scale to explain and the title
    // stays empty, although the same type has a title in false colour.
    ColorMappingToolset none(lum.scale, lum.settings);
    const LegendDescription d = none.legendDescription(0);
    EXPECT_EQ(d.mode, NoMapping);
    EXPECT_TRUE(d.title.isEmpty());
}
