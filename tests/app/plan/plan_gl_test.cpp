#include "plan_gl.h"

#include <GL/freeglut.h>
#include <GL/gl.h>
#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QOffscreenSurface>
#include <QOpenGLContext>
#include <QOpenGLFramebufferObject>
#include <memory>

#include "model_paint.h"
#include "plan_painter.h"
#include "plan_test_util.h"
#include "product_model.h"
#include "scene.h"

namespace {

// A current GL context for the test's lifetime; skipped where there is no OpenGL.
class PlanGL : public ::testing::Test {
protected:
    void SetUp() override {
        if (QGuiApplication::platformName() == QLatin1String("offscreen") ||
            qEnvironmentVariableIsEmpty("DISPLAY"))
            GTEST_SKIP() << "no X server";
        surface.create();
        ASSERT_TRUE(context.create());
        ASSERT_TRUE(context.makeCurrent(&surface));
    }
    void TearDown() override {
        if (context.isValid()) context.doneCurrent();
    }
    QOffscreenSurface surface;
    QOpenGLContext context;
};

int stack_depth(GLenum which) {
    GLint d = 0;
    glGetIntegerv(which, &d);
    return d;
}

TEST_F(PlanGL, EmptyHousePlanImageIsTransparentWhite) {
    scene s;
    s.render.width = 64;
    s.render.height = 32;
    const QImage image = render_plan_image(s, 64, 32);
    ASSERT_EQ(image.size(), QSize(64, 32));
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 64; ++x)
            ASSERT_EQ(image.pixelColor(x, y), QColor(255, 255, 255, 0)) << x << "," << y;
}

// A widget's paint leaves a scissor box on the shared context: the picture is still cleared whole
// (an uncleared corner showed as a grey box over renderings), and the caller's state comes back.
TEST_F(PlanGL, PlanImageIsClearedWholeUnderALeftoverScissorBox) {
    glEnable(GL_SCISSOR_TEST);
    glScissor(0, 0, 4, 4);
    glViewport(0, 0, 8, 8);
    scene s;
    s.render.width = 64;
    s.render.height = 32;
    const QImage image = render_plan_image(s, 64, 32);
    ASSERT_EQ(image.size(), QSize(64, 32));
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 64; ++x)
            ASSERT_EQ(image.pixelColor(x, y), QColor(255, 255, 255, 0)) << x << "," << y;
    EXPECT_TRUE(glIsEnabled(GL_SCISSOR_TEST));
    GLint viewport[4] = {};
    glGetIntegerv(GL_VIEWPORT, viewport);
    EXPECT_EQ(viewport[2], 8);
    EXPECT_EQ(viewport[3], 8);
    glDisable(GL_SCISSOR_TEST);
}

TEST_F(PlanGL, RectangleHouseShowsGreyWallsAndWhiteBorderedOpenings) {
    scene s;
    // Fine enough for the openings' 5 mm black border to cover whole pixels.
    const int w = 4000, h = 2000;
    s.render.width = w;
    s.render.height = h;
    plan_test_rectangle(s.building, true);
    const plan_extent r = plan_view_extent(s);
    const QImage image = render_plan_image(s, w, h);
    ASSERT_FALSE(image.isNull());
    auto pixel = [&](float x, float y) {
        const int px = static_cast<int>((x - r.x0) / (r.x1 - r.x0) * w);
        const int py = static_cast<int>((r.y1 - y) / (r.y1 - r.y0) * h);
        return image.pixelColor(px, py);
    };
    const QColor grey = QColor::fromRgbF(0.3f, 0.3f, 0.3f, 1.0f);
    auto near = [](const QColor& a, const QColor& b) {
        return std::abs(a.red() - b.red()) < 3 && std::abs(a.green() - b.green()) < 3 &&
               std::abs(a.blue() - b.blue()) < 3 && std::abs(a.alpha() - b.alpha()) < 3;
    };
    EXPECT_TRUE(near(pixel(2.0f, -0.15f), grey));                   // bottom wall body, left of the window
    EXPECT_TRUE(near(pixel(-0.15f, 2.0f), grey));                   // left wall body
    EXPECT_TRUE(near(pixel(5.0f, -0.15f), QColor(255, 255, 255)));  // inside the window
    EXPECT_EQ(pixel(5.0f, 2.0f).alpha(), 0);                        // the room stays transparent
    // The window's border is black: scan across its left edge at x = 4.
    bool black = false;
    for (float x = 3.98f; x < 4.02f; x += 0.001f) black = black || near(pixel(x, -0.15f), QColor(0, 0, 0));
    EXPECT_TRUE(black);
}

// A wall's length label left of a wall near the view's left edge: it ends short of the wall's
// face and stays in the view rather than starting off it (where nothing of it would be drawn).
TEST_F(PlanGL, LeftWallLengthStaysInTheView) {
    static bool glut = [] {
        int argc = 1;
        char name[] = "plan_gl_tests";
        char* argv[] = {name, nullptr};
        glutInit(&argc, argv);
        return true;
    }();
    ASSERT_TRUE(glut);
    scene s;
    plan_test_rectangle(s.building, false);  // (0,0)-(10,4), walls 0.3 m outside the lines
    const int w = 800, h = 400;
    s.canvas_width = float(w);
    s.canvas_height = float(h);
    s.render.width = w;  // the projection's viewport
    s.render.height = h;
    s.visible_width = 12.0f;
    s.visible_height = 6.0f;
    s.x_offset = -0.6f;  // the left wall's face 0.3 m, about 20 pixels, from the edge
    s.y_offset = -1.0f;
    QOpenGLFramebufferObject fbo(w, h);
    ASSERT_TRUE(fbo.bind());
    glViewport(0, 0, w, h);
    glClearColor(1.0f, 1.0f, 1.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    gl_begin_plan_projection(
        s, {s.x_offset, s.x_offset + s.visible_width, s.y_offset, s.y_offset + s.visible_height});
    plan_painter(s).paint_outer_walls(false);
    gl_end_plan_projection();
    const QImage image = fbo.toImage();
    fbo.release();
    // Black text pixels in the strip left of the wall's face, about the wall's middle.
    const int face = int((-0.3f - s.x_offset) / s.visible_width * w);
    const int middle = int((s.y_offset + s.visible_height - 2.0f) / s.visible_height * h);
    int text = 0;
    for (int y = middle - 20; y < middle + 20; ++y)
        for (int x = 0; x < face; ++x)
            if (qGray(image.pixel(x, y)) < 60) ++text;
    EXPECT_GT(text, 5) << "the left wall's \"4000 mm\" is drawn";
}

TEST_F(PlanGL, PlanProjectionRestoresStacksAndMatrixMode) {
    scene s;
    s.render.width = 16;
    s.render.height = 16;
    glMatrixMode(GL_TEXTURE);
    const int modelview = stack_depth(GL_MODELVIEW_STACK_DEPTH);
    const int projection = stack_depth(GL_PROJECTION_STACK_DEPTH);
    gl_begin_plan_projection(s, {0, 1, 0, 1});
    EXPECT_EQ(stack_depth(GL_MODELVIEW_STACK_DEPTH), modelview + 1);
    gl_end_plan_projection();
    EXPECT_EQ(stack_depth(GL_MODELVIEW_STACK_DEPTH), modelview);
    EXPECT_EQ(stack_depth(GL_PROJECTION_STACK_DEPTH), projection);
    GLint mode = 0;
    glGetIntegerv(GL_MATRIX_MODE, &mode);
    EXPECT_EQ(mode, GL_TEXTURE);
    glMatrixMode(GL_MODELVIEW);
}

TEST_F(PlanGL, DiscSendsTheCentreAndSeventeenRimPoints) {
    // Feedback mode returns the fan's vertices as triangles: 16 triangles for 17 rim points.
    std::vector<GLfloat> buffer(4096);
    glFeedbackBuffer(static_cast<GLsizei>(buffer.size()), GL_2D, buffer.data());
    glRenderMode(GL_FEEDBACK);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glOrtho(-2, 2, -2, 2, -1, 1);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    gl_draw_disc(0.0f, 0.0f, 1.0f, 16);
    const GLint values = glRenderMode(GL_RENDER);
    int polygons = 0;
    for (GLint i = 0; i < values;) {
        ASSERT_EQ(buffer[i], GL_POLYGON_TOKEN);
        const int n = static_cast<int>(buffer[i + 1]);
        i += 2 + 2 * n;
        ++polygons;
    }
    EXPECT_EQ(polygons, 16);
}

TEST_F(PlanGL, ProductModelCompilesOneListPerSlotAndFreesIt) {
    auto model = std::make_unique<product_model>();
    model->vertices = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
    product_face f;
    f.vertex[0] = 1, f.vertex[1] = 2, f.vertex[2] = 3;
    model->groups.push_back({"g", {{"Unknown", {f}}}});
    paint_product_model(*model, 0, true);
    const GLuint list = static_cast<GLuint>(model->display_lists[0]);
    ASSERT_NE(list, 0u);
    EXPECT_TRUE(glIsList(list));
    EXPECT_EQ(model->materials.count("Unknown"), 1u);  // added with the default material
    paint_product_model(*model, 0, true);
    EXPECT_EQ(static_cast<GLuint>(model->display_lists[0]), list);
    model.reset();
    EXPECT_FALSE(glIsList(list));
}

}  // namespace
