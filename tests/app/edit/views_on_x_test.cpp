// The location and views modes through the main window on the X server: site from a weather
// file, north by a plan press, a perspective camera whose plan mark is read back with glReadPixels
// inside the plan canvas's paint, and all of it saved and opened again.
#include <GL/gl.h>
#include <gtest/gtest.h>

#include <QComboBox>
#include <QGuiApplication>
#include <QLabel>
#include <QOpenGLContext>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>
#include <cmath>
#include <memory>

#include "camera_edit.h"
#include "camera_toolbox.h"
#include "config.h"
#include "edit_modes.h"
#include "edit_test_support.h"
#include "gl_view.h"
#include "location_struct.h"
#include "location_weather_edit.h"
#include "location_weather_toolbox.h"
#include "main_frame.h"
#include "main_panel.h"
#include "main_window_on_x.h"
#include "small_widgets.h"
#include "solmere_test_paths.h"
#include "toolbox_widget.h"

namespace {

class window_prompts : public answering_prompts {
public:
    // The two paths stay set and answer each question alike, while view_name is used up by the
    // first one.
    QString save_path, open_path, view_name;
    QString save_file_name(QWidget*, const QString&, const QString&, const QString&) override {
        return save_path;
    }
    QString open_file_name(QWidget*, const QString&, const QString&, const QString&) override {
        return open_path;
    }
    bool text_input(QWidget*, const QString&, const QString&, QString& text) override {
        // Without a name the question counts as cancelled, and the caller's text is left as it
        // was.
        if (view_name.isEmpty()) return false;
        text = view_name;
        view_name.clear();  // asked once
        return true;
    }
};

// The colour of one canvas pixel, read while the plan canvas paints.
struct pixel_probe {
    QPoint device;  // device pixels from the top left
    // Until a sample is taken this is an invalid colour with all channels 0, which marked() does
    // not accept.
    QColor colour;
    bool read = false;
    // Has to run inside the canvas's paint. Without a current GL context it does nothing and
    // leaves read false, so the test goes on waiting for the next paint.
    void sample(int canvas_height) {
        if (!QOpenGLContext::currentContext()) return;
        unsigned char rgba[4] = {0, 0, 0, 0};
        // OpenGL counts rows from the bottom, the probe from the top: in a canvas 600 pixels high,
        // row 5 is read at 600 - 1 - 5 = 594.
        glReadPixels(device.x(), canvas_height - 1 - device.y(), 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, rgba);
        colour = QColor(rgba[0], rgba[1], rgba[2]);
        read = true;
    }
    // The camera mark's red.
    bool marked() const { return colour.red() > 200 && colour.green() < 90 && colour.blue() < 70; }
};

class ViewsOnX : public main_window_on_x<window_prompts, true> {
protected:
    void SetUp() override {
        main_window_on_x<window_prompts, true>::SetUp();
        // The city table is shared by the whole program, so it is filled only if an earlier test
        // has not done so.
        if (city_list.isEmpty()) location_struct::init_city_table();
    }
};

// Plays the mouse in plan coordinates. The visible area is read from the document at each call, so
// scrolling or zooming in between is taken into account.
struct plan_mouse {
    scene& doc;
    gl_view* view;
    QPoint pixel(float x, float y) const {
        const double r = view->devicePixelRatioF();
        // Canvas sizes are in device pixels, mouse events in logical ones, hence the division by
        // the ratio. With 40 units visible on 800 device pixels and a ratio of 2, a point 10 units
        // from the left lies at 10 / 40 * 800 / 2 = 200.
        const double px = (x - doc.x_offset) / doc.visible_width * doc.canvas_width / r;
        // Plan y grows upwards and widget y downwards, so the distance is measured from the upper
        // edge.
        const double py =
            (doc.visible_height - (y - doc.y_offset)) / doc.visible_height * doc.canvas_height / r;
        return QPoint(static_cast<int>(std::lround(px)), static_cast<int>(std::lround(py)));
    }
    // Built from the rounded mouse position, so a probe looks at the same place a press at these
    // coordinates hits.
    QPoint device(float x, float y) const { return pixel(x, y) * view->devicePixelRatioF(); }
    void move(float x, float y) { QTest::mouseMove(view->viewport(), pixel(x, y)); }
    void press(float x, float y) {
        // The pointer is brought to the place first, as with a real mouse, so the view has seen it
        // there before the button goes down.
        move(x, y);
        QTest::mousePress(view->viewport(), Qt::LeftButton, {}, pixel(x, y));
    }
    void release(float x, float y) { QTest::mouseRelease(view->viewport(), Qt::LeftButton, {}, pixel(x, y)); }
    void click(float x, float y) {
        press(x, y);
        release(x, y);
    }
};

// Goes through drawing, site, north and camera in one window and saves, then compares a second
// window's document with the values noted in the outer scope.
TEST_F(ViewsOnX, SiteNorthAndCameraThroughTheWindowAndBack) {
    const QString path = home.filePath("site.vuo");
    float north = 0.0f, cam_x = 0.0f, cam_y = 0.0f, cam_height = 0.0f;
    {
        main_frame window(QStringLiteral("Skorbel Solmere 3.1"), QString());
        ASSERT_NO_FATAL_FAILURE(show_main_window(window));
        scene& doc = window.document();
        auto* panel = static_cast<main_panel*>(window.panel());
        plan_mouse plan{doc, panel->plan_view()};

        // Two units inside the visible corner, so that the 10 by 8 outline starts within the view.
        const float x0 = doc.x_offset + 2.0f, y0 = doc.y_offset + 2.0f;
        plan.click(x0, y0);
        plan.move(x0 + 10.0f, y0);
        plan.click(x0 + 10.0f, y0);
        plan.move(x0 + 10.0f, y0 + 8.0f);
        plan.click(x0 + 10.0f, y0 + 8.0f);
        plan.move(x0, y0 + 8.0f);
        plan.click(x0, y0 + 8.0f);
        // There is no fifth click: after four corners and this move back to the start, the outline
        // already has to count as closed.
        plan.move(x0, y0);
        ASSERT_TRUE(doc.step_flags() & design_step::outline_closed);
        // The roof and the products come from modes this window does not have yet: their steps
        // stand in for them.
        doc.set_step_flags(doc.step_flags() | design_step::roof_made | design_step::products_placed);
        ASSERT_TRUE(window.tool_bar()->is_tab_enabled(MainToolBar::LocationWeather));

        window.tool_bar()->select_tab(MainToolBar::LocationWeather, true);
        ASSERT_EQ(doc.edit_mode_number, 3);
        // Entering the step is enough to lock the model and to set a location, before anything is
        // chosen in it.
        EXPECT_TRUE(doc.step_flags() & design_step::model_locked);
        EXPECT_TRUE(doc.step_flags() & design_step::location_set);
        auto* location = dynamic_cast<location_weather_edit*>(doc.edit_mode(3))->controller();
        ASSERT_NE(location, nullptr);

        // Set before the click, because the import asks for the file while the click is handled.
        prompts->open_path = QStringLiteral(SOLMERE_TEST_DATA_DIR "/weather/mannheim.epw");
        QTest::mouseClick(location->import_button(), Qt::LeftButton);
        // The imported site is added behind the listed cities and becomes the current entry.
        EXPECT_EQ(location->location_list()->findText("EPW"), location->location_list()->count() - 1);
        EXPECT_EQ(location->location_list()->currentText(), "EPW");
        EXPECT_NEAR(doc.location.latitude, 49.52f, 1e-4);
        // Mannheim lies east of Greenwich; the document keeps eastern longitudes negative.
        EXPECT_NEAR(doc.location.longitude, -8.55f, 1e-4);
        EXPECT_EQ(location->location_label()->text(), "Location: Mannheim, BW, DEU");
        EXPECT_EQ(location->time_zone_label()->text(), "Time Zone: UTC +1");

        // North straight to the right of the visible centre.
        const float cx = doc.x_offset + doc.visible_width / 2.0f,
                    cy = doc.y_offset + doc.visible_height / 2.0f;
        plan.click(cx + 5.0f, cy);
        // The press lands on a whole pixel, so the angle may miss 90 by a little; the box shows it
        // as a whole number.
        EXPECT_NEAR(doc.location.north_angle, 90.0f, 0.5f);
        EXPECT_EQ(location->orientation_box()->value(), 90);
        // The angle as it really came out, not 90, since the opened project is compared with it
        // closely.
        north = doc.location.north_angle;
        EXPECT_FALSE(window.is_saved());

        window.tool_bar()->select_tab(MainToolBar::Camera, true);
        ASSERT_EQ(doc.edit_mode_number, 7);
        EXPECT_TRUE(doc.step_flags() & design_step::camera_set);
        EXPECT_TRUE(window.tool_bar()->is_tab_enabled(MainToolBar::Render));
        auto* views = dynamic_cast<camera_edit*>(doc.edit_mode(7))->controller();
        QTest::mouseClick(views->perspective_button(), Qt::LeftButton);
        // The perspective button gives the camera type 2, and the camera starts above the centre
        // of the house.
        ASSERT_EQ(doc.current_camera.type, 2);
        float c[3], s[3];
        doc.bounding_box(c, s);
        EXPECT_FLOAT_EQ(doc.current_camera.position_x(), c[0]);
        EXPECT_FLOAT_EQ(doc.current_camera.position_y(), c[1]);

        // The mark at the camera, read in the plan canvas's paint after the panel has drawn; a few
        // pixels below and right of its centre, clear of the section lines through the house
        // centre and of the view rays, which point up.
        const QPoint aside(5, 5);
        // The first probe keeps its result from before the drag; at_start looks at the same pixel
        // afterwards.
        pixel_probe at_camera, at_target, at_start;
        at_camera.device = plan.device(c[0], c[1]) + aside;
        // The target is 3 units to the right and 2 down, away from the first mark.
        const float tx = c[0] + 3.0f, ty = c[1] - 2.0f;
        at_target.device = plan.device(tx, ty) + aside;
        at_start.device = at_camera.device;
        pixel_probe* active[2] = {&at_camera, &at_target};
        bool after_drag = false;
        // The slot runs within the paint, when the canvas's context is current and the picture is
        // there to be read.
        QObject::connect(panel->plan_view(), &gl_view::on_paint, [&] {
            if (!after_drag) {
                for (pixel_probe* p : active) p->sample(int(doc.canvas_height));
            } else {
                at_start.sample(int(doc.canvas_height));
                at_target.sample(int(doc.canvas_height));
            }
        });
        panel->plan_view()->update();
        // update() only asks for a paint. The event loop runs for up to 40 * 50 ms = 2 s and stops
        // at the first sample.
        for (int i = 0; i < 40 && !at_camera.read; ++i) QTest::qWait(50);
        // Tells a paint that never came from a mark in the wrong colour.
        ASSERT_TRUE(at_camera.read);
        EXPECT_TRUE(at_camera.marked()) << at_camera.colour.name().toStdString();
        EXPECT_FALSE(at_target.marked()) << at_target.colour.name().toStdString();

        // Dragged by its mark to the target.
        plan.press(c[0], c[1]);
        // Eight moves with the button held, as a real drag gives them: step 4 is halfway, at 1.5
        // to the right and 1 down, and step 8 is exactly the target.
        for (int i = 1; i <= 8; ++i) plan.move(c[0] + (tx - c[0]) * i / 8.0f, c[1] + (ty - c[1]) * i / 8.0f);
        plan.release(tx, ty);
        // Mouse positions are whole pixels, so the camera may end slightly beside the target.
        EXPECT_NEAR(doc.current_camera.position_x(), tx, 0.05f);
        EXPECT_NEAR(doc.current_camera.position_y(), ty, 0.05f);
        after_drag = true;
        // The target was already read before the drag. Without this reset the wait below would end
        // at once with the old colour.
        at_start.read = at_target.read = false;
        panel->plan_view()->update();
        for (int i = 0; i < 40 && !at_target.read; ++i) QTest::qWait(50);
        ASSERT_TRUE(at_target.read);
        EXPECT_TRUE(at_target.marked()) << at_target.colour.name().toStdString();
        EXPECT_FALSE(at_start.marked()) << at_start.colour.name().toStdString();

        // The name has to be ready before the call, which asks for it through text_input().
        prompts->view_name = QStringLiteral("Entrance");
        views->onCamAddClicked();
        // Noted after the drag, so the opened project is compared with the moved camera and not
        // with the starting place.
        cam_x = doc.current_camera.position_x();
        cam_y = doc.current_camera.position_y();
        cam_height = doc.current_camera.height();

        prompts->save_path = path;
        window.on_save_as_model();
        ASSERT_TRUE(window.is_saved());
    }

    main_frame window(QStringLiteral("Skorbel Solmere 3.1"), QString());
    ASSERT_NO_FATAL_FAILURE(show_main_window(window));
    window.on_load_model(path);
    const scene& doc = window.document();
    EXPECT_NEAR(doc.location.latitude, 49.52f, 1e-4);
    EXPECT_NEAR(doc.location.longitude, -8.55f, 1e-4);
    EXPECT_FLOAT_EQ(doc.location.north_angle, north);
    ASSERT_TRUE(doc.weather_record.has_weather_file());
    // One record for each hour of a year of 365 days, 365 * 24 = 8760: the weather data came back
    // too, not just the coordinates.
    EXPECT_EQ(doc.weather_record.data().time_stamps.size(), 8760u);
    EXPECT_EQ(doc.current_camera.type, 2);
    EXPECT_FLOAT_EQ(doc.current_camera.position_x(), cam_x);
    EXPECT_FLOAT_EQ(doc.current_camera.position_y(), cam_y);
    EXPECT_FLOAT_EQ(doc.current_camera.height(), cam_height);
    // Fatal, because the checks below look into the views.
    ASSERT_TRUE(doc.saved_views);
    EXPECT_TRUE(doc.saved_views->contains("Entrance"));
    EXPECT_EQ(doc.saved_views->value("Entrance").type, 2);
}

}  // namespace
