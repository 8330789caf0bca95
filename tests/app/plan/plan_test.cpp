#include <gtest/gtest.h>

#include "plan_gl.h"
#include "plan_painter.h"
#include "plan_test_util.h"
#include "scene.h"

namespace {

struct aspect_case {
    plan_extent in;
    float ratio;
    plan_extent out;
};

TEST(PlanExtent, FitRectToAspectWidensOneDirection) {
    const aspect_case cases[] = {
        {{0, 4, 0, 1}, 2.0f, {0, 4, -0.5f, 1.5f}},
        {{0, 1, 0, 4}, 2.0f, {-3.5f, 4.5f, 0, 4}},
        {{0, 4, 0, 1}, 8.0f, {-2, 6, 0, 1}},     // wide rectangle, wider ratio: width grows
        {{-1, 1, -1, 1}, 1.0f, {-1, 1, -1, 1}},  // already fitting
    };
    for (const aspect_case& c : cases) {
        const plan_extent r = fit_rect_to_aspect(c.in, c.ratio);
        EXPECT_FLOAT_EQ(r.x0, c.out.x0);
        EXPECT_FLOAT_EQ(r.x1, c.out.x1);
        EXPECT_FLOAT_EQ(r.y0, c.out.y0);
        EXPECT_FLOAT_EQ(r.y1, c.out.y1);
    }
}

TEST(PlanExtent, PlanViewExtentCentresOnModelOrOutputArea) {
    scene s;
    plan_test_rectangle(s.building, false);
    s.render.width = 1000;
    s.render.height = 500;
    plan_extent r = plan_view_extent(s);
    EXPECT_FLOAT_EQ((r.x0 + r.x1) / 2, 5.0f);
    EXPECT_FLOAT_EQ((r.y0 + r.y1) / 2, 2.0f);
    EXPECT_GE(r.x1 - r.x0, 10.0f);
    EXPECT_GE(r.y1 - r.y0, 4.0f);

    s.current_camera.plan_area = {1, 2.0f, 1.0f, 4.0f, 3.0f};
    r = plan_view_extent(s);
    EXPECT_FLOAT_EQ((r.x0 + r.x1) / 2, 3.0f);
    EXPECT_FLOAT_EQ((r.y0 + r.y1) / 2, 2.0f);
}

TEST(PlanLabels, MillimetresRoundHalfDown) {
    EXPECT_EQ(millimetre_label(4.0004f), "4000 mm");
    EXPECT_EQ(millimetre_label(4.0006f), "4001 mm");
    EXPECT_EQ(millimetre_label(0.0f), "0 mm");
}

TEST(PlanLabels, LabelsMoveOffTheSectionLines) {
    struct Case {
        float x, y, line_x, line_y, want_x, want_y;
    };
    // A label box 1 m wide and 0.2 m high, gap 0.1 m.
    const Case cases[] = {
        {0.0f, 0.0f, 5.0f, 5.0f, 0.0f, 0.0f},     // clear of both lines: stays
        {0.0f, 0.0f, 0.5f, 5.0f, 0.6f, 0.0f},     // vertical line through it: moves right of it
        {0.0f, 0.0f, -0.05f, 5.0f, 0.05f, 0.0f},  // line just left of it, within the gap
        {0.0f, 0.0f, 5.0f, 0.1f, 0.0f, 0.2f},     // horizontal line through it: moves above it
        {0.0f, 0.0f, 0.5f, 0.1f, 0.6f, 0.2f},     // both
    };
    for (const Case& c : cases) {
        float x = c.x, y = c.y;
        keep_label_off_lines(x, y, 1.0f, 0.2f, c.line_x, c.line_y, 0.1f);
        EXPECT_FLOAT_EQ(x, c.want_x) << c.line_x << " " << c.line_y;
        EXPECT_FLOAT_EQ(y, c.want_y) << c.line_x << " " << c.line_y;
        // Nothing of the moved box lies on a line.
        EXPECT_FALSE(c.line_x > x && c.line_x < x + 1.0f);
        EXPECT_FALSE(c.line_y > y && c.line_y < y + 0.2f);
    }
}

TEST(PlanPainter, OuterWallBodyLiesOutsideTheChain) {
    scene s;
    wall* bottom = plan_test_rectangle(s.building, true);
    plan_painter painter(s);
    EXPECT_FLOAT_EQ(painter.outward_sign(*bottom), -1.0f);                  // interior above: body below
    EXPECT_FLOAT_EQ(painter.outward_sign(*s.building.outer_walls), -1.0f);  // x = 0: body left
    float a, b;
    painter.opening_span(*bottom, *bottom->openings, a, b);
    // The wall runs towards smaller x: the opening starts 4 m left of x = 10.
    EXPECT_FLOAT_EQ(a, 4.0f);
    EXPECT_FLOAT_EQ(b, 6.0f);
}

TEST(PlanPainter, DrawsNothingWithoutAContext) {
    scene s;
    plan_test_rectangle(s.building, true);
    plan_painter painter(s);
    painter.paint_canvas();  // no GL context: must not call GL
    EXPECT_TRUE(render_plan_image(s, 64, 32).isNull());
    gl_draw_disc(0, 0, 1, 16);
    gl_begin_plan_projection(s, {0, 1, 0, 1});
    gl_end_plan_projection();
}

}  // namespace
