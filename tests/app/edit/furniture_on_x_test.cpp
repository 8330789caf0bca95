// The furniture mode through the main window on the X server: a piece placed from the catalogue,
// its plan colour read back with glReadPixels inside the plan canvas's paint while selected, not
// selected and in another mode, then saved and opened again; and the dimensions mode on an
// imported OBJ, scaling it and choosing the measuring tool's unit.
#include <GL/gl.h>
#include <gtest/gtest.h>

#include <QComboBox>
#include <QGuiApplication>
#include <QImage>
#include <QLabel>
#include <QListWidget>
#include <QOpenGLContext>
#include <QPainter>
#include <QPushButton>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>
#include <cmath>
#include <memory>

#include "config.h"
#include "dimensions_edit.h"
#include "edit_modes.h"
#include "edit_test_support.h"
#include "furniture_edit.h"
#include "furniture_item.h"
#include "gl_view.h"
#include "international_double_spin_box.h"
#include "main_frame.h"
#include "main_panel.h"
#include "main_window_on_x.h"
#include "product_model.h"
#include "small_widgets.h"
#include "solmere_test_paths.h"
#include "toolbox_widget.h"

namespace {

// Stands in for the user at the save dialog: it hands back save_path whatever the caller passes,
// so a test must fill save_path before it triggers a save.
class window_prompts : public answering_prompts {
public:
    QString save_path;
    QString save_file_name(QWidget*, const QString&, const QString&, const QString&) override {
        return save_path;
    }
};

// Selects the first row whose text begins with start. A null list and a missing row both return
// false and leave the selection alone, so a caller's EXPECT_TRUE catches either without a crash.
bool pick(QListWidget* list, const QString& start) {
    for (int i = 0; list && i < list->count(); ++i)
        if (list->item(i)->text().startsWith(start)) {
            list->setCurrentRow(i);
            return true;
        }
    return false;
}

// Leaves each channel a margin of 3 levels for rounding on the way to the framebuffer: an expected
// 160 accepts 157 to 163. Alpha is not compared.
bool near(const QColor& c, int r, int g, int b) {
    return std::abs(c.red() - r) <= 3 && std::abs(c.green() - g) <= 3 && std::abs(c.blue() - b) <= 3;
}

// The second argument turns multisampling off, because paint_colour reads single pixels and
// glReadPixels fails on a multisampled framebuffer object.
class FurnitureOnX : public main_window_on_x<window_prompts, true> {};

// Drives the plan canvas in plan coordinates. The offsets and the visible size are read from the
// document at each call, so the mapping follows a view that has moved; the document and the view
// must outlive this object.
struct plan_mouse {
    scene& doc;
    gl_view* view;
    QPoint pixel(float x, float y) const {
        const double r = view->devicePixelRatioF();
        // canvas_width is in device pixels while mouse events take widget pixels, hence the
        // division by the ratio. With visible_width 40, canvas_width 800 and ratio 2, a point 10
        // right of x_offset lands at 10 / 40 * 800 / 2 = 100.
        const double px = (x - doc.x_offset) / doc.visible_width * doc.canvas_width / r;
        // Plan y grows upwards and widget y downwards, so the height is measured from the top edge
        // of the visible part.
        const double py =
            (doc.visible_height - (y - doc.y_offset)) / doc.visible_height * doc.canvas_height / r;
        return QPoint(static_cast<int>(std::lround(px)), static_cast<int>(std::lround(py)));
    }
    // Scales the already rounded widget pixel back up, so the result matches the place a click at
    // the same point hits, in the device pixels that paint_colour expects.
    QPoint device(float x, float y) const { return pixel(x, y) * view->devicePixelRatioF(); }
    void move(float x, float y) { QTest::mouseMove(view->viewport(), pixel(x, y)); }
    void press(float x, float y) {
        // The pointer arrives before the button goes down, as with a real mouse, so hover handling
        // has seen the point by the time of the press.
        move(x, y);
        QTest::mousePress(view->viewport(), Qt::LeftButton, {}, pixel(x, y));
    }
    void release(float x, float y) { QTest::mouseRelease(view->viewport(), Qt::LeftButton, {}, pixel(x, y)); }
    void click(float x, float y) {
        press(x, y);
        release(x, y);
    }
};

// The colour of one plan point, read while the plan canvas paints.
QColor paint_colour(main_panel* panel, scene& doc, QPoint device) {
    QColor colour;
    bool read = false;
    // The read has to happen inside the paint, while the view's OpenGL context is current. A paint
    // without a context leaves read false, and the next one gets another chance.
    const auto connection = QObject::connect(panel->plan_view(), &gl_view::on_paint, [&] {
        if (!QOpenGLContext::currentContext()) return;
        unsigned char rgba[4] = {0, 0, 0, 0};
        // OpenGL counts rows from the bottom and device from the top: on a canvas 600 high, row 0
        // becomes 599.
        glReadPixels(device.x(), int(doc.canvas_height) - 1 - device.y(), 1, 1, GL_RGBA, GL_UNSIGNED_BYTE,
                     rgba);
        colour = QColor(rgba[0], rgba[1], rgba[2]);
        read = true;
    });
    // update() merely schedules a paint, so the loop keeps the event loop running for up to 40 *
    // 50 ms = 2 s. Without a paint the returned colour is invalid and its channels read 0, which
    // matches none of the expected colours.
    panel->plan_view()->update();
    for (int i = 0; i < 40 && !read; ++i) QTest::qWait(50);
    // The lambda refers to locals of this function, so it must be disconnected before they go out
    // of scope.
    QObject::disconnect(connection);
    return colour;
}

TEST_F(FurnitureOnX, PlacedPieceInItsColoursAndBackFromTheFile) {
    const QString path = home.filePath("furnished.vuo");
    // Declared outside the block because the first window, and the piece with it, is gone when the
    // loaded position is compared.
    float x = 0.0f, y = 0.0f;
    {
        main_frame window(QStringLiteral("Skorbel Solmere 3.1"), QString());
        ASSERT_NO_FATAL_FAILURE(show_main_window(window));
        scene& doc = window.document();
        auto* panel = static_cast<main_panel*>(window.panel());
        plan_mouse plan{doc, panel->plan_view()};

        // The house is 10 by 8 units, starting 2 units inside the lower left corner of the visible
        // plan.
        const float x0 = doc.x_offset + 2.0f, y0 = doc.y_offset + 2.0f;
        plan.click(x0, y0);
        plan.move(x0 + 10.0f, y0);
        plan.click(x0 + 10.0f, y0);
        plan.move(x0 + 10.0f, y0 + 8.0f);
        plan.click(x0 + 10.0f, y0 + 8.0f);
        plan.move(x0, y0 + 8.0f);
        plan.click(x0, y0 + 8.0f);
        // Moving back to the first corner closes the outline: the flag is expected without a fifth
        // click.
        plan.move(x0, y0);
        ASSERT_TRUE(doc.step_flags() & design_step::outline_closed);
        // The roof and the products come from modes this window does not have yet: their steps
        // stand in for them.
        doc.set_step_flags(doc.step_flags() | design_step::roof_made | design_step::products_placed);
        window.tool_bar()->select_tab(MainToolBar::Furniture, true);
        ASSERT_EQ(doc.edit_mode_number, 6);
        EXPECT_EQ(window.tool_box()->title(), QStringLiteral("Furniture specifications"));
        auto* mode = dynamic_cast<furniture_edit*>(doc.edit_mode(6));
        ASSERT_NE(mode, nullptr);

        QStringList offered;
        // Runs in place of the catalogue dialog and makes the user's choices in it. The family
        // names are collected here because the dialog's widgets are at hand during this call; they
        // are compared after the click returns.
        prompts->on_run = [&](QDialog* d) {
            auto* families = d->findChild<QListWidget*>(QStringLiteral("family_menu"));
            for (int i = 0; families && i < families->count(); ++i) offered << families->item(i)->text();
            EXPECT_TRUE(pick(families, QStringLiteral("Home furniture")));
            EXPECT_TRUE(pick(d->findChild<QListWidget*>(QStringLiteral("product_list")),
                             QStringLiteral("Dining table for six")));
            auto* colours = d->findChild<QComboBox*>(QStringLiteral("colour_box"));
            colours->setCurrentIndex(colours->findText(QStringLiteral("Oak")));
            return int(QDialog::Accepted);
        };
        QTest::mouseClick(mode->controller()->furniture_button(), Qt::LeftButton);
        EXPECT_EQ(offered, (QStringList{"Home furniture", "Office furniture", "School furniture"}));
        ASSERT_EQ(doc.building.furniture.size(), 1u);
        // The document owns the piece; this pointer holds as long as the piece stays in the
        // furniture list.
        furniture_item* piece = doc.building.furniture.front().get();
        float c[3], size[3];
        doc.bounding_box(c, size);
        EXPECT_NEAR(size[0], 10.0f, 0.6f);  // the drawn outline, on the grid
        // A new piece goes to the centre of the house's bounding box, with no rotation.
        EXPECT_FLOAT_EQ(piece->x, c[0]);
        EXPECT_FLOAT_EQ(piece->y, c[1]);
        EXPECT_EQ(piece->rotation, 0.0f);
        EXPECT_TRUE(mode->controller()->rotation_box()->isEnabled());
        EXPECT_FALSE(window.is_saved());

        // Clear of the section lines through the house centre, inside the table top.
        const product_model& m = *piece->model;
        // The model's own centre is added without turning it, which is right while the rotation is
        // 0. The rotation changes further down, after the last colour has been read at this point.
        const QPoint probe = plan.device(piece->x + m.centre.x + 0.3f, piece->y + m.centre.y + 0.2f);
        // The piece is still selected from being placed, so the selection colour covers its own.
        const QColor selected = paint_colour(panel, doc, probe);
        EXPECT_TRUE(near(selected, 51, 140, 51)) << selected.name().toStdString();

        // One unit in from the corner is well away from the piece, which stands in the middle of a
        // 10 by 8 floor.
        plan.click(x0 + 1.0f, y0 + 1.0f);  // on the floor: nothing selected
        ASSERT_EQ(doc.current_furniture, nullptr);
        // Unselected, the table shows the Oak colour, the same 160, 120, 80 that is expected from
        // the file below.
        const QColor own = paint_colour(panel, doc, probe);
        EXPECT_TRUE(near(own, 160, 120, 80)) << own.name().toStdString();

        window.tool_bar()->select_tab(MainToolBar::LocationWeather, true);
        ASSERT_EQ(doc.edit_mode_number, 3);
        // Outside the furniture mode the piece is drawn in an even dark grey, whatever its colour.
        const QColor dimmed = paint_colour(panel, doc, probe);
        EXPECT_TRUE(near(dimmed, 26, 26, 26)) << dimmed.name().toStdString();

        x = piece->x;
        y = piece->y;
        // Set to something other than the initial 0, so that the check after loading proves the
        // rotation was stored.
        piece->rotation = 30.0f;
        prompts->save_path = path;
        window.on_save_as_model();
        ASSERT_TRUE(window.is_saved());
    }

    main_frame window(QStringLiteral("Skorbel Solmere 3.1"), QString());
    ASSERT_NO_FATAL_FAILURE(show_main_window(window));
    window.on_load_model(path);
    const scene& doc = window.document();
    ASSERT_EQ(doc.building.furniture.size(), 1u);
    const furniture_item& piece = *doc.building.furniture.front();
    EXPECT_FLOAT_EQ(piece.x, x);
    EXPECT_FLOAT_EQ(piece.y, y);
    EXPECT_FLOAT_EQ(piece.rotation, 30.0f);
    EXPECT_EQ(piece.colour_name, QStringLiteral("Oak"));
    EXPECT_EQ(std::make_tuple(piece.r, piece.g, piece.b), std::make_tuple(160, 120, 80));
    ASSERT_TRUE(piece.model);
    // The loaded piece needs its geometry again, not just its place and colour.
    EXPECT_FALSE(piece.model->vertices.empty());
}

TEST_F(FurnitureOnX, DimensionsScaleTheImportedModelAndSetTheMeasuringUnit) {
    main_frame window(QStringLiteral("Skorbel Solmere 3.1"), QString());
    ASSERT_NO_FATAL_FAILURE(show_main_window(window));
    ASSERT_TRUE(window.import_model(QStringLiteral(SOLMERE_TEST_DATA_DIR "/obj/building.obj"), false));
    scene& doc = window.document();
    ASSERT_TRUE(doc.imported_flag);
    window.tool_bar()->select_tab(MainToolBar::ScaleUnits, true);
    ASSERT_EQ(doc.edit_mode_number, 9);
    EXPECT_EQ(window.tool_box()->title(), QStringLiteral("Dimensions"));
    auto* tools = dynamic_cast<dimensions_edit*>(doc.edit_mode(9))->controller();
    ASSERT_NE(tools, nullptr);

    float c[3], size[3];
    doc.bounding_box(c, size);
    const float width = size[0];
    tools->scale_box()->setValue(2.0);
    // The factor applies to the model as it stands, so two clicks at 2 multiply: a width of 12
    // would become 24 and then 48. The imported model still reports 2, the factor of a single
    // application.
    QTest::mouseClick(tools->apply_button(), Qt::LeftButton);
    QTest::mouseClick(tools->apply_button(), Qt::LeftButton);
    doc.bounding_box(c, size);
    EXPECT_NEAR(size[0], 4.0f * width, 1e-3f * width);
    EXPECT_FLOAT_EQ(doc.imported.scale(), 2.0f);
    // The camera and the section line follow the centre of the scaled box; left at the old centre
    // they would miss the model.
    EXPECT_FLOAT_EQ(doc.current_camera.position_x(), c[0]);
    EXPECT_FLOAT_EQ(doc.current_camera.section_y, c[1]);
    EXPECT_FALSE(window.is_saved());

    tools->units_box()->setCurrentIndex(tools->units_box()->findText(QStringLiteral("Feet (ft)")));
    EXPECT_EQ(doc.imported.units(), 4);
    // The overlay needs no more than a painter, so a plain image serves and no window has to
    // repaint.
    QImage image(200, 100, QImage::Format_RGB32);
    QPainter painter(&image);
    auto* panel = static_cast<main_panel*>(window.panel());
    // The length passed is 1.0, and one metre is 3.2808 feet, hence 3.3 ft. The two points merely
    // say where to draw.
    const QString shown = panel->draw_measure_overlay(&painter, QPoint(10, 10), QPoint(100, 10), 1.0f);
    EXPECT_TRUE(shown.contains(QStringLiteral("3.3 ft"))) << shown.toStdString();
}

}  // namespace
