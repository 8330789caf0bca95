// The openings mode through the main window on the X server: a window and a roof window put into
// a drawn house with a one-slope roof through the real product dialog, and how the plan draws them.
#include <gtest/gtest.h>
#include <qopengl.h>

#include <QGuiApplication>
#include <QListWidget>
#include <QOpenGLContext>
#include <QSettings>
#include <QSpinBox>
#include <QTabBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTextEdit>
#include <cmath>
#include <memory>

#include "config.h"
#include "edit_modes.h"
#include "edit_test_support.h"
#include "geometry/polygon.h"
#include "geometry_utils.h"
#include "gl_view.h"
#include "main_frame.h"
#include "main_panel.h"
#include "main_window_on_x.h"
#include "opening.h"
#include "opening_edit.h"
#include "opening_toolbox.h"
#include "p_tab_bar.h"
#include "plan_pixel_probe.h"
#include "roof_edit.h"
#include "roof_toolbox.h"
#include "small_widgets.h"
#include "toolbox_widget.h"

namespace {

// Makes the first row whose text begins with the given text current, so a row may carry more text
// after it. A null list, an empty one or one without a match gives false and leaves the selection
// as it was, which lets a caller's EXPECT_TRUE report a missing list as well as a missing row.
bool select_row(QListWidget* list, const QString& start) {
    if (!list) return false;
    for (int i = 0; i < list->count(); ++i) {
        if (list->item(i)->text().startsWith(start)) {
            list->setCurrentRow(i);
            return true;
        }
    }
    return false;
}

// The test swaps prompts->on_run before each product dialog, so every dialog gets its own answer.
// The plan's pixels are read inside its paint, which needs views that draw into a plain
// framebuffer.
class OpeningsOnX : public main_window_on_x<answering_prompts, true> {};

TEST_F(OpeningsOnX, WindowAndRoofWindowThroughTheMainWindow) {
    main_frame window(QStringLiteral("Skorbel Solmere 3.1"), QString());
    ASSERT_NO_FATAL_FAILURE(show_main_window(window));
    scene& doc = window.document();
    auto* panel = static_cast<main_panel*>(window.panel());

    // The house and its roof, made through the modes' handlers.
    const float ox = doc.x_offset + 2.0f, oy = doc.y_offset + 2.0f;
    // An outline of 10 by 8, begun 2 units inside the plan's visible origin. The fifth corner
    // repeats the first one, and the loop below clicks the first four.
    const float corners[5][2] = {{ox, oy}, {ox + 10, oy}, {ox + 10, oy + 8}, {ox, oy + 8}, {ox, oy}};
    for (int i = 0; i < 4; ++i) {
        doc.mouse_move(corners[i][0], corners[i][1], 0);
        doc.mouse_left_down(corners[i][0], corners[i][1], edit_input::left_button);
        doc.mouse_left_up(corners[i][0], corners[i][1], edit_input::left_button);
    }
    // No click ends the fourth side: moving the pointer back onto the first corner has to be
    // enough for the chain to count as closed.
    doc.mouse_move(ox, oy, 0);
    ASSERT_TRUE(wall::chain_is_closed(doc.building.outer_walls));
    QTabBar* bar = window.tool_bar()->tab_bar();
    // The click switches the mode; the event loop then shows the mode's tool box.
    auto open_tab = [&](MainToolBar::Tab t, int mode_number) {
        // indexOf gives -1 for a tab that is not in the bar, which the assertion stops before the
        // index is used for a rectangle.
        const int tab = static_cast<int>(window.tool_bar()->tabs().indexOf(t));
        ASSERT_GE(tab, 0);
        // The content shown before the click is kept because the mode number can change first.
        // Without the comparison, the old tool box, still visible, would satisfy the wait.
        const QWidget* before = panel->tool_box()->content();
        QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(tab).center());
        QTRY_VERIFY_WITH_TIMEOUT(doc.edit_mode_number == mode_number && panel->tool_box()->content() &&
                                     panel->tool_box()->content() != before &&
                                     panel->tool_box()->content()->isVisible(),
                                 10000);
    };
    // A failed ASSERT inside open_tab only leaves the lambda, so the wrapper is what ends the test
    // here.
    ASSERT_NO_FATAL_FAILURE(open_tab(MainToolBar::RoofCeiling, 2));
    auto* roof_mode = dynamic_cast<roof_edit*>(doc.edit_mode(2));
    ASSERT_NE(roof_mode, nullptr);
    QTest::mouseClick(roof_mode->controller()->one_slope_button(), Qt::LeftButton);
    // This pitch comes back below as the roof window's own pitch and in its properties text.
    roof_mode->controller()->pitch_box()->setValue(35);
    ASSERT_EQ(doc.building.the_roof.type, 1);
    const plan_rect box = polygon::bounding_rect(doc.building.outline_points());
    // The middle of the outline's bounding box is where the roof window is expected later.
    const float cx = static_cast<float>(box.x + box.width / 2),
                cy = static_cast<float>(box.y + box.height / 2);
    doc.current_camera.section_x = static_cast<float>(box.x) + 1.5f;
    doc.current_camera.section_y = static_cast<float>(box.y) + 1.5f;

    ASSERT_NO_FATAL_FAILURE(open_tab(MainToolBar::WindowsDoors, 4));
    ASSERT_EQ(doc.edit_mode_number, 4);
    auto* mode = dynamic_cast<opening_edit*>(doc.edit_mode(4));
    ASSERT_NE(mode, nullptr);
    opening_toolbox* tools = mode->controller();
    EXPECT_EQ(panel->tool_box()->content(), tools->content());
    EXPECT_EQ(panel->tool_box()->title(), "Define windows and doors");
    EXPECT_TRUE(panel->information()->toPlainText().startsWith("Add a new opening"));

    // A facade window of 1000 x 1200 through the real dialog.
    prompts->on_run = [](QDialog* d) {
        EXPECT_TRUE(select_row(d->findChild<QListWidget*>("family_menu"), "Facade windows"));
        d->findChild<QListWidget*>("product_list")->setCurrentRow(0);
        d->findChild<QSpinBox*>("width_box")->setValue(1000);
        d->findChild<QSpinBox*>("height_box")->setValue(1200);
        return static_cast<int>(QDialog::Accepted);
    };
    QTest::mouseClick(tools->facade_button(), Qt::LeftButton);
    // The window is expected in the first wall of the chain. Both raw pointers are used until the
    // end of the test, so no step in between may replace that wall or its window.
    wall* first = doc.building.outer_walls;
    opening* facade = first->openings;
    ASSERT_NE(facade, nullptr);
    EXPECT_FLOAT_EQ(facade->x, 1.0f);
    EXPECT_FLOAT_EQ(facade->y, 0.9f);
    // One bit of the kind is compared, which leaves the other bits free.
    EXPECT_EQ(facade->kind & 0x2, 0x2u);
    EXPECT_TRUE(doc.step_flags() & design_step::products_placed);
    for (MainToolBar::Tab t :
         {MainToolBar::LocationWeather, MainToolBar::Surfaces, MainToolBar::Furniture, MainToolBar::Camera})
        EXPECT_TRUE(window.tool_bar()->is_tab_enabled(t)) << t;
    ASSERT_EQ(tools->objects()->count(), 1);
    EXPECT_EQ(tools->objects()->item(0)->text(), "Facade window 01");
    // The side distance is in millimetres while walls and openings are in metres: a wall 10 long
    // with a window 1 wide allows up to 9000.
    EXPECT_EQ(tools->side_box()->maximum(), round_to_int((first->length() - facade->width) * 1000.0f));
    EXPECT_FALSE(window.is_saved());

    // A roof window CPR104 780 x 1180.
    prompts->on_run = [](QDialog* d) {
        EXPECT_TRUE(select_row(d->findChild<QListWidget*>("family_menu"), "Centre-pivot roof windows"));
        EXPECT_TRUE(select_row(d->findChild<QListWidget*>("product_list"), "CPR104"));
        // The size is matched with the multiplication sign, not the letter x, so the list's rows
        // must use the same character.
        EXPECT_TRUE(select_row(d->findChild<QListWidget*>("size_list"), "780 × 1180"));
        return static_cast<int>(QDialog::Accepted);
    };
    QTest::mouseClick(tools->roof_button(), Qt::LeftButton);
    // Roof products hang in the roof's own list, apart from the walls' openings.
    opening* product = doc.building.the_roof.openings;
    ASSERT_NE(product, nullptr);
    EXPECT_EQ(doc.current_opening, product);
    // The size of the pitch is compared and its sign is left open.
    EXPECT_NEAR(std::fabs(product->pitch), 35.0f, 0.01f);
    EXPECT_NEAR(product->x, cx, 1e-3f);
    EXPECT_NEAR(product->y, cy, 1e-3f);
    EXPECT_EQ(tools->objects()->item(0)->text(), "Roof window 01");
    // The area is taken from the product itself, so this checks its place and its two decimals,
    // while both angles are fixed text.
    EXPECT_EQ(tools->properties_text()->text(),
              QString("Area: %1 m2\nRoof angle: 35.0 degrees\nRotation: 0.0 degrees")
                  .arg(product->glass_area(), 0, 'f', 2));

    // Drawn in the selected colour, not in the error colour.
    plan_pixel_probe probe;
    // read() needs a current GL context and returns at once without one, so it is called from the
    // view's paint signal.
    QObject::connect(panel->plan_view(), &gl_view::on_paint, [&] { probe.read(doc); });
    // The point and the colour must be set before the paint is requested, because the probe uses
    // them during it. The result is that of the last read.
    auto painted = [&](float x, float y, const QColor& c) {
        probe.x = x;
        probe.y = y;
        probe.colour = c;
        probe.paint(panel->plan_view());
        return probe.found;
    };
    float fx, fy, fw, fd;
    product->footprint(doc.building, fx, fy, fw, fd);
    // Both colours are looked for around the middle of the footprint's edge at fy.
    EXPECT_FALSE(painted(fx + fw / 2, fy, panel->errorColor()));
    EXPECT_TRUE(painted(fx + fw / 2, fy, panel->selectedColor())) << "the current roof window";

    // The facade window, current and dragged past its wall's end, is drawn in the error colour.
    const bool along_x = std::fabs(first->start_y - first->end_y) < 0.001f;
    const float line = along_x ? first->start_y : first->start_x;
    const float face = static_cast<float>(along_x ? first->outer_face[0].y : first->outer_face[0].x);
    const float start = along_x ? first->start_x : first->start_y;
    const float dir = (along_x ? first->end_x : first->end_y) > start ? 1.0f : -1.0f;
    auto window_middle = [&](float& x, float& y) {
        const float a = start + dir * (facade->x + facade->width / 2);
        const float b = (line + face) / 2;
        x = along_x ? a : b;
        y = along_x ? b : a;
    };
    float wx, wy;
    window_middle(wx, wy);
    // The button is not released, so the move below counts as a drag of the window.
    doc.mouse_left_down(wx, wy, edit_input::left_button);
    ASSERT_EQ(doc.current_opening, facade);
    EXPECT_FALSE(painted(wx, wy, panel->errorColor()));
    const float end = start + dir * first->length();
    // With a wall from 2 to 12 the target is 12.3. A window 1 wide around it begins at 9.8 along
    // the wall and ends at 10.8, past the length of 10.
    const float target = end + dir * 0.3f;  // the window's middle 0.3 m beyond the end
    // Only the coordinate along the wall changes, which keeps the pointer on this wall's line and
    // the wall current.
    doc.mouse_move(along_x ? target : wx, along_x ? wy : target, edit_input::left_button);
    ASSERT_EQ(doc.current_wall, first);
    EXPECT_GT(facade->x + facade->width, first->length()) << "sticks out";
    // The drag changed the window's position, so its middle has to be worked out again before
    // probing.
    window_middle(wx, wy);
    EXPECT_TRUE(painted(wx, wy, panel->errorColor()));
}

}  // namespace
