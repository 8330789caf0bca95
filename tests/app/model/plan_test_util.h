#pragma once
// A drawn test house for the plan tests: the clockwise rectangle (0,0)-(0,4)-(10,4)-(10,0) with
// 0.3 m walls, and an optional facade window in its bottom wall.

#include "house.h"
#include "opening.h"
#include "wall.h"

inline wall* plan_test_wall(house& h, float x0, float y0, float x1, float y1) {
    auto* w = new wall(x0, y0, 2.5f);
    w->end_x = x1;
    w->end_y = y1;
    w->thickness = 0.3f;
    h.append_outer_wall(w);
    return w;
}

// Returns the bottom wall (10,0)-(0,0).
inline wall* plan_test_rectangle(house& h, bool with_window) {
    plan_test_wall(h, 0, 0, 0, 4);
    plan_test_wall(h, 0, 4, 10, 4);
    plan_test_wall(h, 10, 4, 10, 0);
    wall* bottom = plan_test_wall(h, 10, 0, 0, 0);
    h.update_wall_faces();
    if (with_window) {
        auto* o = new opening();
        o->x = 4.0f;  // from the wall's start at x = 10 towards x = 0
        o->width = 2.0f;
        o->height = 1.2f;
        o->y = 0.9f;
        o->kind = 0x2;
        bottom->add_opening(o);
    }
    return bottom;
}
