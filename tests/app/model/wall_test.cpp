/*
 * Checks the geometry, height lookup, lists and binary records of walls and openings on small
 * plans with hand-worked numbers. Record tests write an object to a byte string through record_of,
 * read it back and compare; some older and damaged records are made by cutting or overwriting such
 * a string. Walls from make_wall are plain pointers: a test deletes those it keeps itself, while
 * walls appended to a house are left with the house.
 */
#include "wall.h"

#include <gtest/gtest.h>

#include <cstring>

#include "binary_stream.h"
#include "geometry/plan_math.h"
#include "house.h"
#include "opening.h"
#include "product_codes.h"

namespace {

wall* make_wall(float x0, float y0, float x1, float y1, float height = 2.5f) {
    auto* w = new wall(x0, y0, height);
    w->end_x = x1;
    w->end_y = y1;
    return w;
}

// Clockwise rectangle (0,0)-(0,4)-(10,4)-(10,0).
void rectangle_house(house& h) {
    h.append_outer_wall(make_wall(0, 0, 0, 4));
    h.append_outer_wall(make_wall(0, 4, 10, 4));
    h.append_outer_wall(make_wall(10, 4, 10, 0));
    h.append_outer_wall(make_wall(10, 0, 0, 0));
}

std::string record_of(const wall& w) {
    obinarystream out;
    EXPECT_TRUE(w.write(out, 1001));
    return out.str();
}

TEST(Wall, Geometry) {
    wall w(0, 0, 2.5f);
    w.end_x = 4;
    w.end_y = 0.2f;
    w.straighten();
    EXPECT_EQ(w.end_y, 0.0f);
    EXPECT_FLOAT_EQ(w.length(), 4.0f);
    w.update_normal();
    EXPECT_EQ(w.normal, vornVector(0, 1, 0));
    EXPECT_TRUE(w.runs_along_x());
    EXPECT_FALSE(w.runs_along_y());

    struct Case {
        float x, y, d;
    } cases[] = {{2, 3, 3}, {-3, 4, 5}, {7, -4, 5}, {0, 0, 0}};
    // w runs from (0,0) to (4,0). Beside the wall the distance is perpendicular, beyond an end it
    // goes to that end: (-3,4) and (7,-4) are 3 along and 4 across from it, so 5.
    for (const Case& c : cases) EXPECT_FLOAT_EQ(w.distance_to_point(c.x, c.y), c.d);

    wall same(0.0005f, 0, 1);
    same.end_x = 4.0009f;
    // Positions match within a tolerance, here 0.0005 at the start and 0.0009 at the end.
    // Direction counts too, so the reversed wall is no match.
    EXPECT_TRUE(w.same_position(same));
    wall reversed(4, 0, 1);
    EXPECT_FALSE(w.same_position(reversed));

    wall degenerate(1, 1, 1);
    degenerate.update_normal();
    EXPECT_EQ(degenerate.normal, vornVector(0, 0, 0));

    w.top_points = {{2, 0, 4}};
    EXPECT_EQ(w.max_height(), 4.0);
    EXPECT_EQ(w.min_height(), 2.5);
    // The outline lies in the wall's own plane, with x as the distance from the start and z as the
    // height. It runs from the foot of the start over the top point to the foot of the end.
    const std::vector<vornVector> face = w.face_outline();
    ASSERT_EQ(face.size(), 5u);
    EXPECT_EQ(face[0], vornVector(0, 0, 0));
    EXPECT_EQ(face[2], vornVector(2, 0, 4));
    EXPECT_EQ(face[4], vornVector(4, 0, 0));

    // A wall running along -y: u still runs from its start.
    wall down(3, 5, 2);
    down.end_x = 3;
    down.end_y = 1;
    const std::vector<vornVector> f2 = down.face_outline();
    EXPECT_NEAR(f2[3].x, 4.0, 1e-12);
    EXPECT_NEAR(f2[3].y, 0.0, 1e-12);
}

TEST(Wall, HeightAtAPoint) {
    // The top edge climbs from 2 at x = 0 to 5 at x = 2, then falls to 3 at x = 4. Halfway up, at
    // x = 1, it is 3.5; halfway down, at x = 3, it is 4. A point on no wall of the chain gives -1.
    wall* a = make_wall(0, 0, 4, 0, 2.0f);
    a->end_height = 3.0f;
    a->top_points = {{2, 0, 5}};
    wall* b = make_wall(4, 0, 4, 4, 1.0f);
    a->next = b;
    struct Case {
        float x, y, h;
    } cases[] = {
        {0, 0, 2.0f},        // the start
        {1, 0, 3.5f},        // between start and the top point
        {3, 0, 4.0f},        // between the top point and the end
        {1, 0.0009f, 3.5f},  // still on the wall
        {1, 0.001f, -1.0f},  // beside it
        {-0.5f, 0, -1.0f},   // beyond the start
        {4, 2, 1.0f},        // found on the next wall
        {9, 9, -1.0f},
    };
    for (const Case& c : cases) EXPECT_NEAR(a->height_at(c.x, c.y), c.h, 1e-5) << c.x << "," << c.y;
    // The link is cut first, so that neither delete can reach the other wall.
    a->next = nullptr;
    delete a;
    delete b;
}

TEST(Wall, RecordRoundTripAndOrder) {
    wall w(1, 2, 2.5f);
    w.end_x = 6;
    w.end_y = 2;
    w.end_height = 3.0f;
    w.thickness = 0.3f;
    w.overhang = 0.5f;
    for (float x : {1.0f, 2.0f, 3.0f}) {
        auto* o = new opening;
        o->x = x;
        w.add_opening(o);
    }
    w.add_hole({1, 0.5, 0.8, 2});
    w.add_hole({3, 0, 1, 2.1});
    const std::string bytes = record_of(w);

    // A hole is stored as x, y, height, width.
    const std::string first_hole = bytes.substr(bytes.size() - 32, 16);
    // Two holes of four floats close the record, so the first starts 32 bytes before the end.
    // add_hole takes width before height, hence 0.8 and 2 come out swapped.
    float stored[4];
    std::memcpy(stored, first_hole.data(), 16);
    EXPECT_EQ(std::vector<float>(stored, stored + 4), (std::vector<float>{1, 0.5f, 2, 0.8f}));

    wall r(0, 0, 0);
    ibinarystream in(bytes);
    ASSERT_TRUE(r.read(in, 1001));
    EXPECT_EQ(in.rdbuf()->in_avail(), 0);
    EXPECT_TRUE(r.top_points.empty());
    EXPECT_EQ(r.end_height, 3.0f);
    EXPECT_EQ(r.overhang, 0.5f);
    // The list (3, 2, 1: each opening went to its front) reads back in its own order, and the
    // wall read is written as the record it was read from.
    std::vector<float> xs;
    for (const opening* o = r.openings; o; o = o->next) xs.push_back(o->x);
    EXPECT_EQ(xs, (std::vector<float>{3, 2, 1}));
    EXPECT_EQ(record_of(r), bytes);
    ASSERT_EQ(r.holes.size(), 2u);
    EXPECT_FLOAT_EQ(static_cast<float>(r.holes[0]->width), 0.8f);
    EXPECT_FLOAT_EQ(static_cast<float>(r.holes[0]->height), 2.0f);
    EXPECT_FLOAT_EQ(static_cast<float>(r.holes[1]->x), 3.0f);

    w.top_points = {{3, 2, 4.5}};
    wall gable(0, 0, 0);
    ibinarystream gable_in(record_of(w));
    ASSERT_TRUE(gable.read(gable_in, 1001));
    ASSERT_EQ(gable.top_points.size(), 1u);
    EXPECT_EQ(gable.top_points[0], vornVector(3, 2, 4.5));
}

TEST(Wall, OlderRecordHasOneMiddlePoint) {
    obinarystream out;
    // The floats begin with three points of x, y and height: start (0,0,2.5), middle (2,0,2.5) and
    // end (4,0,2.5). The middle one becomes the single top point, even though it is level with
    // both ends.
    for (float v : {0.0f, 0.0f, 2.5f, 2.0f, 0.0f, 2.5f, 4.0f, 0.0f, 2.5f, 0.3f, 0.2f}) write_value(out, v);
    write_value(out, std::int32_t{0});
    write_value(out, std::int32_t{0});
    wall w(0, 0, 0);
    ibinarystream in(out.str());
    ASSERT_TRUE(w.read(in, 27));
    ASSERT_EQ(w.top_points.size(), 1u);
    EXPECT_EQ(w.top_points[0], vornVector(2, 0, 2.5));
    EXPECT_EQ(w.end_x, 4.0f);
    EXPECT_FLOAT_EQ(w.thickness, 0.3f);
}

TEST(Wall, DamagedRecordsFail) {
    wall w(0, 0, 2);
    w.end_x = 3;
    w.add_hole({1, 0, 1, 1});
    const std::string bytes = record_of(w);
    // The record ends with one hole of 16 bytes, so size - 20 is the integer just before it and
    // size - 24 the one before that. Each value goes into a fresh copy of the record.
    struct Case {
        std::size_t at;
        std::int32_t value;
    } cases[] = {{0, 0x7fffffff}, {0, -2}, {bytes.size() - 20, 0x10000000}, {bytes.size() - 24, 5000}};
    for (const Case& c : cases) {
        std::string damaged = bytes;
        std::memcpy(&damaged[c.at], &c.value, 4);
        wall r(0, 0, 0);
        ibinarystream in(damaged);
        EXPECT_FALSE(r.read(in, 1001)) << c.at;
    }
    wall r(0, 0, 0);
    ibinarystream in(bytes.substr(0, bytes.size() - 1));
    EXPECT_FALSE(r.read(in, 1001));
}

TEST(Wall, OpeningAndHoleLists) {
    wall a(0, 0, 2), b(0, 0, 2);
    auto* mine = new opening;
    auto* theirs = new opening;
    EXPECT_EQ(a.add_opening(mine), nullptr);
    EXPECT_EQ(a.add_opening(mine), mine);  // already held: unchanged
    b.add_opening(theirs);
    a.remove_opening(theirs);  // another wall's opening: nothing happens
    EXPECT_EQ(a.opening_count(), 1);
    EXPECT_EQ(b.opening_count(), 1);
    a.remove_opening(mine);
    EXPECT_EQ(a.opening_count(), 0);

    wall_hole* h = a.add_hole({1, 2, 3, 4});
    wall_hole stranger{1, 2, 3, 4};
    // stranger has the same four values as the held hole but another address. Holes are removed by
    // identity, so the list keeps its entry.
    a.remove_hole(&stranger);
    EXPECT_EQ(a.holes.size(), 1u);
    a.remove_hole(h);
    EXPECT_TRUE(a.holes.empty());

    // A copy takes the geometry only.
    a.add_opening(new opening);
    a.add_hole({0, 0, 1, 1});
    a.next = &b;
    const wall copy(a);
    EXPECT_EQ(copy.openings, nullptr);
    EXPECT_TRUE(copy.holes.empty());
    EXPECT_EQ(copy.next, nullptr);
    // b is a local too, so the link to it is cleared before the walls are destroyed.
    a.next = nullptr;
}

std::string record_of(const opening& o, std::int32_t version = 1001) {
    obinarystream out;
    EXPECT_TRUE(o.write(out, version));
    return out.str();
}

TEST(Opening, RecordAndOlderVersions) {
    opening o;
    o.x = 1;
    o.y = 0.9f;
    o.width = 1.2f;
    o.height = 1.4f;
    o.kind = 0x802;
    o.name = QString::fromUtf8("Fenêtre 3");
    o.option = 4;
    o.columns = 2;
    o.footprint_state = 2;
    o.frame_width = 0.1f;
    o.rotation = 15;
    o.shaft_x = 7;
    const std::string bytes = record_of(o);

    opening r;
    ibinarystream in(bytes);
    ASSERT_TRUE(r.read(in, 1001));
    EXPECT_EQ(in.rdbuf()->in_avail(), 0);
    EXPECT_EQ(r.footprint_state, 0);  // recomputed by the next mesh build
    // read leaves the state at 0 while the record was written with 2, so it is put back before the
    // bytes are compared.
    r.footprint_state = 2;
    EXPECT_EQ(record_of(r), bytes);
    EXPECT_EQ(r.name, o.name);

    // Version 7: the record ends after the product model, whose record of that version ends
    // after its materials (the empty stretch lists and path of the current record are 16 bytes).
    const std::size_t fixed = 7 * 4;
    obinarystream model;
    o.model.write(model);
    std::string v7 = bytes.substr(0, fixed) + model.str().substr(0, model.str().size() - 16);
    opening old;
    ibinarystream old_in(v7);
    ASSERT_TRUE(old.read(old_in, 7));
    EXPECT_EQ(old_in.rdbuf()->in_avail(), 0);
    // The short record carries no shaft, so its values are taken from the opening's own x, y,
    // width and height.
    EXPECT_EQ(old.shaft_x, o.x);
    EXPECT_EQ(old.shaft_y, o.y);
    EXPECT_EQ(old.shaft_width, o.width);
    EXPECT_EQ(old.shaft_depth, o.height);
    EXPECT_EQ(old.name, catalogue::default_roof_window_code());
    EXPECT_EQ(old.columns, 1);

    // Version 12 stops after the option.
    const std::size_t v12_size = v7.size() + 4 + 1 + 16 + 4 + o.name.toUtf8().size() + 4;
    opening twelve;
    const std::string v12 = v7 + bytes.substr(fixed + model.str().size(), v12_size - v7.size());
    ibinarystream twelve_in(v12);
    ASSERT_TRUE(twelve.read(twelve_in, 12));
    EXPECT_EQ(twelve_in.rdbuf()->in_avail(), 0);
    EXPECT_EQ(twelve.option, 4);
    EXPECT_EQ(twelve.columns, 1);
    EXPECT_EQ(twelve.shaft_x, 7.0f);
}

TEST(Opening, GlassAreaAndFootprint) {
    house h;
    opening o;
    o.width = 1.2f;
    o.height = 1.4f;
    EXPECT_FLOAT_EQ(o.glass_area(), 1.68f);
    o.frame_width = 0.2f;
    o.height_inset = 0.1f;
    // The expected 1.5 equals (1.2 - 0.2) * (1.4 + 0.1).
    EXPECT_FLOAT_EQ(o.glass_area(), 1.5f);

    o.x = 2;
    o.y = 3;
    plan_rect r;
    o.footprint_rect(h, r);
    EXPECT_EQ(r.width, 1.2f);
    EXPECT_FLOAT_EQ(static_cast<float>(r.height), 1.4f);
    // Along a 60-degree slope falling towards -y, the projected length is half the slope length.
    o.footprint_state = 1;
    // The slope length 2 projects to 2 * cos 60 = 1. The rectangle's upper edge is at the
    // opening's mid-height, 3 + 0.7 = 3.7, and it reaches down to 2.7.
    o.pitch = -60;
    o.footprint_length = 2;
    o.footprint_width = 1.3f;
    o.footprint_rect(h, r);
    EXPECT_FLOAT_EQ(static_cast<float>(r.height), 1.0f);
    EXPECT_FLOAT_EQ(static_cast<float>(r.y), 0.5f * 1.4f + 3 - 1);
    EXPECT_FLOAT_EQ(static_cast<float>(r.width), 1.3f);

    opening turned;
    turned.x = 0;
    turned.y = 0;
    turned.width = 2;
    turned.height = 1;
    // The turn is about the corner (0,0), not the centre: the 2 by 1 rectangle comes to lie at x
    // -1..0, y 0..2, which fits the area below. Unturned it spans x 0..2 and sticks out past x =
    // 1.
    turned.rotation = 90;
    EXPECT_TRUE(turned.footprint_contains(h, -0.5f, 1.5f));
    EXPECT_FALSE(turned.footprint_contains(h, 1.5f, 0.5f));
    const std::vector<vornVector> area{{-2, -1, 0}, {1, -1, 0}, {1, 3, 0}, {-2, 3, 0}};
    EXPECT_TRUE(turned.footprint_inside(h, area));
    turned.rotation = 0;
    EXPECT_FALSE(turned.footprint_inside(h, area));
}

TEST(Opening, DistancesToWalls) {
    house h;
    rectangle_house(h);
    opening o;
    o.x = 3;
    o.y = 1.5f;
    o.width = 1;
    o.height = 1;
    float d = 0;
    ASSERT_TRUE(o.distance_to_horizontal_wall(h, d));
    EXPECT_FLOAT_EQ(d, 1.5f);
    ASSERT_TRUE(o.distance_to_vertical_wall(h, d));
    EXPECT_FLOAT_EQ(d, 3.0f);

    EXPECT_TRUE(o.set_distance_to_horizontal_wall(h, 2.0f));
    EXPECT_FLOAT_EQ(o.y, 2.0f);
    EXPECT_FALSE(o.set_distance_to_horizontal_wall(h, -0.5f));
    // The last argument is an upper limit that is itself refused. A refused distance returns false
    // and leaves x at 5.
    EXPECT_TRUE(o.set_distance_to_vertical_wall(h, 5.0f, 20.0f));
    EXPECT_FLOAT_EQ(o.x, 5.0f);
    EXPECT_FALSE(o.set_distance_to_vertical_wall(h, 20.0f, 20.0f));  // at the visible width
    EXPECT_FALSE(o.set_distance_to_vertical_wall(h, -1.0f, 20.0f));
    EXPECT_FLOAT_EQ(o.x, 5.0f);

    house empty;
    EXPECT_FALSE(o.distance_to_horizontal_wall(empty, d));

    // Two equally distant walls: the earlier one wins.
    house twins;
    twins.append_outer_wall(make_wall(0, 0, 4, 0));
    twins.append_outer_wall(make_wall(4, 0, 0, 0));
    EXPECT_EQ(twins.nearest_outer_wall(2, 1, true), twins.outer_walls);
    EXPECT_EQ(h.nearest_outer_wall(2, 1, false), h.outer_walls);
    // At x = -1 the point is left of both walls that run along y and gets none, although one is 1
    // m away.
    EXPECT_EQ(h.nearest_outer_wall(-1, 1, false), nullptr);
}

TEST(Opening, WallHeightsAtTheEdges) {
    wall* w = make_wall(10, 0, 0, 0, 2.0f);  // runs towards -x
    w->end_height = 4.0f;
    opening o;
    o.x = 2;
    o.width = 1;
    float left = 0, right = 0;
    // From the start at x = 10 the top rises 0.2 per metre: 2 + 3 * 0.2 = 2.6 and 2 + 2 * 0.2 =
    // 2.4. The left edge is the one farther from the start.
    o.wall_heights_at_edges(*w, left, right);
    // The product spans x 7..8, 3 and 2 m from the wall's start.
    EXPECT_FLOAT_EQ(left, 2.6f);
    EXPECT_FLOAT_EQ(right, 2.4f);
    delete w;
}

TEST(Opening, LightShaftNearestWalls) {
    house h;
    rectangle_house(h);
    // Eave lines outside the building; the normals of a clockwise chain point out.
    for (wall* w = h.outer_walls; w; w = w->next) {
        w->update_normal();
        w->eave_line[0] = vornVector(w->start_x, w->start_y, 0) + w->normal * 0.5;
    }
    opening o;
    o.shaft_x = 2;
    o.shaft_y = 1;
    o.shaft_width = 1;
    o.shaft_depth = 1;
    wall *bottom = nullptr, *side = nullptr;
    float bd = 0, sd = 0;
    // The shaft covers x 2..3 and y 1..2. The expected 2 and 1 are measured to the walls; the eave
    // lines half a metre further out would give 2.5 and 1.5.
    o.nearest_walls(h, bottom, bd, side, sd);
    EXPECT_EQ(side, h.outer_walls);
    EXPECT_FLOAT_EQ(sd, 2.0f);
    EXPECT_EQ(bottom, h.outer_walls->next->next->next);
    EXPECT_FLOAT_EQ(bd, 1.0f);
}

TEST(PlanMath, RotatePointAbout) {
    vornVector p(1, 0, 7);
    // The turn is in plan, so z stays 7. The tolerance covers the rounding of sine and cosine.
    EXPECT_NEAR(rotate_point_about(p, 90.0f, {0, 0, 0}), 1.0, 1e-12);
    EXPECT_NEAR(p.x, 0.0, 1e-12);
    EXPECT_EQ(p.z, 7.0);
    vornVector q(3, 2, 0);
    rotate_point_about(q, 180.0f, {2, 2, 0});
    EXPECT_NEAR(q.x, 1.0, 1e-12);
    EXPECT_NEAR(q.y, 2.0, 1e-12);
}

}  // namespace
