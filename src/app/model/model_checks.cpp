// Model checks: walls along the plan axes that do not cross, a closed outer chain, and products
// and holes that lie inside the wall or roof carrying them without overlapping. The checks marked
// as such answer true while model_checks_enabled is 0 (a project is being loaded).

#include <algorithm>
#include <cmath>

#include "diagnostics.h"
#include "geometry/polygon.h"
#include "house.h"
#include "opening.h"
#include "vorn/messages.h"
#include "wall.h"

namespace {

// Answers whether the walls form a usable plan and whether a product or hole fits where it is. A
// wall's products go through opening_fits, which calls roof_part_fits for the part of a
// combination that lies in the roof; products set in the roof go through placement_valid. Each of
// these two paths also tests for overlap with the other's products, using roof_part_rect and the
// footprint. Results depend on footprint_state: once a product is fitted, its stored footprint
// replaces the nominal size.
constexpr double deg = 3.14159265358979323846 / 180.0;

bool near(float a, float b) {
    return std::fabs(a - b) < 0.001f;
}

// Lower edge and height of the vertical element of a wall-mounted combination, from the wall's
// start height d.
double element_bottom(const opening& o, double d) {
    // With d = 2.5 and extra_height 1.2, an unfitted product starts at 2.5 - (1.2 - 0.4) = 1.7;
    // once fitted with roof_drop 0.18 it starts at 1.48.
    return d - (o.extra_height - (o.footprint_state != 0 ? o.roof_drop : 0.4f));
}

}  // namespace

// Demands that each wall's end is the start of some other wall and its start the end of some
// other, whatever their order in the list. An empty list is not closed.
bool wall::chain_is_closed(const wall* first) {
    if (!first) return false;
    for (const wall* w = first; w; w = w->next) {
        bool has_next = false, has_previous = false;
        for (const wall* o = first; o; o = o->next) {
            // A wall cannot be its own neighbour, so a single wall fails.
            if (o == w) continue;
            has_next = has_next || (near(o->start_x, w->end_x) && near(o->start_y, w->end_y));
            has_previous = has_previous || (near(o->end_x, w->start_x) && near(o->end_y, w->start_y));
        }
        if (!has_next || !has_previous) return false;
    }
    return true;
}

// Uses the walls' start points in list order as the outline, so the list must follow the chain
// from wall to wall.
bool wall::chain_contains_point(const wall* first, float x, float y) {
    std::vector<vornVector> outline;
    for (const wall* w = first; w; w = w->next) outline.emplace_back(w->start_x, w->start_y, 0);
    return polygon::contains_point(outline, vornVector(x, y, 0));
}

// Plan rectangle, given by its smallest corner, of the part that lies in the roof. The length
// along the slope shrinks by the cosine of the pitch: 1.4 at 45 degrees covers 0.99.
plan_rect wall::roof_part_rect(const opening& o) const {
    const double depth = (o.footprint_state != 0 ? o.footprint_length : o.height - o.extra_height) *
                         std::cos(static_cast<double>(o.pitch) * deg);
    if (runs_along_x()) {
        const double b = start_x < end_x ? start_x + o.x : start_x - o.x - o.width;
        plan_rect r{b, start_y, o.width, depth};
        // The roof part lies on the side opposite the wall's normal; with a normal towards +y the
        // rectangle ends at the wall instead of starting there.
        if (normal.y >= 0.0) r.y = start_y - depth;
        return r;
    }
    const double b = start_y < end_y ? start_y + o.x : start_y - o.x - o.width;
    plan_rect r{start_x, b, depth, o.width};
    if (normal.x >= 0.0) r.x = start_x - depth;
    return r;
}

// Requires a level wall top over the product's width, all four plan corners on one roof face or
// inside the house, and no overlap with the products set in the roof.
bool wall::roof_part_fits(const opening& o, const house_shell& h) const {
    if (!model_checks_enabled) return true;
    float left = 0.0f, right = 0.0f;
    o.wall_heights_at_edges(*this, left, right);
    if (std::fabs(left - right) > 0.001f) return false;

    const double depth = (o.footprint_state != 0 ? o.footprint_length : o.height - o.extra_height) *
                         std::cos(static_cast<double>(o.pitch) * deg);
    const bool along_x = runs_along_x();
    double s;
    vornVector corners[4];
    if (along_x) {
        // Probes 2 mm beside the middle of the wall to learn on which side the house lies; s then
        // points inwards.
        s = chain_contains_point(h.outer_walls, (start_x + end_x) / 2.0f, start_y - 0.002f) ? -1.0 : 1.0;
        const double b = start_x < end_x ? start_x + o.x : start_x - o.x - o.width;
        // The rectangle starts 1 mm inside the wall, because a corner exactly on the outline could
        // be judged either way.
        const double y0 = start_y + 0.001 * s, y1 = start_y + (depth + 0.001) * s;
        corners[0] = {b, y0, 0};
        corners[1] = {b + o.width, y0, 0};
        corners[2] = {b + o.width, y1, 0};
        corners[3] = {b, y1, 0};
    } else {
        s = chain_contains_point(h.outer_walls, start_x - 0.002f, (start_y + end_y) / 2.0f) ? -1.0 : 1.0;
        const double b = start_y < end_y ? start_y + o.x : start_y - o.x - o.width;
        const double x0 = start_x + 0.001 * s, x1 = start_x + (depth + 0.001) * s;
        corners[0] = {x0, b, 0};
        corners[1] = {x0, b + o.width, 0};
        corners[2] = {x1, b + o.width, 0};
        corners[3] = {x1, b, 0};
    }
    if (h.the_roof.type == 2) {
        const std::int32_t face = h.the_roof.face_at(corners[0].x, corners[0].y);
        // The first corner fixes the face; the others must lie on the same one, so the product
        // cannot straddle a ridge or hip.
        if (face < 0) return false;
        for (const vornVector& c : corners)
            if (h.the_roof.face_at(c.x, c.y) != face) return false;
    } else {
        for (const vornVector& c : corners)
            if (!chain_contains_point(h.outer_walls, static_cast<float>(c.x), static_cast<float>(c.y)))
                return false;
    }

    const plan_rect part = roof_part_rect(o);
    for (const opening* p = h.the_roof.openings; p; p = p->next) {
        float fx, fy, fw, fd;
        p->footprint(h, fx, fy, fw, fd);
        if (rect_overlaps(part, plan_rect{fx, fy, fw, fd})) return false;
    }
    return true;
}

// Works in the wall's elevation, with x along the wall from its start and y upwards. The opening
// is not const because its width may be trimmed here; while the checks are off it is left
// unchanged.
bool wall::opening_fits(opening& o, const house_shell& h) const {
    if (!model_checks_enabled) return true;
    plan_rect r{o.x, o.y, o.width, o.height};
    const std::vector<vornVector> face = face_outline();
    const double d = start_height;

    if (o.kind & 0x200) {
        bool across = false;
        float rise_angle = 0.0f, side_angle = 0.0f;
        // A combination needs a roof that rises across the wall; one that slopes along it or falls
        // away cannot carry the upper part.
        if (!roof_slope_direction(h, across, rise_angle, side_angle) || !across || rise_angle < 0.0f)
            return false;
        if ((normal.y < 0.0 || normal.x < 0.0) && side_angle < 0.0f) return false;
        double y = element_bottom(o, d);
        if (o.footprint_state == 0) y = std::fabs(y);
        r.y = y;
        // Ends 0.1 mm below the wall's start height so that the rectangle does not touch the top
        // edge: from 1.7 under a top of 2.5 it is 0.7999 high.
        r.height = d - y - 0.0001;
        if (!roof_part_fits(o, h)) return false;
    }

    // The tiny shift is left out near the start of the wall and near the floor, where it could
    // push an opening at the very edge out of the outline.
    if (o.x > 0.5f) r.x -= 1e-6;
    if (o.y > 0.1f) r.y -= 1e-6;
    // Writes to the product: one as wide as the wall is made 0.1 mm narrower and stays so after
    // the check.
    if (std::fabs(o.width - length()) < 0.0001f) o.width -= 0.0001f;

    if (h.the_roof.flat_ceiling != 0 && r.y + r.height > h.the_roof.ceiling_height) return false;
    if (!polygon::contains_rect(face, r)) return false;

    for (const opening* p = openings; p; p = p->next) {
        if (p == &o) continue;
        plan_rect other{p->x, p->y, p->width, p->height};
        // A neighbouring combination occupies the wall from its element's lower edge up to the
        // wall's start height, not its nominal rectangle.
        if (p->kind & 0x200) {
            other.y = element_bottom(*p, d);
            other.height = d - other.y;
        }
        if (rect_overlaps(r, other)) return false;
    }
    return true;
}

// Tests each wall for its direction and then against every other wall for crossing and for overlap
// on the same line. Only a slanted wall is reported by message; an empty list passes.
bool wall::check_chain(const wall* first) {
    if (!model_checks_enabled) return true;
    int number = 1;
    for (const wall* q = first; q; q = q->next, ++number) {
        if (std::fabs(q->start_x - q->end_x) > 0.001f && std::fabs(q->start_y - q->end_y) > 0.001f) {
            vorn_error("Wall #%d (%g,%g) - (%g,%g) is not horizontal or vertical\n", number,
                       static_cast<double>(q->start_x), static_cast<double>(q->start_y),
                       static_cast<double>(q->end_x), static_cast<double>(q->end_y));
            return false;
        }
        for (const wall* p = first; p; p = p->next) {
            if (p == q) continue;
            // Walls cross if their starts and ends lie on opposite sides of each other in both x
            // and y. For (0,2)-(4,2) and (2,0)-(2,5) the products are -4 and -6, so they cross;
            // walls that share an end give 0 and pass.
            if ((q->end_x - p->end_x) * (q->start_x - p->start_x) < -0.001f &&
                (q->start_y - p->start_y) * (q->end_y - p->end_y) < -0.001f)
                return false;
            if (std::fabs(q->start_x - q->end_x) < 0.001f && near(p->start_x, q->start_x) &&
                near(p->end_x, q->start_x)) {
                // Both walls lie on one line, so an end of q strictly between p's ends means
                // overlap: 3 to 6 against 0 to 4 gives (3-4)*(3-0) = -3. A wall enclosing the
                // other is found when the two change roles.
                if ((q->start_y - p->end_y) * (q->start_y - p->start_y) < -0.001f ||
                    (q->end_y - p->end_y) * (q->end_y - p->start_y) < -0.001f)
                    return false;
            }
            if (std::fabs(q->start_y - q->end_y) < 0.001f && near(q->start_y, p->start_y) &&
                near(q->end_y, p->end_y)) {
                if ((q->start_x - p->end_x) * (q->start_x - p->start_x) < -0.001f ||
                    (q->end_x - p->start_x) * (q->end_x - p->end_x) < -0.001f)
                    return false;
            }
        }
    }
    return true;
}

bool house::hole_fits_wall(const wall_hole& hole, const wall& w) const {
    if (!model_checks_enabled) return true;
    std::vector<vornVector> face = w.face_outline();
    // Under a flat ceiling the usable wall ends at the ceiling, so the outline is cut off there
    // before the test.
    if (the_roof.flat_ceiling != 0)
        for (vornVector& p : face) p.z = std::min(p.z, static_cast<double>(the_roof.ceiling_height));
    if (!polygon::contains_rect(face, hole)) return false;
    for (const auto& other : w.holes) {
        // Compared by address, so a hole already in the wall is not tested against itself, while a
        // new one is tested against all of them.
        if (other.get() == &hole) continue;
        if (rect_overlaps(hole, *other)) return false;
    }
    return true;
}

// Checks a product set in the roof: footprint inside the house, pitch within the product's range,
// position relative to the ceiling, one roof face, and no overlap with other products.
bool opening::placement_valid(const house_shell& h) const {
    if (!model_checks_enabled) return true;
    plan_rect r;
    footprint_rect(h, r);
    std::vector<vornVector> outline;
    for (const wall* w = h.outer_walls; w; w = w->next) outline.emplace_back(w->start_x, w->start_y, 0.0);
    if (!footprint_inside(h, outline)) return false;

    const roof& rf = h.the_roof;
    if (rf.type != 0) {
        std::int32_t face = rf.face_at(r.x, r.y);
        // Face 0 supplies a plane for the pitch tests; on roof type 2 the corner test below still
        // rejects a product whose anchor lies on no face.
        if (face < 0) face = 0;
        vornVector o, u, v, n;
        float sx = 0.0f, sy = 0.0f;
        if (rf.face_plane(face, o, u, v, n, sx, sy)) {
            const bool along_x = std::fabs(sx) >= 0.001f;
            const double angle = std::atan(std::fabs(along_x ? sx : sy)) * 57.29578;
            if (angle > max_pitch + 0.001 || angle < min_pitch - 0.001) return false;
            const double slope = along_x ? sx : sy;
            const double origin_p = along_x ? o.x : o.y;
            const double lower = along_x ? x : y;
            // Plan coordinate of the other end along the slope: a length of 1.4 at 45 degrees ends
            // 0.99 beyond the anchor.
            const double upper = lower + std::cos(std::atan(std::fabs(slope))) * (along_x ? width : height);
            auto roof_height = [&](double p) { return o.z + (p - origin_p) * slope; };
            const double hc = rf.ceiling_height;
            if (kind & 0x40) {
                // A light shaft leads down to the ceiling, so both ends of the product must be at
                // ceiling height or above.
                if (roof_height(lower) - hc < 0.0 || roof_height(upper) - hc < 0.0) return false;
                const plan_rect shaft{shaft_x, shaft_y, shaft_width, shaft_depth};
                if (!polygon::contains_rect(outline, shaft)) return false;
                for (const opening* p = rf.openings; p; p = p->next) {
                    if (p == this || !(p->kind & 0x40)) continue;
                    if (rect_overlaps(shaft,
                                      plan_rect{p->shaft_x, p->shaft_y, p->shaft_width, p->shaft_depth}))
                        return false;
                }
            } else if (rf.flat_ceiling != 0) {
                // Without a shaft the product has to open into the room, so both ends must be
                // below the ceiling; exactly at ceiling height is rejected.
                if (!(roof_height(lower) - hc < 0.0) || !(roof_height(upper) - hc < 0.0)) return false;
            }
            if (rf.type == 2) {
                const std::int32_t f0 = rf.face_at(r.x, r.y);
                if (f0 < 0 || rf.face_at(r.x + r.width, r.y) != f0 || rf.face_at(r.x, r.y + r.height) != f0 ||
                    rf.face_at(r.x + r.width, r.y + r.height) != f0)
                    return false;
            }
        }
    }

    for (const opening* p = rf.openings; p; p = p->next) {
        if (p == this) continue;
        plan_rect other;
        p->footprint_rect(h, other);
        if (rect_overlaps(r, other)) return false;
    }
    // Counterpart of the overlap test in roof_part_fits, so a clash shows up whichever of the two
    // products is checked.
    for (const wall* w = h.outer_walls; w; w = w->next)
        for (const opening* p = w->openings; p; p = p->next)
            if ((p->kind & 0x200) && rect_overlaps(w->roof_part_rect(*p), r)) return false;
    return true;
}
