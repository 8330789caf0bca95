// The main window's own commands on the X server: the inner-wall check before leaving the floor
// plan, Edit > Grid spacing moving the house only before a roof exists, and Help > About.
#include <gtest/gtest.h>

#include <QAction>
#include <QGuiApplication>
#include <QMenuBar>
#include <QSettings>
#include <QTabBar>
#include <QTemporaryDir>
#include <QTest>
#include <memory>

#include "about_dialog.h"
#include "config.h"
#include "edit_modes.h"
#include "edit_test_support.h"
#include "geometry/polygon.h"
#include "gl_view.h"
#include "main_frame.h"
#include "main_tool_bar.h"
#include "main_window_on_x.h"
#include "p_tab_bar.h"
#include "wall.h"

namespace {

// Answers the grid-spacing question with 0.5 m.
class grid_prompts : public answering_prompts {
public:
    int grid_questions = 0;
    bool grid_spacing(QWidget*, float& spacing) override {
        ++grid_questions;
        spacing = 0.5f;
        return true;
    }
};

QAction* menu_action(main_frame& window, const QString& starts_with) {
    for (QAction* a : window.menuBar()->findChildren<QAction*>())
        if (a->text().startsWith(starts_with)) return a;
    return nullptr;
}

class ShellOnX : public main_window_on_x<grid_prompts> {};

TEST_F(ShellOnX, InnerWallCheckGridSpacingAndAbout) {
    main_frame window(QStringLiteral("Skorbel Solmere 3.1"), QString());
    ASSERT_NO_FATAL_FAILURE(show_main_window(window));
    scene& doc = window.document();

    // A 6 m x 4 m house drawn off the grid's centre.
    const float ox = doc.x_offset + 1.0f, oy = doc.y_offset + 1.0f;
    const float corners[4][2] = {{ox, oy}, {ox + 6, oy}, {ox + 6, oy + 4}, {ox, oy + 4}};
    for (const auto& c : corners) {
        doc.mouse_move(c[0], c[1], 0);
        doc.mouse_left_down(c[0], c[1], edit_input::left_button);
        doc.mouse_left_up(c[0], c[1], edit_input::left_button);
    }
    doc.mouse_move(ox, oy, 0);
    doc.mouse_left_down(ox, oy, edit_input::left_button);
    doc.mouse_left_up(ox, oy, edit_input::left_button);
    ASSERT_TRUE(wall::chain_is_closed(doc.building.outer_walls));

    // An inner wall outside the house keeps the user on the floor plan.
    auto* stray = new wall(ox + 8, oy, 2.5f);
    stray->end_x = ox + 8;
    stray->end_y = oy + 3;
    doc.building.append_inner_wall(stray);
    QTabBar* bar = window.tool_bar()->tab_bar();
    auto click_tab = [&](MainToolBar::Tab t) {
        const int tab = static_cast<int>(window.tool_bar()->tabs().indexOf(t));
        QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(tab).center());
        QTest::qWait(50);
    };
    click_tab(MainToolBar::RoofCeiling);
    EXPECT_EQ(window.tool_bar()->current_tab(), MainToolBar::FloorWalls);
    EXPECT_EQ(doc.edit_mode_number, 1);
    ASSERT_FALSE(prompts->asked.isEmpty());
    EXPECT_EQ(prompts->asked.last().title, "Inner walls are invalid");
    EXPECT_EQ(prompts->asked.last().text,
              "The inner walls are invalid. Make sure they are within the outer walls.");
    doc.building.remove_inner_wall(stray);

    // Grid spacing before a roof: the house moves onto the middle of the visible plan.
    QAction* grid = menu_action(window, "Grid spacing");
    ASSERT_NE(grid, nullptr);
    grid->trigger();
    EXPECT_EQ(prompts->grid_questions, 1);
    EXPECT_FLOAT_EQ(doc.plan.grid_step, 0.5f);
    plan_rect box = polygon::bounding_rect(doc.building.outline_points());
    EXPECT_NEAR(box.x + box.width / 2, doc.visible_width / 2, 0.25);
    EXPECT_NEAR(box.y + box.height / 2, doc.visible_height / 2, 0.25);

    // With a roof the house stays where it is.
    doc.building.the_roof.type = 0;
    for (wall* w = doc.building.outer_walls; w; w = w->next) {
        w->start_x += 1.0f;
        w->end_x += 1.0f;
    }
    const plan_rect moved = polygon::bounding_rect(doc.building.outline_points());
    grid->trigger();
    box = polygon::bounding_rect(doc.building.outline_points());
    EXPECT_DOUBLE_EQ(box.x, moved.x);
    EXPECT_DOUBLE_EQ(box.y, moved.y);

    // Help > About shows the about box; a key closes it.
    bool shown = false, closed = false;
    prompts->on_run = [&](QDialog* d) {
        if (!qobject_cast<about_dialog*>(d)) return static_cast<int>(QDialog::Rejected);
        d->show();
        shown = QTest::qWaitForWindowExposed(d);
        QTest::keyClick(d, Qt::Key_Space);
        closed = !d->isVisible();
        return d->result();
    };
    QAction* about = menu_action(window, "About");
    ASSERT_NE(about, nullptr);
    about->trigger();
    EXPECT_TRUE(shown);
    EXPECT_TRUE(closed);
}

}  // namespace
