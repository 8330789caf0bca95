// Model mesh: floor, ceiling, overhang, custom objects, wall surfaces, facade products and the roof
// with its products, checked against hand-computed positions and closed-form areas.

#include "mesh/model_mesh.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "diagnostics.h"
#include "house.h"
#include "opening.h"
#include "scene.h"
#include "wall.h"

namespace {

using triangle_list = model_mesh::triangle_list;

double area(const triangle_list& list) {
    double a = 0.0;
    for (std::size_t i = 0; i + 2 < list.size(); i += 3)
        a += 0.5 * (list[i + 1] - list[i]).cross(list[i + 2] - list[i]).length();
    return a;
}

// Area of the triangles that satisfy the predicate.
double area_where(const triangle_list& list,
                  const std::function<bool(const vornVector&, const vornVector&, const vornVector&)>& keep) {
    triangle_list part;
    for (std::size_t i = 0; i + 2 < list.size(); i += 3)
        if (keep(list[i], list[i + 1], list[i + 2]))
            part.insert(part.end(), list.begin() + static_cast<std::ptrdiff_t>(i),
                        list.begin() + static_cast<std::ptrdiff_t>(i) + 3);
    return area(part);
}

// Triangles lying in one of the planes at line +- offset across the given axis (0 x, 1 y).
std::function<bool(const vornVector&, const vornVector&, const vornVector&)> on_face_plane(int axis,
                                                                                           double line,
                                                                                           double offset) {
    return [=](const vornVector& a, const vornVector& b, const vornVector& c) {
        for (double side : {-offset, offset})
            if (std::fabs(a[axis] - line - side) < 1e-9 && std::fabs(b[axis] - line - side) < 1e-9 &&
                std::fabs(c[axis] - line - side) < 1e-9)
                return true;
        return false;
    };
}

vornVector centroid(const triangle_list& list, std::size_t triangle) {
    return (list[3 * triangle] + list[3 * triangle + 1] + list[3 * triangle + 2]) / 3.0;
}

wall* add_wall(house& h, float x0, float y0, float x1, float y1, float thickness = 0.25f) {
    auto* w = new wall(x0, y0, h.wall_height);
    w->end_x = x1;
    w->end_y = y1;
    w->thickness = thickness;
    h.append_outer_wall(w);
    return w;
}

// Clockwise rectangle (0,0)-(width,depth): west, north, east, south walls in that order.
void rectangle(house& h, float width, float depth, float thickness = 0.25f) {
    add_wall(h, 0, 0, 0, depth, thickness);
    add_wall(h, 0, depth, width, depth, thickness);
    add_wall(h, width, depth, width, 0, thickness);
    add_wall(h, width, 0, 0, 0, thickness);
    h.update_wall_faces();
}

wall* wall_at(const house& h, int index) {
    wall* w = h.outer_walls;
    while (index-- > 0) w = w->next;
    return w;
}

void build_roof(scene& s, std::int32_t type, float pitch = 0.0f, int raise_index = 0) {
    house& h = s.building;
    h.the_roof.type = type;
    h.the_roof.pitch = pitch;
    s.raise_wall = wall_at(h, raise_index);
    ASSERT_TRUE(h.the_roof.build(s, false));
}

opening* facade_window(wall& w, float x, float y, float width, float height, std::uint32_t kind = 0x2) {
    auto* o = new opening;
    o->x = x;
    o->y = y;
    o->width = width;
    o->height = height;
    o->kind = kind;
    w.add_opening(o);
    return o;
}

opening* roof_window(house& h, float x, float y, float width, float height, std::uint32_t kind = 0x1) {
    auto* o = new opening;
    o->x = x;
    o->y = y;
    o->width = width;
    o->height = height;
    o->kind = kind;
    o->min_pitch = 0.0f;
    o->max_pitch = 90.0f;
    o->next = h.the_roof.openings;
    h.the_roof.openings = o;
    return o;
}

// A small product model: one triangle per named part, no lining.
product_model parts_model(const std::vector<std::string>& materials) {
    product_model m;
    m.vertices = {{0, 0, 0}, {0.5f, 0, 0}, {0, 0, 0.5f}};
    product_group g{"product", {}};
    for (const std::string& name : materials) {
        product_part part{name, {}};
        product_face f;
        f.vertex[0] = 1, f.vertex[1] = 2, f.vertex[2] = 3;
        part.faces.push_back(f);
        g.parts.push_back(part);
    }
    m.groups.push_back(g);
    return m;
}

void expect_point(const vornVector& p, double x, double y, double z, const char* what = "") {
    EXPECT_NEAR(p.x, x, 1e-5) << what;
    EXPECT_NEAR(p.y, y, 1e-5) << what;
    EXPECT_NEAR(p.z, z, 1e-5) << what;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Floor, ceiling, overhang, custom objects

TEST(ModelMesh, FloorCoversTheOutlineAtFloorLevel) {
    house two;
    add_wall(two, 0, 0, 0, 4);
    add_wall(two, 0, 4, 4, 4);
    model_mesh m;
    m.build_floor(two);
    EXPECT_TRUE(m.floor.empty());

    house h;
    rectangle(h, 5, 4);
    m.build(h);
    ASSERT_FALSE(m.floor.empty());
    EXPECT_EQ(m.floor.size() % 3, 0u);
    EXPECT_NEAR(area(m.floor), 20.0, 1e-9);
    for (const vornVector& p : m.floor) {
        EXPECT_EQ(p.z, 0.0);
        EXPECT_TRUE(p.x >= 0 && p.x <= 5 && p.y >= 0 && p.y <= 4);
    }
}

TEST(ModelMesh, CeilingUnderAFlatRoof) {
    scene s;
    house& h = s.building;
    rectangle(h, 5, 4);
    build_roof(s, 0);
    h.the_roof.flat_ceiling = 1;
    h.the_roof.rise = 2.0f;
    model_mesh m;

    h.the_roof.ceiling_height = 4.6f;  // above wall height plus rise: no ceiling
    m.build(h);
    EXPECT_TRUE(m.ceiling.empty());

    h.the_roof.ceiling_height = 2.375f;
    m.build(h);
    EXPECT_NEAR(area(m.ceiling), 20.0, 1e-9);
    for (const vornVector& p : m.ceiling) EXPECT_EQ(p.z, 2.375);
    ASSERT_EQ(m.ceiling_outline.size(), 4u);

    // Clearing keeps the last outline.
    m.clear();
    EXPECT_TRUE(m.ceiling.empty());
    EXPECT_EQ(m.ceiling_outline.size(), 4u);

    h.the_roof.flat_ceiling = 0;
    m.build(h);
    EXPECT_TRUE(m.ceiling.empty());
}

TEST(ModelMesh, CeilingCutBySlopingRoof) {
    // Walls 4.0 high at y = 0 and 2.0 high at y = 4, ceiling at 3.0: the low corners move to the
    // middle of the sloping side walls.
    scene s;
    house& h = s.building;
    h.wall_height = 2.0f;
    rectangle(h, 4, 4);
    build_roof(s, 1, static_cast<float>(std::atan(0.5) * 180.0 / M_PI), 1);
    ASSERT_NEAR(wall_at(h, 0)->start_height, 4.0f, 1e-5);
    ASSERT_NEAR(wall_at(h, 1)->start_height, 2.0f, 1e-5);
    h.the_roof.flat_ceiling = 1;
    h.the_roof.ceiling_height = 3.0f;
    model_mesh m;
    m.build(h);
    ASSERT_EQ(m.ceiling_outline.size(), 4u);
    expect_point(m.ceiling_outline[0], 0, 0, 3);
    expect_point(m.ceiling_outline[1], 0, 2, 3);
    expect_point(m.ceiling_outline[2], 4, 2, 3);
    expect_point(m.ceiling_outline[3], 4, 0, 3);
    EXPECT_NEAR(area(m.ceiling), 8.0, 1e-5);
}

TEST(ModelMesh, NoCeilingAtOrAboveTheRidge) {
    scene s;
    house& h = s.building;
    rectangle(h, 10, 4);
    auto& r = h.the_roof;
    r.type = 2;
    r.pitch = 45.0f;
    r.ridge_height = 3.0f;
    r.ridge = {{0, 2, 3}, {10, 2, 3}};
    ASSERT_TRUE(r.build(s, true));
    r.flat_ceiling = 1;
    r.ceiling_height = 3.0f;
    model_mesh m;
    m.build(h);
    EXPECT_TRUE(m.ceiling.empty());
    // Below the ridge the section through the roof is the ceiling: 1 m either side of it.
    r.ceiling_height = 2.0f;
    m.build(h);
    EXPECT_NEAR(area(m.ceiling), 20.0, 1e-5);
}

TEST(ModelMesh, OverhangStripsBreakAtOpenings) {
    house h;
    rectangle(h, 4, 4);
    wall* south = wall_at(h, 3);
    // The strip of a wall from (0,0) to (4,0) reaching out to its eave line y = -0.5.
    std::swap(south->start_x, south->end_x);
    south->eave_line[0] = vornVector(-0.5, -0.5, 0);
    south->eave_line[1] = vornVector(4.5, -0.5, 0);
    h.has_overhang = 1;
    h.overhang_height = 2.0f;
    model_mesh m;
    wall* keep = h.outer_walls;
    h.outer_walls = south;
    wall* after = south->next;
    south->next = nullptr;

    m.build_overhang(h);
    EXPECT_NEAR(area(m.overhang), (4.0 + 5.0) / 2 * 0.5, 1e-9);

    facade_window(*south, 1, 1.5f, 1, 1);
    m.build_overhang(h);
    // Pieces (0,0)-(1,0)-(1,-0.5)-(-0.5,-0.5) and (2,0)-(4,0)-(4.5,-0.5)-(2,-0.5).
    EXPECT_NEAR(area(m.overhang), (1.0 + 1.5) / 2 * 0.5 + (2.0 + 2.5) / 2 * 0.5, 1e-9);
    for (const vornVector& p : m.overhang) EXPECT_EQ(p.z, 2.0);
    EXPECT_EQ(area_where(m.overhang,
                         [](const vornVector& a, const vornVector& b, const vornVector& c) {
                             return a.x > 1.0 && a.x < 2.0 && b.x > 1.0 && b.x < 2.0 && c.x > 1.0 &&
                                    c.x < 2.0;
                         }),
              0.0);

    south->next = after;
    h.outer_walls = keep;
}

TEST(ModelMesh, CustomObjectBox) {
    house h;
    custom_object c;
    c.x = 1, c.y = 2, c.z = 0;
    c.length = 2, c.height = 3, c.thickness = 1, c.rotation = 90;
    h.custom_objects.push_back(c);
    model_mesh m;
    m.build(h);
    ASSERT_EQ(m.custom_objects.size(), 1u);
    const custom_object_mesh& o = m.custom_objects[0];
    ASSERT_EQ(o.triangles.size(), 36u);
    EXPECT_NEAR(o.centre[0], 1, 1e-6);
    EXPECT_NEAR(o.centre[1], 2, 1e-6);
    EXPECT_NEAR(o.centre[2], 1.5, 1e-6);
    EXPECT_NEAR(o.size[0], 1, 1e-6);
    EXPECT_NEAR(o.size[1], 2, 1e-6);
    EXPECT_NEAR(o.size[2], 3, 1e-6);
    EXPECT_EQ(o.angle, 90.0f);
    for (const vornVector& p : o.triangles) {
        EXPECT_TRUE(std::fabs(std::fabs(p.x - 1) - 0.5) < 1e-6);
        EXPECT_TRUE(std::fabs(std::fabs(p.y - 2) - 1.0) < 1e-6);
    }
    EXPECT_NEAR(area(o.triangles), 2 * (2 * 1 + 2 * 3 + 1 * 3), 1e-5);
}

// ---------------------------------------------------------------------------------------------
// Wall surfaces and facade products

TEST(ModelMesh, OuterWallHoleForAWindow) {
    struct wall_case {
        const char* what;
        float x0, x1;
        float window_x;
        double hole_lo, hole_hi;
    };
    const wall_case cases[] = {
        {"forwards", 0, 4, 1, 1.0, 2.2},
        {"reversed", 4, 0, 1, 1.8, 3.0},
        {"at the start corner", 0, 4, 0, 0.001, 1.2},
    };
    for (const wall_case& c : cases) {
        house h;
        wall* w = add_wall(h, c.x0, 0, c.x1, 0, 0.25f);
        w->start_height = w->end_height = 2.5f;
        facade_window(*w, c.window_x, 0.9f, 1.2f, 1.4f);
        model_mesh m;
        // The model checks keep products off the wall's edges; the mesh moves a side that still
        // reaches a corner 1 mm off it.
        const unsigned char checks = model_checks_enabled;
        if (c.window_x == 0) model_checks_enabled = 0;
        m.build_outer_wall(h, *w);
        model_checks_enabled = checks;
        const double hole = (c.hole_hi - c.hole_lo) * 1.4;
        EXPECT_NEAR(area(m.outer_walls), 10.0 - hole, 1e-5) << c.what;
        for (const vornVector& p : m.outer_walls) EXPECT_EQ(p.y, 0.0) << c.what;
        for (std::size_t t = 0; t < m.outer_walls.size() / 3; ++t) {
            const vornVector g = centroid(m.outer_walls, t);
            EXPECT_FALSE(g.x > c.hole_lo && g.x < c.hole_hi && g.z > 0.9 && g.z < 2.3) << c.what;
        }
        // The hole's edges are vertices of the surface.
        auto has = [&m](double x, double z) {
            return std::any_of(m.outer_walls.begin(), m.outer_walls.end(), [&](const vornVector& p) {
                return std::fabs(p.x - x) < 1e-5 && std::fabs(p.z - z) < 1e-5;
            });
        };
        EXPECT_TRUE(has(c.hole_lo, 0.9) && has(c.hole_hi, 2.3)) << c.what;
    }
}

TEST(ModelMesh, RevealsLineTheWindowOpening) {
    house h;
    wall* w = add_wall(h, 0, 0, 4, 0, 0.3f);
    w->start_height = w->end_height = 2.5f;
    facade_window(*w, 1, 0.9f, 1.2f, 1.4f);
    model_mesh m;
    m.build_wall_openings(h, *w);
    ASSERT_EQ(m.facade_window_linings.size(), 24u);
    const triangle_list& l = m.facade_window_linings;
    expect_point(l[0], 1, 0, 0.9, "sill");
    expect_point(l[1], 2.2, 0, 0.9, "sill");
    expect_point(l[2], 2.2, 0.3, 0.9, "sill");
    expect_point(l[3], 2.2, 0.3, 0.9, "sill");
    expect_point(l[4], 1, 0.3, 0.9, "sill");
    expect_point(l[5], 1, 0, 0.9, "sill");
    EXPECT_NEAR(area(l), 2 * (1.2 + 1.4) * 0.3, 1e-5);

    // The same window on the wall running the other way: its near lower corner at (3, 0, 0.9),
    // the reveals reaching to y = -0.3.
    house g;
    wall* r = add_wall(g, 4, 0, 0, 0, 0.3f);
    r->start_height = r->end_height = 2.5f;
    facade_window(*r, 1, 0.9f, 1.2f, 1.4f);
    model_mesh n;
    n.build_wall_openings(g, *r);
    ASSERT_EQ(n.facade_window_linings.size(), 24u);
    expect_point(n.facade_window_linings[0], 3, 0, 0.9);
    expect_point(n.facade_window_linings[1], 1.8, 0, 0.9);
    expect_point(n.facade_window_linings[2], 1.8, -0.3, 0.9);
}

TEST(ModelMesh, ProductPartsGoToTheListsOfTheirRole) {
    house h;
    wall* w = add_wall(h, 0, 0, 4, 0, 0.3f);
    w->start_height = w->end_height = 2.5f;
    const std::vector<std::string> names{"win_frame glass", "win_frame",  "stone",
                                         "win_flashing",    "win_handle", "win_metal"};
    opening* window = facade_window(*w, 0.5f, 0.9f, 1.0f, 1.2f);
    window->model = parts_model(names);
    // Doors stand 0.01 mm above the floor, inside the wall face that the model checks test.
    opening* door = facade_window(*w, 2.5f, 0.00001f, 1.0f, 2.0f, 0x4 | 0x2);
    door->model = parts_model(names);
    model_mesh m;
    m.build_wall_openings(h, *w);
    EXPECT_EQ(m.outer_wall_windows.size(), 3u);
    EXPECT_EQ(m.outer_wall_window_frames.size(), 3u);
    EXPECT_EQ(m.facade_window_linings.size(), 3u + 24u);  // "stone" and the reveals
    EXPECT_EQ(m.facade_windows_flashing.size(), 3u);
    EXPECT_EQ(m.facade_windows_handle.size(), 3u);
    EXPECT_EQ(m.facade_windows_metal.size(), 3u);
    EXPECT_EQ(m.outer_wall_door.size(), 3u);
    EXPECT_EQ(m.door_frames.size(), 3u);
    EXPECT_EQ(m.door_linings.size(), 3u + 24u);
    EXPECT_EQ(m.door_handle.size(), 3u);
    EXPECT_EQ(m.door_metal.size(), 3u);
    // The model stands on the wall's reference line at the opening's near lower corner and
    // reaches out of the building (the lining depth, 0.2 m, along +y for this wall).
    expect_point(m.outer_wall_windows[0], 0.5, 0.2, 0.9);

    // A wall-mounted roof-window combination: no reveals, its parts in the roof-window lists.
    opening combination;
    combination.kind = 0x200;
    combination.width = 1.0f;
    combination.height = 1.0f;
    combination.model = parts_model(names);
    model_mesh c;
    c.add_facade_product(combination, *w, vornVector(1, 0, 2), vornVector(1, 0, 0), vornVector(0, 0, 1),
                         vornVector(0, 1, 0), vornVector(1, 1, 0.2));
    EXPECT_EQ(c.roof_windows_glass.size(), 3u);
    EXPECT_EQ(c.roof_window_linings.size(), 3u);
    EXPECT_TRUE(c.facade_window_linings.empty());
    EXPECT_EQ(combination.footprint_state, 2);
}

TEST(ModelMesh, InnerWallBecomesASlab) {
    scene s;
    house& h = s.building;
    rectangle(h, 5, 4);
    build_roof(s, 0);
    auto* w = new wall(0, 0, 0);
    w->end_x = 3;
    w->thickness = 0.1f;
    h.append_inner_wall(w);
    model_mesh m;
    m.build_inner_walls(h);
    EXPECT_EQ(w->normal, vornVector(0, 1, 0));
    EXPECT_EQ(w->start_height, 2.5f);
    ASSERT_EQ(m.inner_walls.size(), 16u * 3);
    int back = 0, front = 0;
    for (std::size_t t = 0; t < 16; ++t) {
        const double y0 = m.inner_walls[3 * t].y, y1 = m.inner_walls[3 * t + 1].y,
                     y2 = m.inner_walls[3 * t + 2].y;
        if (std::fabs(y0 + 0.05) < 1e-7 && std::fabs(y1 + 0.05) < 1e-7 && std::fabs(y2 + 0.05) < 1e-7) ++back;
        if (std::fabs(y0 - 0.05) < 1e-7 && std::fabs(y1 - 0.05) < 1e-7 && std::fabs(y2 - 0.05) < 1e-7)
            ++front;
    }
    EXPECT_EQ(back, 2);
    EXPECT_EQ(front, 2);
}

TEST(ModelMesh, DoorwayLeavesNoSillAcrossTheFloor) {
    scene s;
    house& h = s.building;
    rectangle(h, 5, 4);
    build_roof(s, 0);
    auto* w = new wall(0, 2, 0);
    w->end_x = 4;
    w->thickness = 0.125f;
    w->add_hole(wall_hole{1.0, 0.00001, 1.0, 2.0});
    h.append_inner_wall(w);
    model_mesh m;
    m.build_inner_walls(h);
    // Only the zero-height slivers of the centre plane stay at the floor under the doorway.
    const double sill =
        area_where(m.inner_walls, [](const vornVector& a, const vornVector& b, const vornVector& c) {
            const vornVector g = (a + b + c) / 3.0;
            return g.x > 1.0 + 1e-6 && g.x < 2.0 - 1e-6 && a.z < 0.001 && b.z < 0.001 && c.z < 0.001;
        });
    EXPECT_LT(sill, 1e-4);
    // Both faces of the slab: the wall less the doorway.
    const double faces = area_where(m.inner_walls, on_face_plane(1, 2.0, 0.0625));
    EXPECT_NEAR(faces, 2 * (4 * 2.5 - 1.0 * 2.0), 1e-4);
}

TEST(ModelMesh, InnerWallTopUnderTwoSlopes) {
    scene s;
    house& h = s.building;
    rectangle(h, 10, 4);
    auto& r = h.the_roof;
    r.type = 2;
    r.pitch = 45.0f;
    r.ridge_height = 3.0f;
    r.ridge = {{0, 2, 3}, {10, 2, 3}};
    ASSERT_TRUE(r.build(s, true));

    auto* w = new wall(5, 0.5f, 0);
    w->end_y = 3.5f;
    w->thickness = 0.125f;
    h.append_inner_wall(w);
    model_mesh m;
    m.build_inner_walls(h);
    ASSERT_EQ(w->top_points.size(), 1u);
    expect_point(w->top_points[0], 5, 2, 3);
    EXPECT_NEAR(w->start_height, 1.5f, 1e-5);
    EXPECT_NEAR(w->end_height, 1.5f, 1e-5);

    // Outside every face the height is the outer wall's through the point, else the wall height.
    EXPECT_NEAR(roof_height_at(h, 0, 2), 3.0f, 1e-5);
    EXPECT_EQ(roof_height_at(h, 20, 20), h.wall_height);
}

// The same house far from the plan's origin: the roof's faces are found in single precision, and
// 10 km out the inner wall under the ridge lost its peak (it stopped 2 m under the roof).
TEST(ModelMesh, InnerWallTopUnderTwoSlopesFarFromTheOrigin) {
    for (const float at : {0.0f, 1e4f, 1e6f}) {
        scene s;
        house& h = s.building;
        add_wall(h, at, at, at, at + 4);
        add_wall(h, at, at + 4, at + 10, at + 4);
        add_wall(h, at + 10, at + 4, at + 10, at);
        add_wall(h, at + 10, at, at, at);
        h.update_wall_faces();
        auto& r = h.the_roof;
        r.type = 2;
        r.pitch = 45.0f;
        r.ridge_height = 3.0f;
        r.ridge = {{at, at + 2.0, 3}, {at + 10.0, at + 2.0, 3}};
        ASSERT_TRUE(r.build(s, true)) << at;

        auto* w = new wall(at + 5, at + 0.5f, 0);
        w->end_y = at + 3.5f;
        w->thickness = 0.125f;
        h.append_inner_wall(w);
        model_mesh m;
        m.build_inner_walls(h);
        ASSERT_EQ(w->top_points.size(), 1u) << at;
        EXPECT_NEAR(w->top_points[0].z, 3.0, 1e-5) << at;
        EXPECT_NEAR(w->start_height, 1.5f, 1e-5) << at;
        EXPECT_EQ(r.face_at(at + 5.0, at + 3.0), 0) << at;
        EXPECT_EQ(r.face_at(at + 5.0, at + 1.0), 1) << at;
    }
}

// ---------------------------------------------------------------------------------------------
// Roof and roof products

TEST(ModelMesh, FlatRoofWithARoofWindow) {
    scene s;
    house& h = s.building;
    rectangle(h, 4, 4);
    build_roof(s, 0);
    opening* o = roof_window(h, 1, 1, 0.8f, 1.2f);
    model_mesh m;

    std::vector<vornVector> face = h.outline_points();
    std::vector<hole_quad> quads;
    m.add_roof_products(h, face, 0, quads);
    ASSERT_EQ(quads.size(), 1u);
    expect_point(quads[0][0], 1, 1, 2.5);
    expect_point(quads[0][1], 1, 2.2, 2.5);
    expect_point(quads[0][2], 1.8, 2.2, 2.5);
    expect_point(quads[0][3], 1.8, 1, 2.5);
    EXPECT_EQ(o->mount_pitch, 0.0f);
    EXPECT_EQ(o->footprint_state, 1);
    EXPECT_NEAR(o->footprint_width, 0.8f, 1e-6);
    EXPECT_NEAR(o->footprint_length, 1.2f, 1e-6);

    m.build(h);
    for (const vornVector& p : m.roof) EXPECT_EQ(p.z, 2.5);
    EXPECT_NEAR(area(m.roof), 16.0 - 0.96, 1e-5);
    for (std::size_t t = 0; t < m.roof.size() / 3; ++t) {
        const vornVector g = centroid(m.roof, t);
        EXPECT_FALSE(g.x > 1 && g.x < 1.8 && g.y > 1 && g.y < 2.2);
    }
}

// A loaded project's products are placed unchecked until the plan has been drawn: a damaged file
// can put a roof window over the eaves. Its hole crosses the roof's outline; the roof is drawn
// inside the outline without the hole, and the mesh says which product did it.
TEST(ModelMesh, AHoleOverTheRoofsOutlineIsCutAndNamed) {
    scene s;
    house& h = s.building;
    rectangle(h, 4, 4);
    build_roof(s, 0);
    opening* o = roof_window(h, 3.5f, 1, 0.8f, 1.2f);
    o->name = QStringLiteral("Skylight");
    model_mesh m;
    const unsigned char checks = model_checks_enabled;
    model_checks_enabled = 0;
    testing::internal::CaptureStderr();
    m.build(h);
    const std::string told = testing::internal::GetCapturedStderr();
    model_checks_enabled = checks;
    ASSERT_FALSE(m.roof.empty());
    EXPECT_NEAR(area(m.roof), 16.0 - 0.5 * 1.2, 1e-5);
    for (const vornVector& p : m.roof) {
        EXPECT_LE(p.x, 4.0 + 1e-9);
        EXPECT_EQ(p.z, 2.5);
    }
    const std::string remark =
        "the roof: its outline crosses the hole of roof product \"Skylight\"; drawn inside the outline only";
    EXPECT_EQ(m.remarks, std::vector<std::string>{remark});
    EXPECT_NE(told.find("Geometry: " + remark), std::string::npos) << told;
    // Told once: the next build keeps the remark but says nothing more.
    testing::internal::CaptureStderr();
    model_checks_enabled = 0;
    m.build(h);
    model_checks_enabled = checks;
    EXPECT_EQ(testing::internal::GetCapturedStderr().find(remark), std::string::npos);
    EXPECT_EQ(m.remarks.size(), 1u);
}

TEST(ModelMesh, OneSlopeRoofFrameAndPitch) {
    scene s;
    house& h = s.building;
    rectangle(h, 4, 4);
    // Raised from the south wall: the roof rises towards +y with slope 0.5.
    build_roof(s, 1, static_cast<float>(std::atan(0.5) * 180.0 / M_PI), 3);
    const std::vector<vornVector> face = h.outline_points();
    float sx = 0, sy = 0;
    vornVector u, v, n;
    roof_polygon_axes(face, face.size(), sx, sy, u, v, n);
    EXPECT_EQ(sx, 0.0f);
    EXPECT_NEAR(sy, 0.5f, 1e-6);
    EXPECT_EQ(u, vornVector(1, 0, 0));
    expect_point(v, 0, 1 / std::sqrt(1.25), 0.5 / std::sqrt(1.25));

    opening* o = roof_window(h, 1, 1, 0.8f, 1.2f);
    model_mesh m;
    std::vector<vornVector> working = face;
    std::vector<hole_quad> quads;
    m.add_roof_products(h, working, 0, quads);
    ASSERT_EQ(quads.size(), 1u);
    EXPECT_NEAR(o->mount_pitch, -26.565f, 1e-3);
    expect_point(quads[0][0], 1, 1, 2.5 + 0.5);
    expect_point(quads[0][1], 1, 1 + 1.2 / std::sqrt(1.25), 3.0 + 0.6 / std::sqrt(1.25));

    // Falling towards +y (raised from the north wall): the frame turns round and the product's
    // origin moves back so that its hole still starts at its anchor.
    scene s2;
    house& g = s2.building;
    rectangle(g, 4, 4);
    build_roof(s2, 1, static_cast<float>(std::atan(0.5) * 180.0 / M_PI), 1);
    const std::vector<vornVector> face2 = g.outline_points();
    roof_polygon_axes(face2, face2.size(), sx, sy, u, v, n);
    EXPECT_EQ(u, vornVector(-1, 0, 0));
    EXPECT_LT(v.y, 0.0);
    EXPECT_GT(v.z, 0.0);
    roof_window(g, 1, 1, 0.8f, 1.2f);
    std::vector<vornVector> working2 = face2;
    quads.clear();
    m.add_roof_products(g, working2, 0, quads);
    ASSERT_EQ(quads.size(), 1u);
    double lo_x = 1e9, lo_y = 1e9, hi_x = -1e9, hi_y = -1e9;
    for (const vornVector& c : quads[0]) {
        lo_x = std::min(lo_x, c.x);
        lo_y = std::min(lo_y, c.y);
        hi_x = std::max(hi_x, c.x);
        hi_y = std::max(hi_y, c.y);
    }
    EXPECT_NEAR(lo_x, 1.0, 1e-5);
    EXPECT_NEAR(lo_y, 1.0, 1e-5);
    EXPECT_NEAR(hi_x, 1.8, 1e-5);
    EXPECT_NEAR(hi_y, 1.0 + 1.2 / std::sqrt(1.25), 1e-5);
}

TEST(ModelMesh, FlatRoofSystemIsTurnedAboutItsAnchor) {
    scene s;
    house& h = s.building;
    rectangle(h, 4, 4);
    build_roof(s, 0);
    opening* o = roof_window(h, 1, 1, 1.0f, 1.0f, 0x8000);
    o->rotation = 30.0f;
    model_mesh m;
    std::vector<vornVector> face = h.outline_points();
    std::vector<hole_quad> quads;
    m.add_roof_products(h, face, 0, quads);
    ASSERT_EQ(quads.size(), 1u);
    const double c = std::cos(M_PI / 6), sn = std::sin(M_PI / 6);
    expect_point(quads[0][0], 1, 1, 2.5);
    expect_point(quads[0][1], 1 - sn * o->footprint_length, 1 + c * o->footprint_length, 2.5);
    expect_point(quads[0][3], 1 + c * o->footprint_width, 1 + sn * o->footprint_width, 2.5);
}

// The summed triangle area of every surface list of a simple house against its closed form.
TEST(ModelMesh, SurfaceAreasOfASimpleHouse) {
    scene s;
    house& h = s.building;
    const float t = 0.25f, over = 0.25f;
    rectangle(h, 5, 4, t);
    for (wall* w = h.outer_walls; w; w = w->next) w->overhang = over;
    h.update_wall_faces();
    build_roof(s, 0);
    h.the_roof.flat_ceiling = 1;
    h.the_roof.ceiling_height = 2.375f;
    h.has_overhang = 1;
    h.overhang_height = 2.4375f;  // above the windows: unbroken strips
    facade_window(*wall_at(h, 1), 1.0f, 0.75f, 1.25f, 1.5f);
    facade_window(*wall_at(h, 3), 0.5f, 0.75f, 1.5f, 1.25f);
    facade_window(*wall_at(h, 3), 2.5f, 0.00001f, 1.0f, 2.0f, 0x4);
    roof_window(h, 1, 1, 0.75f, 1.25f);
    auto* inner = new wall(2.5f, 0, 0);
    inner->end_y = 4;
    inner->thickness = 0.125f;
    inner->add_hole(wall_hole{1.0, 0.5, 1.0, 1.5});  // a pass-through: doorways leave floor slivers
    h.append_inner_wall(inner);
    custom_object box;
    box.x = 4, box.y = 3, box.length = 0.5f, box.height = 0.75f, box.thickness = 0.25f, box.rotation = 0;
    h.custom_objects.push_back(box);

    model_mesh& m = h.mesh();
    m.build(h);
    const double windows = 1.25 * 1.5 + 1.5 * 1.25;
    const double door = 1.0 * 2.0;
    EXPECT_NEAR(area(m.floor), 20.0, 1e-6);
    EXPECT_NEAR(area(m.ceiling), 20.0, 1e-6);
    EXPECT_NEAR(area(m.roof), 20.0 - 0.75 * 1.25, 1e-6);
    EXPECT_NEAR(area(m.outer_walls), 18.0 * 2.5 - windows - door, 1e-6);
    const double d = t + over;
    EXPECT_NEAR(area(m.overhang), (5 + 2 * d) * (4 + 2 * d) - 20.0, 1e-6);
    EXPECT_NEAR(area(m.facade_window_linings), (2 * (1.25 + 1.5) + 2 * (1.5 + 1.25)) * t, 1e-6);
    EXPECT_NEAR(area(m.door_linings), 2 * (1.0 + 2.0) * t, 1e-6);
    const double faces = area_where(m.inner_walls, on_face_plane(0, 2.5, 0.0625));
    EXPECT_NEAR(faces, 2 * (4 * 2.5 - 1.5), 1e-6);
    ASSERT_EQ(m.custom_objects.size(), 1u);
    EXPECT_NEAR(area(m.custom_objects[0].triangles), 2 * (0.5 * 0.25 + 0.5 * 0.75 + 0.25 * 0.75), 1e-6);
    // Every list is a whole number of triangles.
    for (const triangle_list* l :
         {&m.floor, &m.ceiling, &m.roof, &m.outer_walls, &m.inner_walls, &m.overhang})
        EXPECT_EQ(l->size() % 3, 0u);
    EXPECT_NEAR(h.floor_area(), 20.0f, 1e-4);
}

// A light shaft under a flat roof: the ceiling gets its rectangle as a hole, the shaft's lining is
// stretched down to that rectangle, and the roof's hole lies where the shaft's edges meet the roof.
TEST(ModelMesh, LightShaftFromRoofToCeiling) {
    scene s;
    house& h = s.building;
    rectangle(h, 4, 4);
    build_roof(s, 0);
    h.the_roof.thickness = 0.4f;
    h.the_roof.flat_ceiling = 1;
    h.the_roof.ceiling_height = 2.0f;
    opening* o = roof_window(h, 1, 1, 0.8f, 1.2f, 0x40);
    o->shaft_x = 0.8f, o->shaft_y = 0.8f, o->shaft_width = 1.2f, o->shaft_depth = 1.6f;
    // The shaft's model: a lining box 0.8 by 1.2, its inner corners paired with the outer ones.
    product_model& pm = o->model;
    const float corners[8][3] = {{0, 0, 0},     {0.8f, 0, 0},     {0.8f, 0, 1.2f},     {0, 0, 1.2f},
                                 {0, -0.1f, 0}, {0.8f, -0.1f, 0}, {0.8f, -0.1f, 1.2f}, {0, -0.1f, 1.2f}};
    for (const auto& c : corners) pm.vertices.emplace_back(c[0], c[1], c[2]);
    product_part lining{"win_lining", {}};
    for (const auto& f : {std::array<int, 3>{1, 2, 6}, {1, 6, 5}, {3, 4, 8}, {3, 8, 7}}) {
        product_face face;
        for (int k = 0; k < 3; ++k) face.vertex[k] = f[static_cast<std::size_t>(k)];
        lining.faces.push_back(face);
    }
    pm.groups.push_back({"shaft", {lining}});
    pm.lining_count = 4;
    const std::int32_t inner[4] = {4, 5, 7, 6}, outer[4] = {0, 1, 3, 2};
    std::copy(inner, inner + 4, pm.lining_vertices);
    std::copy(outer, outer + 4, pm.lining_partners);
    pm.high_pair = 2;

    model_mesh& m = h.mesh();
    m.build(h);
    EXPECT_NEAR(area(m.ceiling), 16.0 - 1.2 * 1.6, 1e-6);
    // From the ceiling corner (0.8, 0.8, 2.0) towards the outer lining corner (1, 1, 2.9), meeting
    // the roof at 2.5: five ninths of the way.
    const double k = 5.0 / 9.0;
    expect_point(o->roof_hole[0], 0.8 + 0.2 * k, 0.8 + 0.2 * k, 2.5, "lower left");
    expect_point(o->roof_hole[1], 0.8 + 0.2 * k, 2.4 - 0.2 * k, 2.5, "upper left");
    expect_point(o->roof_hole[2], 2.0 - 0.2 * k, 2.4 - 0.2 * k, 2.5, "upper right");
    expect_point(o->roof_hole[3], 2.0 - 0.2 * k, 0.8 + 0.2 * k, 2.5, "lower right");
    const double hole = (1.2 - 0.4 * k) * (1.6 - 0.4 * k);
    EXPECT_NEAR(area(m.roof), 16.0 - hole, 1e-5);
    // The stretched lining reaches down to the ceiling.
    EXPECT_FALSE(m.roof_window_linings.empty());
    const auto lowest = std::min_element(m.roof_window_linings.begin(), m.roof_window_linings.end(),
                                         [](const vornVector& a, const vornVector& b) { return a.z < b.z; });
    EXPECT_NEAR(lowest->z, 2.0, 1e-6);

    // A shaft placed outside the outline is no product: no holes at all.
    o->x = 10;
    m.build(h);
    EXPECT_NEAR(area(m.ceiling), 16.0, 1e-6);
    EXPECT_NEAR(area(m.roof), 16.0, 1e-6);
}

TEST(ModelMesh, TwoSlopeProductsBelongToTheirFace) {
    scene s;
    house& h = s.building;
    rectangle(h, 10, 4);
    auto& r = h.the_roof;
    r.type = 2;
    r.pitch = 45.0f;
    r.ridge_height = 3.0f;
    r.ridge = {{0, 2, 3}, {10, 2, 3}};
    ASSERT_TRUE(r.build(s, true));
    opening* o = roof_window(h, 4, 0.5f, 0.8f, 1.0f);
    ASSERT_EQ(r.face_at(4.4, 1.0), 1);

    model_mesh m;
    std::vector<hole_quad> quads;
    std::vector<vornVector> north(r.faces[0].begin(), r.faces[0].end());
    m.add_roof_products(h, north, 0, quads);
    EXPECT_TRUE(quads.empty());
    std::vector<vornVector> south(r.faces[1].begin(), r.faces[1].end());
    m.add_roof_products(h, south, 1, quads);
    ASSERT_EQ(quads.size(), 1u);
    EXPECT_NEAR(o->mount_pitch, -45.0f, 1e-4);
    const double k = 1.0 / std::sqrt(2.0);
    expect_point(quads[0][0], 4, 0.5, 1.5);
    expect_point(quads[0][1], 4, 0.5 + k, 1.5 + k);
    expect_point(quads[0][3], 4.8, 0.5, 1.5);

    // The whole roof: both faces less the window's hole in the sloping plane.
    m.build(h);
    EXPECT_NEAR(area(m.roof), 2 * 10 * 2 * std::sqrt(2.0) - 0.8 * 1.0, 1e-5);
}

// Under a one-slope roof steeper than 45 degrees a wall-mounted roof-window combination is set
// into its wall facing into the building; an ordinary window of the same wall keeps facing out.
TEST(ModelMesh, SteepRoofTurnsOnlyTheCombinationRound) {
    scene s;
    house& h = s.building;
    rectangle(h, 4, 4, 0.3f);
    build_roof(s, 1, 50.0f, 3);
    wall* south = wall_at(h, 3);  // from (4, 0) to (0, 0): out of the building is -y
    const std::vector<std::string> names{"glass"};
    opening* window = facade_window(*south, 2.5f, 0.9f, 1.0f, 1.0f);
    window->model = parts_model(names);
    opening* combination = facade_window(*south, 0.5f, 1.5f, 1.0f, 1.0f, 0x200);  // first in the list
    combination->model = parts_model(names);
    combination->lining_depth = 0.2f;
    window->lining_depth = 0.2f;

    // The placement checks of the combination under this roof are not the subject here.
    const unsigned char checks = model_checks_enabled;
    model_checks_enabled = 0;
    model_mesh m;
    m.build_wall_openings(h, *south);
    model_checks_enabled = checks;

    ASSERT_EQ(m.roof_windows_glass.size(), 3u);
    ASSERT_EQ(m.outer_wall_windows.size(), 3u);
    EXPECT_NEAR(m.roof_windows_glass[0].y, 0.2, 1e-6);   // the model's outer side, turned inwards
    EXPECT_NEAR(m.outer_wall_windows[0].y, -0.2, 1e-6);  // facing out of the building
    EXPECT_EQ(m.facade_window_linings.size(), 24u);      // the window's reveals only
    for (const vornVector& p : m.facade_window_linings) EXPECT_TRUE(p.y <= 1e-9 && p.y >= -0.3 - 1e-6);
    EXPECT_EQ(combination->footprint_state, 2);
}
