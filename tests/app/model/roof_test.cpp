#include "roof.h"

#include <gtest/gtest.h>

#include <QString>
#include <algorithm>
#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "binary_stream.h"
#include "diagnostics.h"
#include "house.h"
#include "mesh/model_mesh.h"
#include "opening.h"
#include "scene.h"
#include "wall.h"

namespace {

const double inv_sqrt2 = 1.0 / std::sqrt(2.0);

wall* add_wall(house& h, float x0, float y0, float x1, float y1) {
    auto* w = new wall(x0, y0, h.wall_height);
    w->end_x = x1;
    w->end_y = y1;
    h.append_outer_wall(w);
    return w;
}

// Clockwise rectangle (0,0)-(10,4): west, north, east, south walls in that order.
void rectangle(house& h) {
    add_wall(h, 0, 0, 0, 4);
    add_wall(h, 0, 4, 10, 4);
    add_wall(h, 10, 4, 10, 0);
    add_wall(h, 10, 0, 0, 0);
    h.update_wall_faces();
}

// The rectangle under a two-slope roof of 45 degrees whose ridge, 3 m high, runs along `ridge`
// (not built yet).
roof& two_slopes_over_rectangle(scene& s, std::vector<vornVector> ridge) {
    rectangle(s.building);
    roof& r = s.building.the_roof;
    r.type = 2;
    r.pitch = 45.0f;
    r.ridge_height = 3.0f;
    r.ridge = std::move(ridge);
    return r;
}

wall* wall_at(house& h, int index) {
    wall* w = h.outer_walls;
    while (index-- > 0) w = w->next;
    return w;
}

struct trace_capture {
    std::vector<std::string> lines;
    trace_capture() {
        set_model_trace_sink([this](const std::string& line) { lines.push_back(line); });
    }
    ~trace_capture() { set_model_trace_sink({}); }
};

void one_slope(scene& s, int raise_index, float pitch) {
    house& h = s.building;
    rectangle(h);
    h.the_roof.type = 1;
    h.the_roof.pitch = pitch;
    s.raise_wall = wall_at(h, raise_index);
    ASSERT_TRUE(h.the_roof.build(s, false));
}

TEST(Roof, OneSlopeFromTheSouthWall) {
    scene s;
    one_slope(s, 3, 45.0f);
    const house& h = s.building;
    const roof& r = h.the_roof;
    EXPECT_EQ(r.raise_wall, wall_at(s.building, 3));
    // West wall (0,0)->(0,4) rises, north wall at y = 4 is high, south wall at y = 0 low.
    const float expected[4][2] = {{2.5f, 6.5f}, {6.5f, 6.5f}, {6.5f, 2.5f}, {2.5f, 2.5f}};
    int i = 0;
    for (const wall* w = h.outer_walls; w; w = w->next, ++i) {
        EXPECT_NEAR(w->start_height, expected[i][0], 1e-5) << "wall " << i;
        EXPECT_NEAR(w->end_height, expected[i][1], 1e-5) << "wall " << i;
    }
    EXPECT_NEAR(r.rise, 4.0f, 1e-5);
    EXPECT_NEAR(r.slope_y, 1.0f, 1e-6);
    EXPECT_EQ(r.slope_x, 0.0f);
    EXPECT_EQ(r.origin, vornVector(0, 0, 2.5));
    EXPECT_NEAR(r.axis_v.y, inv_sqrt2, 1e-6);
    EXPECT_NEAR(r.axis_v.z, inv_sqrt2, 1e-6);
    EXPECT_NEAR(r.normal.x, 0.0, 1e-6);
    EXPECT_NEAR(r.normal.y, -inv_sqrt2, 1e-6);
    EXPECT_NEAR(r.normal.z, inv_sqrt2, 1e-6);

    // The plane answers for any point: a flat or one-slope roof has one plane.
    vornVector o, u, v, n;
    float sx = -1, sy = -1;
    ASSERT_TRUE(r.face_plane(7, o, u, v, n, sx, sy));
    EXPECT_EQ(sx, r.slope_x);
    EXPECT_EQ(sy, r.slope_y);
    EXPECT_EQ(r.face_at(5, 2), -1);
}

TEST(Roof, OneSlopeFromTheNorthWallFallsTheOtherWay) {
    scene s;
    one_slope(s, 1, 45.0f);
    const house& h = s.building;
    EXPECT_NEAR(h.the_roof.slope_y, -1.0f, 1e-6);
    EXPECT_NEAR(wall_at(s.building, 3)->start_height, 6.5f, 1e-5);  // the south wall is now high
    EXPECT_NEAR(wall_at(s.building, 1)->start_height, 2.5f, 1e-5);
    // The frame turns round: v points up the slope towards -y.
    EXPECT_NEAR(h.the_roof.axis_v.y, -inv_sqrt2, 1e-6);
    EXPECT_EQ(h.the_roof.axis_u, vornVector(-1, 0, 0));
}

TEST(Roof, SteepPitchIsBuiltAs89AndTraced) {
    trace_capture trace;
    scene s;
    one_slope(s, 3, 90.0f);
    EXPECT_EQ(s.building.the_roof.pitch, 90.0f);  // the member keeps its value
    EXPECT_NEAR(s.building.the_roof.slope_y, std::tan(89.0 * M_PI / 180.0), 1e-3);
    ASSERT_FALSE(trace.lines.empty());
    EXPECT_EQ(trace.lines.front(), "Illegal roof pitch (angle = 90) using 89\n");
}

TEST(Roof, OneSlopeWithoutRaiseWallOnlySetsTheFrame) {
    trace_capture trace;
    scene s;
    house& h = s.building;
    rectangle(h);
    h.the_roof.type = 1;
    wall_at(h, 1)->start_height = 9;  // a height the build must not touch
    EXPECT_TRUE(h.the_roof.build(s, false));
    EXPECT_EQ(wall_at(h, 1)->start_height, 9.0f);
    EXPECT_EQ(trace.lines.back(), "No wall selected\n");
    float sx = 0, sy = 0;
    EXPECT_FALSE(h.the_roof.one_slope_direction(h.outer_walls, sx, sy));
}

TEST(Roof, FlatRoofLevelsAllWalls) {
    scene s;
    house& h = s.building;
    rectangle(h);
    wall_at(h, 0)->top_points = {{0, 2, 7}};
    wall_at(h, 2)->end_height = 5;
    h.wall_height = 2.8f;
    h.the_roof.type = 0;
    ASSERT_TRUE(h.the_roof.build(s, false));
    for (const wall* w = h.outer_walls; w; w = w->next) {
        EXPECT_EQ(w->start_height, 2.8f);
        EXPECT_EQ(w->end_height, 2.8f);
        EXPECT_TRUE(w->top_points.empty());
    }
    EXPECT_EQ(h.the_roof.rise, 0.0f);
    EXPECT_EQ(h.the_roof.normal, vornVector(0, 0, 1));
}

TEST(Roof, TwoSlopesFollowTheWallHeight) {
    scene s;
    house& h = s.building;
    roof& r = two_slopes_over_rectangle(s, {{0, 2, 3}, {5, 2, 3}, {10, 2, 3}});

    // Keeping the ridge: the eaves follow from the pitch and the wall height follows the eaves.
    ASSERT_TRUE(r.build(s, true));
    ASSERT_EQ(r.ridge.size(), 2u);  // the straight middle point is dropped first
    ASSERT_EQ(r.faces.size(), 2u);
    EXPECT_NEAR(h.wall_height, 1.0f, 1e-6);
    const wall* west = wall_at(h, 0);
    EXPECT_NEAR(west->start_height, 1.0f, 1e-6);
    EXPECT_NEAR(west->end_height, 1.0f, 1e-6);
    ASSERT_EQ(west->top_points.size(), 1u);
    EXPECT_EQ(west->top_points[0], vornVector(0, 2, 3));
    EXPECT_TRUE(wall_at(h, 1)->top_points.empty());

    // Faces and planes: the north face rises towards -y from the north eave.
    EXPECT_EQ(r.face_at(5, 3), 0);
    EXPECT_EQ(r.face_at(5, 1), 1);
    EXPECT_EQ(r.face_at(12, 1), -1);
    vornVector o, u, v, n;
    float sx = 0, sy = 0;
    ASSERT_TRUE(r.face_plane(0, o, u, v, n, sx, sy));
    EXPECT_EQ(sx, 0.0f);
    EXPECT_NEAR(sy, -1.0f, 1e-6);
    EXPECT_NEAR(o.z + (3.5 - o.y) * sy, 1.5, 1e-6);  // the plane's height at y = 3.5
    ASSERT_TRUE(r.face_plane(1, o, u, v, n, sx, sy));
    EXPECT_NEAR(sy, 1.0f, 1e-6);
    EXPECT_NEAR(n.y, -inv_sqrt2, 1e-6);
    EXPECT_FALSE(r.face_plane(5, o, u, v, n, sx, sy));

    // A wall height of 2.5 lifts the ridge until the lowest wall top lies at the wall height.
    h.wall_height = 2.5f;
    ASSERT_TRUE(r.build(s, false));
    EXPECT_NEAR(r.ridge_height, 4.5f, 1e-5);
    EXPECT_NEAR(r.ridge[0].z, 4.5, 1e-5);
    EXPECT_NEAR(wall_at(h, 3)->start_height, 2.5f, 1e-5);
}

// Steep roofs, which the roof tool box allows up to 89 degrees, settle with their eaves at the wall
// height however far the ridge has to rise (it rose by the wall height a round, and a limit of
// rounds left the eaves of a steep roof far below the ground). A steeper pitch from a file is
// built as 89 degrees, as for one slope (at 90 the ridge rose 3e16 m).
TEST(Roof, SteepTwoSlopesSettleOnTheWallHeight) {
    struct steep_case {
        std::vector<vornVector> ridge;
        float pitch;
        float built;  // the pitch the faces are built with
        double half_width;
    };
    const std::vector<vornVector> along{{0, 2, 3}, {10, 2, 3}}, across{{5, 0, 3}, {5, 4, 3}};
    for (const steep_case& c : {steep_case{along, 45.0f, 45.0f, 2.0}, steep_case{along, 89.0f, 89.0f, 2.0},
                                steep_case{across, 85.0f, 85.0f, 5.0}, steep_case{along, 90.0f, 89.0f, 2.0},
                                steep_case{along, 1e6f, 89.0f, 2.0}}) {
        trace_capture trace;
        scene s;
        house& h = s.building;
        roof& r = two_slopes_over_rectangle(s, c.ridge);
        r.pitch = c.pitch;
        h.wall_height = 2.5f;
        ASSERT_TRUE(r.build(s, false)) << c.pitch;
        EXPECT_EQ(r.pitch, c.pitch);  // the member keeps its value
        const double rise = c.half_width * std::tan(static_cast<double>(c.built) * M_PI / 180.0);
        EXPECT_NEAR(r.ridge_height, 2.5 + rise, 0.01 + 1e-6 * rise) << c.pitch;
        double lowest = 1e30;
        for (const wall* w = h.outer_walls; w; w = w->next)
            lowest =
                std::min({lowest, static_cast<double>(w->start_height), static_cast<double>(w->end_height)});
        EXPECT_NEAR(lowest, 2.5, 0.01) << c.pitch;
        if (c.built != c.pitch) {
            ASSERT_FALSE(trace.lines.empty()) << c.pitch;
            EXPECT_EQ(trace.lines.front(), "Illegal roof pitch (angle = " +
                                               QString::number(c.pitch).toStdString() + ") using 89\n");
        }
    }
}

// A ridge drawn again across the other way: the walls that were gables become eave walls and
// keep no peak of the old ridge, which would stand above the roof as a wall of the old gable.
TEST(Roof, RedrawnRidgeLeavesNoOldGableOnTheWalls) {
    scene s;
    house& h = s.building;
    roof& r = two_slopes_over_rectangle(s, {{0, 2, 3}, {10, 2, 3}});
    ASSERT_TRUE(r.build(s, true));
    ASSERT_EQ(wall_at(h, 0)->top_points.size(), 1u);

    ASSERT_NEAR(h.wall_height, 1.0f, 1e-6);
    r.ridge = {{5, 0, 3}, {5, 4, 3}};
    ASSERT_TRUE(r.build(s, false));  // the eaves stay at 1: the ridge rises to 6
    ASSERT_NEAR(r.ridge_height, 6.0f, 1e-5);
    for (int i : {0, 2}) {
        const wall* eave = wall_at(h, i);
        EXPECT_TRUE(eave->top_points.empty()) << i;
        EXPECT_NEAR(eave->max_height(), 1.0, 1e-5) << i;
    }
    for (int i : {1, 3}) {
        ASSERT_EQ(wall_at(h, i)->top_points.size(), 1u) << i;
        EXPECT_NEAR(wall_at(h, i)->top_points[0].z, 6.0, 1e-5) << i;
    }
    // The wall surfaces: two gables 10 m wide rising 5 m above 1 m eaves, two eave walls 4 by 1.
    model_mesh& m = h.mesh();
    m.build(h);
    double walls = 0.0;
    const auto& t = m.outer_walls;
    for (std::size_t i = 0; i + 2 < t.size(); i += 3)
        walls += 0.5 * (t[i + 1] - t[i]).cross(t[i + 2] - t[i]).length();
    EXPECT_NEAR(walls, 2 * (10 * 1 + 0.5 * 10 * 5) + 2 * 4 * 1, 1e-4);
}

TEST(Roof, TwoSlopesWithoutUsableRidgeChangeNothing) {
    scene s;
    house& h = s.building;
    rectangle(h);
    roof& r = h.the_roof;
    r.type = 2;
    EXPECT_FALSE(r.build(s, false));  // no ridge drawn yet
    r.ridge = {{0, 2, 3}};
    EXPECT_FALSE(r.build(s, false));
    EXPECT_EQ(wall_at(h, 0)->start_height, 2.5f);
    r.type = 3;
    r.ridge = {{0, 2, 3}, {10, 2, 3}};
    EXPECT_FALSE(r.build(s, false));
    EXPECT_TRUE(r.faces.empty());
}

TEST(Roof, FaceOrientationFallsBackOnTheLowestPoint) {
    roof r;
    r.type = 2;
    // A face whose first and closing edges both rise along x: the level run is cleared on both axes.
    r.faces = {{{0, 0, 1}, {0, 0, 2}, {0, 0, 3}}};
    vornVector o;
    double dx = 9, dy = 9, dz = 9;
    ASSERT_TRUE(r.face_orientation(0, o, dx, dy, dz));
    EXPECT_EQ(o, vornVector(0, 0, 1));
    EXPECT_EQ(dz, 2.0);
    r.faces = {{{0, 0, 1}, {1, 0, 1}}};
    EXPECT_FALSE(r.face_orientation(0, o, dx, dy, dz));
    r.type = 1;
    EXPECT_FALSE(r.face_orientation(0, o, dx, dy, dz));
}

TEST(Roof, MedianLineCandidates) {
    scene s;
    house& h = s.building;
    rectangle(h);
    const std::vector<roof::segment> c = h.the_roof.median_line_candidates(h.outer_walls);
    ASSERT_EQ(c.size(), 2u);
    EXPECT_EQ(c[0][0], vornVector(0, 2, 0));
    EXPECT_EQ(c[0][1], vornVector(10, 2, 0));
    EXPECT_EQ(c[1][0], vornVector(5, 0, 0));
    EXPECT_EQ(c[1][1], vornVector(5, 4, 0));

    house open;
    add_wall(open, 0, 0, 0, 4);
    add_wall(open, 0, 4, 10, 4);
    add_wall(open, 10, 4, 10, 0);
    EXPECT_TRUE(open.the_roof.median_line_candidates(open.outer_walls).empty());
}

TEST(Roof, SimplifyRidge) {
    roof r;
    r.ridge = {{0, 2, 3}, {2, 2, 3}, {5, 2, 3}, {5, 6, 3}, {5, 8, 3}, {9, 8, 3}};
    r.simplify_ridge();
    const std::vector<vornVector> expected = {{0, 2, 3}, {5, 2, 3}, {5, 8, 3}, {9, 8, 3}};
    EXPECT_EQ(r.ridge, expected);
}

std::string roof_bytes(const roof& r) {
    obinarystream out;
    EXPECT_TRUE(r.write(out, 1001));
    return out.str();
}

TEST(Roof, RecordRoundTripAndOlderVersion) {
    roof r;
    r.type = 2;
    r.pitch = 35;
    r.rise = 1.5f;
    r.thickness = 0.3f;
    r.ceiling_height = 2.4f;
    r.flat_ceiling = 1;
    r.ridge_height = 5;
    r.ridge = {{0, 2, 5}, {10, 2, 5}};
    for (float x : {2.0f, 6.0f}) {
        auto* o = new opening;
        o->x = x;
        o->kind = 0x1;
        o->next = r.openings;
        r.openings = o;
    }
    const std::string bytes = roof_bytes(r);
    roof back;
    ibinarystream in(bytes);
    ASSERT_TRUE(back.read(in, 1001));
    EXPECT_EQ(stream_bytes_left(in), 0u);
    EXPECT_EQ(back.ridge, r.ridge);
    EXPECT_EQ(back.ridge_height, 5.0f);
    ASSERT_NE(back.openings, nullptr);
    EXPECT_EQ(back.openings->x, 6.0f);  // the list comes back in its own order
    EXPECT_EQ(roof_bytes(back), bytes);

    // Version 26: two outlines of 20-byte records instead of the ridge, no ridge height.
    obinarystream old;
    write_value(old, std::int32_t{2});
    write_value(old, std::int32_t{2});
    old.write(std::string(40, '\x7f').data(), 40);
    write_value(old, std::int32_t{0});
    for (float v : {35.0f, 1.5f, 0.3f, 2.4f}) write_value(old, v);
    write_value(old, std::int32_t{1});
    write_value(old, std::int32_t{0});
    roof legacy;
    legacy.ridge_height = 9;
    ibinarystream old_in(old.str());
    ASSERT_TRUE(legacy.read(old_in, 26));
    EXPECT_EQ(stream_bytes_left(old_in), 0u);
    EXPECT_TRUE(legacy.ridge.empty());
    EXPECT_EQ(legacy.ridge_height, 4.0f);
    EXPECT_EQ(legacy.type, 2);
    EXPECT_EQ(legacy.ceiling_height, 2.4f);

    // Counts that the stream cannot hold fail the read.
    std::string damaged = bytes;
    damaged[4] = '\x7f';
    roof bad;
    ibinarystream bad_in(damaged);
    EXPECT_FALSE(bad.read(bad_in, 1001));
}

TEST(Roof, HowTheRoofMeetsAWall) {
    struct Case {
        const char* what;
        int roof_type;
        int raise;  // raise wall index for one slope
        int wall;
        bool result, across;
        float rise, side;
    } cases[] = {
        {"flat", 0, -1, 1, true, true, 0, 0},
        {"one slope, eave wall", 1, 3, 3, true, true, 30, 30},
        {"one slope, high wall", 1, 3, 1, true, true, -30, -30},
        {"one slope, gable wall", 1, 3, 0, false, false, 0, 0},
        {"two slopes, south eave", 2, -1, 3, true, true, 45, 45},
        {"two slopes, north eave", 2, -1, 1, true, true, 45, -45},
        {"two slopes, gable", 2, -1, 0, true, false, 0, 0},
    };
    for (const Case& c : cases) {
        scene s;
        house& h = s.building;
        rectangle(h);
        roof& r = h.the_roof;
        r.type = c.roof_type;
        if (c.roof_type == 2) {
            r.pitch = 45;
            // Off the middle, so that the gable wall's middle lies inside a face.
            r.ridge = {{0, 1.5, 4}, {10, 1.5, 4}};
        }
        if (c.raise >= 0) s.raise_wall = wall_at(h, c.raise);
        r.build(s, false);
        bool across = false;
        float rise = 0, side = 0;
        EXPECT_EQ(wall_at(h, c.wall)->roof_slope_direction(h, across, rise, side), c.result) << c.what;
        EXPECT_EQ(across, c.across) << c.what;
        EXPECT_NEAR(rise, c.rise, 1e-4) << c.what;
        EXPECT_NEAR(side, c.side, 1e-4) << c.what;
    }
}

TEST(Roof, RoofProductHeightAboveTheFloor) {
    scene s;
    one_slope(s, 3, 45.0f);
    house& h = s.building;
    h.the_roof.thickness = 0.4f;
    opening o;
    o.x = 2;
    o.y = 1;
    o.width = 0.8f;
    o.height = 1.2f;
    float height = 0;
    ASSERT_TRUE(o.height_above_floor(h, height));
    // Plane z = 2.5 + y; the lower edge at y = 1, plus the roof thickness measured square to it.
    EXPECT_NEAR(height, 3.5 + std::cos(M_PI / 4) * 0.4, 1e-5);
    ASSERT_TRUE(o.set_height_above_floor(h, 4.0f));
    ASSERT_TRUE(o.height_above_floor(h, height));
    EXPECT_NEAR(height, 4.0f, 1e-5);
    EXPECT_NEAR(o.y, 1.5 - std::cos(M_PI / 4) * 0.4, 1e-5);

    opening outside;
    outside.x = 12;
    outside.y = 1;
    EXPECT_FALSE(outside.height_above_floor(h, height));
    h.the_roof.type = 0;
    EXPECT_FALSE(o.set_height_above_floor(h, 4.0f));
}

TEST(Roof, LightShaftRectangleFollowsTheRoof) {
    scene s;
    one_slope(s, 3, 45.0f);
    house& h = s.building;
    h.the_roof.ceiling_height = 2.5f;
    opening o;
    o.kind = 0x41;
    o.x = 4;
    o.y = 1;
    o.width = 1;
    o.height = 1;
    o.update_shaft_rect(h);
    // Slope 1 along y: near edge 1 m above the ceiling, far edge cos45 further up the plan.
    const double k = std::cos(M_PI / 4), t = std::tan(10 * M_PI / 180);
    const double far = (k + 1) + 2.5 - 2.5, near = 1.0;
    EXPECT_FLOAT_EQ(o.shaft_x, 4.0f);
    EXPECT_FLOAT_EQ(o.shaft_width, 1.0f);
    EXPECT_NEAR(o.shaft_y, 1 - near * t, 1e-6);
    EXPECT_NEAR(o.shaft_depth, far + k + near * t, 1e-6);

    opening fixed = o;
    fixed.auto_shaft = 0;
    fixed.shaft_x = fixed.shaft_y = -1;
    fixed.update_shaft_rect(h);
    EXPECT_EQ(fixed.shaft_x, -1.0f);
}

}  // namespace
