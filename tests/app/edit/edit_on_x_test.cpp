// The floor-plan mode through the main window on the X server: a house drawn with the mouse on the
// plan canvas, saved and opened again.
#include <gtest/gtest.h>
#include <qopengl.h>

#include <QGuiApplication>
#include <QOpenGLContext>
#include <QSettings>
#include <QTabBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTextDocument>
#include <QTextEdit>
#include <algorithm>
#include <array>
#include <memory>
#include <vector>

#include "config.h"
#include "edit_modes.h"
#include "edit_test_support.h"
#include "geometry_utils.h"
#include "gl_view.h"
#include "main_frame.h"
#include "main_panel.h"
#include "main_window_on_x.h"
#include "p_tab_bar.h"
#include "plan_pixel_probe.h"
#include "roof_edit.h"
#include "roof_toolbox.h"
#include "small_widgets.h"
#include "toolbox_widget.h"
#include "zones/zone_finder.h"

namespace {

// Answers the save dialog with save_path, so on_save_as_model() runs without a window opening. A
// test sets the path before each save.
class file_prompts : public answering_prompts {
public:
    QString save_path;
    QString save_file_name(QWidget*, const QString&, const QString&, const QString&) override {
        return save_path;
    }
};

using segment = std::array<float, 4>;

// Wall lines without their direction or list order.
std::vector<segment> segments(const wall* head) {
    // Brings walls into one comparable form, so two lists are equal when they hold the same lines,
    // however they were drawn or linked. Coordinates are compared exactly, without a tolerance.
    std::vector<segment> result;
    for (const wall* w = head; w; w = w->next) {
        segment s{w->start_x, w->start_y, w->end_x, w->end_y};
        // The smaller end comes first, by x and then by y: a wall from (10, 0) to (0, 0) becomes
        // (0, 0, 10, 0). The right-hand side is built completely before it is assigned, so s can
        // be swapped into itself.
        if (std::make_pair(s[2], s[3]) < std::make_pair(s[0], s[1])) s = {s[2], s[3], s[0], s[1]};
        result.push_back(s);
    }
    std::sort(result.begin(), result.end());
    return result;
}

// Turns positions in plan metres into mouse events on the plan canvas. It keeps a reference to the
// scene and a pointer to the view, so it must not outlive the window. The offsets and the visible
// size are read on each call, so a changed view needs no new driver.
class plan_driver {
public:
    explicit plan_driver(main_frame& window)
        : doc(window.document()), view(static_cast<main_panel*>(window.panel())->plan_view()) {}

    // Plan metres to the canvas's logical pixels, the inverse of scene::screen_to_model.
    QPoint pixel(float x, float y) const {
        // The canvas size is in device pixels while QTest takes logical ones, hence the division
        // by r.
        const double r = view->devicePixelRatioF();
        const double px = (x - doc.x_offset) / doc.visible_width * doc.canvas_width / r;
        // Plan y grows upwards and widget y downwards. With 20 m visible, offset 0, a canvas 800
        // pixels high and r = 2, y = 15 gives (20 - 15) / 20 * 800 / 2 = 100.
        const double py =
            (doc.visible_height - (y - doc.y_offset)) / doc.visible_height * doc.canvas_height / r;
        return QPoint(static_cast<int>(std::lround(px)), static_cast<int>(std::lround(py)));
    }
    void move(float x, float y) { QTest::mouseMove(view->viewport(), pixel(x, y)); }
    void press(float x, float y) {
        // The pointer is moved there first, so the mode has seen the position before the button
        // goes down.
        move(x, y);
        QTest::mousePress(view->viewport(), Qt::LeftButton, {}, pixel(x, y));
    }
    void release(float x, float y) { QTest::mouseRelease(view->viewport(), Qt::LeftButton, {}, pixel(x, y)); }
    void click(float x, float y) {
        press(x, y);
        release(x, y);
    }
    // Moves in steps with the button held.
    void drag(float x0, float y0, float x1, float y1) {
        // Starts at 1 because press() has already been at the start point. Step 5 is halfway and
        // step 10 lands exactly on the end. It neither presses nor releases, so the caller does
        // both.
        for (int i = 1; i <= 10; ++i) {
            const float t = static_cast<float>(i) / 10.0f;
            move(x0 + t * (x1 - x0), y0 + t * (y1 - y0));
        }
    }

    scene& doc;
    gl_view* view;
};

class EditOnX : public main_window_on_x<file_prompts, true> {};

// The first window lives in an inner block and is gone before the second opens, so whatever the
// second one shows can come only from the file. The values to compare are therefore kept as copies
// outside the block.
TEST_F(EditOnX, DrawnHouseWithAnInnerWallComesBackFromItsFile) {
    const QString path = home.filePath("drawn.vuo");
    std::vector<segment> outer, inner;
    found_zones zones;
    {
        main_frame window(QStringLiteral("Skorbel Solmere 3.1"), QString());
        // A fatal assertion inside a helper only leaves the helper; this wrapper also ends the
        // test.
        ASSERT_NO_FATAL_FAILURE(show_main_window(window));
        scene& doc = window.document();
        auto* mode = dynamic_cast<floor_plan_edit*>(doc.edit_mode(1));
        ASSERT_NE(mode, nullptr);
        plan_driver plan(window);

        // 10 m x 8 m: four clicks and a move onto the first corner.
        const float x0 = doc.x_offset + 2.0f, y0 = doc.y_offset + 2.0f;
        plan.click(x0, y0);
        plan.move(x0 + 10.0f, y0);
        plan.click(x0 + 10.0f, y0);
        plan.move(x0 + 10.0f, y0 + 8.0f);
        plan.click(x0 + 10.0f, y0 + 8.0f);
        plan.move(x0, y0 + 8.0f);
        plan.click(x0, y0 + 8.0f);
        plan.move(x0, y0);
        // The outline closes on the move over the first corner; there is no fifth click.
        ASSERT_TRUE(wall::chain_is_closed(doc.building.outer_walls));
        // Masked, because only this step matters here and other flags may be set as well.
        EXPECT_EQ(doc.step_flags() & design_step::outline_closed, design_step::outline_closed);
        // Windows and doors stay locked until a roof exists; the roof test below sees the tab open
        // after that step.
        EXPECT_FALSE(window.tool_bar()->is_tab_enabled(MainToolBar::WindowsDoors));
        EXPECT_TRUE(window.tool_bar()->is_tab_enabled(MainToolBar::RoofCeiling))
            << "the closed outline opens the roof";
        // Refreshes size and centre, which the checks and the position of the inner wall below
        // rely on.
        doc.building.update_bounds();
        EXPECT_FLOAT_EQ(doc.building.size[0], 10.0f);
        EXPECT_FLOAT_EQ(doc.building.size[1], 8.0f);

        // An inner wall 3 m from the west wall across the house, off the section lines.
        QTest::mouseClick(mode->controller()->inner_button(), Qt::LeftButton);
        // Fatal, because with another target the drag below would not draw an inner wall.
        ASSERT_EQ(doc.floor_plan_target, 1);
        // The house is 10 m wide, so the centre is 5 m from the west wall and 2 m less leaves 3 m.
        const float wx = doc.building.centre[0] - 2.0f;
        const float south = doc.building.centre[1] - 4.0f, north = doc.building.centre[1] + 4.0f;
        plan.press(wx, south + 0.04f);
        plan.drag(wx, south + 0.04f, wx, north - 0.04f);
        plan.release(wx, north - 0.04f);
        ASSERT_NE(doc.building.inner_walls, nullptr);
        EXPECT_EQ(doc.building.inner_walls->next, nullptr);
        // The drag starts and ends 0.04 m short of the outer walls and so covers 7.92 m. A length
        // of 8 m means both ends were pulled onto those walls.
        EXPECT_NEAR(doc.building.inner_walls->length(), 8.0f, 0.01f);
        EXPECT_FALSE(window.is_saved());

        outer = segments(doc.building.outer_walls);
        inner = segments(doc.building.inner_walls);
        zones = find_zones(doc.building);
        // Without two rooms here, the comparison after loading would prove little.
        ASSERT_EQ(zones.zones.size(), 2u) << "the inner wall splits the house in two rooms";

        prompts->save_path = path;
        window.on_save_as_model();
        ASSERT_TRUE(window.is_saved());
    }

    main_frame window(QStringLiteral("Skorbel Solmere 3.1"), QString());
    ASSERT_NO_FATAL_FAILURE(show_main_window(window));
    window.on_load_model(path);
    const scene& doc = window.document();
    EXPECT_EQ(doc.step_flags() & design_step::outline_closed, design_step::outline_closed);
    // Exact equality: saving and loading must not change a coordinate even in its last bit.
    EXPECT_EQ(segments(doc.building.outer_walls), outer);
    EXPECT_EQ(segments(doc.building.inner_walls), inner);
    const found_zones again = find_zones(doc.building);
    // Fatal, since the loop below indexes both lists. Zones are compared by position, so their
    // order must also survive the file.
    ASSERT_EQ(again.zones.size(), zones.zones.size());
    EXPECT_EQ(again.islands.size(), zones.islands.size());
    for (std::size_t i = 0; i < zones.zones.size(); ++i)
        EXPECT_TRUE(polygon::same_points(again.zones[i], zones.zones[i])) << "zone " << i;
}

// Sends the expected HTML through the same Qt text conversion as the information panel, so list
// marks and line breaks come out alike on both sides.
QString plain(const QString& html) {
    QTextDocument text;
    text.setHtml(html);
    return text.toPlainText();
}

// Draws a 10 m x 8 m outline from its south-west corner, beginning with the south wall. The last
// move closes it, so the caller should check chain_is_closed() before going on.
void draw_house(plan_driver& plan, float x0, float y0) {
    plan.click(x0, y0);
    plan.move(x0 + 10.0f, y0);
    plan.click(x0 + 10.0f, y0);
    plan.move(x0 + 10.0f, y0 + 8.0f);
    plan.click(x0 + 10.0f, y0 + 8.0f);
    plan.move(x0, y0 + 8.0f);
    plan.click(x0, y0 + 8.0f);
    plan.move(x0, y0);
}

// Finds an outer wall by its end points to within 1 mm. The direction counts, so callers try both
// orders, and null means no such wall. The pointer belongs to the house's list and is of no use
// once the house is gone.
const wall* wall_at(const house& h, float x1, float y1, float x2, float y2) {
    for (const wall* w = h.outer_walls; w; w = w->next)
        if (std::fabs(w->start_x - x1) < 1e-3f && std::fabs(w->start_y - y1) < 1e-3f &&
            std::fabs(w->end_x - x2) < 1e-3f && std::fabs(w->end_y - y2) < 1e-3f)
            return w;
    return nullptr;
}

// Makes a one-slope roof and then a two-slope roof on the same house, saving each to its own file.
// A new window then loads both files in turn.
TEST_F(EditOnX, RoofsMadeThroughTheToolBoxOnADrawnHouse) {
    const QString one_path = home.filePath("one_slope.vuo"), two_path = home.filePath("two_slope.vuo");
    float x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    // Plain values instead of wall pointers, because the walls are destroyed with the first
    // window.
    std::array<float, 4> raise_line{};
    std::vector<float> overhangs;
    std::vector<vornVector> ridge;
    {
        main_frame window(QStringLiteral("Skorbel Solmere 3.1"), QString());
        ASSERT_NO_FATAL_FAILURE(show_main_window(window));
        scene& doc = window.document();
        auto* panel = static_cast<main_panel*>(window.panel());
        plan_driver plan(window);
        draw_house(plan, doc.x_offset + 2.0f, doc.y_offset + 2.0f);
        ASSERT_TRUE(wall::chain_is_closed(doc.building.outer_walls));
        // The corners are taken from the drawn outline, and the later clicks are placed relative
        // to them.
        const plan_rect box = polygon::bounding_rect(doc.building.outline_points());
        x0 = static_cast<float>(box.x), y0 = static_cast<float>(box.y);
        x1 = static_cast<float>(box.x + box.width), y1 = static_cast<float>(box.y + box.height);
        const float cx = (x0 + x1) / 2.0f, cy = (y0 + y1) / 2.0f;

        // The theme's grid lines may share the roof lines' grey, and ridges lie on grid lines.
        panel->setGridLineColor(QColor(200, 200, 230));
        const plan_colour& roof_line = doc.plan.colours[0];
        plan_pixel_probe probe;
        probe.colour = QColor::fromRgbF(roof_line.r, roof_line.g, roof_line.b);
        probe.radius = 3;
        // The pixels are read when the view reports a paint, so the probe needs a repaint before
        // its result means anything.
        QObject::connect(plan.view, &gl_view::on_paint, [&] { probe.read(doc); });

        // The roof tab, clicked on the tool bar.
        QTabBar* bar = window.tool_bar()->tab_bar();
        const int tab = static_cast<int>(window.tool_bar()->tabs().indexOf(MainToolBar::RoofCeiling));
        // indexOf() gives -1 for a missing tab, and the click below would then have no place to
        // go.
        ASSERT_GE(tab, 0);
        QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(tab).center());
        QTest::qWait(50);  // new tool-box content is shown by the event loop
        ASSERT_EQ(doc.edit_mode_number, 2);
        auto* mode = dynamic_cast<roof_edit*>(doc.edit_mode(2));
        ASSERT_NE(mode, nullptr);
        roof_toolbox* tools = mode->controller();
        ASSERT_NE(tools, nullptr);
        EXPECT_EQ(panel->tool_box()->content(), tools->content());
        EXPECT_EQ(panel->information()->toPlainText(),
                  plain("<h5>Select a roof type</h5><ol><li>Select between the available roof types:<br>flat "
                        "roof, one - slope roof or two - slope roof.</li></ol>"));
        // Before a roof type is chosen only the type buttons are offered; the groups depending on
        // it stay hidden.
        for (QWidget* w :
             {tools->roof_group(), tools->median_group(), tools->overhang_group(), tools->ceiling_group()})
            EXPECT_FALSE(w->isVisible());
        EXPECT_TRUE(tools->flat_button()->isVisible());
        EXPECT_TRUE(tools->two_slope_button()->isVisible());
        EXPECT_FALSE(window.tool_bar()->is_tab_enabled(MainToolBar::WindowsDoors));

        // One slope: the first wall raises the roof until another wall's band is clicked.
        QTest::mouseClick(tools->one_slope_button(), Qt::LeftButton);
        QTest::qWait(50);
        EXPECT_EQ(doc.building.the_roof.type, 1);
        // Until the user picks another wall, the first of the list raises the roof.
        EXPECT_EQ(doc.raise_wall, doc.building.outer_walls);
        EXPECT_EQ(doc.current_wall, doc.building.outer_walls);
        // Compared whole, not masked: no step beyond the outline and the roof may be marked as
        // done.
        EXPECT_EQ(doc.step_flags(), design_step::outline_closed | design_step::roof_made);
        EXPECT_TRUE(window.tool_bar()->is_tab_enabled(MainToolBar::WindowsDoors));
        EXPECT_TRUE(tools->ceiling_group()->isVisible());
        // The section lines run through the middle of the house, over the eaves' middles; the
        // user moves them aside before working there.
        doc.current_camera.section_x = x0 + 1.5f;
        doc.current_camera.section_y = y0 + 1.5f;
        const wall* east = wall_at(doc.building, x1, y0, x1, y1);
        // The outline may run either way round, so the east wall is looked up in both directions.
        if (!east) east = wall_at(doc.building, x1, y1, x1, y0);
        ASSERT_NE(east, nullptr);
        // East must differ from the default wall, or the click below could change nothing and
        // still pass.
        ASSERT_NE(east, doc.building.outer_walls);
        // 0.15 m outside the wall line, halfway along the wall.
        plan.click(x1 + 0.15f, cy);
        EXPECT_EQ(doc.raise_wall, east);
        EXPECT_EQ(doc.building.the_roof.raise_wall, east);
        double highest = 0.0;
        for (const wall* w = doc.building.outer_walls; w; w = w->next)
            highest = std::max(highest, w->max_height());
        tools->pitch_box()->setValue(35);
        double highest_now = 0.0;
        for (const wall* w = doc.building.outer_walls; w; w = w->next)
            highest_now = std::max(highest_now, w->max_height());
        EXPECT_GT(highest_now, highest) << "the steeper roof raised the walls";
        // The roof rises from the low east wall across the full 10 m: 10 * tan(35°) is about 7.0
        // m. The 0.7 m of play allows for where exactly the heights are measured.
        EXPECT_NEAR(highest_now - east->max_height(), 10.0 * std::tan(35.0 * M_PI / 180.0), 0.7);

        // The south wall's overhang, dragged on the plan from the middle of its eave.
        const wall* south = wall_at(doc.building, x0, y0, x1, y0);
        if (!south) south = wall_at(doc.building, x1, y0, x0, y0);
        ASSERT_NE(south, nullptr);
        // The south wall runs along x, so one corner of its outer face gives the y of the whole
        // face line.
        const float face = static_cast<float>(south->outer_face[0].y);
        // The eave stands 0.2 m outside the face, as the 200 mm in the box confirm, so pressing
        // there takes hold of it.
        plan.press(cx, face - 0.2f);
        ASSERT_EQ(mode->overhang_wall(), south);
        EXPECT_EQ(tools->overhang_box()->value(), 200);
        plan.drag(cx, face - 0.2f, cx, face - 1.0f);
        plan.release(cx, face - 1.0f);
        // The pointer ends 1.0 m from the face, and that distance is the new overhang, not 0.2 m
        // plus the way dragged.
        EXPECT_NEAR(south->overhang, 1.0f, 0.05f) << "measured from the face line";
        EXPECT_EQ(tools->overhang_box()->value(), round_to_int(south->overhang * 1000.0f));
        // Kept in list order and compared in that order after loading, so the file has to preserve
        // the order of the walls too.
        for (const wall* w = doc.building.outer_walls; w; w = w->next) overhangs.push_back(w->overhang);
        raise_line = {east->start_x, east->start_y, east->end_x, east->end_y};
        prompts->save_path = one_path;
        window.on_save_as_model();
        ASSERT_TRUE(window.is_saved());

        // Two slopes: a ridge from near the south wall to beyond the north wall, off the middle.
        QTest::mouseClick(tools->two_slope_button(), Qt::LeftButton);
        QTest::qWait(50);
        EXPECT_EQ(doc.building.the_roof.type, 2);
        EXPECT_TRUE(tools->median_box()->isVisible());
        const float rx = cx + 2.0f;
        // The same spot is probed before and after the ridge is drawn. Finding nothing now is what
        // makes the later hit count as proof of the ridge.
        probe.x = rx;
        probe.y = y1 - 2.0f;
        ASSERT_NO_FATAL_FAILURE(probe.paint(plan.view));
        EXPECT_FALSE(probe.found) << "no roof line there before the roof";

        plan.move(rx + 0.2f, y0 + 0.6f);
        plan.click(rx + 0.2f, y0 + 0.6f);
        // One click already gives two points, although the far end has not been clicked yet.
        ASSERT_EQ(doc.building.the_roof.ridge.size(), 2u);
        // The click was 0.6 m inside the house, yet the point lies on the south wall, shifted 0.1
        // mm inwards.
        EXPECT_NEAR(doc.building.the_roof.ridge.front().y, y0 + 1e-4, 1e-6);
        plan.move(rx + 0.1f, y1 + 0.6f);
        EXPECT_NEAR(doc.roof_pointer.y, y1 - 1e-4, 1e-6) << "pulled onto the north wall";
        plan.click(rx + 0.1f, y1 + 0.6f);
        const roof& r = doc.building.the_roof;
        ASSERT_FALSE(r.faces.empty());
        // At least two, because the finished roof may add points between the ends.
        ASSERT_GE(r.ridge.size(), 2u);
        // The clicks were 0.2 m and 0.1 m to the side of rx, so the ridge start has been pulled
        // back onto it.
        EXPECT_NEAR(r.ridge.front().x, rx, 1e-6);
        // Wide enough to accept a point on the wall line as well as one 0.1 mm inside it.
        EXPECT_NEAR(r.ridge.front().y, y0, 1.5e-4);
        EXPECT_NEAR(r.ridge.back().y, y1, 1.5e-4);
        EXPECT_EQ(doc.step_flags(), design_step::outline_closed | design_step::roof_made);
        // The save of the one-slope roof no longer counts once the roof has changed.
        EXPECT_FALSE(window.is_saved()) << "the new roof is unsaved";

        ASSERT_NO_FATAL_FAILURE(probe.paint(plan.view));
        EXPECT_TRUE(probe.found) << "the ridge is drawn in the roof-line colour";

        // Copied, since r refers to the roof inside the window that is about to be destroyed.
        ridge = r.ridge;
        prompts->save_path = two_path;
        window.on_save_as_model();
        ASSERT_TRUE(window.is_saved());
    }

    main_frame window(QStringLiteral("Skorbel Solmere 3.1"), QString());
    ASSERT_NO_FATAL_FAILURE(show_main_window(window));
    window.on_load_model(one_path);
    {
        // The block ends these references before the second file replaces the model they point
        // into.
        const scene& doc = window.document();
        const roof& r = doc.building.the_roof;
        EXPECT_EQ(r.type, 1);
        EXPECT_FLOAT_EQ(r.pitch, 35.0f);
        EXPECT_FLOAT_EQ(r.thickness, 0.4f);
        ASSERT_NE(r.raise_wall, nullptr);
        // The loaded wall is a new object, so it is recognised by its coordinates, start and end
        // in the saved order.
        EXPECT_EQ((std::array<float, 4>{r.raise_wall->start_x, r.raise_wall->start_y, r.raise_wall->end_x,
                                        r.raise_wall->end_y}),
                  raise_line);
        std::vector<float> again;
        for (const wall* w = doc.building.outer_walls; w; w = w->next) again.push_back(w->overhang);
        EXPECT_EQ(again, overhangs);
    }
    window.on_load_model(two_path);
    const roof& r = window.document().building.the_roof;
    EXPECT_EQ(r.type, 2);
    // The pitch was set for the one-slope roof and carries over to the two-slope one.
    EXPECT_FLOAT_EQ(r.pitch, 35.0f);
    // Fatal, because the loop indexes both ridges.
    ASSERT_EQ(r.ridge.size(), ridge.size());
    for (std::size_t i = 0; i < ridge.size(); ++i) {
        EXPECT_NEAR(r.ridge[i].x, ridge[i].x, 1e-5);
        EXPECT_NEAR(r.ridge[i].y, ridge[i].y, 1e-5);
        // Loading rebuilds the roof, which settles the walls' heights to within a centimetre.
        EXPECT_NEAR(r.ridge[i].z, ridge[i].z, 0.01);
    }
    EXPECT_FALSE(r.faces.empty());
}

}  // namespace
