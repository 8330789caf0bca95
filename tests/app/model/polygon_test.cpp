/*
 * Checks the plane geometry helpers on small literal shapes whose answers can be worked out by
 * hand. Results come back through reference arguments, with the return value telling success or a
 * count, so the tests look at both. Cases that differ just in their numbers sit in local tables
 * run by one loop. The tests share one constant counter-clockwise unit square and make reversed or
 * shifted copies when they need a variant. Degenerate input such as collinear or empty outlines
 * has fixed answers here that callers can rely on.
 */
#include "geometry/polygon.h"

#include <gtest/gtest.h>

namespace {

const polygon unit_square{{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}};

TEST(Polygon, SegmentCutsAtALevel) {
    // Both ends belong to the segment, and the tolerance there is below 3e-6: level 2.0 hits while
    // 2.000003 misses.
    const vornVector a(0, 0, 0), b(0, 0, 2);
    struct Case {
        float level;
        bool hit;
    } cases[] = {{1.0f, true}, {2.0f, true}, {2.000003f, false}, {-0.000003f, false}, {0.0f, true}};
    for (const Case& c : cases) {
        vornVector out(9, 9, 9);
        EXPECT_EQ(a.intersect_at_z(b, c.level, out), c.hit) << c.level;
        if (c.hit) {
            EXPECT_NEAR(out.z, c.level, 1e-6);
        } else {
            EXPECT_EQ(out, vornVector(9, 9, 9));  // untouched
        }
    }
    vornVector out;
    // x = 1 is a quarter of the way to x = 4, so y and z become 2 * 0.25 and 1 * 0.25. The y cut
    // below is halfway.
    ASSERT_TRUE(vornVector(0, 0, 0).intersect_at_x({4, 2, 1}, 1.0f, out));
    EXPECT_EQ(out, vornVector(1, 0.5, 0.25));
    ASSERT_TRUE(vornVector(0, 0, 0).intersect_at_y({4, 2, 1}, 1.0f, out));
    EXPECT_EQ(out, vornVector(2, 1, 0.5));
    // A segment lying in the cutting plane has no single crossing point.
    EXPECT_FALSE(vornVector(1, 0, 0).intersect_at_x({1, 5, 0}, 1.0f, out));
}

TEST(Polygon, DominantAxes) {
    struct Case {
        polygon p;
        bool ok;
        int u, v;
    } cases[] = {
        {unit_square, true, 0, 1},
        {{{0, 0, 0}, {1, 0, 0}, {1, 0, 1}, {0, 0, 1}}, true, 0, 2},
        {{{0, 0, 0}, {0, 1, 0}, {0, 1, 1}, {0, 0, 1}}, true, 1, 2},
        {{{0, 0, 0}, {1, -1, 0}, {1, -1, 1}}, true, 0, 2},  // normal (1, 1, 0): ties drop y
        {{{0, 0, 0}, {1, 1, 0}, {2, 2, 0}}, false, -1, -1},
        {{}, true, 0, 1},
    };
    for (const Case& c : cases) {
        int u = -1, v = -1;
        EXPECT_EQ(polygon::dominant_axes(c.p, u, v), c.ok);
        // The axes are compared just on success; the -1 entries of the collinear row promise
        // nothing about the outputs after a failure. An empty polygon succeeds with the x and y
        // axes.
        if (c.ok) {
            EXPECT_EQ(u, c.u);
            EXPECT_EQ(v, c.v);
        }
    }
}

TEST(Polygon, ContainmentAreaAndOrientation) {
    EXPECT_TRUE(polygon::contains_point(unit_square, {0.5, 0.5, 0}));
    EXPECT_FALSE(polygon::contains_point(unit_square, {2, 0.5, 0}));
    EXPECT_FALSE(polygon::contains_point(unit_square, {0, 0, 0}));  // convex corner
    EXPECT_DOUBLE_EQ(polygon::signed_area(unit_square), 1.0);
    EXPECT_FALSE(polygon::is_clockwise(unit_square));

    polygon reversed;
    polygon::reversed(reversed, unit_square);
    // Reversal starts from the old last vertex instead of keeping the first one in place.
    EXPECT_EQ(reversed.front(), unit_square.back());
    EXPECT_DOUBLE_EQ(polygon::signed_area(reversed), -1.0);
    EXPECT_TRUE(polygon::is_clockwise(reversed));

    // Collinear points span no plane, so even one of the vertices is not contained. A false
    // is_clockwise therefore does not prove counter-clockwise order; the area may be zero.
    const polygon collinear{{0, 0, 0}, {1, 1, 0}, {2, 2, 0}};
    EXPECT_FALSE(polygon::contains_point(collinear, {1, 1, 0}));
    EXPECT_EQ(polygon::signed_area(collinear), 0.0);
    EXPECT_FALSE(polygon::is_clockwise(collinear));

    // A vertical wall face works in its own plane.
    const polygon face{{0, 0, 0}, {4, 0, 0}, {4, 0, 2.5}, {0, 0, 2.5}};
    // The face has y = 0 throughout, so x and z decide: height 1 is within 0 to 2.5, height 3 is
    // above it.
    EXPECT_TRUE(polygon::contains_point(face, {1, 0, 1}));
    EXPECT_FALSE(polygon::contains_point(face, {1, 0, 3}));
}

TEST(Polygon, Crossings) {
    EXPECT_EQ(polygon::count_crossings(unit_square, {-1, 0.5, 0}, {2, 0.5, 0}, 1.0), 2);
    EXPECT_EQ(polygon::count_crossings(unit_square, {0, 0.5, 0}, {0.5, 0.5, 0}, 1.0),
              0);  // starts on an edge
    // Two points enclose nothing, so the count is 0 although the segment passes through their
    // edge.
    EXPECT_EQ(polygon::count_crossings(polygon{{0, 0, 0}, {1, 0, 0}}, {0.5, -1, 0}, {0.5, 1, 0}, 1.0), 0);

    std::vector<double> f;
    // The line runs along the bottom edge. x = 0 is reported at (0 + 1) / 4 = 0.25, but the touch
    // at x = 1, where the right edge begins, is not.
    EXPECT_EQ(polygon::line_intersections(unit_square, {-1, 0, 0}, {3, 0, 0}, f), 1);
    ASSERT_EQ(f.size(), 1u);
    EXPECT_DOUBLE_EQ(f[0], 0.25);
    // The vector is passed in still holding the earlier result; a size of 2 shows that it is
    // replaced, not appended to.
    EXPECT_EQ(polygon::line_intersections(unit_square, {-1, 0.5, 0}, {3, 0.5, 0}, f), 2);
    ASSERT_EQ(f.size(), 2u);
    EXPECT_DOUBLE_EQ(f[0], 0.25);
    EXPECT_DOUBLE_EQ(f[1], 0.5);
}

TEST(Polygon, Rectangles) {
    const polygon big{{0, 0, 0}, {4, 0, 0}, {4, 4, 0}, {0, 4, 0}};
    EXPECT_TRUE(polygon::contains_rect(big, {1, 1, 2, 2}));
    EXPECT_FALSE(polygon::contains_rect(big, {3, 1, 2, 2}));
    // A notch reaches into the rectangle through its top side; all four corners stay inside.
    const polygon notched{{0, 0, 0},   {4, 0, 0},   {4, 4, 0},   {2.2, 4, 0},
                          {2.2, 2, 0}, {1.8, 2, 0}, {1.8, 4, 0}, {0, 4, 0}};
    EXPECT_TRUE(polygon::contains_point(notched, {1, 3, 0}));
    EXPECT_TRUE(polygon::contains_point(notched, {3, 3, 0}));
    // Testing corners is not enough: the notch spans x 1.8 to 2.2 down to y = 2, below the
    // rectangle's top at y = 3.
    EXPECT_FALSE(polygon::contains_rect(notched, {1, 1, 2, 2}));

    struct Case {
        plan_rect r, s;
        bool overlap;
    } cases[] = {
        {{0, 0, 1, 1}, {1, 0, 1, 1}, false},
        {{0, 0, 1, 1}, {0.5, 0.5, 1, 1}, true},
        {{0, 0, 1, 1}, {0, 1, 1, 1}, false},
        {{0, 0, 4, 4}, {1, 1, 1, 1}, true},
    };
    // Rectangles that merely share a side do not overlap, while one lying inside another does.
    for (const Case& c : cases) EXPECT_EQ(rect_overlaps(c.r, c.s), c.overlap);

    const plan_rect none = polygon::bounding_rect({});
    EXPECT_EQ(none.x, 0);
    EXPECT_EQ(none.width, 0);
    // The box comes from x and y alone: width 3 - (-2) = 5, height 4 - (-1) = 5.
    const plan_rect b = polygon::bounding_rect(polygon{{3, -1, 5}, {-2, 4, 0}});
    EXPECT_EQ(b.x, -2);
    EXPECT_EQ(b.y, -1);
    EXPECT_EQ(b.width, 5);
    EXPECT_EQ(b.height, 5);
}

TEST(Polygon, SamePoints) {
    const polygon rotated{{1, 0, 0}, {1, 1, 0}, {0, 1, 0}, {0, 0, 0}};
    polygon reversed;
    polygon::reversed(reversed, unit_square);
    // Neither the starting vertex nor the direction matters, but the number of points does.
    EXPECT_TRUE(polygon::same_points(unit_square, rotated));
    EXPECT_TRUE(polygon::same_points(unit_square, reversed));
    EXPECT_FALSE(polygon::same_points(unit_square, polygon{{0, 0, 0}, {1, 0, 0}, {1, 1, 0}}));
    polygon moved = unit_square;
    moved[2].x += 2e-5;
    EXPECT_FALSE(polygon::same_points(unit_square, moved));
}

TEST(Polygon, TrianglesPlanesAndLines) {
    const vornVector a(0, 0, 0), b(1, 0, 0), c(0, 1, 0);
    struct Case {
        vornVector p;
        bool inside;
    } cases[] = {{{0.5, 0, 0}, true}, {{0.6, 0.6, 0}, false}, {{0.2, 0.2, 0}, true}, {{0, 0, 0}, true}};
    for (const Case& k : cases) {
        // The boundary counts as inside here, unlike the corner tested with
        // polygon::contains_point.
        EXPECT_EQ(triangle_contains_point(a, b, c, k.p), k.inside);
        EXPECT_EQ(triangle_contains_point(a, c, b, k.p), k.inside);  // either orientation
    }
    EXPECT_DOUBLE_EQ(triangle_area(a, b, c), 0.5);
    EXPECT_DOUBLE_EQ(triangle_area({0, 0, 0}, {0, 2, 0}, {0, 0, 3}), 3.0);

    vornVector out;
    project_point_on_plane(out, {1, 2, 5}, {0, 0, 1}, {0, 0, 1});
    EXPECT_EQ(out, vornVector(1, 2, 1));
    closest_point_on_line(out, {3, 1, 0}, {0, 0, 0}, {1, 0, 0});
    EXPECT_EQ(out, vornVector(3, 0, 0));  // beyond the segment: t is not clamped
}

}  // namespace
