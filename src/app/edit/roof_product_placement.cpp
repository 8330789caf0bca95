/*
 * Moves a roof product over the plan and fits its position, direction and pitch to the roof and
 * walls around it. Dragging snaps the product to the grid and the walls; placing snaps it to the
 * walls and the ridge, then takes direction and pitch from the roof face beneath. Both carry the
 * product's shaft rectangle along by the distance the product really moved. An element standing in
 * a wall is fitted separately, from the wall's heights and the roof slope.
 */
#include "roof_product_placement.h"

#include <cmath>

#include "opening.h"
#include "scene.h"
#include "wall.h"

namespace {

constexpr float degrees_per_radian = 57.29577951308232f;

bool horizontal(const wall& w) {
    return std::fabs(w.start_y - w.end_y) < 0.001f;
}

// Of the candidates, in order, the one that moves `from` least; a later one wins only when it is
// strictly nearer.
float least_move(float from, const float (&candidates)[3]) {
    float best = 1e8f, chosen = from;
    for (float c : candidates) {
        if (std::fabs(c - from) < best) {
            best = std::fabs(c - from);
            chosen = c;
        }
    }
    return chosen;
}

void pull_to_wall(const house& h, float& x, float& y) {
    wall* w = find_nearest_wall(h.outer_walls, x, y);
    // The reach is only 0.002, so this merely puts a corner that already lies on a wall exactly on
    // its line.
    if (!w || w->distance_to_point(x, y) >= 0.002f) return;
    if (std::fabs(w->start_x - w->end_x) < 0.001f)
        x = w->start_x;
    else if (horizontal(*w))
        y = w->start_y;
}

// The product turned so that its slope runs along y.
void turn_along_y(opening& o) {
    const float x = o.x, y = o.y, W = o.width, L = o.height;
    const float sx0 = o.shaft_x, sy0 = o.shaft_y, sw = o.shaft_width, sd = o.shaft_depth;
    o.width = L;
    o.height = W;
    o.shaft_width = sd;
    o.shaft_depth = sw;
    // The quarter turn exchanges the shaft's margins. A 1 by 2 product at (0, 0) with a 0.5 by 1
    // shaft at (0.2, 0.3) becomes 2 by 1, with its shaft at (0.7, 0.2); 0.7 was the margin at the
    // far end.
    o.shaft_y = y - (x - sx0);
    o.shaft_x = x - (sd + sy0 - (L + y));
}

// The product turned so that its slope runs along x.
void turn_along_x(opening& o) {
    const float x = o.x, y = o.y, W = o.width, L = o.height;
    const float sx0 = o.shaft_x, sy0 = o.shaft_y, sw = o.shaft_width, sd = o.shaft_depth;
    o.height = W;
    o.width = L;
    o.shaft_depth = sw;
    o.shaft_width = sd;
    // Undoes turn_along_y: the shaft at (0.7, 0.2) in that example returns to (0.2, 0.3).
    o.shaft_y = y - (sw + sx0 - (W + x));
    o.shaft_x = x - (y - sy0);
}

}  // namespace

void drag_roof_product(scene& s, opening& o, float dx, float dy, float w, float d) {
    const house& h = s.building;
    const float x0 = o.x, y0 = o.y;
    const float px = x0 + dx, py = y0 + dy;

    // A built product tilted downwards is drawn shifted by its model's overhang along the slope.
    float ox = 0.0f, oy = 0.0f;
    if (o.footprint_state != 0 && o.pitch < 0.0f) {
        // At a pitch of -60 degrees the cosine is 0.5, so a product 0.5 longer than its footprint
        // length is shifted by -0.25.
        const float u = std::cos(std::fabs(o.pitch) / degrees_per_radian);
        if (o.along_y)
            oy = -u * (o.height - o.footprint_length);
        else
            ox = -u * (o.width - o.footprint_length);
    }

    float ax = px, ay = py, bx = px + w, by = py + d;
    s.snap_to_grid(ax, ay);
    s.snap_to_grid(bx, by);
    pull_to_wall(h, ax, ay);
    pull_to_wall(h, bx, by);

    // The candidates align the near edge, the far edge or the middle. With px = 1.2 and w = 0.8,
    // if the grid moves 1.2 to 1.0 and leaves 2.0, they are 1.0, 1.2 and 1.1; 1.2 wins, as the far
    // edge already fits.
    const float nx = least_move(px, {ax, bx - w, (ax + bx) / 2.0f - w / 2.0f});
    const float ny = least_move(py, {ay, by - d, (ay + by) / 2.0f - d / 2.0f});
    o.x = nx + ox;
    o.y = ny + oy;

    // Keeps a product on the lower face of a two-slope roof off the ridge line itself.
    if (h.the_roof.type == 2 && o.pitch < 0.0f) {
        if (o.along_y)
            o.y -= 1e-4f;
        else
            o.x -= 1e-4f;
    }

    // The shaft moves by the snapped distance, not by dx. A negative shaft coordinate is left
    // alone.
    if (o.shaft_x >= 0.0f) o.shaft_x -= x0 - o.x;
    if (o.shaft_y >= 0.0f) o.shaft_y -= y0 - o.y;
}

void place_roof_product(scene& s, opening& o) {
    house& h = s.building;
    float f0x, f0y, fw, fd;
    // The footprint is taken before and after snapping, and the shaft follows the difference.
    o.footprint(h, f0x, f0y, fw, fd);
    o.snap_to_walls(h, &s);
    snap_to_ridge(o, s);
    float f1x, f1y;
    o.footprint(h, f1x, f1y, fw, fd);
    o.shaft_x -= f0x - f1x;
    o.shaft_y -= f0y - f1y;

    const roof& r = h.the_roof;
    std::int32_t face = r.face_at(o.x, o.y);
    // A product off every face takes its slope from the first one.
    if (face < 0) face = 0;
    vornVector origin, u, v, n;
    float sx = 0.0f, sy = 0.0f;
    if (r.face_plane(face, origin, u, v, n, sx, sy)) {
        float slope;
        // No slope along x means that the face slopes along y. The product is turned only when its
        // direction differs, so placing it again does not turn it back.
        if (std::fabs(sx) < 0.001f) {
            if (!o.along_y) turn_along_y(o);
            o.along_y = 1;
            slope = sy;
        } else {
            if (o.along_y) turn_along_x(o);
            o.along_y = 0;
            slope = sx;
        }
        o.pitch = std::atan(slope) * degrees_per_radian;
    }
    // Comes last, when position, direction and pitch are settled.
    if (o.kind & 0x40) o.update_shaft_rect(h);
}

void snap_to_ridge(opening& o, const scene& s) {
    const house& h = s.building;
    const roof& r = h.the_roof;
    if (r.type != 2) return;
    float x, y, w, d;
    o.footprint(h, x, y, w, d);
    const float reach = 0.3f * s.plan.grid_step;
    const float u = std::cos(std::fabs(o.pitch) / degrees_per_radian);
    for (std::size_t i = 0; i + 1 < r.ridge.size(); ++i) {
        const vornVector& p = r.ridge[i];
        const vornVector& q = r.ridge[i + 1];
        // Only a ridge segment that crosses the product's slope direction can attract it.
        if (std::fabs(p.x - q.x) < 0.001 && !o.along_y) {
            // The near edge goes 0.001 past the ridge, or the far edge stops 0.001 short of it, so
            // that the product stays on one side. The near edge is tried first.
            if (std::fabs(p.x - x) < reach)
                o.x = static_cast<float>(-u * (o.width - o.footprint_length) + p.x + 0.001);
            else if (std::fabs(p.x - (x + w)) < reach)
                o.x = static_cast<float>(p.x - 0.001 - w);
        } else if (std::fabs(p.y - q.y) < 0.001 && o.along_y) {
            if (std::fabs(p.y - y) < reach)
                o.y = static_cast<float>(-u * (o.height - o.footprint_length) + p.y + 0.001);
            else if (std::fabs(p.y - (y + d)) < reach)
                o.y = static_cast<float>(p.y - 0.001 - d);
        }
    }
}

void fit_vertical_element(opening& o, const wall& w, const scene& s) {
    if (!(o.kind & 0x200)) return;
    float pitch = 0.0f;
    bool across = false;
    float rise = 0.0f, side = 0.0f;
    // The pitch stays 0 unless the scene's current wall reports a slope across it; direction and
    // heights come from w.
    if (s.current_wall && s.current_wall->roof_slope_direction(s.building, across, rise, side) && across)
        pitch = rise;
    o.pitch = pitch;
    o.option = 0;
    o.along_y = horizontal(w) ? 1 : 0;
    float left = 0.0f, right = 0.0f;
    o.wall_heights_at_edges(w, left, right);
    o.y = left - o.extra_height;
}
