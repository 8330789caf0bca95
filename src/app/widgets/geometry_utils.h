#pragma once
// Small plan-geometry routines that the edit modes share.

#include <cmath>

#include "wall.h"  // distance_2d lives with the walls

// The nearest integer, a fraction of exactly one half rounding down (2.5 gives 2, -1.5 gives -2).
int round_to_int(float x);
int round_to_int_d(double x);

double distance_3d(const double a[3], const double b[3]);

// Distance of (px, py) from the segment a-b. For an axis-aligned segment it is the offset from
// its line, also beyond its ends; otherwise the perpendicular distance while the point lies in
// the segment's bounding box, else the distance to the nearer end.
float point_segment_distance_2d(float ax, float ay, float bx, float by, float px, float py);
double point_segment_distance_2d(double ax, double ay, double bx, double by, double px, double py);

// Walls form singly linked lists (`next`) with the ends start_x/start_y, end_x/end_y and a
// distance_to_point(x, y). The first wall wins a tie; null for an empty list or no match.
template <class Wall, class Accept>
Wall* find_nearest_wall_if(Wall* walls, float x, float y, Accept accept) {
    Wall* nearest = nullptr;
    float best = 0.0f;
    for (Wall* w = walls; w; w = w->next) {
        if (!accept(*w)) continue;
        const float d = w->distance_to_point(x, y);
        if (!nearest || d < best) {
            nearest = w;
            best = d;
        }
    }
    return nearest;
}

template <class Wall>
Wall* find_nearest_wall(Wall* walls, float x, float y) {
    return find_nearest_wall_if(walls, x, y, [](const Wall&) { return true; });
}

template <class Wall>
Wall* find_nearest_horizontal_wall(Wall* walls, float x, float y) {
    return find_nearest_wall_if(walls, x, y,
                                [](const Wall& w) { return std::fabs(w.start_y - w.end_y) < 0.001f; });
}

template <class Wall>
Wall* find_nearest_vertical_wall(Wall* walls, float x, float y) {
    return find_nearest_wall_if(walls, x, y,
                                [](const Wall& w) { return std::fabs(w.start_x - w.end_x) < 0.001f; });
}
