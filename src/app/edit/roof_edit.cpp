/*
 * Turns mouse and key input over the plan into changes of the house's roof: the wall a one-slope
 * roof rises from, the ridge of a two-slope roof and the overhang of a single wall. While a ridge
 * is drawn, every move sends the pointer through snap_median_point and keeps the result in the
 * scene, and the last ridge point follows it. A click fixes that kept point through
 * add_median_point, so a move has to come before the click. Once the two ends touch different
 * outer walls, the ridge is settled exactly on the wall lines and the tool box is told. The
 * drawing_ flag decides whether a click extends the ridge or looks for an overhang to edit.
 */
#include "roof_edit.h"

#include <QObject>
#include <algorithm>
#include <cmath>

#include "geometry/polygon.h"
#include "geometry_utils.h"
#include "roof_toolbox.h"
#include "scene.h"
#include "wall.h"

namespace {

constexpr int arrow_cursor = 0;       // Qt::ArrowCursor
constexpr int open_hand_cursor = 17;  // Qt::OpenHandCursor

// How far a ridge point is kept inside the outer wall it touches, so that it counts as inside
// the outline.
constexpr double inward = 1e-4;

// Callers take false to mean that the wall runs along y, so the outer walls are expected to be
// axis-parallel.
bool horizontal(const wall& w) {
    return std::fabs(w.start_y - w.end_y) < 0.001f;
}

// Puts the point on the wall's line, just inside the house. Doing it again changes nothing, so
// a point kept inside by one step stays where it is in the next.
void onto_wall_inside(vornVector& p, const wall& w) {
    // Only the coordinate across the wall changes. The normal points out of the house, so a wall
    // at y = 5 with normal.y = 1 puts the point at 4.9999.
    if (horizontal(w))
        p.y = w.start_y - inward * w.normal.y;
    else
        p.x = w.start_x - inward * w.normal.x;
}

double distance(const vornVector& a, const vornVector& b) {
    const double pa[3] = {a.x, a.y, a.z};
    const double pb[3] = {b.x, b.y, b.z};
    return distance_3d(pa, pb);
}

// The callers compare this with 0.01, far more than the inward shift of 1e-4, so a point kept just
// inside still counts as lying on its wall.
float wall_distance(const wall& w, const vornVector& p) {
    return w.distance_to_point(static_cast<float>(p.x), static_cast<float>(p.y));
}

}  // namespace

roof_edit::roof_edit(scene* owner) : base_edit(owner) {}

roof_edit::~roof_edit() = default;

// Only pointers are compared, so a pick left over from a removed wall is not dereferenced; the
// result is then null.
wall* roof_edit::overhang_wall() const {
    // The scene keeps the pick; it is trusted only while it is still one of the outer walls.
    for (wall* w = owner()->building.outer_walls; w; w = w->next)
        if (w == owner()->roof_pick) return w;
    return nullptr;
}

void roof_edit::set_overhang_wall(wall* w) {
    owner()->roof_pick = w;
}

// Types 0, 1 and 2 are the flat, one-slope and two-slope roofs. Any other value, such as the 3
// that the mouse handlers ignore, gets the text for choosing a type.
QString roof_edit::help_text(int roof_type) {
    switch (roof_type) {
        case 0:
            return QObject::tr(
                "<h5>Create a flat roof</h5><ol><li>Adjust the roof thickness by entering a numerical "
                "value.</li><li>Optionally add an overhang by entering a dimension.</li><li>Adjust the "
                "overhang height by entering a numerical value</li></ol>");
        case 1:
            return QObject::tr(
                "<h5>Create a roof with one slope</h5><ol><li>Select the wall from where the roof will be "
                "raised.</li><li>Adjust the roof thickness by entering a numerical value.</li><li>Adjust "
                "the roof pitch(slope angle) by entering a numerical value.</li><li>Optionally add an "
                "overhang by entering a dimension.</li><li>Adjust the overhang height by entering a "
                "numerical value.</li><li>Optionally add a ceiling under the roof by selecting "
                "\"Flat\".</li><li>Adjust the ceiling height entering a numerical value.</li></ol>");
        case 2:
            return QObject::tr(
                "<h5>Create a roof with two slopes</h5><ol><li>Draw a median line by clicking any point on "
                "the external walls and clicking again at the end point.</li><li>Change the median line by "
                "starting over : go to another roof type and then back to the two slope roof and draw a "
                "new median line.</li><li>Adjust the roof thickness by entering a numerical "
                "value.</li><li>Adjust the roof pitch (slope angle) by entering a numerical "
                "value.</li><li>Adjust the median height by entering a numerical value.This does not "
                "affect the roof pitch.</li><li>Optionally add an overhang by entering a "
                "dimension.</li><li>Adjust the overhang height by entering a numerical "
                "value.</li><li>Optionally add a ceiling under the roof by selecting "
                "\"Flat\".</li><li>Adjust the ceiling height by entering a numerical value.</li>");
        default:
            return QObject::tr(
                "<h5>Select a roof type</h5><ol><li>Select between the available roof types:<br>flat roof, "
                "one - slope roof or two - slope roof.</li></ol>");
    }
}

void roof_edit::update_help_text() {
    owner()->set_information_text(help_text(owner()->building.the_roof.type));
}

void roof_edit::activate() {
    scene& s = *owner();
    roof& r = s.building.the_roof;
    s.cursor_shape = arrow_cursor;
    if (r.type == 1) {
        s.current_wall = s.raise_wall;
        r.raise_wall = s.raise_wall;
    }
    set_overhang_wall(nullptr);
    // snap_median_point reads these candidates on each move; they are worked out from the outer
    // walls here, when the mode starts.
    r.ridge_candidates = r.median_line_candidates(s.building.outer_walls);

    // The old tool box is destroyed first; assigning the new one directly would build it while the
    // old one still existed.
    toolbox_.reset();
    toolbox_ = std::make_unique<roof_toolbox>(this, &s, toolbox());

    // The section lines stay hidden while a sloped roof has no faces yet, that is, while its wall
    // or ridge is still to be chosen.
    s.section_lines_shown = ((r.type == 1 || r.type == 2) && r.faces.empty()) ? 0 : 1;
    update_help_text();
    update_view();
}

bool roof_edit::preview_inside() const {
    const scene& s = *owner();
    return polygon::contains_point(s.building.outline_points(), s.roof_pointer);
}

void roof_edit::on_mouse_left_down(float x, float y, unsigned modifiers) {
    (void)modifiers;
    scene& s = *owner();
    roof& r = s.building.the_roof;
    // Each click drops the overhang selection first, so a click away from all the markers
    // deselects.
    set_overhang_wall(nullptr);
    if (r.type == 3) return;

    if (r.type == 1) {
        // A click that misses every wall band keeps the raise wall chosen before.
        if (wall* w = pick_raise_wall(x, y)) {
            s.raise_wall = w;
            r.raise_wall = w;
            s.current_wall = w;
            if (toolbox_) toolbox_->roof_changed();
        }
    }
    // The click position itself is not used for the ridge: the preview point of the last move is.
    if (!drawing_ && r.type == 2 && r.faces.empty() && preview_inside()) drawing_ = true;
    // The click that starts the drawing also passes here, so it fixes the first ridge point as
    // well.
    if (drawing_ && preview_inside()) {
        if (r.type == 0) return;
        if (r.type == 2 && r.faces.empty()) add_median_point();
    }

    // add_median_point clears drawing_ when the ridge is complete, so the completing click goes
    // through this search too.
    if (!drawing_) {
        const double here[3] = {x, y, 0.0};
        for (wall* w = s.building.outer_walls; w; w = w->next) {
            const vornVector mid = (w->eave_line[0] + w->eave_line[1]) * 0.5;
            const double m[3] = {mid.x, mid.y, mid.z};
            // The handle of a wall's overhang is the middle of its eave line. The first wall in
            // list order whose handle is within the marker size wins.
            if (distance_3d(m, here) < s.marker_size_y) {
                set_overhang_wall(w);
                break;
            }
        }
        // Called even when no wall was hit, so that the tool box also follows a cleared selection.
        if (toolbox_) toolbox_->update_overhang();
    }
    s.cursor_shape = drawing_ ? open_hand_cursor : arrow_cursor;
}

// Nothing is committed on release: the moves have already applied the overhang, and the clicks the
// ridge points. Only the cursor is brought up to date.
void roof_edit::on_mouse_left_up(float x, float y, unsigned modifiers) {
    (void)x, (void)y, (void)modifiers;
    scene& s = *owner();
    const int type = s.building.the_roof.type;
    if (type == 0 || type == 3) return;
    s.cursor_shape = drawing_ ? open_hand_cursor : arrow_cursor;
}

// Needs a selected overhang wall, which on_mouse_move checks before it calls this.
void roof_edit::drag_overhang(float x, float y) {
    scene& s = *owner();
    house& h = s.building;
    wall* w = overhang_wall();
    // Beyond the face line, away from the wall, the eave follows the pointer (at most 2 m out);
    // inside it there is no overhang.
    const bool along_x = horizontal(*w);
    const float face = static_cast<float>(along_x ? w->outer_face[0].y : w->outer_face[0].x);
    const float line = along_x ? w->start_y : w->start_x;
    const float p = along_x ? y : x;
    // The side of the face line is found by comparing it with the wall line. With the line at 5.0
    // and the face at 5.3, a pointer at 5.8 gives an overhang of 0.5, one at 9.0 is held to 2.0,
    // and one at 5.1 gives 0.
    const bool beyond = (face < line && p < face) || (face > line && p > face);
    w->overhang = beyond ? std::min(std::fabs(face - p), 2.0f) : 0.0f;

    bool any = false;
    // The flag belongs to the whole house, so all walls are asked: another wall may keep its
    // overhang when this one loses its own.
    for (const wall* o = h.outer_walls; o; o = o->next) any = any || o->overhang > 0.0f;
    h.has_overhang = any ? 1 : 0;
    h.update_wall_offsets();
    // The tool box shows the last value before the selection goes, so that it shows no stale
    // overhang.
    if (toolbox_) toolbox_->update_overhang();
    // When the last overhang is gone the selection goes too, and further moves with the button
    // held no longer reach this method.
    if (!any) set_overhang_wall(nullptr);
    update_view();
    s.mark_modified();
}

void roof_edit::on_mouse_move(float x, float y, unsigned modifiers) {
    scene& s = *owner();
    roof& r = s.building.the_roof;
    if (r.type == 3) return;

    if (overhang_wall() && (modifiers & edit_input::left_button)) {
        drag_overhang(x, y);
    } else {
        // Once the roof has faces, the wall choice and the ridge are settled, and moving the
        // pointer changes neither.
        if (!r.faces.empty()) return;
        if (r.type == 1) {
            s.hover_wall = pick_raise_wall(x, y);
        } else if (r.type == 2) {
            const vornVector q = snap_median_point(vornVector(x, y, r.ridge_height));
            s.roof_pointer = q;
            // The last ridge point is the moving end. It is replaced after snapping, which
            // measures from the fixed vertex before it.
            if (!r.ridge.empty()) r.ridge.back() = q;
        }
    }
    s.cursor_shape = drawing_ ? open_hand_cursor : arrow_cursor;
}

void roof_edit::on_key_command(int code) {
    scene& s = *owner();
    if (code != edit_input::key_escape || s.building.the_roof.type == 3) return;
    // A roof that is already made keeps its ridge; Escape only discards one that is still being
    // drawn.
    if (s.step_flags() & design_step::roof_made) return;
    s.building.the_roof.ridge.clear();
    // Nothing is left to draw on: the next click starts a new ridge.
    drawing_ = false;
    s.cursor_shape = arrow_cursor;
    update_view();
}

wall* roof_edit::pick_raise_wall(float x, float y) const {
    // The band is tested in the plan: with the wall's heights in it, it would stand nearly upright
    // and hold no plan point.
    const vornVector p(x, y, 0.0);
    for (wall* w = owner()->building.outer_walls; w; w = w->next) {
        // The corners go round the band, along the wall line and back along the face line. In
        // another order the outline would cross itself.
        const polygon::points band = {vornVector(w->start_x, w->start_y, 0.0),
                                      vornVector(w->end_x, w->end_y, 0.0),
                                      vornVector(w->outer_face[1].x, w->outer_face[1].y, 0.0),
                                      vornVector(w->outer_face[0].x, w->outer_face[0].y, 0.0)};
        if (polygon::contains_point(band, p)) return w;
    }
    return nullptr;
}

bool roof_edit::median_line_complete() const {
    const scene& s = *owner();
    const std::vector<vornVector>& ridge = s.building.the_roof.ridge;
    if (ridge.empty()) return false;
    auto touched = [&s](const vornVector& p) -> const wall* {
        const wall* w =
            find_nearest_wall(s.building.outer_walls, static_cast<float>(p.x), static_cast<float>(p.y));
        if (!w) return nullptr;
        const double d =
            point_segment_distance_2d(static_cast<double>(w->start_x), static_cast<double>(w->start_y),
                                      static_cast<double>(w->end_x), static_cast<double>(w->end_y), p.x, p.y);
        // The limit is ten times the inward shift, so an end held 1e-4 inside its wall still
        // touches it. The distance is to the wall's segment, not to its endless line.
        return d < 0.001 ? w : nullptr;
    };
    const wall* a = touched(ridge.front());
    const wall* b = touched(ridge.back());
    // A ridge of one point finds the same wall for both ends and so is not complete.
    return a && b && a != b;
}

void roof_edit::align_median_end_to_wall(vornVector& p, vornVector& q) const {
    for (const wall* w = owner()->building.outer_walls; w; w = w->next) {
        double* pp = nullptr;
        double* qq = nullptr;
        double lo = 0.0, hi = 0.0;
        // Each end is compared with the wall's line within 0.01; the pointers then select the
        // coordinate that runs along the wall, so that one set of rules serves both directions.
        if (std::fabs(p.x - w->start_x) < 0.01 && std::fabs(q.x - w->end_x) < 0.01) {
            pp = &p.y;
            qq = &q.y;
            lo = std::min(w->start_y, w->end_y);
            hi = std::max(w->start_y, w->end_y);
        } else if (std::fabs(p.y - w->start_y) < 0.01 && std::fabs(q.y - w->end_y) < 0.01) {
            pp = &p.x;
            qq = &q.x;
            lo = std::min(w->start_x, w->end_x);
            hi = std::max(w->start_x, w->end_x);
        } else {
            continue;
        }
        // For a wall from y = 0 to 8 with p.y = -0.5 and q.y = 3, q.y becomes 0. The comparisons
        // are strict, so an end already at the wall's end stays there, and two ends inside the
        // span are left alone.
        const bool q_within = lo < *qq && *qq < hi;
        const bool p_within = lo < *pp && *pp < hi;
        if (*pp < lo && q_within)
            *qq = lo;
        else if (*pp > hi && q_within)
            *qq = hi;
        else if (*qq < lo && p_within)
            *pp = lo;
        else if (*qq > hi && p_within)
            *pp = hi;
    }
}

vornVector roof_edit::snap_median_point(const vornVector& m) const {
    const scene& s = *owner();
    const house& h = s.building;
    const roof& r = h.the_roof;

    // The nearest candidate ridge running along y and the nearest running along x.
    const roof::segment* along_y = nullptr;
    const roof::segment* along_x = nullptr;
    double best_y = 1e18, best_x = 1e18;
    for (const roof::segment& c : r.ridge_candidates) {
        // The distance is taken from the raw pointer, before the grid has moved it.
        const double d = point_segment_distance_2d(c[0].x, c[0].y, c[1].x, c[1].y, m.x, m.y);
        if (std::fabs(c[0].x - c[1].x) < 0.001) {
            if (d < best_y) best_y = d, along_y = &c;
        } else if (d < best_x) {
            best_x = d, along_x = &c;
        }
    }

    float gx = static_cast<float>(m.x), gy = static_cast<float>(m.y);
    s.snap_to_grid(gx, gy);
    vornVector q(gx, gy, m.z);
    // A candidate ridge beats the grid when it is at least as near to the pointer. For a pointer
    // at x = 2.2, a grid line at 2.0 and a ridge at 2.35, the moves are 0.2 and 0.15, so x becomes
    // 2.35.
    if (along_y && std::fabs((*along_y)[0].x - m.x) <= std::fabs(gx - m.x)) q.x = (*along_y)[0].x;
    if (along_x && std::fabs((*along_x)[0].y - m.y) <= std::fabs(gy - m.y)) q.y = (*along_x)[0].y;

    // Every segment is axis-parallel: it runs along the larger offset from the last fixed vertex.
    const std::vector<vornVector>& ridge = r.ridge;
    // The last entry is the moving end, so the last fixed vertex is the one before it, and there
    // is none until the ridge holds two points.
    const bool has_vertex = ridge.size() >= 2;
    const vornVector v = has_vertex ? ridge[ridge.size() - 2] : vornVector(0, 0, 0);
    bool runs_along_x = false;
    if (has_vertex) {
        // From a vertex at (0, 0), a point at (3, 1) becomes (3, 0). Equal offsets make the
        // segment run along y.
        runs_along_x = std::fabs(v.x - q.x) > std::fabs(v.y - q.y);
        if (runs_along_x)
            q.y = v.y;
        else
            q.x = v.x;
    }

    if (ridge.empty()) {
        // The first point goes onto the nearest outer wall, within its span.
        if (const wall* w =
                find_nearest_wall(h.outer_walls, static_cast<float>(q.x), static_cast<float>(q.y))) {
            const bool along = horizontal(*w);
            double& c = along ? q.x : q.y;
            const double lo = along ? std::min(w->start_x, w->end_x) : std::min(w->start_y, w->end_y);
            const double hi = along ? std::max(w->start_x, w->end_x) : std::max(w->start_y, w->end_y);
            // A point beyond the wall's end is brought back to just within the span, not onto the
            // corner, which two walls share.
            if (c < lo) c = lo + 1e-6;
            if (c > hi) c = hi - 1e-6;
            onto_wall_inside(q, *w);
        }
    } else if (has_vertex && !polygon::contains_point(h.outline_points(), q)) {
        // Beyond the outline the segment stops at the walls it crosses.
        for (const wall* w = h.outer_walls; w; w = w->next) {
            // Only walls at right angles to the segment can stop it.
            if (!runs_along_x && horizontal(*w)) {
                const double lo = std::min(w->start_x, w->end_x), hi = std::max(w->start_x, w->end_x);
                const double wy = w->start_y;
                // Each hit shortens the segment, and the walls after it are tested against the
                // shorter one. The point so ends at the crossing nearest to the fixed vertex,
                // whatever the order of the list.
                if (lo < q.x && q.x < hi && std::min(v.y, q.y) < wy && wy < std::max(v.y, q.y)) {
                    onto_wall_inside(q, *w);
                }
            } else if (runs_along_x && !horizontal(*w)) {
                const double lo = std::min(w->start_y, w->end_y), hi = std::max(w->start_y, w->end_y);
                const double wx = w->start_x;
                if (lo < q.y && q.y < hi && std::min(v.x, q.x) < wx && wx < std::max(v.x, q.x)) {
                    onto_wall_inside(q, *w);
                }
            }
        }
    }

    // A point near a wall goes onto it, just inside.
    const wall* w = nullptr;
    // Once a ridge is begun, only the nearest wall may take the point; for the first point it is
    // the first wall in list order within 0.01.
    if (!ridge.empty()) {
        w = find_nearest_wall(h.outer_walls, static_cast<float>(q.x), static_cast<float>(q.y));
        if (w && !(wall_distance(*w, q) < 0.01f)) w = nullptr;
    } else {
        for (w = h.outer_walls; w && !(wall_distance(*w, q) < 0.01f);) w = w->next;
    }
    if (w) onto_wall_inside(q, *w);
    return q;
}

void roof_edit::add_median_point() {
    scene& s = *owner();
    house& h = s.building;
    std::vector<vornVector>& ridge = h.the_roof.ridge;
    drawing_ = true;
    // The first click stores its point twice, as fixed start and as moving end. With a bend at B
    // the list grows from A, A to A, B on the move, A, B, B on the next click, and A, B, C once
    // the pointer reaches the far wall, where the following click completes it.
    if (ridge.empty()) ridge.push_back(s.roof_pointer);

    if (!median_line_complete()) {
        // The moving end of the next segment.
        ridge.push_back(s.roof_pointer);
        s.mark_modified();
        return;
    }
    drawing_ = false;
    // A moving end that never left the last fixed vertex would leave a segment without length. The
    // size check keeps at least two points.
    if (ridge.size() > 2 && distance(ridge[ridge.size() - 2], ridge.back()) < 0.001) ridge.pop_back();
    // While drawing, points were held 1e-4 inside the walls; the finished ridge has to lie exactly
    // on their lines. Vertices away from every wall stay as they are.
    for (vornVector& p : ridge) {
        const wall* w = h.outer_walls;
        while (w && !(wall_distance(*w, p) < 0.01f)) w = w->next;
        if (!w) continue;
        if (horizontal(*w))
            p.y = w->start_y;
        else
            p.x = w->start_x;
    }
    // Only the first and last segments are aligned, as they hold the ridge's ends. With two points
    // they are the same segment, and one call is enough.
    if (ridge.size() > 1) align_median_end_to_wall(ridge[0], ridge[1]);
    if (ridge.size() > 2) align_median_end_to_wall(ridge[ridge.size() - 2], ridge.back());
    // The tool box is told last, when the ridge points have their final positions.
    if (toolbox_) toolbox_->roof_changed();
    s.mark_modified();
}
