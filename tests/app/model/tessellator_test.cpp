#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <iterator>
#include <vector>

#include "geometry/polygon.h"
#include "geometry/polygon_tessellator.h"

namespace {

using triangle = polygon_tessellator::triangle;

vornVector point(const polygon_tessellator::vertex& v) {
    return {v.x, v.y, v.z};
}

vornVector normal(const triangle& t) {
    return (point(t.v[1]) - point(t.v[0])).cross(point(t.v[2]) - point(t.v[0]));
}

double total_area(const std::vector<triangle>& ts) {
    double a = 0.0;
    for (const triangle& t : ts) a += triangle_area(point(t.v[0]), point(t.v[1]), point(t.v[2]));
    return a;
}

// All triangles face the same way: their normals agree with the first one's.
bool same_orientation(const std::vector<triangle>& ts) {
    if (ts.empty()) return true;
    const vornVector n0 = normal(ts[0]);
    for (const triangle& t : ts)
        if (normal(t).dot(n0) <= 0.0) return false;
    return true;
}

std::vector<triangle> tessellate(const std::vector<std::vector<vornVector>>& contours) {
    polygon_tessellator tess;
    EXPECT_TRUE(tess.init());
    tess.begin_polygon();
    for (const std::vector<vornVector>& c : contours) {
        tess.begin_contour();
        tess.add_points(c);
        tess.end_contour();
    }
    tess.end_polygon();
    return tess.triangles();
}

TEST(PolygonTessellator, SquareKeepsTheCallersRecords) {
    int tags[4] = {10, 11, 12, 13};
    const vornVector corners[4] = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}};
    polygon_tessellator tess;
    ASSERT_TRUE(tess.init());
    tess.begin_polygon();
    tess.begin_contour();
    for (int i = 0; i < 4; ++i) tess.add_vertex(corners[i].x, corners[i].y, corners[i].z, &tags[i]);
    tess.end_contour();
    tess.end_polygon();

    const std::vector<triangle> ts = tess.triangles();
    ASSERT_EQ(ts.size(), 2u);
    EXPECT_NEAR(total_area(ts), 1.0, 1e-12);
    EXPECT_TRUE(same_orientation(ts));
    EXPECT_GT(normal(ts[0]).z, 0.0);  // counter-clockwise input stays counter-clockwise
    for (const triangle& t : ts) {
        for (const auto& v : t.v) {
            const int i = *static_cast<int*>(v.data) - 10;
            ASSERT_GE(i, 0);
            ASSERT_LT(i, 4);
            EXPECT_EQ(point(v), corners[i]);
        }
    }
    std::vector<vornVector> points{{9, 9, 9}};
    tess.triangle_points(points);
    ASSERT_EQ(points.size(), 7u);  // appended after what was there
    EXPECT_EQ(points[1], point(ts[0].v[0]));
    EXPECT_EQ(points[6], point(ts[1].v[2]));
}

TEST(PolygonTessellator, SquareWithAHole) {
    const std::vector<triangle> ts = tessellate(
        {{{0, 0, 0}, {4, 0, 0}, {4, 4, 0}, {0, 4, 0}}, {{1, 1, 0}, {3, 1, 0}, {3, 3, 0}, {1, 3, 0}}});
    ASSERT_EQ(ts.size(), 8u);
    EXPECT_NEAR(total_area(ts), 12.0, 1e-12);
    EXPECT_TRUE(same_orientation(ts));
    for (const triangle& t : ts) {
        const vornVector c = (point(t.v[0]) + point(t.v[1]) + point(t.v[2])) / 3.0;
        EXPECT_FALSE(c.x > 1 && c.x < 3 && c.y > 1 && c.y < 3) << c.x << "," << c.y;
    }
}

TEST(PolygonTessellator, ManyVerticesAndTiltedPlanes) {
    // 40 vertices span two chunks of the vertex store: the first chunk must stay valid.
    std::vector<vornVector> circle;
    const double pi = 3.141592653589793;
    for (int i = 0; i < 40; ++i)
        circle.emplace_back(std::cos(2 * pi * i / 40), std::sin(2 * pi * i / 40), 0.0);
    std::vector<triangle> ts = tessellate({circle});
    ASSERT_EQ(ts.size(), 38u);
    EXPECT_NEAR(total_area(ts), 20 * std::sin(2 * pi / 40), 1e-12);
    EXPECT_TRUE(same_orientation(ts));

    // A wall face with a window, standing in the x-z plane, given clockwise seen from -y.
    ts = tessellate(
        {{{0, 0, 0}, {0, 0, 3}, {5, 0, 3}, {5, 0, 0}}, {{1, 0, 1}, {2, 0, 1}, {2, 0, 2}, {1, 0, 2}}});
    EXPECT_NEAR(total_area(ts), 14.0, 1e-12);
    EXPECT_TRUE(same_orientation(ts));
    for (const triangle& t : ts)
        for (const auto& v : t.v) EXPECT_EQ(v.y, 0.0);

    // A concave outline (a comb) gives many primitives; every triangle keeps the outline's turn.
    const std::vector<vornVector> comb{{0, 0, 0}, {9, 0, 0}, {9, 3, 0}, {8, 3, 0}, {8, 1, 0},
                                       {7, 1, 0}, {7, 3, 0}, {6, 3, 0}, {6, 1, 0}, {5, 1, 0},
                                       {5, 3, 0}, {4, 3, 0}, {4, 1, 0}, {3, 1, 0}, {3, 3, 0},
                                       {2, 3, 0}, {2, 1, 0}, {1, 1, 0}, {1, 3, 0}, {0, 3, 0}};
    ts = tessellate({comb});
    EXPECT_EQ(ts.size(), comb.size() - 2);
    EXPECT_NEAR(total_area(ts), 19.0, 1e-9);
    EXPECT_TRUE(same_orientation(ts));
    EXPECT_GT(normal(ts[0]).z, 0.0);
}

TEST(PolygonTessellator, TrianglesCollectOverPolygons) {
    polygon_tessellator tess;
    ASSERT_TRUE(tess.init());
    tess.begin_polygon();
    tess.begin_contour();
    tess.add_points({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}});
    tess.end_contour();
    tess.end_polygon();
    tess.begin_polygon();
    tess.begin_contour();
    tess.add_points({{5, 5, 1}, {7, 5, 1}, {7, 7, 1}, {5, 7, 1}});
    tess.end_contour();
    tess.end_polygon();
    const std::vector<triangle> ts = tess.triangles();
    ASSERT_EQ(ts.size(), 3u);
    for (const auto& v : ts[0].v) EXPECT_EQ(v.z, 0.0);
    for (int i = 1; i < 3; ++i)
        for (const auto& v : ts[i].v) EXPECT_EQ(v.z, 1.0);

    // Too few vertices: nothing is added.
    tess.begin_polygon();
    tess.begin_contour();
    tess.add_points({{0, 0, 0}, {1, 0, 0}});
    tess.end_contour();
    tess.end_polygon();
    EXPECT_EQ(tess.triangles().size(), 3u);
}

TEST(PolygonTessellator, InputThatNeedsNewVerticesIsSurvived) {
    // A bow tie crosses itself: it is filled by the odd rule, both lobes, with a new vertex where
    // it crosses. Collinear points have no interior. Neither may crash, and the object stays usable.
    polygon_tessellator tess;
    ASSERT_TRUE(tess.init());
    tess.begin_polygon();
    tess.begin_contour();
    tess.add_points({{0, 0, 0}, {2, 2, 0}, {2, 0, 0}, {0, 2, 0}});
    tess.end_contour();
    tess.end_polygon();
    EXPECT_EQ(tess.crossings(), (std::vector<polygon_tessellator::crossing>{{0, 0}}));
    EXPECT_FALSE(tess.failed());
    EXPECT_NEAR(total_area(tess.triangles()), 2.0, 1e-12);
    tess.begin_polygon();
    tess.begin_contour();
    tess.add_points({{0, 0, 0}, {1, 0, 0}, {2, 0, 0}});
    tess.end_contour();
    tess.end_polygon();
    EXPECT_TRUE(tess.crossings().empty());
    for (const triangle& t : tess.triangles())
        for (const auto& v : t.v) EXPECT_EQ(v.z, 0.0);
    const std::size_t before = tess.triangles().size();
    tess.begin_polygon();
    tess.begin_contour();
    tess.add_points({{0, 0, 1}, {1, 0, 1}, {0, 1, 1}});
    tess.end_contour();
    tess.end_polygon();
    EXPECT_EQ(tess.triangles().size(), before + 1);
}

// Holes that reach over the outline or over each other: what is drawn is the outline less the
// holes, nothing beyond the outline, and crossings() names the contours. Tilted planes and either
// turn of the outline give the same.
TEST(PolygonTessellator, CrossingContoursAreCutAndNamed) {
    using crossings = std::vector<polygon_tessellator::crossing>;
    const std::vector<vornVector> square{{0, 0, 0}, {4, 0, 0}, {4, 4, 0}, {0, 4, 0}};
    const std::vector<vornVector> over_edge{{3, 1, 0}, {3, 2, 0}, {6, 2, 0}, {6, 1, 0}};  // 1 x 1 inside
    const std::vector<vornVector> inside{{1, 1, 0}, {2, 1, 0}, {2, 3, 0}, {1, 3, 0}};     // 1 x 2
    const std::vector<vornVector> overlapping{{1.5, 2, 0}, {2.5, 2, 0}, {2.5, 3.5, 0}, {1.5, 3.5, 0}};
    // Holes that cross nothing and yet leave the odd rule's fill wrong: a product beyond its wall,
    // one inside another, one given twice, one around the whole outline.
    const std::vector<vornVector> beyond{{5, 1, 0}, {6, 1, 0}, {6, 2, 0}, {5, 2, 0}};
    const std::vector<vornVector> within_inside{
        {1.25, 1.5, 0}, {1.75, 1.5, 0}, {1.75, 2.5, 0}, {1.25, 2.5, 0}};
    const std::vector<vornVector> around{{-1, -1, 0}, {5, -1, 0}, {5, 5, 0}, {-1, 5, 0}};
    // The elevation of a wall of no length: a straight outline, inside which no hole can lie.
    const std::vector<vornVector> straight{{0, 0, 0}, {0, 0, 2.5}, {0, 0, 2.5}, {0, 0, 0}};
    const std::vector<vornVector> window{{0.5, 0, 0.5}, {0.5, 0, 1.5}, {1.5, 0, 1.5}, {1.5, 0, 0.5}};
    const std::vector<vornVector> door{{1, 0, 0}, {1, 2, 0}, {2, 2, 0}, {2, 0, 0}};  // on the bottom edge
    const auto reversed = [](std::vector<vornVector> c) {
        std::reverse(c.begin(), c.end());
        return c;
    };
    // Turned about the x axis by 30 degrees and moved up.
    const auto tilted = [](std::vector<vornVector> c) {
        const double a = 3.141592653589793 / 6;
        for (vornVector& p : c) p = vornVector(p.x, p.y * std::cos(a), 2.0 + p.y * std::sin(a));
        return c;
    };
    const struct {
        const char* what;
        std::vector<std::vector<vornVector>> contours;
        double area;
        crossings crossed;
    } cases[] = {
        {"a hole over the edge", {square, over_edge}, 15.0, {{0, 1}}},
        {"the hole turned the other way", {square, reversed(over_edge)}, 15.0, {{0, 1}}},
        {"a clockwise outline", {reversed(square), over_edge}, 15.0, {{0, 1}}},
        {"two holes over each other", {square, inside, overlapping}, 16.0 - 2.0 - 1.5 + 0.5, {{1, 2}}},
        {"both at once", {square, over_edge, inside, overlapping}, 16.0 - 1.0 - 3.0, {{0, 1}, {2, 3}}},
        {"tilted", {tilted(square), tilted(over_edge)}, 15.0, {{0, 1}}},
        {"no crossing", {square, inside}, 14.0, {}},
        {"a hole beyond the outline", {square, beyond}, 16.0, {}},
        {"a hole beyond a tilted outline", {tilted(square), tilted(reversed(beyond))}, 16.0, {}},
        {"a hole inside another", {square, inside, within_inside}, 14.0, {}},
        {"a hole given twice", {square, inside, inside}, 14.0, {}},
        {"a hole around the outline", {square, around}, 0.0, {}},
        {"a hole beside a straight outline", {straight, window}, 0.0, {}},
        {"a hole on the outline's edge", {square, door}, 14.0, {}},
    };
    for (const auto& c : cases) {
        polygon_tessellator tess;
        ASSERT_TRUE(tess.init());
        tess.begin_polygon();
        for (const auto& contour : c.contours) {
            tess.begin_contour();
            tess.add_points(contour);
            tess.end_contour();
        }
        tess.end_polygon();
        const std::vector<triangle> ts = tess.triangles();
        EXPECT_NEAR(total_area(ts), c.area, 1e-9) << c.what;
        // GLU may close a fan with a triangle of no area where a crossing lies on a diagonal.
        std::vector<triangle> proper;
        std::copy_if(ts.begin(), ts.end(), std::back_inserter(proper),
                     [](const triangle& t) { return normal(t).length() > 1e-12; });
        EXPECT_TRUE(same_orientation(proper)) << c.what;
        EXPECT_EQ(tess.crossings(), c.crossed) << c.what;
        EXPECT_FALSE(tess.failed()) << c.what;
        // Nothing beyond the outline (its plan reaches 0..4 across).
        for (const triangle& t : ts)
            for (const auto& v : t.v) EXPECT_LE(v.x, 4.0 + 1e-12) << c.what;
    }
}

// A coordinate that is not finite, or beyond what GLU takes, fails the polygon: nothing of it is
// emitted, and the next polygon is tessellated as ever. Corners given twice are no crossing.
TEST(PolygonTessellator, CoordinatesBeyondUseFailThePolygon) {
    polygon_tessellator tess;
    ASSERT_TRUE(tess.init());
    for (double bad : {std::nan(""), HUGE_VAL, -HUGE_VAL, 1e151}) {
        tess.begin_polygon();
        tess.begin_contour();
        tess.add_points({{0, 0, 0}, {1, 0, 0}, {1, bad, 0}, {0, 1, 0}});
        tess.end_contour();
        tess.end_polygon();
        EXPECT_TRUE(tess.failed()) << bad;
        EXPECT_TRUE(tess.triangles().empty()) << bad;
    }
    tess.begin_polygon();
    tess.begin_contour();
    tess.add_points({{0, 0, 0}, {1, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}, {0, 0, 0}});
    tess.end_contour();
    tess.end_polygon();
    EXPECT_FALSE(tess.failed());
    EXPECT_TRUE(tess.crossings().empty());
    EXPECT_NEAR(total_area(tess.triangles()), 1.0, 1e-12);
}

TEST(PolygonTessellator, WithoutInitNothingIsEmitted) {
    polygon_tessellator tess;
    tess.begin_polygon();
    tess.begin_contour();
    tess.add_points({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}});
    tess.end_contour();
    tess.end_polygon();
    EXPECT_TRUE(tess.triangles().empty());
}

}  // namespace
