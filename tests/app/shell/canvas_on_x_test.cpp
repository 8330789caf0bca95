// The canvases on the X server: device-pixel sizes and the three views of the example house,
// read back with glReadPixels inside their paints.
#include <GL/gl.h>
#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QOffscreenSurface>
#include <QOpenGLContext>
#include <QOpenGLFramebufferObject>
#include <QProcess>
#include <QProcessEnvironment>
#include <QSettings>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QVBoxLayout>
#include <algorithm>
#include <memory>

#include "gl_view.h"
#include "house.h"
#include "main_panel.h"
#include "mesh/model_mesh.h"
#include "project_file.h"
#include "scene.h"
#include "solmere_test_paths.h"
#include "view3d_widget.h"
#include "wall.h"

namespace {

// The platform has to be xcb and the OpenGL widgets have to be usable. The tests that ask this
// skip instead of failing on a machine without a display.
bool on_x() {
    return QGuiApplication::platformName() == QLatin1String("xcb") && gl_view::gl_widgets_available();
}

// Run by ScaledCanvas below in a process of its own with QT_SCALE_FACTOR=1.5.
TEST(ScaledCanvasChild, ReportsDevicePixels) {
    // In an ordinary run of the whole program the scale factor is not set and the sizes below
    // would be wrong, so the test stays out of the way unless its parent started it.
    if (qEnvironmentVariableIsEmpty("SOLMERE_SCALED_CHILD")) GTEST_SKIP() << "run by ScaledCanvas";
    gl_view view(0, nullptr);
    QSignalSpy spy(&view, &gl_view::on_resize);
    view.resize(400, 300);
    view.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
    ASSERT_FALSE(spy.isEmpty());
    // The widget is sized in logical units, and on_resize reports device pixels: 400 x 1.5 is 600
    // and 300 x 1.5 is 450.
    EXPECT_EQ(spy.last().at(0).toInt(), 600);
    EXPECT_EQ(spy.last().at(1).toInt(), 450);
}

// Qt reads the scale factor when the application starts, so it cannot be changed for one test
// here. The test program starts itself again with the factor in its environment, filtered down to
// the child test.
TEST(ScaledCanvas, ResizeReportsDevicePixels) {
    if (!on_x()) GTEST_SKIP() << "no X server";
    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("QT_SCALE_FACTOR", "1.5");
    env.insert("SOLMERE_SCALED_CHILD", "1");
    child.setProcessEnvironment(env);
    // Both output streams end up in one text, which is then shown if the child fails.
    child.setProcessChannelMode(QProcess::MergedChannels);
    child.start(QCoreApplication::applicationFilePath(), {"--gtest_filter=ScaledCanvasChild.*"});
    ASSERT_TRUE(child.waitForFinished(120000));
    const QString out = QString::fromLocal8Bit(child.readAll());
    EXPECT_EQ(child.exitCode(), 0) << out.toStdString();
    // The exit code is not enough, because a skipped test also ends with 0. The summary line shows
    // that one test really ran and passed.
    EXPECT_TRUE(out.contains("[  PASSED  ] 1 test")) << out.toStdString();
}

// Counts the pixels of a paint that differ from the view's background colour.
struct pixel_probe {
    // Stays at -1 until a paint has been read, so "not painted yet" differs from 0, a paint that
    // is all background. Each later paint replaces the count.
    int differing = -1;
    bool context = false;
    // Has to be called inside a paint, while the view's context is current. Without a context it
    // records that fact and leaves the count alone.
    void read(QColor background) {
        QOpenGLContext* c = QOpenGLContext::currentContext();
        context = c != nullptr;
        if (!c) return;
        GLint vp[4];
        glGetIntegerv(GL_VIEWPORT, vp);
        std::vector<unsigned char> rgba(static_cast<std::size_t>(vp[2]) * vp[3] * 4);
        glReadPixels(vp[0], vp[1], vp[2], vp[3], GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
        differing = 0;
        // Walks four bytes per pixel. A pixel counts once when any of its three colours is more
        // than 8 away from the background, which forgives small rounding in the framebuffer.
        for (std::size_t i = 0; i < rgba.size(); i += 4)
            if (std::abs(rgba[i] - background.red()) > 8 || std::abs(rgba[i + 1] - background.green()) > 8 ||
                std::abs(rgba[i + 2] - background.blue()) > 8)
                ++differing;
    }
};

TEST(CanvasOnX, ExampleHouseDrawsInAllThreeViews) {
    if (!on_x()) GTEST_SKIP() << "no X server";
    QTemporaryDir home;
    // The home folder and the settings path are redirected before the document and the panel
    // exist, so the test neither reads nor changes the user's own settings.
    qputenv("HOME", QFile::encodeName(home.path()));
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, home.filePath(".config"));
    gl_view::set_sample_count_override(0);  // pixels are read from a plain framebuffer

    scene doc;
    ASSERT_TRUE(project_file::read(QStringLiteral(SOLMERE_SOURCE_DIR "/examples/house.vuo"), &doc));
    QWidget window;
    // The layout gives the panel to the window, which deletes it. The window is declared after the
    // document and so goes first, which keeps the panel's pointer to the document valid.
    auto* layout = new QVBoxLayout(&window);
    auto* panel = new main_panel(&doc);
    layout->addWidget(panel);
    window.resize(1200, 800);

    pixel_probe plan, section, preview;
    const QColor background = panel->viewBackgroundColor();
    // Connected after the panel: these run right after its drawing, in the same paint.
    QObject::connect(panel->plan_view(), &gl_view::on_paint, [&] { plan.read(background); });
    QObject::connect(panel->section_view(), &gl_view::on_paint, [&] { section.read(background); });
    QObject::connect(panel->preview_view(), &gl_view::on_paint, [&] { preview.read(background); });

    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    panel->fit();
    panel->update_all_views();
    // Waits up to 50 times 100 ms until each view has painted at least once. The further update
    // below then gives counts from a repaint made after the fit.
    for (int i = 0; i < 50 && (plan.differing < 0 || section.differing < 0 || preview.differing < 0); ++i)
        QTest::qWait(100);
    panel->update_all_views();
    QTest::qWait(300);

    EXPECT_TRUE(plan.context && section.context && preview.context);
    EXPECT_GT(plan.differing, 1000) << "walls, grid and labels";
    EXPECT_GT(section.differing, 1000) << "the walls behind the cut";
    EXPECT_GT(preview.differing, 1000) << "the house from the orbit camera";
    EXPECT_EQ(doc.drawing_view, 0);  // put back after each section and 3D paint
    // The override is static and would otherwise carry over into the tests that follow.
    gl_view::set_sample_count_override(-1);
}

// Seen from above, the flat roof covers the inner wall whose top meets it: no stripe of the
// wall's grey shows through the roof's colour.
TEST(PreviewOnX, InnerWallStaysUnderTheRoof) {
    if (!on_x()) GTEST_SKIP() << "no X server";
    QOffscreenSurface surface;
    surface.create();
    QOpenGLContext context;
    ASSERT_TRUE(context.create());
    ASSERT_TRUE(context.makeCurrent(&surface));

    scene doc;
    house& h = doc.building;
    // Adds one outer wall from the first point to the second, as high as the house's own wall
    // height.
    auto add = [&](float x0, float y0, float x1, float y1) {
        auto* w = new wall(x0, y0, h.wall_height);
        w->end_x = x1;
        w->end_y = y1;
        w->thickness = 0.3f;
        h.append_outer_wall(w);
    };
    // Each wall starts where the one before it ended, so the four close a rectangle of 10 by 4
    // metres.
    add(0, 0, 0, 4);
    add(0, 4, 10, 4);
    add(10, 4, 10, 0);
    add(10, 0, 0, 0);
    h.update_wall_faces();
    for (const float x : {3.3f, 6.1f}) {
        // As high as the outer walls, so its top meets the flat roof. That contact is where grey
        // could show through.
        auto* inner = new wall(x, 0, h.wall_height);
        inner->end_x = x;
        inner->end_y = 4;
        inner->thickness = 0.12f;
        h.append_inner_wall(inner);
    }
    h.the_roof.type = 0;
    // The order matters: wall faces first, then the roof on the wall it is raised from, then the
    // mesh that takes in both.
    doc.raise_wall = h.outer_walls;
    ASSERT_TRUE(h.the_roof.build(doc, false));
    h.mesh().build(h);
    ASSERT_FALSE(h.mesh().inner_walls.empty());
    ASSERT_FALSE(h.mesh().roof.empty());

    // The depth attachment is needed because the depth test decides whether roof or wall wins at a
    // pixel.
    QOpenGLFramebufferObject target(1000, 400, QOpenGLFramebufferObject::Depth);
    ASSERT_TRUE(target.bind());
    glViewport(0, 0, 1000, 400);
    glClearColor(1.0f, 1.0f, 1.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glEnable(GL_DEPTH_TEST);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    // Ten metres across 1000 pixels and four across 400 give 100 pixels per metre both ways.
    glOrtho(0.0, 10.0, 0.0, 4.0, -50.0, 50.0);  // straight down: the highest face is nearest
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    view3d_widget view;
    view.draw_model(doc, true);
    glFinish();
    const QImage picture = target.toImage();
    target.release();
    context.doneCurrent();

    // Inside the outer walls' tops only the roof shows: reddish, never the walls' grey.
    int grey = 0, roof = 0;
    // The margin of 40 pixels is 0.4 m, more than the 0.3 m outer walls. That leaves 920 by 320,
    // or 294400 pixels, to sort into the two counts.
    for (int y = 40; y < 360; ++y)
        for (int x = 40; x < 960; ++x) {
            const QColor c = picture.pixelColor(x, y);
            // Nearly equal red, green and blue count as grey. The white clear colour does too, so
            // a hole in the roof would also fail the test.
            if (std::abs(c.red() - c.green()) < 12 && std::abs(c.green() - c.blue()) < 12)
                ++grey;
            else
                ++roof;
        }
    EXPECT_EQ(grey, 0);
    EXPECT_GT(roof, 250000);
    // When the variable names a file, the picture is kept there for a look by eye.
    const QString shot = qEnvironmentVariable("SOLMERE_ROOF_SHOT");
    if (!shot.isEmpty()) picture.save(shot);
}

// The loaded sensor points show on the plan as orange dots; without a file there are none.
TEST(CanvasOnX, SensorPointsShowOnThePlan) {
    if (!on_x()) GTEST_SKIP() << "no X server";
    QTemporaryDir home;
    qputenv("HOME", QFile::encodeName(home.path()));
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, home.filePath(".config"));
    gl_view::set_sample_count_override(0);

    scene doc;
    ASSERT_TRUE(project_file::read(QStringLiteral(SOLMERE_SOURCE_DIR "/examples/house.vuo"), &doc));
    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    auto* panel = new main_panel(&doc);
    layout->addWidget(panel);
    window.resize(1200, 800);
    // A value of -1 means that no paint has been read since the last reset.
    int orange = -1;
    QObject::connect(panel->plan_view(), &gl_view::on_paint, [&] {
        GLint vp[4];
        glGetIntegerv(GL_VIEWPORT, vp);
        std::vector<unsigned char> rgba(static_cast<std::size_t>(vp[2]) * vp[3] * 4);
        glReadPixels(vp[0], vp[1], vp[2], vp[3], GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
        orange = 0;
        for (std::size_t i = 0; i < rgba.size(); i += 4)
            if (rgba[i] > 240 && std::abs(rgba[i + 1] - 115) < 12 && rgba[i + 2] < 12) ++orange;
    });
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    panel->fit();
    // Forces a repaint and waits up to 2.5 seconds for its count. If no paint comes it returns -1,
    // so the checks for 0 cannot pass without a picture.
    const auto painted = [&] {
        orange = -1;
        panel->update_all_views();
        for (int i = 0; i < 50 && orange < 0; ++i) QTest::qWait(50);
        return orange;
    };
    EXPECT_EQ(painted(), 0);

    // Three points on the plan, one facing straight up; a fourth line that does not read is
    // ignored with the rest of the file.
    float x0 = 1e9f, y0 = 1e9f, x1 = -1e9f, y1 = -1e9f;
    // Finds the box around the outer walls from both ends of each wall. The start values are
    // reversed extremes, so the first wall replaces them.
    for (const wall* w = doc.building.outer_walls; w; w = w->next) {
        x0 = std::min({x0, w->start_x, w->end_x}), x1 = std::max({x1, w->start_x, w->end_x});
        y0 = std::min({y0, w->start_y, w->end_y}), y1 = std::max({y1, w->start_y, w->end_y});
    }
    QFile points(home.filePath("points.csv"));
    ASSERT_TRUE(points.open(QIODevice::WriteOnly));
    // The points lie at a quarter, half and three quarters of the box's diagonal. The first two
    // get the direction 1 0 1, and the last, with f above 0.7, gets 0 0 1.
    for (const float f : {0.25f, 0.5f, 0.75f})
        points.write(QStringLiteral("%1 %2 0.85 %3 0 1\n")
                         .arg(double(x0 + f * (x1 - x0)))
                         .arg(double(y0 + f * (y1 - y0)))
                         .arg(f < 0.7f ? 1 : 0)
                         .toUtf8());
    points.write("1,5 2 3 0 0 1\n");
    // Closed before the path is handed over, so the lines are in the file by the time a paint asks
    // for them.
    points.close();
    doc.sensor_point_file_path = points.fileName();
    const int three = painted();
    EXPECT_GT(three, 3 * 20) << "three dots of a few pixels";
    doc.sensor_point_file_path.clear();
    EXPECT_EQ(painted(), 0);
    gl_view::set_sample_count_override(-1);
}

}  // namespace
