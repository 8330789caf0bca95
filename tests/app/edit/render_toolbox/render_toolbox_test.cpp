/*
 * Drives the render step's tool box directly, without a main window, and checks that widgets and
 * scene stay in agreement. Most tests write the starting state into the scene's fields, open the
 * step through the fixture, then operate the widgets and read the scene back. That order matters,
 * because opening the step already corrects stored values it cannot offer, such as a sky type or
 * an uneven picture size. The scene is the shared state: the edit mode, the tool box and the
 * colour scale toolsets all work on the same one. The last test needs no scene and looks at single
 * buttons.
 */
#include "render_toolbox.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QStandardItemModel>
#include <QTemporaryDir>
#include <QTextEdit>

#include "color_mapping_toolset.h"
#include "dovuvuda_autonomy_toolset.h"
#include "false_color_map.h"
#include "p_time_edit.h"
#include "p_widgets.h"
#include "project_file.h"
#include "render_edit.h"
#include "scene.h"
#include "small_widgets.h"
#include "tool_containers.h"
#include "tool_widgets.h"
#include "toolbox_widget.h"

namespace {

// Creates the application object on the first call and hands out the same one afterwards. argc and
// argv are static because QApplication keeps a reference to argc and the argv pointers for as long
// as it lives. The false colour map names are installed in the same step, so a test can compare a
// scale's map with the predefined list.
QApplication& app() {
    static int argc = 1;
    static char name[] = "render_toolbox_test";
    static char* argv[] = {name, nullptr};
    static QApplication* a = [] {
        auto* created = new QApplication(argc, argv);
        installPredefinedFalseColorMapNames();
        return created;
    }();
    return *a;
}

// Ties a scene to the two widgets the render step writes to: the container for the tool box and
// the text field for the help. Tests fill in the scene first and call open() last.
struct Fixture : ::testing::Test {
    Fixture() {
        app();
        s.set_mode_widgets(&container);
        s.set_information_widget(&info);
        // The first callback just counts, so a test can tell that an edit was reported to the
        // window. The second request is left empty.
        s.set_window_requests([this] { ++modified; }, {});
    }
    // Opens the step on whatever the scene holds at that moment, so fields set later do not take
    // part in the corrections made on opening. It may be called again on the same fixture, which
    // stands for a second visit to the step. The controller must exist once the mode is active, as
    // it is dereferenced unchecked.
    render_toolbox& open() {
        mode.set_toolbox_widget(&container);
        mode.activate();
        return *mode.controller();
    }
    // Greying, font and tool tip belong to the single list entry, not to the combo box, so they
    // are read from the item model. Nothing is checked here: the model must be a
    // QStandardItemModel and i an existing row.
    QStandardItem* type_item(render_toolbox& tb, int i) {
        return qobject_cast<QStandardItemModel*>(tb.render_type_combo->model())->item(i);
    }
    // The order of these members counts. The mode holds a pointer to the scene and works with both
    // widgets; being declared after them, it is destroyed before them.
    scene s;
    toolbox_widget container;
    QTextEdit info;
    render_edit mode{&s};
    int modified = 0;
};

// A stored simulation kind of 1 does not survive opening: it becomes 0, the still image. Kind 3,
// by contrast, is kept, as the annual simulation test shows.
TEST_F(Fixture, OpeningStoredAnnualOverviewTurnsIntoStillImage) {
    s.render.simulation_kind = 1;
    s.current_camera.type = 2;
    render_toolbox& tb = open();
    EXPECT_EQ(s.render.simulation_kind, 0);
    EXPECT_TRUE(tb.still_button->isChecked());
    EXPECT_TRUE(info.toHtml().contains("Creating a still image"));
    EXPECT_EQ(container.title(), "Render specifications");
    EXPECT_TRUE(render_edit::help_text(7).contains("Select an output option"));
    EXPECT_EQ(s.section_lines_shown, 0);
}

// Opening must move a stored choice that the view rules out. With camera type 0 the luminance
// entry, index 0, is greyed, so both the list and the scene go to 1.
TEST_F(Fixture, PlanViewGreysLuminanceAndSelectsIlluminance) {
    s.current_camera.type = 0;
    s.render.result_type = 0;
    s.location.sky_type = 3;  // not offered
    render_toolbox& tb = open();
    QStandardItem* lum = type_item(tb, 0);
    EXPECT_FALSE(lum->isEnabled());
    EXPECT_TRUE(lum->font().italic());
    EXPECT_TRUE(lum->font().strikeOut());
    EXPECT_EQ(lum->toolTip(), "Luminance is unavailable in floor view mode.");
    EXPECT_EQ(tb.render_type_combo->currentIndex(), 1);
    EXPECT_EQ(s.render.result_type, 1);
    // The stored 3 has no entry in the sky list, so the scene is given 1, the number of the
    // "Overcast (1)" entry.
    EXPECT_EQ(s.location.sky_type, 1);
    // In the animation mode the daylight factor goes too.
    tb.animation_button->click();
    EXPECT_FALSE(type_item(tb, 2)->isEnabled());
    EXPECT_EQ(type_item(tb, 2)->toolTip(),
              "Daylight factor is unavailable for annual overview or animation.");
    EXPECT_FLOAT_EQ(s.render.quality, 1.0f);
    // The slider counts in tenths of the quality: 1.0 stands at 10, and 5.0 at 50.
    EXPECT_EQ(tb.quality_slider->value(), 10);
}

// Here camera type 2 greys the daylight factor instead. The preset at index 2 sets size and
// quality together, and the later change of render type must leave all three values and the name
// "High" alone.
TEST_F(Fixture, PerspectiveGreysDaylightFactorAndTypeChangeKeepsSizeAndQuality) {
    s.current_camera.type = 2;
    s.render.result_type = 1;
    render_toolbox& tb = open();
    EXPECT_FALSE(type_item(tb, 2)->isEnabled());
    EXPECT_EQ(type_item(tb, 2)->toolTip(),
              "Daylight factor is unavailable in perspective and cross section modes.");
    tb.resolution_combo->setCurrentIndex(2);
    EXPECT_EQ(s.render.width, 1920);
    EXPECT_EQ(s.render.height, 1200);
    EXPECT_FLOAT_EQ(s.render.quality, 5.0f);
    EXPECT_EQ(tb.quality_slider->value(), 50);
    EXPECT_GT(modified, 0);
    tb.render_type_combo->setCurrentIndex(0);
    EXPECT_EQ(s.render.width, 1920);
    EXPECT_EQ(s.render.height, 1200);
    EXPECT_FLOAT_EQ(s.render.quality, 5.0f);
    EXPECT_EQ(tb.resolution_combo->currentText(), "High");
}

// The quality and a custom size the designer chose stay through changes of the render type (and
// a size typed to match a preset takes none of the preset's quality).
TEST_F(Fixture, ChosenQualityAndCustomSizeStayThroughTypeChanges) {
    s.current_camera.type = 0;
    s.render.result_type = 1;
    render_toolbox& tb = open();
    // Index 3 is "Custom". Typing a width then brings the height along at 16:10, so 960 gives 960
    // * 10 / 16 = 600.
    tb.resolution_combo->setCurrentIndex(3);
    tb.width_spin->setValue(960);
    tb.quality_slider->setValue(50);
    ASSERT_EQ(s.render.width, 960);
    ASSERT_EQ(s.render.height, 600);
    ASSERT_FLOAT_EQ(s.render.quality, 5.0f);
    // The type is 1 before the loop, so 2, 1, 2 makes every pass a real change; choosing the
    // current index again would send no signal and test nothing.
    for (const int type : {2, 1, 2}) {
        tb.render_type_combo->setCurrentIndex(type);
        EXPECT_EQ(s.render.result_type, type);
        EXPECT_EQ(s.render.width, 960) << type;
        EXPECT_EQ(s.render.height, 600) << type;
        EXPECT_FLOAT_EQ(s.render.quality, 5.0f) << type;
        EXPECT_EQ(tb.quality_slider->value(), 50) << type;
        EXPECT_EQ(tb.resolution_combo->currentText(), "Custom") << type;
    }
    // 1280 goes with a height of 800, which is the "Low" preset, so the list changes its name. The
    // quality stays at 5.0 because the size was typed and the preset was not picked.
    tb.width_spin->setValue(1280);
    EXPECT_EQ(tb.resolution_combo->currentText(), "Low");
    EXPECT_FLOAT_EQ(s.render.quality, 5.0f);
}

TEST_F(Fixture, DaylightFactorFixesSkyAndTime) {
    s.current_camera.type = 0;
    s.render.result_type = 1;
    render_toolbox& tb = open();
    // The step is opened on type 1 so that this is a real change of the list. It narrows the skies
    // to two and fixes date and time at 21 March, 12:00, which also reaches the scene's month and
    // day.
    tb.render_type_combo->setCurrentIndex(2);
    ASSERT_EQ(tb.sky_combo->count(), 2);
    EXPECT_EQ(tb.sky_combo->itemText(0), "Overcast (1)");
    EXPECT_EQ(tb.sky_combo->itemText(1), "Uniform (5)");
    EXPECT_EQ(tb.time_of_year_combo->currentText(), "March (21/3)");
    EXPECT_FALSE(tb.time_of_year_combo->isEnabled());
    EXPECT_EQ(tb.time_of_day_edit->time(), QTime(12, 0));
    EXPECT_FALSE(tb.time_of_day_edit->isEnabled());
    EXPECT_FALSE(tb.sunlight_check->isChecked());
    EXPECT_FALSE(tb.sunlight_check->isEnabled());
    EXPECT_EQ(s.colour_scale.minimum(false_color_settings::daylight_factor), 0.0);
    EXPECT_EQ(s.colour_scale.maximum(false_color_settings::daylight_factor), 8.0);
    EXPECT_EQ(s.colour_scale.map_name(), predefinedFalseColorMapNames().value(0));
    EXPECT_EQ(s.location.month, 3);
    EXPECT_EQ(s.location.day, 21);
}

TEST_F(Fixture, SkyListFollowsFlagsAndSunlight) {
    s.current_camera.type = 2;
    s.render.result_type = 1;
    render_toolbox& tb = open();
    ASSERT_EQ(tb.sky_combo->count(), 3);
    EXPECT_EQ(tb.sky_combo->itemText(0), "Overcast (1)");
    EXPECT_EQ(tb.sky_combo->itemText(1), "Intermediate (7)");
    EXPECT_EQ(tb.sky_combo->itemText(2), "Sunny (12)");
    tb.sky_combo->setCurrentIndex(2);
    // The scene stores the number shown in brackets, not the row: row 2, "Sunny (12)", gives 12.
    EXPECT_EQ(s.location.sky_type, 12);
    EXPECT_TRUE(tb.sunlight_check->isEnabled());
    EXPECT_TRUE(tb.sunlight_check->isChecked());
    // A sky without a sun shows the box greyed and unticked; the project keeps the choice.
    tb.sky_combo->setCurrentIndex(0);
    EXPECT_FALSE(tb.sunlight_check->isEnabled());
    EXPECT_FALSE(tb.sunlight_check->isChecked());
    // Unticking the greyed box is display only. If it wrote 0 here, going back to the sunny sky
    // below would find the box unticked.
    EXPECT_EQ(s.render.include_sunlight, 1);
    tb.sky_combo->setCurrentIndex(2);
    EXPECT_TRUE(tb.sunlight_check->isChecked());
    tb.sky_combo->setCurrentIndex(1);
    EXPECT_FALSE(tb.sunlight_check->isEnabled());
    tb.time_of_year_combo->setCurrentIndex(5);
    // Rows count from 0 and months from 1, so row 5 is month 6. The day is 21, as in "March
    // (21/3)".
    EXPECT_EQ(s.location.month, 6);
    EXPECT_EQ(s.location.day, 21);
    // The list is rebuilt after the preferences only once the offered types changed.
    s.render.sky_types[4] = 1;
    // Setting a sky type's flag is not enough by itself: this refresh still gives 3 entries, and
    // the same call gives 4 once sky_types_changed is set. Code that edits sky_types has to set
    // both.
    mode.refresh_toolbox();
    EXPECT_EQ(tb.sky_combo->count(), 3);
    s.sky_types_changed = 1;
    mode.refresh_toolbox();
    EXPECT_EQ(tb.sky_combo->count(), 4);
}

TEST_F(Fixture, WidthAndHeightKeepSixteenToTen) {
    s.current_camera.type = 2;
    s.render.result_type = 1;
    render_toolbox& tb = open();
    tb.resolution_combo->setCurrentIndex(3);
    ASSERT_EQ(s.render.height, 800);
    // 1001 * 10 / 16 is 625.6, cut to a height of 625, and 625 * 16 / 10 brings the width back to
    // 1000.
    tb.width_spin->setValue(1001);
    EXPECT_EQ(s.render.width, 1000);
    EXPECT_EQ(s.render.height, 625);
    EXPECT_EQ(tb.resolution_combo->currentText(), "Custom");
    // The same entry again finds the height already at 625, and this time the width stays at 1001.
    // The ratio therefore holds only to within the rounding of the height.
    tb.width_spin->setValue(1001);
    EXPECT_EQ(s.render.width, 1001);
    EXPECT_EQ(s.render.height, 625);
}

TEST_F(Fixture, OpeningOnOddResolutionStoresSixteenToTen) {
    s.current_camera.type = 2;
    s.render.result_type = 1;
    s.render.width = 1000;
    s.render.height = 700;
    // The correction happens on opening, without any widget being touched. The width leads: 1000
    // is kept and 700 becomes 1000 * 10 / 16 = 625.
    open();
    EXPECT_EQ(s.render.width, 1000);
    EXPECT_EQ(s.render.height, 625);
}

TEST_F(Fixture, TimeRangeKeepsStartBeforeEnd) {
    s.current_camera.type = 2;
    s.render.result_type = 1;
    s.render.simulation_kind = 2;
    render_toolbox& tb = open();
    // A start later than the end takes the end with it, minutes included, so both stand at 17:30.
    tb.range_from_edit->setTime(QTime(17, 30));
    EXPECT_EQ(tb.range_to_edit->time(), QTime(17, 30));
    EXPECT_EQ(s.render.range_to_hour, 17);
    EXPECT_EQ(s.render.range_to_minute, 30);
    s.render.range_from_hour = 8;
    s.render.range_from_minute = 0;
    // An end of 7:15 lies before the start of 8:00 just written to the scene, so the start moves
    // back. It goes to 7:00 and not to 7:15, unlike the other direction, where the exact time is
    // copied.
    tb.range_to_edit->setTime(QTime(7, 15));
    EXPECT_EQ(s.render.range_from_hour, 7);
    EXPECT_EQ(s.render.range_from_minute, 0);
    EXPECT_EQ(tb.range_from_edit->time(), QTime(7, 0));
}

TEST_F(Fixture, ResultChecksEnableTheCommandButtons) {
    s.current_camera.type = 0;
    s.render.result_type = 1;
    s.imported_flag = 1;  // an imported model without zone materials
    render_toolbox& tb = open();
    // Clearing every box works only because the group is not exclusive; an exclusive group would
    // hold on to its checked button. With no result chosen there is nothing to render, and one
    // tick is enough to enable the command again.
    for (QAbstractButton* b : tb.render_results->buttons()) b->setChecked(false);
    EXPECT_FALSE(tb.render_button->isEnabled());
    tb.render_results->button(0)->setChecked(true);
    EXPECT_TRUE(tb.render_button->isEnabled());
    EXPECT_FALSE(tb.evaluation_results->button(1)->isEnabled());
    // Both "Zones" say why they are off: the model names no zones, and how one would.
    for (QButtonGroup* group : {tb.render_results, tb.evaluation_results}) {
        EXPECT_FALSE(group->button(1)->isEnabled());
        EXPECT_TRUE(group->button(1)->toolTip().contains("names no zones"))
            << group->button(1)->toolTip().toStdString();
        EXPECT_TRUE(group->button(1)->toolTip().contains("w_"));
    }
    EXPECT_FALSE(tb.evaluation_results->button(2)->isEnabled());
    // Buttons 1 and 2 are greyed for this model, so button 0 is the only result left to choose,
    // and it alone decides whether Simulate is enabled.
    tb.evaluation_results->button(0)->setChecked(false);
    EXPECT_FALSE(tb.simulate_button->isEnabled());
    tb.evaluation_results->button(0)->setChecked(true);
    EXPECT_TRUE(tb.simulate_button->isEnabled());
}

TEST_F(Fixture, AnnualSimulationShowsSimulationGroupAndKeepsEveryRange) {
    s.current_camera.type = 0;
    s.render.result_type = 1;
    // Both ranges differ from the defaults, which end at 500 and 8, so a reset by the annual step
    // would show up below.
    s.colour_scale.set_range(false_color_settings::illuminance, 50.0, 900.0);
    s.colour_scale.set_range(false_color_settings::daylight_factor, 0.0, 6.0);
    render_toolbox& tb = open();
    // Read after opening, so the comparison further down covers the click alone.
    const QString map = s.colour_scale.map_name();
    tb.annual_simulation_button->click();
    EXPECT_EQ(s.render.simulation_kind, 3);
    EXPECT_EQ(s.colour_scale.minimum(false_color_settings::illuminance), 50.0);
    EXPECT_EQ(s.colour_scale.maximum(false_color_settings::illuminance), 900.0);
    EXPECT_EQ(s.colour_scale.maximum(false_color_settings::daylight_factor), 6.0);
    EXPECT_EQ(s.colour_scale.maximum(false_color_settings::daylight_autonomy), 100.0);
    EXPECT_EQ(s.colour_scale.map_name(), map);
    // The container is not shown in this test, so isVisible() would be false for both groups.
    // isVisibleTo() asks whether the group would appear if the container did.
    EXPECT_FALSE(tb.render_group->isVisibleTo(&container));
    EXPECT_TRUE(tb.simulation_group->isVisibleTo(&container));
    EXPECT_TRUE(info.toHtml().contains("Creating an annual simulation"));
    // A second opening starts from what the first left.
    render_toolbox& again = open();
    EXPECT_TRUE(again.annual_simulation_button->isChecked());
    EXPECT_EQ(s.render.simulation_kind, 3);
}

// The range a designer types for the daylight factor in the results window is the daylight
// factor's: a visit to the annual step and its results leaves it, and so does saving and opening
// the project again.
TEST_F(Fixture, DaylightFactorRangeSurvivesTheAnnualStepAndReopening) {
    using render_output::ColorMappingToolset;
    using render_output::MinMaxWidget;
    using render_output::ToolboxWidget;
    s.current_camera.type = 0;
    s.render.result_type = 2;
    // What the results window of a still shows and writes back: the range of its render type.
    const auto still_range = [](scene& document, double typed_maximum) {
        // The toolset and its widgets are built anew on each call, so a value seen in a later call
        // must have come from the document's colour scale. A typed maximum of 0 means read only,
        // and -1 in the result means that the first tool was no range widget.
        ColorMappingToolset toolset(document.colour_scale, document.render);
        ToolboxWidget tools;
        toolset.setupTools(document.render.result_type, tools);
        auto* range = qobject_cast<MinMaxWidget*>(tools.tools().value(0));
        if (range && typed_maximum > 0.0) range->setMaximum(typed_maximum, true);
        return std::pair{toolset.maximum(), range ? range->maximum() : -1.0};
    };
    render_toolbox& tb = open();
    tb.still_button->click();
    ASSERT_EQ(s.render.result_type, 2);
    EXPECT_EQ(still_range(s, 0.0).first, 8.0f) << "the daylight factor's default";
    EXPECT_EQ(still_range(s, 6.0).first, 6.0f) << "typed into the window";

    // The annual step, an annual result's daylight autonomy on its own 0 to 100 %, then back.
    tb.annual_simulation_button->click();
    ASSERT_EQ(s.render.simulation_kind, 3);
    {
        render_output::DovuvudaAutonomyToolset autonomy(s.colour_scale, s.render);
        EXPECT_EQ(autonomy.legendDescription().maximum, 100.0f);
    }
    tb.still_button->click();
    // Type 1 must still show its own 500 and not the 6 typed for type 2. Typing 900 here then
    // checks the opposite direction, as type 2 has to come back with 6.
    tb.render_type_combo->setCurrentIndex(1);
    EXPECT_EQ(still_range(s, 0.0).first, 500.0f) << "illuminance keeps its own";
    EXPECT_EQ(still_range(s, 900.0).first, 900.0f);
    tb.render_type_combo->setCurrentIndex(2);
    EXPECT_EQ(still_range(s, 0.0), std::pair(6.0f, 6.0));

    // Saved after an annual step, the project opens its daylight factor on the same range.
    tb.annual_simulation_button->click();
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString path = folder.filePath("range.vuo");
    ASSERT_TRUE(project_file::write(path, &s));
    scene reopened;
    ASSERT_TRUE(project_file::read(path, &reopened));
    EXPECT_EQ(reopened.render.simulation_kind, 3);
    EXPECT_EQ(reopened.colour_scale.maximum(false_color_settings::daylight_factor), 6.0);
    // The helper picks the range by the stored render type, so 6 also shows that type 2 came back
    // from the file; type 1 would give 900.
    EXPECT_EQ(still_range(reopened, 0.0), std::pair(6.0f, 6.0));
    EXPECT_EQ(reopened.colour_scale.maximum(false_color_settings::illuminance), 900.0) << "the ranges' block";
}

// The type number alone decides a button's text and behaviour. The three modes can be checked and
// exclude one another among buttons of the same parent, while the two commands are plain push
// buttons. app() comes first because a QWidget cannot be made without an application object.
TEST(ToolBoxButton, RenderButtons) {
    app();
    QWidget parent;
    const struct {
        int type;
        const char* text;
        bool checkable;
    } cases[] = {{19, "Still Image", true},
                 {21, "Annual Simulation", true},
                 {22, "Animation", true},
                 {23, "Render", false},
                 {24, "Simulate", false}};
    for (const auto& c : cases) {
        ToolBoxButton b(c.type, &parent);
        EXPECT_EQ(b.text(), c.text);
        EXPECT_EQ(b.isCheckable(), c.checkable);
        EXPECT_EQ(b.autoExclusive(), c.checkable);
    }
}

}  // namespace
