// The canvases without OpenGL (offscreen): overlay buttons, the button strip, and the main
// panel's navigation and event routing.
#include <gtest/gtest.h>

#include <QImage>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QSignalSpy>
#include <QWheelEvent>
#include <memory>
#include <utility>
#include <vector>

#include "base_edit.h"
#include "gl_view.h"
#include "house.h"
#include "main_panel.h"
#include "manip_button.h"
#include "mesh/model_mesh.h"
#include "scene.h"
#include "test_support.h"
#include "view3d_widget.h"
#include "wall.h"

namespace {

// Builds an event whose global position equals the local one. A move made with NoButton reports no
// button held, so in the simulated drags below the panel has to remember the press by itself.
QMouseEvent mouse(QEvent::Type type, QPointF pos, Qt::MouseButton button, Qt::KeyboardModifiers mods = {}) {
    const Qt::MouseButtons held =
        type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::MouseButtons(button);
    return QMouseEvent(type, pos, pos, button, held, mods);
}

// The state is a pair of bits, 1 for down and 2 for hover. Entering gives 2, the first release
// adds the down bit and gives 3, and the second takes it away and gives 2. The signal comes with
// both clicks, also with the one that lets the button up.
TEST(ManipButton, ClicksToggleTheDownBitAndEmitEachTime) {
    manip_button b(manip_button::pan, nullptr);
    EXPECT_EQ(b.size(), QSize(20, 20));
    EXPECT_EQ(b.toolTip(), "Pan");
    QSignalSpy spy(&b, &manip_button::on_selected);
    QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
    QCoreApplication::sendEvent(&b, &enter);
    EXPECT_EQ(b.state(), 2);
    auto release = mouse(QEvent::MouseButtonRelease, {5, 5}, Qt::LeftButton);
    QCoreApplication::sendEvent(&b, &release);
    EXPECT_EQ(b.state(), 3);
    QCoreApplication::sendEvent(&b, &release);
    EXPECT_EQ(b.state(), 2);
    EXPECT_EQ(spy.count(), 2);
    EXPECT_EQ(spy.at(0).at(0).value<manip_button::type_e>(), manip_button::pan);
}

// The second argument asks for the signal, but it is sent only on a real change from up to down.
// Pressing again or letting go stays silent, so code that syncs buttons cannot set off a chain of
// signals.
TEST(ManipButton, SetPressedEmitsOnlyWhenItPresses) {
    manip_button b(manip_button::measure, nullptr);
    QSignalSpy spy(&b, &manip_button::on_selected);
    b.set_pressed(true, true);
    EXPECT_EQ(spy.count(), 1);
    b.set_pressed(true, true);  // already down
    EXPECT_EQ(spy.count(), 1);
    b.set_pressed(false, true);
    EXPECT_EQ(spy.count(), 1);
    EXPECT_EQ(b.state(), 0);
    // Entering a button that is down does not set the hover bit.
    b.set_pressed(true, false);
    QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
    QCoreApplication::sendEvent(&b, &enter);
    EXPECT_EQ(b.state(), 1);
}

TEST(GLView, ButtonsAndTheStripTheyCover) {
    gl_view plan(0, nullptr);
    gl_view preview(1, nullptr);
    ASSERT_EQ(plan.buttons().size(), 5);
    // Placed left to right: pan, zoom in, zoom out, fit, measure.
    std::vector<int> order;
    // Looks the buttons up by position in steps of 20 pixels, so the expected order is the one on
    // screen and not the order of the list.
    for (int x = 0; x < 100; x += 20)
        for (manip_button* b : plan.buttons())
            if (b->x() == x) order.push_back(b->type());
    EXPECT_EQ(order, (std::vector<int>{1, 2, 3, 4, 7}));
    EXPECT_EQ(preview.buttons().at(3)->type(), manip_button::shaded);
    EXPECT_EQ(preview.buttons().at(4)->x(), 80);

    QSignalSpy downs(&plan, &gl_view::on_mouse_left_down);
    plan.resize(400, 300);
    // The five buttons cover a strip of 100 by 20 pixels. A press at y 10 lies on it and is not
    // reported, while one at y 30 lies below it and is.
    auto inside = mouse(QEvent::MouseButtonPress, {50, 10}, Qt::LeftButton);
    auto outside = mouse(QEvent::MouseButtonPress, {50, 30}, Qt::LeftButton);
    QCoreApplication::sendEvent(plan.viewport(), &inside);
    EXPECT_EQ(downs.count(), 0);
    QCoreApplication::sendEvent(plan.viewport(), &outside);
    EXPECT_EQ(downs.count(), 1);
}

// Records what reaches the edit mode.
struct recorded {
    // Presses and moves share this list, in the order in which they arrive.
    std::vector<unsigned> modifiers;
    std::vector<int> keys;
};
// The edit modes are made by a factory that knows nothing of the fixture, so they reach the
// fixture's record through this pointer. It is valid between SetUp and TearDown.
recorded* record = nullptr;

// Stands in for a real edit mode and notes what the panel passes on. An empty record therefore
// means that the panel kept the event to itself.
class recording_mode : public base_edit {
public:
    using base_edit::base_edit;
    void on_mouse_left_down(float, float, unsigned m) override { record->modifiers.push_back(m); }
    void on_mouse_move(float, float, unsigned m) override { record->modifiers.push_back(m); }
    void on_key_command(int code) override { record->keys.push_back(code); }
};

// Gives each test a document with a recording edit mode and a panel that has not been shown, so
// events are handed to the views by direct calls.
class Panel : public private_home {
protected:
    void SetUp() override {
        private_home::SetUp();
        record = &seen;
        // The record and the factory are in place before the scene is created, so an edit mode
        // made during its construction is a recording one as well.
        scene::set_edit_mode_factory(
            [](int, scene* owner) { return std::unique_ptr<base_edit>(new recording_mode(owner)); });
        doc = std::make_unique<scene>();
        panel = std::make_unique<main_panel>(doc.get());
        // Makes the plan 1000 by 500 pixels. With the 20 m visible width that is 50 pixels per
        // metre, the scale used by the pixel numbers in the tests.
        panel->plan_view()->on_resize(1000, 500);
    }
    void TearDown() override {
        // The panel holds a plain pointer to the document, so it goes first. The record pointer is
        // cleared after both, when no edit mode is left to write through it.
        panel.reset();
        doc.reset();
        scene::set_edit_mode_factory(nullptr);
        record = nullptr;
        private_home::TearDown();
    }
    // Adds four outer walls that close a rectangle of 10 by 4 metres. Wall faces and mesh are not
    // built here, so a test that needs them has to do it itself.
    void rectangle_house() {
        auto add = [&](float x0, float y0, float x1, float y1) {
            auto* w = new wall(x0, y0, 2.5f);
            w->end_x = x1;
            w->end_y = y1;
            w->thickness = 0.3f;
            doc->building.append_outer_wall(w);
        };
        add(0, 0, 0, 4);
        add(0, 4, 10, 4);
        add(10, 4, 10, 0);
        add(10, 0, 0, 0);
    }

    recorded seen;
    std::unique_ptr<scene> doc;
    std::unique_ptr<main_panel> panel;
};

TEST_F(Panel, ResizeKeepsTheVisibleWidth) {
    EXPECT_FLOAT_EQ(doc->canvas_width, 1000.0f);
    EXPECT_FLOAT_EQ(doc->visible_width, 20.0f);
    // The height follows the canvas shape: 20 m times 500/1000 is 10 m.
    EXPECT_FLOAT_EQ(doc->visible_height, 10.0f);
}

// One notch forward multiplies the visible width by 0.88, giving 17.6 m, and moves the offset by
// half the difference, 1.2 m. One notch back multiplies by 1.12. From 90 m that would be 100.8 m,
// so the step is refused outright and not cut to the limit.
TEST_F(Panel, WheelNotchZoomsAndTheLimitRefuses) {
    QWheelEvent notch({10, 10}, {10, 10}, {}, {0, 120}, Qt::NoButton, {}, Qt::NoScrollPhase, false);
    panel->plan_view()->on_wheel_event(&notch);
    EXPECT_FLOAT_EQ(doc->visible_width, 20.0f * 0.88f);
    EXPECT_FLOAT_EQ(doc->x_offset, (20.0f - 17.6f) / 2.0f);  // the centre stays

    // Set directly, so that a single notch is enough to reach the limit.
    doc->visible_width = 90.0f;
    doc->visible_height = 45.0f;
    QWheelEvent back({10, 10}, {10, 10}, {}, {0, -120}, Qt::NoButton, {}, Qt::NoScrollPhase, false);
    panel->plan_view()->on_wheel_event(&back);
    EXPECT_FLOAT_EQ(doc->visible_width, 90.0f);  // 100.8 m is beyond the drawn house's 100 m
}

// The 10 m house gets a 13 m wide view, and the 2 to 1 canvas makes it 6.5 m high. The middle of
// the view must fall on the middle of the house, at (5, 2).
TEST_F(Panel, FitFramesTheHouse) {
    rectangle_house();
    panel->fit();
    EXPECT_FLOAT_EQ(doc->visible_width, 13.0f);
    EXPECT_FLOAT_EQ(doc->visible_height, 6.5f);
    EXPECT_FLOAT_EQ(doc->x_offset + doc->visible_width / 2, 5.0f);
    EXPECT_FLOAT_EQ(doc->y_offset + doc->visible_height / 2, 2.0f);
}

// The 3D camera's refresh after an edit also brings the house's kept box (saved with the project)
// up to the walls drawn since the last fit.
TEST_F(Panel, CameraRefreshKeepsTheHouseBoxOfTheWallsDrawn) {
    rectangle_house();
    panel->refresh_preview_camera();
    float centre[3], size[3];
    // The const overload cannot change the document, so this measurement is not what brings the
    // kept box up to date.
    std::as_const(*doc).bounding_box(centre, size);
    for (int i = 0; i < 3; ++i) {
        EXPECT_FLOAT_EQ(doc->building.centre[i], centre[i]) << i;
        EXPECT_FLOAT_EQ(doc->building.size[i], size[i]) << i;
    }
    // Guards against a match between two empty boxes.
    EXPECT_GT(doc->building.size[0], 9.0f);
}

// A project read from a file brings the window shape of another screen: framing fits the model
// with square grid cells (the same metres per pixel across and up).
TEST_F(Panel, FramingGivesSquareCells) {
    for (const bool house : {true, false}) {
        SCOPED_TRACE(house ? "house" : "empty");
        if (house) rectangle_house();
        // A shape that does not fit the 2 to 1 canvas, with an offset far from the house, so
        // neither the square cells nor the framing can be right by accident.
        doc->visible_width = 20.0f;
        doc->visible_height = 3.0f;
        doc->x_offset = 100.0f;
        panel->frame_model();
        EXPECT_FLOAT_EQ(doc->visible_width / doc->canvas_width, doc->visible_height / doc->canvas_height);
        if (!house) {  // nothing to fit: the width stays
            EXPECT_FLOAT_EQ(doc->visible_width, 20.0f);
            continue;
        }
        float c[3], size[3];
        doc->bounding_box(c, size);
        EXPECT_LE(doc->x_offset, c[0] - size[0] / 2);
        EXPECT_GE(doc->x_offset + doc->visible_width, c[0] + size[0] / 2);
        EXPECT_LE(doc->y_offset, c[1] - size[1] / 2);
        EXPECT_GE(doc->y_offset + doc->visible_height, c[1] + size[1] / 2);
        // Empties the document for the second round and gives it the canvas size again, since the
        // scale check divides by it.
        doc->reset();
        panel->plan_view()->on_resize(1000, 500);
    }
}

// Where a section line crosses a wall's handle, the click selects the wall; elsewhere on the line
// the press grabs the line.
TEST_F(Panel, WallHandlesTakeTheClickBeforeASectionLine) {
    rectangle_house();
    doc->edit_mode_number = 1;
    doc->section_lines_shown = 1;
    doc->update_marker_size();
    // The handle is placed exactly on the section line x = 0, so both compete for the same pixel.
    doc->building.outer_walls->handle = vornVector(0.0, 2.0, 0.0);  // the wall x = 0
    doc->current_camera.section_x = 0.0f;
    // Outside the 10 m high view, so the other section line cannot take part.
    doc->current_camera.section_y = 50.0f;
    // 20 m over 1000 x 500 pixels: plan (0, 2) is pixel (0, 400), plan (0, 8) pixel (0, 100).
    auto hover = mouse(QEvent::MouseMove, {0, 400}, Qt::NoButton);
    panel->plan_view()->on_mouse_move(&hover);
    // The hover also reaches the edit mode. It is cleared away so that the list holds the press
    // alone.
    seen.modifiers.clear();
    auto press = mouse(QEvent::MouseButtonPress, {0, 400}, Qt::LeftButton);
    panel->plan_view()->on_mouse_left_down(&press);
    EXPECT_EQ(seen.modifiers, std::vector<unsigned>{16});  // the edit mode got the press
    EXPECT_NE(doc->cursor_shape, Qt::SizeHorCursor);
    // Ends the first press before the second half of the test, or the next move would count as
    // part of a drag.
    auto release = mouse(QEvent::MouseButtonRelease, {0, 400}, Qt::LeftButton);
    panel->plan_view()->on_mouse_left_up(&release);

    auto hover_line = mouse(QEvent::MouseMove, {0, 100}, Qt::NoButton);
    panel->plan_view()->on_mouse_move(&hover_line);
    EXPECT_EQ(doc->cursor_shape, Qt::SizeHorCursor);
    seen.modifiers.clear();
    auto grab = mouse(QEvent::MouseButtonPress, {0, 100}, Qt::LeftButton);
    panel->plan_view()->on_mouse_left_down(&grab);
    // Nothing recorded means that the section line took the press. The drag of 100 pixels then
    // moves the line by 2 m, from 0 to 2.
    EXPECT_TRUE(seen.modifiers.empty());
    auto drag = mouse(QEvent::MouseMove, {100, 100}, Qt::NoButton);
    panel->plan_view()->on_mouse_move(&drag);
    EXPECT_FLOAT_EQ(doc->current_camera.section_x, 2.0f);
}

// A section through the middle of an inner wall shows its outline only: the triangle fan of its
// elevation, whose prism sides lie inside the slab, draws no lines.
TEST_F(Panel, SectionThroughAWallShowsItsOutlineOnly) {
    rectangle_house();
    auto* inner = new wall(4, 0, 2.5f);
    inner->end_x = 4;
    inner->end_y = 4;
    inner->thickness = 0.2f;
    inner->add_hole({1.0, 1e-5, 0.9, 2.1});  // a doorway: the elevation needs a fan of triangles
    doc->building.append_inner_wall(inner);
    doc->building.the_roof.type = 3;
    doc->building.update_wall_faces();
    doc->building.mesh().build(doc->building);
    const auto& slab = doc->building.mesh().inner_walls;
    // A plain box has 12 triangles of 3 corners each. More than that shows that the doorway really
    // cut the elevation into extra triangles, which is the case to be tested.
    ASSERT_GT(slab.size(), 3u * 12u);
    std::vector<vornVector> lines;
    // The cut at x = 4 runs along the middle of the 0.2 m thick wall.
    view3d_widget::section_cut_lines(slab, false, 4.0f, lines);
    ASSERT_FALSE(lines.empty());
    // Every line lies on the wall's outline or the doorway's: y 0, 4, 1, 1.9 or z 0, 2.1, 2.5.
    auto on = [](double v, std::initializer_list<double> at) {
        for (double a : at)
            if (std::fabs(v - a) < 1e-4) return true;
        return false;
    };
    // Two neighbouring entries form one line. It passes when both ends share an allowed height, or
    // both share an allowed y. A slanted triangle edge does neither. The doorway's lower edge at
    // 1e-5 falls within the tolerance around 0.
    for (std::size_t i = 0; i + 1 < lines.size(); i += 2) {
        const vornVector& a = lines[i];
        const vornVector& b = lines[i + 1];
        const bool along_y = std::fabs(a.z - b.z) < 1e-4 && on(a.z, {0.0, 2.1, 2.5});
        const bool upright = std::fabs(a.y - b.y) < 1e-4 && on(a.y, {0.0, 4.0, 1.0, 1.9});
        EXPECT_TRUE(along_y || upright) << a.y << "," << a.z << " - " << b.y << "," << b.z;
    }
}

// The 3D preview shades each face by its angle to the light: the faces of a box seen from the
// default orbit (east, south and top) differ, whatever their winding.
TEST(Preview, FacesOfABoxAreShadedApart) {
    const vornVector o(0, 0, 0), x(1, 0, 0), y(0, 1, 0), z(0, 0, 1);
    const float east = view3d_widget::face_shade(x, x + y, x + z);
    const float south = view3d_widget::face_shade(o, x, z);
    const float top = view3d_widget::face_shade(z, z + x, z + y);
    EXPECT_GT(std::fabs(east - south), 0.05f);
    EXPECT_GT(std::fabs(top - east), 0.05f);
    EXPECT_GT(std::fabs(top - south), 0.05f);
    // Swapping two corners reverses the winding. The shade has to stay the same, or faces would
    // change with the order in which their corners are listed.
    EXPECT_FLOAT_EQ(view3d_widget::face_shade(x, o, z), south);  // the back of the same face
}

// The pointer moves 60 pixels across and 20 down. The larger part wins, so the end snaps to the
// starting row, from (160, 120) to (160, 100), and the distance counts the 60 pixels alone.
TEST_F(Panel, MeasureDragSnapsToAHorizontalLine) {
    // 20 m over 1000 pixels: 60 pixels are 1.2 m.
    panel->plan_view()->on_button_selected(manip_button::measure);
    ASSERT_TRUE(panel->plan_measure_mode());
    auto press = mouse(QEvent::MouseButtonPress, {100, 100}, Qt::LeftButton);
    panel->plan_view()->on_mouse_left_down(&press);
    auto move = mouse(QEvent::MouseMove, {160, 120}, Qt::NoButton);
    panel->plan_view()->on_mouse_move(&move);
    EXPECT_EQ(panel->drag_end(), QPoint(160, 100));
    EXPECT_NEAR(panel->measured_distance(), 1.2f, 1e-5f);
    EXPECT_TRUE(seen.modifiers.empty());  // the measurement never reaches the edit mode

    // Painting into an image tests the overlay without a window or OpenGL. A pixel halfway along
    // the line must be black, and one 10 pixels below it must still be white.
    QImage image(400, 300, QImage::Format_ARGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    const QString label = panel->draw_measure_overlay(&painter, panel->drag_start(), panel->drag_end(),
                                                      panel->measured_distance());
    painter.end();
    EXPECT_EQ(label, "Distance: 1200.0 mm");
    EXPECT_EQ(image.pixelColor(130, 100), QColor(0, 0, 0));  // on the horizontal line
    EXPECT_EQ(image.pixelColor(130, 110), QColor(255, 255, 255));
}

// The press with Alt and Shift arrives as 21 and the plain move after it as 16. The move event
// itself reports no button, so the 16 comes from the press that the panel remembers.
TEST_F(Panel, ModifierBitsAndKeyCodesReachTheEditMode) {
    auto press =
        mouse(QEvent::MouseButtonPress, {300, 300}, Qt::LeftButton, Qt::AltModifier | Qt::ShiftModifier);
    panel->plan_view()->on_mouse_left_down(&press);
    auto move = mouse(QEvent::MouseMove, {310, 300}, Qt::NoButton);
    panel->plan_view()->on_mouse_move(&move);
    EXPECT_EQ(seen.modifiers, (std::vector<unsigned>{21, 16}));

    // Control and Meta both add 2 to the letter's code, so C goes from 32 to 34, and V with
    // Control is 66. Shift adds nothing.
    const struct {
        int key;
        Qt::KeyboardModifiers mods;
        int code;
    } keys[] = {{Qt::Key_C, Qt::ControlModifier, 34}, {Qt::Key_C, Qt::MetaModifier, 34},
                {Qt::Key_C, Qt::NoModifier, 32},      {Qt::Key_C, Qt::ShiftModifier, 32},
                {Qt::Key_V, Qt::ControlModifier, 66}, {Qt::Key_Delete, Qt::NoModifier, 8},
                {Qt::Key_Escape, Qt::NoModifier, 128}};
    std::vector<int> expected;
    for (const auto& k : keys) {
        QKeyEvent event(QEvent::KeyPress, k.key, k.mods);
        panel->plan_view()->on_key_press(&event);
        expected.push_back(k.code);
    }
    // A key without a command must not reach the edit mode, so the expected list does not grow.
    QKeyEvent other(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier);
    panel->plan_view()->on_key_press(&other);
    EXPECT_EQ(seen.keys, expected);
}

// Zoom buttons act once and spring back, while pan stays down until it is clicked again. Zooming
// in takes the width from 20 m to 18 m and leaves pan on. Once pan has been switched off, zooming
// out must not bring it back.
TEST_F(Panel, ZoomButtonsKeepTheToggledPanPressed) {
    gl_view* plan = panel->plan_view();
    plan->set_button_pressed(manip_button::pan, true, true);
    ASSERT_TRUE(panel->plan_pan_mode());
    plan->set_button_pressed(manip_button::zoom_in, true, true);
    EXPECT_FLOAT_EQ(doc->visible_width, 18.0f);
    EXPECT_EQ(plan->button_state(manip_button::pan) & 1, 1);
    EXPECT_EQ(plan->button_state(manip_button::zoom_in) & 1, 0);
    EXPECT_TRUE(panel->plan_pan_mode());

    // A release on the pan button itself, as a user would click it, toggles it off.
    auto click = mouse(QEvent::MouseButtonRelease, {5, 5}, Qt::LeftButton);
    for (manip_button* b : plan->buttons())
        if (b->type() == manip_button::pan) QCoreApplication::sendEvent(b, &click);
    EXPECT_FALSE(panel->plan_pan_mode());
    plan->set_button_pressed(manip_button::zoom_out, true, true);
    EXPECT_EQ(plan->button_state(manip_button::pan) & 1, 0);
}

// Whatever the order of presses, a pan or measure button is down exactly when its mode is on, so
// the next drag does what the buttons show.
TEST_F(Panel, ViewButtonsShowTheModeTheNextDragUses) {
    gl_view* plan = panel->plan_view();
    gl_view* section = panel->section_view();
    // Sends just a release, since that is the event on which a button toggles.
    auto click = [](gl_view* view, manip_button::type_e type) {
        auto release = mouse(QEvent::MouseButtonRelease, {5, 5}, Qt::LeftButton);
        for (manip_button* b : view->buttons())
            if (b->type() == type) QCoreApplication::sendEvent(b, &release);
    };
    auto down = [](gl_view* view, manip_button::type_e type) {
        return (view->button_state(type) & manip_button::down_bit) != 0;
    };
    // Run after each step: it compares the down bits of both views with the panel's modes, and
    // expects zoom and fit to be up again at once.
    auto check = [&](const char* step) {
        SCOPED_TRACE(step);
        EXPECT_EQ(down(plan, manip_button::pan), panel->plan_pan_mode());
        EXPECT_EQ(down(plan, manip_button::measure), panel->plan_measure_mode());
        EXPECT_EQ(down(section, manip_button::pan), panel->section_pan_mode());
        EXPECT_EQ(down(section, manip_button::measure), panel->section_measure_mode());
        for (auto type : {manip_button::zoom_in, manip_button::zoom_out, manip_button::fit}) {
            EXPECT_FALSE(down(plan, type));
            EXPECT_FALSE(down(section, type));
        }
    };
    click(plan, manip_button::pan);
    check("pan");
    EXPECT_TRUE(panel->plan_pan_mode());
    // Pan and ruler exclude each other across the two views, so choosing the ruler in the section
    // view ends the plan's pan.
    click(section, manip_button::measure);
    check("ruler in the section view");
    EXPECT_FALSE(panel->plan_pan_mode());
    EXPECT_TRUE(panel->section_measure_mode());
    click(plan, manip_button::fit);
    check("fit");
    click(plan, manip_button::pan);
    check("pan again");
    EXPECT_TRUE(panel->plan_pan_mode());

    // The next drag pans, as the pressed button says.
    seen.modifiers.clear();
    const float x0 = doc->x_offset;
    auto press = mouse(QEvent::MouseButtonPress, {300, 300}, Qt::LeftButton);
    panel->plan_view()->on_mouse_left_down(&press);
    auto move = mouse(QEvent::MouseMove, {350, 300}, Qt::NoButton);
    panel->plan_view()->on_mouse_move(&move);
    // Dragging to the right pulls the drawing along, so the left edge of the view moves to a
    // smaller x. The empty record shows that the edit mode saw none of it.
    EXPECT_LT(doc->x_offset, x0);
    EXPECT_TRUE(seen.modifiers.empty());

    click(section, manip_button::zoom_in);
    check("section zoom");
    click(section, manip_button::pan);
    click(plan, manip_button::zoom_out);
    check("section pan, plan zoom");
    EXPECT_TRUE(panel->section_pan_mode());
}

// Escape in the section view leaves the measuring mode even when it was started on the plan, but
// the cursor shape is reset by Escape on the plan alone.
TEST_F(Panel, SectionEscapeReleasesButtonsButKeepsTheCursorShape) {
    panel->plan_view()->set_button_pressed(manip_button::measure, true, true);
    // A shape different from 0, so that keeping it and resetting it can be told apart.
    doc->cursor_shape = Qt::WhatsThisCursor;
    QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    panel->section_view()->on_key_press(&escape);
    EXPECT_FALSE(panel->plan_measure_mode());
    EXPECT_EQ(panel->plan_view()->button_state(manip_button::measure) & 1, 0);
    EXPECT_EQ(doc->cursor_shape, Qt::WhatsThisCursor);
    panel->plan_view()->on_key_press(&escape);
    EXPECT_EQ(doc->cursor_shape, 0);
}

// The plan's releases and double clicks tell the main window that the project may have
// changed, after its controller has taken them; the other canvases' releases do not.
TEST_F(Panel, PlanReleasesAndDoubleClicksReportAModification) {
    QSignalSpy spy(panel.get(), &main_panel::modified);
    auto left = mouse(QEvent::MouseButtonRelease, {10, 10}, Qt::LeftButton);
    auto right = mouse(QEvent::MouseButtonRelease, {10, 10}, Qt::RightButton);
    auto twice = mouse(QEvent::MouseButtonDblClick, {10, 10}, Qt::LeftButton);
    // The other canvases go first, so a count of 0 can be checked before the plan's three events
    // bring it to 3.
    panel->preview_view()->on_mouse_left_up(&left);
    panel->section_view()->on_mouse_right_up(&right);
    panel->section_view()->on_mouse_double_click(&twice);
    EXPECT_EQ(spy.count(), 0);
    panel->plan_view()->on_mouse_left_up(&left);
    panel->plan_view()->on_mouse_right_up(&right);
    panel->plan_view()->on_mouse_double_click(&twice);
    EXPECT_EQ(spy.count(), 3);
}

// The drag goes 100 pixels to the left on a canvas 400 pixels wide, and the zoom ends at 0.75.
TEST_F(Panel, RightDragZoomsThePreview) {
    panel->preview_view()->on_resize(400, 300);
    auto press = mouse(QEvent::MouseButtonPress, {200, 100}, Qt::RightButton);
    panel->preview_view()->on_mouse_right_down(&press);
    auto move = mouse(QEvent::MouseMove, {100, 100}, Qt::NoButton);
    panel->preview_view()->on_mouse_move(&move);
    EXPECT_FLOAT_EQ(doc->preview_zoom, 0.75f);
}

// An edge dragged past the opposite one is ignored and not clamped: at 3.5, beyond the right edge
// at 3, the left edge keeps its 1.0. The drag stays alive, so moving back to 2.0 works without a
// new press.
TEST_F(Panel, SectionAreaLeftEdgeStopsAtTheRightEdge) {
    rectangle_house();
    panel->section_view()->on_resize(400, 200);
    doc->current_camera.section_direction = 0;  // looking along -x: the plan's y runs to the right
    doc->current_camera.section_area = {1, 1.0f, 3.0f, 3.0f, 0.5f};
    // Half way between the area's limits at 0.5 and 3, so the pointer is on the edge and clear of
    // the corners.
    const QPoint left_edge = panel->section_model_to_pixel(1.0, 1.75);
    auto hover = mouse(QEvent::MouseMove, left_edge, Qt::NoButton);
    panel->section_view()->on_mouse_move(&hover);
    auto press = mouse(QEvent::MouseButtonPress, left_edge, Qt::LeftButton);
    panel->section_view()->on_mouse_left_down(&press);
    const QPoint beyond = panel->section_model_to_pixel(3.5, 1.75);
    auto drag = mouse(QEvent::MouseMove, beyond, Qt::NoButton);
    panel->section_view()->on_mouse_move(&drag);
    EXPECT_FLOAT_EQ(doc->current_camera.section_area.x1, 1.0f);  // ignored past the right edge
    const QPoint inside = panel->section_model_to_pixel(2.0, 1.75);
    auto drag2 = mouse(QEvent::MouseMove, inside, Qt::NoButton);
    panel->section_view()->on_mouse_move(&drag2);
    // The pointer position was rounded to whole pixels, so the edge lands near 2.0 and not exactly
    // on it.
    EXPECT_NEAR(doc->current_camera.section_area.x1, 2.0f, 0.05f);
}

}  // namespace
