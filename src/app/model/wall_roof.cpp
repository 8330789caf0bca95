// How the roof meets a wall: the one wall operation that reads the roof the house hands over, so
// that the wall itself needs no roof.

#include <cmath>

#include "house_shell.h"
#include "roof.h"
#include "wall.h"

// Check the result first, then across: a false return may leave every output untouched, and the
// angles are set only when across is true.
bool wall::roof_slope_direction(const house_shell& h, bool& across, float& rise_angle,
                                float& side_angle) const {
    const roof& r = h.the_roof;
    if (r.type == 0) {
        across = true;
        rise_angle = side_angle = 0.0f;
        return true;
    }
    if (r.type == 1) {
        if (!r.raise_wall) return false;
        float sx = 0.0f, sy = 0.0f;
        if (!r.one_slope_direction(h.outer_walls, sx, sy)) {
            across = false;
            return false;
        }
        float slope, px, py;
        // The slope can be judged only when this wall and the raised wall run along the same axis.
        if (runs_along_x() && r.raise_wall->runs_along_x()) {
            slope = sy;
            px = (start_x + end_x) / 2.0f;
            py = (start_y + end_y) / 2.0f - 0.5f;
        } else if (runs_along_y() && r.raise_wall->runs_along_y()) {
            slope = sx;
            px = (start_x + end_x) / 2.0f - 0.5f;
            py = (start_y + end_y) / 2.0f;
        } else {
            across = false;
            return false;
        }
        const float p = r.pitch;
        // The sample point lies 0.5 towards the lower coordinate, so this tells on which side the
        // building is. With pitch 30, the building on that side and a positive slope, both angles
        // are -30.
        if (chain_contains_point(h.outer_walls, px, py)) {
            side_angle = -p;
            rise_angle = slope > 0.0f ? -p : p;
        } else {
            side_angle = p;
            rise_angle = slope > 0.0f ? p : -p;
        }
        across = true;
        return true;
    }

    // Two slopes (and any other type, which has no faces): judge by the face just inside the wall.
    float px, py;
    if (runs_along_y()) {
        py = (start_y + end_y) / 2.0f;
        px = start_x - 0.5f;
        // If the first side is outside, the other is taken without a further test.
        if (!chain_contains_point(h.outer_walls, px, py)) px = start_x + 0.5f;
    } else {
        px = (start_x + end_x) / 2.0f;
        py = start_y - 0.5f;
        if (!chain_contains_point(h.outer_walls, px, py)) py = start_y + 0.5f;
    }
    const std::int32_t face = r.face_at(px, py);
    vornVector origin;
    double dx = 0, dy = 0, dz = 0;
    if (face < 0 || !r.face_orientation(face, origin, dx, dy, dz)) return false;
    auto judge = [&](double run_along, double run_across) {
        // The face must run exactly square to the wall. With dz = 1 and run_across = -1,
        // side_angle is -45 and rise_angle 45, which is never negative here.
        if (run_along != 0.0 || run_across == 0.0) {
            across = false;
        } else {
            const float angle = static_cast<float>(std::atan(dz / run_across) * 180.0 / M_PI);
            side_angle = angle;
            rise_angle = std::fabs(angle);
            across = true;
        }
    };
    if (runs_along_x()) judge(dx, dy);
    if (runs_along_y()) judge(dy, dx);
    return true;
}
