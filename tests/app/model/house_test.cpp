/*
 * Builds small houses out of walls, a roof and products, and checks plan geometry, editing, and
 * the stored record in its current and older forms. Outer walls form a linked list in which each
 * wall should start where the one before it ends; many tests use the clockwise 10 by 4 m rectangle
 * and compare the list through outline and expect_outline. Derived data such as normals and face
 * lines exists only after an update, so update_wall_faces comes before checks that use it. Record
 * tests send a house through memory streams with house_bytes and read_house, or cut and patch the
 * bytes in between.
 */
#include "house.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "binary_stream.h"
#include "diagnostics.h"
#include "mesh/model_mesh.h"
#include "opening.h"
#include "product_model.h"
#include "scene.h"
#include "wall.h"

namespace {

// The wall is appended, so the order of calls is the order of the outline. Its height is copied
// from the house at this moment: a test that wants another wall_height sets it before adding
// walls.
wall* add_outer(house& h, float x0, float y0, float x1, float y1, float thickness = 0.3f) {
    auto* w = new wall(x0, y0, h.wall_height);
    w->end_x = x1;
    w->end_y = y1;
    w->thickness = thickness;
    h.append_outer_wall(w);
    return w;
}

// Clockwise rectangle (0,0)-(0,4)-(10,4)-(10,0).
void rectangle(house& h) {
    add_outer(h, 0, 0, 0, 4);
    add_outer(h, 0, 4, 10, 4);
    add_outer(h, 10, 4, 10, 0);
    add_outer(h, 10, 0, 0, 0);
}

struct plan_segment {
    float x0, y0, x1, y1;
};

// Keeps the list order, so a comparison also pins which wall comes first.
std::vector<plan_segment> outline(const house& h) {
    std::vector<plan_segment> out;
    for (const wall* w = h.outer_walls; w; w = w->next)
        out.push_back({w->start_x, w->start_y, w->end_x, w->end_y});
    return out;
}

// The size check protects the indexing below. Being an ASSERT inside a helper, it ends only this
// function, and the calling test goes on.
void expect_outline(const house& h, const std::vector<plan_segment>& expected, const char* what) {
    const std::vector<plan_segment> actual = outline(h);
    ASSERT_EQ(actual.size(), expected.size()) << what;
    for (std::size_t i = 0; i < expected.size(); ++i) {
        EXPECT_NEAR(actual[i].x0, expected[i].x0, 1e-6) << what << " wall " << i;
        EXPECT_NEAR(actual[i].y0, expected[i].y0, 1e-6) << what << " wall " << i;
        EXPECT_NEAR(actual[i].x1, expected[i].x1, 1e-6) << what << " wall " << i;
        EXPECT_NEAR(actual[i].y1, expected[i].y1, 1e-6) << what << " wall " << i;
    }
}

// The index must be smaller than the number of walls, since the links are followed without a null
// test.
wall* wall_at(const house& h, int index) {
    wall* w = h.outer_walls;
    while (index-- > 0) w = w->next;
    return w;
}

std::string house_bytes(const house& h, std::int32_t version = 1001) {
    obinarystream out;
    EXPECT_TRUE(h.write(out, version));
    return out.str();
}

// Also requires the reader to use up all the bytes. A reader and writer that disagree about a
// field are caught here even when read itself returns true.
bool read_house(house& h, const std::string& bytes, std::int32_t version = 1001) {
    ibinarystream in(bytes);
    const bool ok = h.read(in, version);
    EXPECT_EQ(stream_bytes_left(in), 0u);
    return ok;
}

// The caller must hand the product to a wall or a roof. The name holds the kind in decimal: 0x802
// gives "P2050".
opening* product(float x, float y, float width, float height, std::uint32_t kind) {
    auto* o = new opening;
    o->x = x;
    o->y = y;
    o->width = width;
    o->height = height;
    o->kind = kind;
    o->name = QStringLiteral("P%1").arg(kind);
    return o;
}

// The smallest useful model: three vertices and one triangle, read from text so that no file is
// needed. The vertex count of 3 is what the record tests look for after loading.
std::shared_ptr<product_model> small_model() {
    auto m = std::make_shared<product_model>();
    std::istringstream obj("v 0 0 0\nv 1 0 0\nv 0 1 0.5\ng seat\nusemtl fabric\nf 1 2 3\n");
    m->read_obj(obj, QStringLiteral("chair.obj"));
    return m;
}

TEST(House, CounterClockwiseOutlineIsReversedOnReading) {
    house h;
    add_outer(h, 0, 0, 10, 0);
    add_outer(h, 10, 0, 10, 4);
    add_outer(h, 10, 4, 0, 4);
    add_outer(h, 0, 4, 0, 0);
    wall* first = h.outer_walls;
    // Reversing swaps the ends of each wall and the order of the list, but the same wall object
    // stays at the head. (0,0)-(10,0) becomes (10,0)-(0,0), and the former last wall now follows
    // it.
    h.orient_outline();
    EXPECT_EQ(h.outer_walls, first);
    expect_outline(h, {{10, 0, 0, 0}, {0, 0, 0, 4}, {0, 4, 10, 4}, {10, 4, 10, 0}}, "clockwise chain");
    EXPECT_TRUE(wall::chain_is_closed(h.outer_walls));

    // The same from a stored record.
    house ccw;
    add_outer(ccw, 0, 0, 10, 0);
    add_outer(ccw, 10, 0, 10, 4);
    add_outer(ccw, 10, 4, 0, 4);
    add_outer(ccw, 0, 4, 0, 0);
    house read_back;
    ASSERT_TRUE(read_house(read_back, house_bytes(ccw)));
    expect_outline(read_back, {{10, 0, 0, 0}, {0, 0, 0, 4}, {0, 4, 10, 4}, {10, 4, 10, 0}}, "read");
    // The house lies at y from 0 to 4, so the normal of the wall on y = 0 points away from it.
    EXPECT_EQ(read_back.outer_walls->normal, vornVector(0, -1, 0));
}

TEST(House, ChainingOrdersScatteredWalls) {
    house h;
    add_outer(h, 0, 0, 0, 4);
    add_outer(h, 10, 4, 10, 0);
    add_outer(h, 10, 0, 0, 0);
    add_outer(h, 0, 4, 10, 4);
    // Each wall is placed after the one that ends at its start. The directions already agree here,
    // so walls only change places: first, fourth, second, third in the order they were added.
    h.chain_outer_walls();
    expect_outline(h, {{0, 0, 0, 4}, {0, 4, 10, 4}, {10, 4, 10, 0}, {10, 0, 0, 0}}, "chained");
}

TEST(House, CollinearAndZeroLengthWallsAreMerged) {
    house h;
    add_outer(h, 0, 0, 0, 4);
    add_outer(h, 0, 4, 4, 4);
    add_outer(h, 4, 4, 4, 4);  // zero length
    add_outer(h, 4, 4, 4, 4);  // and again
    add_outer(h, 4, 4, 10, 4);
    add_outer(h, 10, 4, 10, 0);
    wall* first_half = add_outer(h, 10, 0, 5, 0);
    wall* second_half = add_outer(h, 5, 0, 0, 0);
    first_half->add_opening(product(1, 1, 1, 1, 0x2));
    second_half->add_opening(product(2, 1, 1, 1, 0x2));
    // Eight walls become four. Of two collinear walls the earlier one survives and is stretched to
    // the end of the later one: (10,0)-(5,0) becomes (10,0)-(0,0). A pointer to the later wall
    // should not be used after this.
    h.merge_outer_walls();
    expect_outline(h, {{0, 0, 0, 4}, {0, 4, 10, 4}, {10, 4, 10, 0}, {10, 0, 0, 0}}, "merged");
    EXPECT_EQ(wall_at(h, 3), first_half);
    EXPECT_EQ(first_half->opening_count(), 1);  // the merged wall's openings went with it
}

TEST(House, FaceAndEaveLines) {
    house h;
    rectangle(h);
    for (wall* w = h.outer_walls; w; w = w->next) w->overhang = 0.2f;
    h.update_wall_faces();
    // This wall runs from (10,0) to (0,0), so index 0 of its lines is the end at x = 10. The outer
    // face lies one thickness outside, at y = -0.3, and is lengthened by the neighbours' 0.3 at
    // both ends: 10.3 to -0.3. The eave line adds the 0.2 overhang on every side, giving 10.5,
    // -0.5 and y = -0.5.
    const wall* bottom = wall_at(h, 3);
    EXPECT_EQ(bottom->normal, vornVector(0, -1, 0));
    const double e = 1e-6;
    EXPECT_NEAR(bottom->outer_face[0].x, 10.3, e);
    EXPECT_NEAR(bottom->outer_face[0].y, -0.3, e);
    EXPECT_NEAR(bottom->outer_face[1].x, -0.3, e);
    EXPECT_NEAR(bottom->outer_face[1].y, -0.3, e);
    EXPECT_NEAR(bottom->eave_line[0].x, 10.5, e);
    EXPECT_NEAR(bottom->eave_line[0].y, -0.5, e);
    EXPECT_NEAR(bottom->eave_line[1].x, -0.5, e);
    EXPECT_NEAR(bottom->eave_line[1].y, -0.5, e);
    // The handle sits halfway along the wall and halfway through its thickness: 10 / 2 = 5 and
    // -0.3 / 2 = -0.15.
    EXPECT_NEAR(bottom->handle.x, 5.0, e);
    EXPECT_NEAR(bottom->handle.y, -0.15, e);
    EXPECT_EQ(wall_at(h, 0)->normal, vornVector(-1, 0, 0));

    // A neighbour shorter than 5 cm does not lengthen the face at that end; at the end side the
    // first wall's thickness is taken instead.
    house s;
    add_outer(s, 0, 0, 0, 4);
    add_outer(s, 0, 4, 10, 4);
    add_outer(s, 10, 4, 10, 0.02f);
    add_outer(s, 10, 0.02f, 10, 0);
    add_outer(s, 10, 0, 0, 0, 0.5f);
    // Three different thicknesses (0.1 first, 0.5 last, 0.3 between) show in the results which
    // wall a corner was taken from.
    wall_at(s, 0)->thickness = 0.1f;
    s.update_wall_faces();
    EXPECT_NEAR(wall_at(s, 1)->outer_face[1].x, 10.3, 1e-6);  // the east wall's thickness
    const wall* east = wall_at(s, 2);
    // The shift at a corner is the other wall's normal times its thickness. The first wall's
    // normal is (-1, 0, 0) and its thickness 0.1, so x goes from 10.3 to 10.2 while y stays at
    // 0.02.
    EXPECT_NEAR(east->outer_face[1].x, 10.3 - 0.1, 1e-6);  // the first wall's, not the 2 cm wall's
    EXPECT_NEAR(east->outer_face[1].y, 0.02, 1e-6);
    const wall* south = wall_at(s, 4);
    EXPECT_NEAR(south->outer_face[0].x, 10.0, 1e-6);  // the 2 cm wall before it adds nothing
    EXPECT_NEAR(south->outer_face[0].y, -0.5, 1e-6);
}

TEST(House, MovesKeepTheOutlineClosed) {
    house h;
    rectangle(h);
    wall* bottom = wall_at(h, 3);
    // The end at (0,0) stays and the start moves from x = 10 to 12. The east wall moves along and
    // the top wall is stretched, which keeps the outline closed.
    ASSERT_TRUE(h.set_wall_length(bottom, 12));
    expect_outline(h, {{0, 0, 0, 4}, {0, 4, 12, 4}, {12, 4, 12, 0}, {12, 0, 0, 0}}, "longer bottom wall");

    // A wall shorter than its thickness makes the length refused.
    EXPECT_FALSE(h.set_wall_length(wall_at(h, 0), 0.2f));

    house m;
    rectangle(m);
    wall* top = wall_at(m, 1);
    // The wall moves parallel to itself, and both side walls grow from 4 to 6 m to meet it.
    ASSERT_TRUE(m.move_outer_wall(top, 0, 6));
    expect_outline(m, {{0, 0, 0, 6}, {0, 6, 10, 6}, {10, 6, 10, 0}, {10, 0, 0, 0}}, "shifted top wall");
    // Past the neighbours' far ends: refused.
    EXPECT_FALSE(m.move_outer_wall(top, 0, -1));
    // A wall that is not in the outline has no neighbours to adjust, so the move is refused.
    wall stray(0, 0, 1);
    EXPECT_FALSE(m.move_outer_wall(&stray, 0, 1));

    // A move that would reverse a wall is refused.
    house r;
    rectangle(r);
    EXPECT_FALSE(r.move_wall_start(wall_at(r, 1), 11, 4));
    // This one would keep its direction but be only 0.5 mm long, which is refused as well.
    EXPECT_FALSE(r.move_wall_end(wall_at(r, 1), 0.0005f, 4));
}

TEST(House, BackupRestoresPositionsAndOpenings) {
    house h;
    rectangle(h);
    wall* top = wall_at(h, 1);
    top->add_opening(product(2, 1, 1, 1, 0x2));
    top->top_points = {{5, 4, 3}};
    // The backup has to be taken before the edits. It covers the positions, the openings' own
    // values and the top points, each of which is changed below.
    h.save_outer_walls();
    top->openings->x = 7;
    top->top_points.clear();
    ASSERT_TRUE(h.move_outer_wall(top, 0, 5));
    h.restore_outer_walls();
    expect_outline(h, {{0, 0, 0, 4}, {0, 4, 10, 4}, {10, 4, 10, 0}, {10, 0, 0, 0}}, "restored");
    EXPECT_EQ(top->openings->x, 2.0f);
    ASSERT_EQ(top->top_points.size(), 1u);
    // Restoring uses up the backup, so another restore needs a new save.
    EXPECT_TRUE(h.wall_backup.empty());
}

TEST(House, CentreOnTheGrid) {
    house h;
    add_outer(h, 1.4f, 0, 1.4f, 5);
    add_outer(h, 1.4f, 5, 5.4f, 5);
    add_outer(h, 5.4f, 5, 5.4f, 0);
    add_outer(h, 5.4f, 0, 1.4f, 0);
    h.custom_objects.push_back(custom_object{});
    h.update_bounds();
    // Middle of the walls' extent: (1.4 + 5.4) / 2 and (0 + 5) / 2.
    ASSERT_NEAR(h.centre[0], 3.4f, 1e-6);
    ASSERT_NEAR(h.centre[1], 2.5f, 1e-6);
    h.center_on_grid(20, 20, 1);
    // 10 - 3.4 = 6.6 rounds to 7, 10 - 2.5 = 7.5 rounds up to 8.
    EXPECT_NEAR(h.outer_walls->start_x, 8.4f, 1e-5);
    EXPECT_NEAR(h.outer_walls->start_y, 8.0f, 1e-5);
    // Custom objects get the same shift as the walls. This one started at the origin, so its
    // position is the shift itself.
    EXPECT_EQ(h.custom_objects[0].x, 7.0f);
    EXPECT_EQ(h.custom_objects[0].y, 8.0f);
    EXPECT_NE(h.outer_walls->normal, vornVector());  // the faces were recomputed
}

TEST(House, BoundsOfAnEmptyHouse) {
    house h;
    h.the_roof.type = 0;
    h.the_roof.rise = 2;
    // Without walls the plan falls back to a 20 by 20 m box around (10, 10). The height of 4.5 is
    // the default wall height of 2.5 plus the roof rise of 2, and the centre lies at half of it.
    EXPECT_EQ(h.update_bounds(), 4.5f);
    EXPECT_EQ(h.centre[0], 10.0f);
    EXPECT_EQ(h.centre[1], 10.0f);
    EXPECT_EQ(h.centre[2], 2.25f);
    EXPECT_EQ(h.size[0], 20.0f);
    EXPECT_EQ(h.size[1], 20.0f);
    EXPECT_EQ(h.size[2], 4.5f);
}

TEST(House, ChainChecks) {
    house single;
    add_outer(single, 0, 0, 4, 0);
    EXPECT_FALSE(wall::chain_is_closed(single.outer_walls));
    EXPECT_FALSE(wall::chain_is_closed(nullptr));
    house h;
    rectangle(h);
    EXPECT_TRUE(wall::chain_is_closed(h.outer_walls));
    EXPECT_TRUE(wall::chain_contains_point(h.outer_walls, 5, 2));
    EXPECT_FALSE(wall::chain_contains_point(h.outer_walls, 11, 2));

    house ccw;
    add_outer(ccw, 0, 0, 10, 0);
    add_outer(ccw, 10, 0, 10, 4);
    add_outer(ccw, 10, 4, 0, 4);
    add_outer(ccw, 0, 4, 0, 0);
    // Being closed does not depend on the direction in which the outline runs.
    EXPECT_TRUE(wall::chain_is_closed(ccw.outer_walls));

    auto* inside = new wall(2, 1, 2.5f);
    inside->end_x = 2;
    inside->end_y = 3;
    h.append_inner_wall(inside);
    EXPECT_TRUE(h.inner_walls_inside());
    // The far wall is at y = 4, so an end at y = 5 lies outside.
    inside->end_y = 5;
    EXPECT_FALSE(h.inner_walls_inside());
    // A house with neither outer nor inner walls gives false: having nothing to check does not
    // count as inside.
    house none;
    EXPECT_FALSE(none.inner_walls_inside());
}

TEST(House, FloorAreaAndSnapping) {
    house h;
    rectangle(h);
    // Two triangles of 10 * 4 / 2 = 20 each, put in by hand because no mesh is built in this test.
    h.mesh().floor = {{0, 0, 0}, {0, 4, 0}, {10, 4, 0}, {0, 0, 0}, {10, 4, 0}, {10, 0, 0}};
    EXPECT_NEAR(h.floor_area(), 40.0f, 1e-4);

    float x = 0, y = 0, d = 0;
    ASSERT_TRUE(h.snap_to_wall_start(nullptr, 10.2f, 3.9f, x, y, d));
    EXPECT_EQ(x, 10.0f);
    EXPECT_EQ(y, 4.0f);  // the east wall starts at (10, 4)
    EXPECT_NEAR(d, std::hypot(0.2, 0.1), 1e-6);
    // The first argument is a wall to leave out. Without the east wall no start point is near
    // enough; the top wall also touches (10, 4), but with its end, which does not count.
    EXPECT_FALSE(h.snap_to_wall_start(wall_at(h, 2), 10.2f, 3.9f, x, y, d));
    float lx = -1, ly = -1;
    h.last_wall_end(lx, ly);
    EXPECT_EQ(lx, 0.0f);
    EXPECT_EQ(ly, 0.0f);
}

TEST(House, RemovingWallsAndProducts) {
    house h;
    rectangle(h);
    wall* top = wall_at(h, 1);
    top->add_opening(product(1, 1, 1, 1, 0x2));
    // The roof refers to a wall of the outline by a plain pointer, so removing that wall has to
    // clear it too.
    h.the_roof.raise_wall = top;
    opening* skylight = product(3, 1, 1, 1, 0x1);
    h.the_roof.openings = skylight;
    h.furniture.push_back(std::make_unique<furniture_item>());
    EXPECT_TRUE(h.has_openings());
    // The product hangs on the roof, not on a wall, so the search has to cover both kinds of list.
    h.remove_opening(skylight);
    EXPECT_EQ(h.the_roof.openings, nullptr);
    h.remove_products();
    EXPECT_FALSE(h.has_openings());
    EXPECT_TRUE(h.furniture.empty());
    EXPECT_TRUE(h.is_outer_wall(top));
    // After this, top serves the test only as an address to look up.
    h.remove_outer_wall(top);
    EXPECT_FALSE(h.is_outer_wall(top));
    EXPECT_EQ(h.the_roof.raise_wall, nullptr);  // no dangling raise wall
    // Lives on the stack, so a removal that deleted walls it does not hold would crash here.
    wall stray(0, 0, 1);
    h.remove_outer_wall(&stray);  // not held: nothing happens
    EXPECT_EQ(outline(h).size(), 3u);
}

TEST(House, ProductsSnapToWallLines) {
    scene s;
    house& h = s.building;
    rectangle(h);
    // Snapping is tested against up-to-date wall faces, so they are computed first.
    h.update_wall_faces();
    // With an editor the reach is 0.2 m, so 0.15 snaps and 0.25 stays. The target is 0.1 mm inside
    // the wall line at x = 0, not on the line itself.
    struct Case {
        float x;
        const scene* editor;
        float expected;
    } cases[] = {
        {0.15f, &s, 1e-4f},          // within a fifth of the 1 m grid step
        {0.25f, &s, 0.25f},          // too far
        {-0.0005f, nullptr, 1e-4f},  // without an editor only 1 mm counts
        {0.15f, nullptr, 0.15f},
    };
    for (const Case& c : cases) {
        opening o;
        o.x = c.x;
        // From y = 1 to 2 the product is far from the walls at y = 0 and y = 4, so only x can
        // snap.
        o.y = 1;
        o.width = 1;
        o.height = 1;
        o.snap_to_walls(h, c.editor);
        EXPECT_NEAR(o.x, c.expected, 1e-6) << c.x;
    }
    // The far edge is pulled back to just inside the east wall, and a shaft's rectangle follows.
    opening shaft;
    shaft.kind = 0x41;
    shaft.x = 8.9f;
    shaft.y = 1;
    shaft.width = 1;
    shaft.height = 1;
    shaft.shaft_x = 8.95f;
    shaft.shaft_width = 1;
    // The right edge is at 8.9 + 1 = 9.9 and the shaft's at 8.95 + 1 = 9.95, both within 0.2 of
    // the wall at x = 10. Each ends 0.1 mm short of it, so the two left edges meet at 8.9999.
    shaft.snap_to_walls(h, &s);
    EXPECT_NEAR(shaft.x, 10 - 1 - 1e-4, 1e-5);
    EXPECT_NEAR(shaft.shaft_x, 10 - 1 - 1e-4, 1e-5);
}

TEST(House, OpeningEdgesAtAHeight) {
    scene s;
    house& h = s.building;
    rectangle(h);
    h.update_wall_faces();
    h.the_roof.type = 0;
    s.building.the_roof.build(s, false);
    wall* bottom = wall_at(h, 3);  // runs towards -x from x = 10
    bottom->add_opening(product(1, 0.8f, 1.2f, 1.4f, 0x2));
    bottom->add_opening(product(4, 0.01f, 1, 2.1f, 0x4));
    bottom->add_opening(product(7, 2.0f, 1, 1, 0x2));  // sticks out above the wall: left out
    model_checks_enabled = 1;
    auto expect_edges = [](const std::vector<float>& actual, const std::vector<float>& expected) {
        ASSERT_EQ(actual.size(), expected.size());
        for (std::size_t i = 0; i < expected.size(); ++i) EXPECT_NEAR(actual[i], expected[i], 1e-5) << i;
    };
    std::vector<float> edges;
    bottom->opening_edges_at_height(edges, 1.0f, h);
    // Positions count from the wall's start at x = 10 towards -x: the window at 1 with width 1.2
    // spans 9 to 7.8, the door at 4 with width 1 spans 6 to 5. The result holds plan coordinates
    // in the order met along the wall.
    expect_edges(edges, {9, 7.8f, 6, 5});
    // The door ends at 0.01 + 2.1 = 2.11, below this height, and the window at 0.8 + 1.4 = 2.2,
    // above it. The third product would be cut at 2.15 too, but its top at 3.0 is above the wall,
    // so it is skipped. The vector still holds the edges of the previous call and must be
    // replaced, not extended.
    bottom->opening_edges_at_height(edges, 2.15f, h);
    expect_edges(edges, {9, 7.8f});
    wall* west = wall_at(h, 0);  // runs towards +y
    west->add_opening(product(1, 0.5f, 1, 1, 0x2));
    west->opening_edges_at_height(edges, 1.0f, h);
    expect_edges(edges, {1, 2});
}

// A house with one of everything, each list holding one entry so that one load gives back the
// same order.
void furnished(house& h) {
    // Set before the walls are added, because add_outer copies the height into each wall.
    h.wall_height = 2.7f;
    h.wall_thickness = 0.35f;
    h.overhang = 0.4f;
    h.overhang_height = 2.6f;
    h.has_overhang = 1;
    add_outer(h, 0, 0, 0, 4);
    add_outer(h, 0, 4, 10, 4);
    add_outer(h, 10, 4, 10, 0);
    add_outer(h, 10, 0, 0, 0);
    wall_at(h, 0)->top_points = {{0, 2, 4}};
    wall_at(h, 1)->add_opening(product(2, 0.9f, 1.2f, 1.4f, 0x802));
    wall_at(h, 3)->add_hole({1, 0, 0.9, 2.1});
    auto* inner = new wall(5, 0, 2.7f);
    inner->end_y = 4;
    inner->thickness = 0.1f;
    inner->add_hole({1, 0, 0.9, 2.1});
    h.append_inner_wall(inner);
    h.the_roof.type = 2;
    h.the_roof.ridge = {{0, 2, 4}, {10, 2, 4}};
    h.the_roof.openings = product(3, 2.5f, 0.78f, 1.18f, 0x1);
    auto piece = std::make_unique<furniture_item>();
    piece->model = small_model();
    piece->x = 2;
    piece->y = 3;
    piece->rotation = 45;
    // The accented letter takes two bytes in UTF-8, so a length counted in characters would break
    // the record.
    piece->colour_name = QStringLiteral("Rouge foncé");
    piece->r = 200;
    piece->g = 30;
    piece->b = 40;
    h.furniture.push_back(std::move(piece));
    custom_object box{7, 2, 0.1f, 1.2f, 0.9f, 0.6f, 15};
    h.custom_objects = {box, custom_object{}};
    surface_material& custom = h.surface_materials.surfaces[surface_material_set::custom_object];
    // Marks the material as the user's own. Otherwise loading would replace its values with those
    // of the library.
    custom.user_defined = true;
    custom.set_name(QStringLiteral("Custom"));
    custom.colour[0] = 0.3f;
    custom.texture_path = "/data/brick.jpg";
    h.surface_materials.glass[surface_material_set::facade_pane] = surface_material_library::glasses()[2];
    h.update_wall_faces();
    h.update_bounds();
}

TEST(House, WholeRecordRoundTripsByteForByte) {
    house h;
    furnished(h);
    const std::string bytes = house_bytes(h);
    house back;
    ASSERT_TRUE(read_house(back, bytes));
    // Comparing bytes covers the fields without naming them, but a field that is neither written
    // nor read would go unnoticed. The checks below therefore look at single values as well.
    EXPECT_EQ(house_bytes(back), bytes);
    ASSERT_EQ(back.furniture.size(), 1u);
    EXPECT_EQ(back.furniture[0]->colour_name, QStringLiteral("Rouge foncé"));
    EXPECT_EQ(back.furniture[0]->g, 30);
    ASSERT_TRUE(back.furniture[0]->model);
    EXPECT_EQ(back.furniture[0]->model->vertices.size(), 3u);
    ASSERT_EQ(back.custom_objects.size(), 2u);
    EXPECT_EQ(back.custom_objects[0].rotation, 15.0f);
    EXPECT_EQ(back.custom_objects[1].height, 1.0f);
    EXPECT_EQ(back.surface_materials.surfaces[surface_material_set::custom_object].texture_path,
              "/data/brick.jpg");
    EXPECT_EQ(back.surface_materials.glass[surface_material_set::facade_pane].name(), QStringLiteral("60%"));
    EXPECT_EQ(back.wall_thickness, 0.35f);
    EXPECT_EQ(back.has_overhang, 1);
    EXPECT_NE(back.outer_walls->normal, vornVector());  // faces are recomputed on reading
}

// Record bytes of the same house written by an older program: the fields that version lacks cut
// out of the current record.
std::string without(const std::string& bytes, std::size_t at, std::size_t length) {
    return bytes.substr(0, at) + bytes.substr(at + length);
}

TEST(House, OlderVersionGates) {
    house h;
    furnished(h);
    h.furniture.clear();
    // The roof still points at the freed product until the next line clears the pointer, so the
    // two lines belong together. The same holds for the wall below.
    delete h.the_roof.openings;
    h.the_roof.openings = nullptr;
    delete wall_at(h, 1)->openings;
    wall_at(h, 1)->openings = nullptr;
    const std::string bytes = house_bytes(h);

    // Version 35: no custom objects at the end of the record.
    const std::size_t custom_bytes = 4 + 2 * sizeof(custom_object);
    // The part cut off is a 4-byte count and two objects of seven floats: 4 + 2 * 28 = 60 bytes.
    house v35;
    ASSERT_TRUE(read_house(v35, bytes.substr(0, bytes.size() - custom_bytes), 35));
    EXPECT_TRUE(v35.custom_objects.empty());

    // Version 17: no wall height and thickness (after the 8 floats and the flag), which stay as
    // the house had them; and the walls' older nine-float form.
    house v17;
    // Unlike both the defaults and the 2.7 and 0.35 in the record, so a value wrongly taken from
    // the stream would show.
    v17.wall_height = 3.1f;
    v17.wall_thickness = 0.2f;
    std::string old = without(bytes, 8 * 4 + 4, 8);
    // Cut to before the wall lists: an empty outline and no inner walls then read cleanly.
    obinarystream head;
    // Keeps the first 36 bytes, eight floats and the flag. The two zeros after them are the counts
    // of the outer and inner wall lists.
    head.write(old.data(), 8 * 4 + 4);
    write_value(head, std::int32_t{0});
    write_value(head, std::int32_t{0});
    // The roof of that version: its type, two old outline lists, five values, no products.
    obinarystream tail;
    write_value(tail, std::int32_t{0});
    write_value(tail, std::int32_t{0});
    write_value(tail, std::int32_t{0});
    // These four floats and the zero after them are the five values; the next zero is the number
    // of products.
    for (float v : {30.0f, 2.0f, 0.4f, 2.5f}) write_value(tail, v);
    write_value(tail, std::int32_t{0});
    write_value(tail, std::int32_t{0});
    write_value(tail, std::int32_t{0});  // no furniture
    // Written for the same version as it is read. Materials end the record here, since custom
    // objects came later.
    ASSERT_TRUE(h.surface_materials.write(tail, 17));
    // The check for leftover bytes in read_house also confirms the layout put together by hand
    // above.
    ASSERT_TRUE(read_house(v17, head.str() + tail.str(), 17));
    EXPECT_EQ(v17.wall_height, 3.1f);
    EXPECT_EQ(v17.wall_thickness, 0.2f);
    EXPECT_EQ(v17.overhang, 0.4f);
}

TEST(House, DamagedRecordsFail) {
    house h;
    furnished(h);
    const std::string bytes = house_bytes(h);
    // The cuts fall among the leading floats, in the middle, inside the first of the two custom
    // objects (30 bytes from the end, where each takes 28), and one byte before the end. Even the
    // last must fail, so no partly read record is accepted.
    for (std::size_t cut : {std::size_t{10}, bytes.size() / 2, bytes.size() - 30, bytes.size() - 1}) {
        house part;
        ibinarystream in(bytes.substr(0, cut));
        EXPECT_FALSE(part.read(in, 1001)) << cut;
    }
    // A custom-object count beyond the stream.
    std::string damaged = bytes;
    const std::size_t count_at = bytes.size() - 4 - 2 * sizeof(custom_object);
    // This is the highest byte of the little-endian count: 2 becomes 0x10000002, or 268435458
    // objects. The reader has to refuse the number before making room for it.
    damaged[count_at + 3] = '\x10';
    house bad;
    ibinarystream in(damaged);
    EXPECT_FALSE(bad.read(in, 1001));
}

TEST(HouseRecords, FurnitureCustomObjectAndMaterialBytes) {
    // Furniture before version 19 has no colour.
    furniture_item piece;
    piece.model = small_model();
    piece.x = 1;
    piece.colour_name = QStringLiteral("Oak");
    piece.r = 9;
    obinarystream out;
    ASSERT_TRUE(piece.save(out));
    const std::string current = out.str();
    // The colour block starts 16 bytes in: a 4-byte length, the three letters of "Oak", and r, g
    // and b with 4 bytes each, 19 in all.
    const std::size_t colour_bytes = 4 + 3 + 3 * 4;
    furniture_item old;
    // A field that the old version lacks must keep the value it had before loading.
    old.r = 5;
    ibinarystream old_in(without(current, 16, colour_bytes));
    ASSERT_TRUE(old.load(old_in, 18));
    EXPECT_TRUE(old.colour_name.isEmpty());
    EXPECT_EQ(old.r, 5);
    EXPECT_EQ(old.x, 1.0f);
    ASSERT_TRUE(old.model);
    EXPECT_EQ(old.model->vertices.size(), 3u);

    // A custom object is its seven floats, raw.
    const custom_object box{1, 2, 3, 4, 5, 6, 7};
    obinarystream box_out;
    ASSERT_TRUE(box.write(box_out, 1001));
    const float floats[7] = {1, 2, 3, 4, 5, 6, 7};
    EXPECT_EQ(box_out.str(), std::string(reinterpret_cast<const char*>(floats), sizeof floats));
    EXPECT_EQ(custom_object{}.height, 1.0f);

    // A surface material, field by field.
    surface_material m;
    EXPECT_EQ(m.colour[0], 1.0f);
    // 511 has the nine lowest bits set.
    EXPECT_EQ(m.element_mask, 511);
    EXPECT_EQ(m.texture_scale, 1.0f);
    EXPECT_FALSE(m.user_defined);
    m.texture_path = "a.zim";
    m.set_name(QStringLiteral("Tiles 1"));
    m.user_defined = true;
    obinarystream m_out;
    ASSERT_TRUE(m.write(m_out));
    std::string expected;
    // Appends the value's bytes as they lie in memory, so the type written in each call below
    // fixes the width of that field.
    auto raw = [&expected](const auto& v) { expected.append(reinterpret_cast<const char*>(&v), sizeof v); };
    for (float v : {1.0f, 1.0f, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f}) raw(v);
    raw(std::int32_t{0});
    // Text is stored as a 4-byte length and its bytes, with no zero at the end.
    raw(std::int32_t{5});
    expected += "a.zim";
    raw(std::int32_t{511});
    raw(1.0f);
    raw(std::int32_t{0});
    raw(std::int32_t{0});
    // The user_defined flag takes a single byte, unlike the 4-byte integers around it.
    expected += '\x01';
    raw(std::int32_t{7});
    expected += "Tiles 1";
    EXPECT_EQ(m_out.str(), expected);

    glass_material g(QStringLiteral("70%"), 0.7f);
    obinarystream g_out;
    ASSERT_TRUE(g.write(g_out));
    // Three floats, one flag byte, the 4-byte name length and the three characters of "70%": 20
    // bytes.
    EXPECT_EQ(g_out.str().size(), 3 * 4 + 1 + 4 + 3u);
}

TEST(HouseRecords, MaterialMasksAndLibraryRelinking) {
    surface_material ground;
    // 512 is the next bit above the default mask of 511, which is why a default material is not
    // offered for the exterior ground.
    ground.element_mask = 512;
    EXPECT_TRUE(ground.offered_for(element_bits::exterior_ground));
    EXPECT_FALSE(ground.offered_for(element_bits::floor));
    surface_material lining;
    // 458 = 256 + 128 + 64 + 8 + 2, five bits for the five elements that accept it.
    lining.element_mask = 458;
    for (std::int32_t e : {element_bits::wall, element_bits::ceiling, element_bits::roof_window_lining,
                           element_bits::facade_window_lining, element_bits::custom_object})
        EXPECT_TRUE(lining.offered_for(e)) << e;
    for (std::int32_t e :
         {element_bits::floor, element_bits::roof_window_frame, element_bits::facade_window_frame})
        EXPECT_FALSE(lining.offered_for(e)) << e;
    EXPECT_FALSE(surface_material{}.offered_for(element_bits::exterior_ground));

    // A library material read back takes the library's values; a user-defined one keeps its own.
    surface_material_set set;
    // Both materials get the same foreign colour, and only the ceiling is marked as the user's
    // own. After reading, the wall must have lost the colour and the ceiling kept it.
    set.surfaces[surface_material_set::wall].colour[0] = 0.1f;
    set.surfaces[surface_material_set::ceiling].colour[0] = 0.1f;
    set.surfaces[surface_material_set::ceiling].user_defined = true;
    obinarystream out;
    ASSERT_TRUE(set.write(out, 1001));
    surface_material_set back;
    ibinarystream in(out.str());
    ASSERT_TRUE(back.read(in, 1001));
    // The library is searched by name, so relinking depends on the stored name matching a library
    // entry.
    const surface_material& library_wall =
        *surface_material_library::find_surface(set.surfaces[surface_material_set::wall].name());
    EXPECT_EQ(back.surfaces[surface_material_set::wall].colour[0], library_wall.colour[0]);
    EXPECT_EQ(back.surfaces[surface_material_set::ceiling].colour[0], 0.1f);
    // A surface material takes 57 bytes even without its path and name, so 50 bytes cannot hold
    // one.
    ibinarystream short_in(out.str().substr(0, 50));
    EXPECT_FALSE(back.read(short_in, 1001));
}

TEST(House, ClearKeepsBoxAndRoofRise) {
    house h;
    furnished(h);
    // The rise is the value expected to outlive clear, while the roof type goes back to 3 and the
    // wall height to 2.5.
    h.the_roof.rise = 1.7f;
    h.surface_materials.surfaces[0].colour[0] = 0.01f;
    h.clear();
    EXPECT_EQ(h.outer_walls, nullptr);
    EXPECT_EQ(h.inner_walls, nullptr);
    EXPECT_TRUE(h.furniture.empty());
    EXPECT_TRUE(h.custom_objects.empty());
    EXPECT_EQ(h.the_roof.openings, nullptr);
    EXPECT_EQ(h.the_roof.type, 3);
    EXPECT_EQ(h.the_roof.rise, 1.7f);
    EXPECT_EQ(h.wall_height, 2.5f);
    EXPECT_EQ(h.has_overhang, 0);
    EXPECT_NE(h.surface_materials.surfaces[0].colour[0], 0.01f);
}

TEST(SceneBlock, RoofIsRebuiltAfterLoading) {
    scene s;
    furnished(s.building);
    // The walls were created with a height of 2.7, and one end is set to 9 below. Ends at 2.5
    // after loading therefore show that the heights were worked out again from the house's wall
    // height.
    s.building.wall_height = 2.5f;
    wall_at(s.building, 2)->end_height = 9;  // stale heights are not kept
    obinarystream out;
    ASSERT_TRUE(s.write(out, 1001));
    scene back;
    ibinarystream in(out.str());
    ASSERT_TRUE(back.read(in, 1001));
    const house& h = back.building;
    // The stored ridge line divides the roof into two slopes. The faces are looked at right after
    // read, with no build call in between, so loading itself must have built them.
    ASSERT_EQ(h.the_roof.faces.size(), 2u);
    for (const wall* w = h.outer_walls; w; w = w->next) {
        EXPECT_NEAR(w->start_height, 2.5f, 1e-4);
        EXPECT_NEAR(w->end_height, 2.5f, 1e-4);
    }
    // The eaves of the 30-degree slopes 2 m from the ridge end at the wall height.
    EXPECT_NEAR(h.the_roof.ridge_height, 2.5 + 2 * std::tan(M_PI / 6), 1e-4);
    EXPECT_FALSE(back.old_two_slope_roof);
}

}  // namespace
