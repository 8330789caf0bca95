#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "diagnostics.h"
#include "house.h"
#include "mesh/model_mesh.h"
#include "opening.h"
#include "scene.h"
#include "vorn/messages.h"
#include "wall.h"

namespace {

struct segment {
    float x0, y0, x1, y1;
};

// A wall list of plan segments; the walls are deleted with the holder.
struct wall_list {
    wall* head = nullptr;
    explicit wall_list(const std::vector<segment>& segments) {
        wall** link = &head;
        for (const segment& s : segments) {
            auto* w = new wall(s.x0, s.y0, 2.5f);
            w->end_x = s.x1;
            w->end_y = s.y1;
            *link = w;
            link = &w->next;
        }
    }
    ~wall_list() {
        while (head) {
            wall* w = head;
            head = w->next;
            delete w;
        }
    }
};

// Collects the renderer core's error messages.
struct error_capture {
    std::vector<std::string> errors;
    error_capture() { vorn_set_message_hook(&error_capture::hook, this); }
    ~error_capture() { vorn_set_message_hook(nullptr, nullptr); }
    static void hook(int level, const char* text, void* user) {
        if (level == VORN_MSG_ERROR) static_cast<error_capture*>(user)->errors.emplace_back(text);
    }
};

// Switches the model checks on for a test and restores the previous state.
struct checks_on {
    unsigned char saved = model_checks_enabled;
    checks_on() { model_checks_enabled = 1; }
    ~checks_on() { model_checks_enabled = saved; }
};

TEST(ModelChecks, WallChains) {
    checks_on on;
    struct Case {
        const char* what;
        std::vector<segment> walls;
        bool ok;
    } cases[] = {
        {"corner", {{0, 0, 4, 0}, {4, 0, 4, 3}}, true},
        {"T junction", {{0, 0, 4, 0}, {2, 0, 2, 3}}, true},
        {"collinear end to end", {{0, 0, 4, 0}, {4, 0, 6, 0}}, true},
        {"X crossing", {{0, 0, 4, 0}, {2, -1, 2, 3}}, false},
        {"overlapping on one line", {{0, 0, 4, 0}, {2, 0, 6, 0}}, false},
        {"overlapping on a vertical line", {{1, 0, 1, 4}, {1, 2, 1, 6}}, false},
        {"nearly horizontal", {{0, 0, 3, 0.0005f}}, true},
        {"slanted", {{0, 0, 3, 0.002f}}, false},
    };
    for (const Case& c : cases) {
        error_capture capture;
        const wall_list list(c.walls);
        EXPECT_EQ(wall::check_chain(list.head), c.ok) << c.what;
    }

    error_capture capture;
    const wall_list slanted({{1, 1, 1, 5}, {0, 0, 3, 0.002f}});
    EXPECT_FALSE(wall::check_chain(slanted.head));
    ASSERT_EQ(capture.errors.size(), 1u);
    EXPECT_EQ(capture.errors[0], "Wall #2 (0,0) - (3,0.002) is not horizontal or vertical\n");

    // While a project is being loaded every gated check passes.
    model_checks_enabled = 0;
    for (const Case& c : cases) {
        const wall_list list(c.walls);
        EXPECT_TRUE(wall::check_chain(list.head)) << c.what;
    }
}

// A clockwise 10 x 4 house with a one-slope roof rising from the south wall.
void sloped_house(scene& s, float pitch) {
    house& h = s.building;
    const segment outline[] = {{0, 0, 0, 4}, {0, 4, 10, 4}, {10, 4, 10, 0}, {10, 0, 0, 0}};
    for (const segment& g : outline) {
        auto* w = new wall(g.x0, g.y0, h.wall_height);
        w->end_x = g.x1;
        w->end_y = g.y1;
        w->thickness = 0.3f;
        h.append_outer_wall(w);
    }
    h.update_wall_faces();
    h.the_roof.type = 1;
    h.the_roof.pitch = pitch;
    s.raise_wall = h.outer_walls->next->next->next;
    h.the_roof.build(s, false);
}

opening* roof_window(house& h, float x, float y) {
    auto* o = new opening;
    o->kind = 0x1;
    o->x = x;
    o->y = y;
    o->width = 0.8f;
    o->height = 1.2f;
    o->min_pitch = 15;
    o->max_pitch = 60;
    o->next = h.the_roof.openings;
    h.the_roof.openings = o;
    return o;
}

TEST(ModelChecks, RoofProductPitchRange) {
    checks_on on;
    struct Case {
        float pitch;
        bool ok;
    } cases[] = {{10, false}, {14.9995f, true}, {30, true}, {60, true}, {61, false}};
    for (const Case& c : cases) {
        scene s;
        sloped_house(s, c.pitch);
        const opening* o = roof_window(s.building, 4, 1);
        EXPECT_EQ(o->placement_valid(s.building), c.ok) << c.pitch;
    }
}

TEST(ModelChecks, RoofProductPlacement) {
    checks_on on;
    scene s;
    sloped_house(s, 30);
    house& h = s.building;
    opening* first = roof_window(h, 2, 1);
    EXPECT_TRUE(first->placement_valid(h));
    opening* outside = roof_window(h, 9.5f, 1);  // reaches over the east wall
    EXPECT_FALSE(outside->placement_valid(h));
    outside->x = 2.5f;  // overlaps the first
    EXPECT_FALSE(outside->placement_valid(h));
    outside->x = 5;
    EXPECT_TRUE(outside->placement_valid(h));
    outside->rotation = -90;  // turned about its corner it leaves the outline below
    outside->y = 0.2f;
    EXPECT_FALSE(outside->placement_valid(h));
    outside->rotation = 0;

    // Under a flat ceiling at 2.5 m a window must lie wholly above it; at y = 0 the roof is at 2.5.
    h.the_roof.flat_ceiling = 1;
    h.the_roof.ceiling_height = 2.5f;
    outside->y = 0.0f;
    EXPECT_FALSE(outside->placement_valid(h));
    outside->y = 1.0f;
    EXPECT_FALSE(outside->placement_valid(h));  // the ceiling must lie above both edges
    h.the_roof.ceiling_height = 5.0f;
    EXPECT_TRUE(outside->placement_valid(h));

    // A light shaft's ceiling rectangle must lie on the floor and its edges above the ceiling.
    h.the_roof.flat_ceiling = 0;
    h.the_roof.ceiling_height = 2.5f;
    opening* shaft = roof_window(h, 7, 0.5f);
    shaft->kind = 0x41;
    shaft->update_shaft_rect(h);
    EXPECT_TRUE(shaft->placement_valid(h));
    opening* second = roof_window(h, 7, 2.1f);
    second->kind = 0x41;
    second->height = 0.5f;
    second->update_shaft_rect(h);
    EXPECT_FALSE(second->placement_valid(h));  // the shafts' ceiling rectangles meet

    model_checks_enabled = 0;
    EXPECT_TRUE(second->placement_valid(h));
}

// The floor's triangles share a diagonal through the middle of the house: a shaft across it lies
// on the floor all the same; one reaching past the north wall does not.
TEST(ModelChecks, LightShaftAcrossTheFloorsTriangles) {
    checks_on on;
    scene s;
    sloped_house(s, 30);
    house& h = s.building;
    h.the_roof.ceiling_height = 2.5f;
    h.mesh().build(h);
    ASSERT_EQ(h.mesh().floor.size(), 6u);
    opening* shaft = roof_window(h, 4.6f, 1.4f);
    shaft->kind = 0x41;
    shaft->update_shaft_rect(h);
    ASSERT_LT(shaft->shaft_x, 5.0f);
    ASSERT_GT(shaft->shaft_x + shaft->shaft_width, 5.0f);
    EXPECT_TRUE(shaft->placement_valid(h));
    shaft->shaft_y = 3.5f;
    EXPECT_FALSE(shaft->placement_valid(h));
}

wall* add_opening(wall* w, float x, float y, float width, float height, std::uint32_t kind = 0x2) {
    auto* o = new opening;
    o->x = x;
    o->y = y;
    o->width = width;
    o->height = height;
    o->kind = kind;
    w->add_opening(o);
    return w;
}

TEST(ModelChecks, ProductsInAWall) {
    checks_on on;
    scene s;
    sloped_house(s, 30);
    house& h = s.building;
    wall* south = h.outer_walls->next->next->next;  // 10 m long, 2.5 m high
    add_opening(south, 1, 0.8f, 1.2f, 1.4f);
    opening* o = south->openings;
    EXPECT_TRUE(south->opening_fits(*o, h));
    o->y = 1.5f;  // its top at 2.9 m sticks out of the wall
    EXPECT_FALSE(south->opening_fits(*o, h));
    model_checks_enabled = 0;
    EXPECT_TRUE(south->opening_fits(*o, h));  // accepted while loading
    model_checks_enabled = 1;
    o->y = 0.8f;

    add_opening(south, 1.5f, 0.5f, 1, 1);
    EXPECT_FALSE(south->opening_fits(*south->openings, h));  // overlaps the first
    south->openings->x = 3;
    EXPECT_TRUE(south->opening_fits(*south->openings, h));

    // Under a flat ceiling lower than the wall the product must end below it.
    h.the_roof.flat_ceiling = 1;
    h.the_roof.ceiling_height = 2.0f;
    EXPECT_FALSE(south->opening_fits(*o, h));
    h.the_roof.flat_ceiling = 0;

    // An opening exactly as wide as its wall becomes 0.1 mm narrower at its first check.
    wall* west = h.outer_walls;
    add_opening(west, 0, 0.5f, 4, 1);
    west->opening_fits(*west->openings, h);
    EXPECT_NEAR(west->openings->width, 3.9999f, 1e-6);
}

TEST(ModelChecks, WallMountedRoofWindow) {
    checks_on on;
    scene s;
    sloped_house(s, 30);
    house& h = s.building;
    wall* south = h.outer_walls->next->next->next;  // the eave wall
    auto* combo = new opening;
    combo->kind = 0x201;
    combo->x = 2;
    combo->width = 0.8f;
    combo->height = 1.6f;
    combo->extra_height = 0.6f;
    combo->pitch = 30;
    south->add_opening(combo);
    EXPECT_TRUE(south->roof_part_fits(*combo, h));
    EXPECT_TRUE(south->opening_fits(*combo, h));
    // Its roof part covers the plan from the wall line into the building.
    const plan_rect part = south->roof_part_rect(*combo);
    EXPECT_NEAR(part.x, 8 - 0.8, 1e-6);  // the wall runs towards -x from x = 10
    EXPECT_NEAR(part.y, 0.0, 1e-6);
    EXPECT_NEAR(part.height, 1.0 * std::cos(M_PI / 6), 1e-6);

    // A roof window over the roof part is refused, and so is the combination.
    opening* over = roof_window(h, 7.5f, 0.3f);
    over->min_pitch = 0;
    EXPECT_FALSE(over->placement_valid(h));
    EXPECT_FALSE(south->roof_part_fits(*combo, h));

    // On the high wall the roof does not rise from the wall: refused.
    wall* north = h.outer_walls->next;
    auto* high = new opening(*combo);
    north->add_opening(high);
    EXPECT_FALSE(north->opening_fits(*high, h));
}

TEST(ModelChecks, HolesInAWall) {
    checks_on on;
    scene s;
    sloped_house(s, 30);
    house& h = s.building;
    auto* inner = new wall(5, 0, 2.5f);
    inner->end_y = 4;
    h.append_inner_wall(inner);
    wall_hole* door = inner->add_hole({1, 0.01, 0.9, 2.1});
    EXPECT_TRUE(h.hole_fits_wall(*door, *inner));
    wall_hole* tall = inner->add_hole({2.5, 0.01, 0.9, 2.6});
    EXPECT_FALSE(h.hole_fits_wall(*tall, *inner));
    tall->height = 2.0;
    EXPECT_TRUE(h.hole_fits_wall(*tall, *inner));
    tall->x = 1.5;  // overlaps the door
    EXPECT_FALSE(h.hole_fits_wall(*tall, *inner));
    tall->x = 2.5;
    h.the_roof.flat_ceiling = 1;
    h.the_roof.ceiling_height = 2.0;
    EXPECT_FALSE(h.hole_fits_wall(*door, *inner));  // the face ends at the ceiling
    model_checks_enabled = 0;
    EXPECT_TRUE(h.hole_fits_wall(*door, *inner));
}

}  // namespace
