/*
 * Feeds plan outlines, ridge lines and pitches in degrees to the roof builder and compares the
 * wall tops and faces it returns with coordinates worked out by hand. Outlines are clockwise at z
 * 0; heights start at the ridge and fall with the distance from it. A shared helper returns the
 * success flag together with both lists, so a test checks the flag before it indexes them. The
 * section tests pass those lists on to cut the roof at a given height.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "geometry/polygon_with_holes.h"
#include "geometry/roof_builder.h"

namespace {

// Plan points and heights, compared with a tolerance.
void expect_points(const polygon& actual, const std::vector<vornVector>& expected, const char* what) {
    // The loop indexes actual by the length of expected, so a mismatch has to stop here. ASSERT_EQ
    // returns from this helper only; the calling test carries on.
    ASSERT_EQ(actual.size(), expected.size()) << what;
    for (std::size_t i = 0; i < expected.size(); ++i) {
        EXPECT_NEAR(actual[i].x, expected[i].x, 1e-9) << what << " point " << i;
        EXPECT_NEAR(actual[i].y, expected[i].y, 1e-9) << what << " point " << i;
        EXPECT_NEAR(actual[i].z, expected[i].z, 1e-9) << what << " point " << i;
    }
}

// The last point joins back to the first, and wall i of a build starts at point i: 0 is west, 1
// north, 2 east, 3 south.
const polygon rectangle{{0, 0, 0}, {0, 4, 0}, {10, 4, 0}, {10, 0, 0}};  // clockwise

struct built_roof {
    bool ok = false;
    std::vector<polygon> walls, faces;
};

built_roof build(const polygon& outline, const polygon& ridge, float pitch) {
    built_roof r;
    r.ok = roof_builder::build_two_slope_faces(outline, ridge, pitch, r.walls, r.faces);
    return r;
}

TEST(RoofFaces, RectangleWithStraightRidge) {
    const built_roof r = build(rectangle, {{0, 2, 3}, {10, 2, 3}}, 45.0f);
    ASSERT_TRUE(r.ok);
    ASSERT_EQ(r.faces.size(), 2u);
    // The eaves lie 2 from the ridge and tan 45 is 1, so their height is 3 - 2 * 1 = 1. The left
    // face follows the north side from ridge start to ridge end, the right one returns along the
    // south side, which keeps both clockwise.
    expect_points(r.faces[0], {{0, 2, 3}, {0, 4, 1}, {10, 4, 1}, {10, 2, 3}}, "left face");
    expect_points(r.faces[1], {{10, 2, 3}, {10, 0, 1}, {0, 0, 1}, {0, 2, 3}}, "right face");
    ASSERT_EQ(r.walls.size(), 4u);
    expect_points(r.walls[0], {{0, 0, 1}, {0, 2, 3}, {0, 4, 1}}, "wall 0");
    expect_points(r.walls[1], {{0, 4, 1}, {10, 4, 1}}, "wall 1");
    expect_points(r.walls[2], {{10, 4, 1}, {10, 2, 3}, {10, 0, 1}}, "wall 2");
    expect_points(r.walls[3], {{10, 0, 1}, {0, 0, 1}}, "wall 3");

    // The roof finds the face under a plan point through the faces' plan projections.
    const vornVector north(5, 3, 0), south(5, 1, 0);
    EXPECT_TRUE(polygon_with_holes::contains_point(north, r.faces[0].data(), 4));
    EXPECT_FALSE(polygon_with_holes::contains_point(south, r.faces[0].data(), 4));
    EXPECT_TRUE(polygon_with_holes::contains_point(south, r.faces[1].data(), 4));
}

TEST(RoofFaces, PitchSetsEaveHeights) {
    const double pi = 3.141592653589793;
    for (float pitch : {30.0f, 45.0f, 60.0f}) {
        const built_roof r = build(rectangle, {{0, 2, 5}, {10, 2, 5}}, pitch);
        ASSERT_TRUE(r.ok);
        // Point 1 of the left face is the eave corner (0, 4), 2 from the ridge. At 60 degrees its
        // height is 5 - 2 * 1.732 = 1.536.
        EXPECT_NEAR(r.faces[0][1].z, 5 - 2 * std::tan(pitch * pi / 180), 1e-6) << pitch;
    }
}

TEST(RoofFaces, RidgeEndOnAVertex) {
    // Hip-like ridge from corner to corner of a square: each face is a triangle.
    const polygon sq{{0, 0, 0}, {0, 4, 0}, {4, 4, 0}, {4, 0, 0}};
    const built_roof r = build(sq, {{0, 0, 2}, {4, 4, 2}}, 45.0f);
    ASSERT_TRUE(r.ok);
    ASSERT_EQ(r.faces.size(), 2u);
    // The corner (0, 4) lies 4 / sqrt(2) = sqrt(8) from the diagonal, so its height is about
    // -0.83: eaves are not clamped at zero.
    expect_points(r.faces[0], {{0, 0, 2}, {0, 4, 2 - std::sqrt(8.0)}, {4, 4, 2}}, "left face");
    expect_points(r.faces[1], {{4, 4, 2}, {4, 0, 2 - std::sqrt(8.0)}, {0, 0, 2}}, "right face");

    std::vector<roof_cut> cuts;
    // Cuts are appended, so the second result is cuts[1]. A ridge end on a corner reports that
    // vertex; one inside an edge reports the edge's first vertex, so (2, 4) between points 1 and 2
    // gives 1. A point off the outline adds nothing.
    ASSERT_TRUE(roof_builder::ridge_end_cut(sq, {4, 4, 2}, cuts));
    EXPECT_EQ(cuts[0].index, 2);
    EXPECT_FALSE(cuts[0].on_edge);
    ASSERT_TRUE(roof_builder::ridge_end_cut(sq, {2, 4, 2}, cuts));
    EXPECT_EQ(cuts[1].index, 1);
    EXPECT_TRUE(cuts[1].on_edge);
    EXPECT_FALSE(roof_builder::ridge_end_cut(sq, {2, 2, 2}, cuts));
    EXPECT_EQ(cuts.size(), 2u);
}

TEST(RoofFaces, BentRidgeOverAnLShape) {
    // L-shaped house; the ridge comes down the west wing and turns east into the south wing.
    const polygon ell{{0, 0, 0}, {0, 10, 0}, {4, 10, 0}, {4, 4, 0}, {10, 4, 0}, {10, 0, 0}};
    const built_roof r = build(ell, {{2, 10, 3}, {2, 2, 3}, {10, 2, 3}}, 45.0f);
    ASSERT_TRUE(r.ok);
    ASSERT_EQ(r.faces.size(), 4u);
    // Two faces on each side, meeting along the mitre through (2, 2).
    expect_points(r.faces[0], {{2, 10, 3}, {4, 10, 1}, {4, 4, 1}, {2, 2, 3}}, "left 0");
    expect_points(r.faces[1], {{4, 4, 1}, {10, 4, 1}, {10, 2, 3}, {2, 2, 3}}, "left 1");
    // The right side is listed from the ridge end backwards, so right 0 belongs to the second
    // ridge segment and right 1 to the first.
    expect_points(r.faces[2], {{10, 2, 3}, {10, 0, 1}, {0, 0, 1}, {2, 2, 3}}, "right 0");
    expect_points(r.faces[3], {{0, 0, 1}, {0, 10, 1}, {2, 10, 3}, {2, 2, 3}}, "right 1");
    // Every face is planar: its eave points lie 2 from the ridge.
    double area = 0.0;
    // Clockwise faces have negative signed areas, hence fabs. The left faces cover 14 each and the
    // right ones 18 each, together 64.
    for (const polygon& f : r.faces) area += std::fabs(polygon::signed_area(f));
    EXPECT_NEAR(area, 4 * 10 + 6 * 4, 1e-9);  // the faces' plan projections cover the house
}

TEST(RoofFaces, StraightMiddlePointAddsAVertex) {
    const built_roof straight = build(rectangle, {{0, 2, 3}, {10, 2, 3}}, 45.0f);
    const built_roof three = build(rectangle, {{0, 2, 3}, {4, 2, 3}, {10, 2, 3}}, 45.0f);
    ASSERT_TRUE(three.ok);
    ASSERT_EQ(three.faces.size(), 2u);
    for (int i = 0; i < 2; ++i) {
        // The point (4, 2) lies on the straight ridge, so it must not split a side into two faces;
        // it only becomes a fifth vertex.
        EXPECT_EQ(three.faces[i].size(), straight.faces[i].size() + 1);
        EXPECT_NEAR(polygon::signed_area(three.faces[i]), polygon::signed_area(straight.faces[i]), 1e-9);
        for (const vornVector& p : three.faces[i]) {
            const double expected = 3 - std::fabs(p.y - 2);
            EXPECT_NEAR(p.z, expected, 1e-9);
        }
        const bool has_middle = std::any_of(three.faces[i].begin(), three.faces[i].end(),
                                            [](const vornVector& p) { return p.x == 4 && p.y == 2; });
        EXPECT_TRUE(has_middle);
    }
}

TEST(RoofFaces, InvalidRidgesLeaveTheListsAlone) {
    // Each list starts with one marker point and is shared by all cases, so a failed build that
    // clears, appends or overwrites shows up.
    std::vector<polygon> walls{{{1, 1, 1}}}, faces{{{2, 2, 2}}};
    struct Case {
        const char* what;
        polygon ridge;
    } cases[] = {
        {"one point", {{0, 2, 3}}},
        {"no points", {}},
        {"end inside the outline", {{0, 2, 3}, {5, 2, 3}}},
        {"start outside the outline", {{-3, 2, 3}, {10, 2, 3}}},
        // The mitre at the bend meets the outline twice on one side only: no face for the cuts.
        {"bend outside the outline", {{0, 2, 3}, {5, 10, 3}, {10, 2, 3}}},
        {"two bends outside the outline", {{0, 2, 3}, {3, 10, 3}, {7, 10, 3}, {10, 2, 3}}},
    };
    for (const Case& c : cases) {
        EXPECT_FALSE(roof_builder::build_two_slope_faces(rectangle, c.ridge, 45.0f, walls, faces)) << c.what;
        ASSERT_EQ(walls.size(), 1u);
        ASSERT_EQ(faces.size(), 1u);
        EXPECT_EQ(walls[0][0], vornVector(1, 1, 1));
        EXPECT_EQ(faces[0][0], vornVector(2, 2, 2));
    }
    EXPECT_FALSE(roof_builder::build_two_slope_faces({}, {{0, 2, 3}, {10, 2, 3}}, 45.0f, walls, faces));
}

TEST(RoofFaces, SetFaceHeights) {
    polygon face{{0, 0, 9}, {3, 4, 9}, {0, 4, 9}, {0, 4, 0}, {3, 0, 0}};  // ridge (0,4)-(3,0)
    // The last two points are the ridge line and get the ridge height itself, hence their exact
    // comparisons; the others drop by distance times tan 45. Points 0 and 1 lie on opposite sides
    // of the line and drop equally, so the distance has no sign.
    roof_builder::set_face_heights(face, 2.0, 45.0f);
    EXPECT_NEAR(face[0].z, 2 - 2.4, 1e-9);  // 12/5 from the ridge line
    EXPECT_NEAR(face[1].z, 2 - 2.4, 1e-9);
    EXPECT_NEAR(face[2].z, 2.0, 1e-9);  // on the ridge
    EXPECT_EQ(face[3].z, 2.0);
    EXPECT_EQ(face[4].z, 2.0);
}

TEST(RoofSection, RectangleHouse) {
    const built_roof r = build(rectangle, {{0, 2, 3}, {10, 2, 3}}, 45.0f);
    ASSERT_TRUE(r.ok);

    polygon out;
    ASSERT_TRUE(roof_builder::horizontal_section(out, 2.0, r.walls, r.faces));
    EXPECT_TRUE(polygon::same_points(out, {{0, 1, 2}, {10, 1, 2}, {10, 3, 2}, {0, 3, 2}}));

    ASSERT_TRUE(roof_builder::clip_to_section(out, 2.0, rectangle, r.walls, r.faces));
    EXPECT_TRUE(polygon::same_points(out, {{0, 1, 2}, {10, 1, 2}, {10, 3, 2}, {0, 3, 2}}));
    // The expected points above run counter-clockwise, so same_points does not settle the
    // direction and it needs its own check.
    EXPECT_TRUE(polygon::is_clockwise(out));

    // Below the eaves the walls close the whole rectangle.
    ASSERT_TRUE(roof_builder::clip_to_section(out, 0.5, rectangle, r.walls, r.faces));
    EXPECT_TRUE(polygon::same_points(out, {{0, 0, 0.5}, {0, 4, 0.5}, {10, 4, 0.5}, {10, 0, 0.5}}));

    // Above the ridge there is no section: the outline comes back unchanged, lifted.
    EXPECT_FALSE(roof_builder::horizontal_section(out, 3.5, r.walls, r.faces));
    ASSERT_TRUE(roof_builder::clip_to_section(out, 3.5, rectangle, r.walls, r.faces));
    ASSERT_EQ(out.size(), 4u);
    for (std::size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(out[i].x, rectangle[i].x);
        EXPECT_EQ(out[i].y, rectangle[i].y);
        EXPECT_EQ(out[i].z, 3.5);
    }
    // Without an outline there is nothing to fall back on, so the same height now fails.
    EXPECT_FALSE(roof_builder::clip_to_section(out, 3.5, {}, r.walls, r.faces));
}

TEST(RoofSection, LShapedHouseAtMidHeight) {
    const polygon ell{{0, 0, 0}, {0, 10, 0}, {4, 10, 0}, {4, 4, 0}, {10, 4, 0}, {10, 0, 0}};
    const built_roof r = build(ell, {{2, 10, 3}, {2, 2, 3}, {10, 2, 3}}, 45.0f);
    ASSERT_TRUE(r.ok);
    polygon out;
    ASSERT_TRUE(roof_builder::clip_to_section(out, 2.0, ell, r.walls, r.faces));
    // A band of width 2 along the bent ridge: 1 <= x <= 3 in the west wing, 1 <= y <= 3 in the south.
    EXPECT_NEAR(polygon::signed_area(out), -32.0, 1e-9);  // (1,1),(1,10),(3,10),(3,3),(10,3),(10,1)
    EXPECT_TRUE(polygon::contains_point(out, {2, 8, 2}));
    EXPECT_TRUE(polygon::contains_point(out, {8, 2, 2}));
    // This point and the next lie 1.5 from the ridge lines, where the roof is only 3 - 1.5 = 1.5
    // high, under the cut at 2.
    EXPECT_FALSE(polygon::contains_point(out, {0.5, 0.5, 2}));
    EXPECT_FALSE(polygon::contains_point(out, {3.5, 3.5, 2}));
}

}  // namespace
