/*
 * Handles drawing and editing of the floor plan: outer walls, inner walls and custom objects, with
 * floor_plan_target deciding which of the three the pointer acts on. A press picks or starts an
 * item, moves shape or drag it, and a release or second press ends the action. drawn_ is the wall
 * in hand, already linked into the house's list, while the scene holds the picked wall and object
 * as plain pointers. These must be cleared or set again whenever the wall lists or the object
 * vector change. Outer wall edits are tried on the real house and rolled back if they break the
 * chain or push items outside.
 */
#include "floor_plan_edit.h"

#include <QApplication>
#include <QDebug>
#include <QWidget>
#include <algorithm>
#include <cmath>

#include "custom_object.h"
#include "diagnostics.h"
#include "floor_plan_toolbox.h"
#include "geometry/polygon.h"
#include "geometry_utils.h"
#include "house.h"
#include "opening.h"
#include "scene.h"
#include "toolbox_widget.h"
#include "user_prompts.h"
#include "wall.h"

namespace {

// Coordinates closer than this count as equal, so small rounding errors do not separate joined
// corners.
constexpr float eps = 0.001f;

bool horizontal(const wall& w) {
    return std::fabs(w.start_y - w.end_y) < eps;
}

}  // namespace

floor_plan_edit::floor_plan_edit(scene* owner) : base_edit(owner) {
    owner->floor_plan_target = outer_walls;
}

floor_plan_edit::~floor_plan_edit() = default;

// Tests the walls themselves and not the step flag, so the answer is right even in the middle of
// an edit.
bool floor_plan_edit::outline_closed() const {
    return wall::chain_is_closed(owner()->building.outer_walls);
}

QString floor_plan_edit::help_text(int step_bits, int sub_mode) {
    // Checked before the sub-mode: until the outline is closed, the drawing instructions are shown
    // whatever the sub-mode is.
    if (!(step_bits & design_step::outline_closed))
        return QObject::tr(
            "<h5>Draw floor plan</h5><ol><li>Click on any point on the grid to start a new "
            "wall.</li><li>Move "
            "the mouse horizontally or vertically and click on the next corner point of the "
            "wall.</li><li>Continue "
            "until external walls form a closed shape.</li></ol>");
    switch (sub_mode) {
        case inner_walls:
            return QObject::tr(
                "<h5>Add inner walls</h5><ol><li>Click and drag the mouse to create a new inner "
                "wall.</li><li>Optionally "
                "enter a new length, height or thickness.</li><li>Select an inner wall and press \"Delete\" "
                "to remove "
                "it.</li></ol>");
        case custom_objects:
            return QObject::tr(
                "<h5>Add custom object</h5><ol><li>Click and drag the mouse to create a new custom "
                "object.</li><li>Enter "
                "numerical values to edit its dimensions, height above the ground and rotation "
                "angle.</li><li>Select a "
                "custom object and press \"Delete\" to remove it.</li>");
        default:
            return QObject::tr(
                "<h5>Modify floor plan</h5><ol><li>Drag the walls or select and enter new wall lengths to "
                "resize the "
                "floor plan.</li><li>Select a wall and enter a numerical value to edit its height or "
                "thickness.</li></ol>");
    }
}

void floor_plan_edit::show_help() {
    scene& s = *owner();
    s.set_information_text(help_text(s.step_flags(), s.floor_plan_target));
}

void floor_plan_edit::refresh_toolbox() {
    if (toolbox_) toolbox_->refresh();
}

void floor_plan_edit::activate() {
    scene& s = *owner();
    // Pointers from an earlier activation are dropped first, since the walls they refer to may be
    // gone.
    drawn_ = nullptr;
    s.hover_wall = nullptr;
    s.floor_plan_target = outer_walls;

    toolbox_.reset();
    toolbox_ = std::make_unique<floor_plan_toolbox>(this, &s, toolbox());
    toolbox_->build();
    toolbox_->outer_button()->click();
    toolbox_->refresh();

    // The section lines appear only once there is a closed outline; finish_outline() switches them
    // on for a plan drawn later.
    s.section_lines_shown = (s.step_flags() & design_step::outline_closed) ? 1 : 0;
    show_help();
}

void floor_plan_edit::select_sub_mode(int sub_mode) {
    scene& s = *owner();
    // A wall still being drawn is only let go here, not removed from the house. The wall selection
    // is dropped on every change, the object selection only when leaving the custom objects.
    drawn_ = nullptr;
    s.floor_plan_target = sub_mode;
    update_view();
    show_help();
    s.current_wall = nullptr;
    if (sub_mode != custom_objects) s.custom_pick = nullptr;
    refresh_toolbox();
}

// --- snapping ------------------------------------------------------------------------------

void floor_plan_edit::snap_outer_point(float& x, float& y) const {
    // Wall ends take precedence over the grid: the nearest end within marker_size_x of the raw
    // pointer position wins, which lets the outline meet its own start exactly even if that corner
    // lies off the grid.
    const scene& s = *owner();
    float gx = x, gy = y;
    s.snap_to_grid(gx, gy);
    const wall* best_wall = nullptr;
    bool best_start = true;
    float best = 0.0f;
    for (const wall* w = s.building.outer_walls; w; w = w->next) {
        // The wall in hand is skipped, otherwise the point would stick to that wall's own moving
        // end.
        if (w == drawn_) continue;
        for (const bool start : {true, false}) {
            const float d =
                start ? distance_2d(x, y, w->start_x, w->start_y) : distance_2d(x, y, w->end_x, w->end_y);
            // The first end is taken unconditionally, so the initial 0 in best is never compared
            // with a distance.
            if (!best_wall || d < best) {
                best_wall = w;
                best_start = start;
                best = d;
            }
        }
    }
    if (best_wall && best <= s.marker_size_x) {
        x = best_start ? best_wall->start_x : best_wall->end_x;
        y = best_start ? best_wall->start_y : best_wall->end_y;
        return;
    }
    x = gx;
    y = gy;
}

bool floor_plan_edit::snap_inner_point(float& x, float& y) const {
    const scene& s = *owner();
    // Inner walls snap to half grid steps. With a grid step of 1, g is 0.5: 0.7 gives q = 1.4 and
    // snaps to 0.5, while 0.8 gives q = 1.6 and snaps to 1.0.
    const float g = s.plan.grid_step / 2.0f;
    auto half = [g](float v) {
        const float q = v / g;
        return (q - std::floor(q) < 0.5f) ? std::floor(q) * g : std::ceil(q) * g;
    };
    float hx = half(x), hy = half(y);
    if (const wall* w = find_nearest_wall(s.building.outer_walls, x, y)) {
        if (point_segment_distance_2d(w->start_x, w->start_y, w->end_x, w->end_y, x, y) < s.marker_size_x) {
            // Near an outer wall the point is shifted a hair against the wall's normal, because a
            // point exactly on the outline is a borderline case for the containment test below.
            hx -= 0.0001f * static_cast<float>(w->normal.x);
            hy -= 0.0001f * static_cast<float>(w->normal.y);
        }
    }
    // On failure x and y keep the caller's values, and the callers ignore the click or move.
    if (!wall::chain_contains_point(s.building.outer_walls, hx, hy)) return false;
    x = hx;
    y = hy;
    return true;
}

// Computes the shift that brings a point to the half grid or to a nearby outer wall, whichever is
// closer on each axis, and returns its length so that the caller can compare two points. With a
// grid step of 1, px = 1.2 first gives ox = -0.2; a vertical wall at 1.3 with normal x of 1 offers
// 0.0999, which is smaller and replaces it.
float floor_plan_edit::inner_snap_offset(float px, float py, float& ox, float& oy) const {
    const scene& s = *owner();
    const float g = s.plan.grid_step / 2.0f;
    auto steps = [g](float v) {
        const float q = v / g;
        const float n = std::floor(q);
        return q - n >= 0.5f ? n + 1.0f : n;
    };
    ox = steps(px) * g - px;
    oy = steps(py) * g - py;
    if (const wall* h = find_nearest_horizontal_wall(s.building.outer_walls, px, py)) {
        qDebug() << "nearest horizontal";
        const float c = h->start_y - py - 0.0001f * static_cast<float>(h->normal.y);
        if (std::fabs(c) < std::fabs(oy)) oy = c;
    }
    if (const wall* v = find_nearest_vertical_wall(s.building.outer_walls, px, py)) {
        qDebug() << "nearest vertical";
        const float c = v->start_x - px - 0.0001f * static_cast<float>(v->normal.x);
        if (std::fabs(c) < std::fabs(ox)) ox = c;
    }
    return std::sqrt(ox * ox + oy * oy);
}

// Places each handle on the wall's face, half the thickness from the middle along the normal, so
// the normal has to be updated first. Run this before inner walls are hit-tested and after they
// are moved. It changes the walls although it is const, because they are reached through the
// owner.
void floor_plan_edit::refresh_inner_handles() const {
    for (wall* w = owner()->building.inner_walls; w; w = w->next) {
        w->update_normal();
        w->handle = vornVector((w->start_x + w->end_x) / 2.0f, (w->start_y + w->end_y) / 2.0f, 0) +
                    w->normal * (0.5 * w->thickness);
    }
}

// The target is a square around the object's centre, with marker_size_y to each side. The object's
// own size plays no part.
bool floor_plan_edit::object_hit(const custom_object& o, float x, float y) const {
    const float my = owner()->marker_size_y;
    return std::fabs(o.x - x) < my && std::fabs(o.y - y) < my;
}

// The handle lies half a grid step beyond the object's edge and turns with it. With a grid step of
// 1 and a thickness of 2, d is 1.5: at 0 degrees the handle is at (x, y + 1.5), at 90 degrees at
// (x - 1.5, y). move_custom_objects() must use the same zero direction and sense of rotation.
bool floor_plan_edit::rotation_handle_hit(const custom_object& o, float x, float y) const {
    const scene& s = *owner();
    const float d = s.plan.grid_step / 2.0f + o.thickness / 2.0f;
    const float t = o.rotation * static_cast<float>(M_PI) / 180.0f;
    const float hx = o.x - std::sin(t) * d, hy = o.y + std::cos(t) * d;
    return std::fabs(hx - x) < s.marker_size_y && std::fabs(hy - y) < s.marker_size_y;
}

void floor_plan_edit::clear_object_picks() {
    owner()->custom_pick = nullptr;
    owner()->custom_pick_2 = nullptr;
}

// --- pointer input -------------------------------------------------------------------------

void floor_plan_edit::on_mouse_left_down(float x, float y, unsigned modifiers) {
    switch (owner()->floor_plan_target) {
        case outer_walls:
            press_outer_walls(x, y, modifiers);
            break;
        case inner_walls:
            press_inner_walls(x, y);
            break;
        case custom_objects:
            press_custom_objects(x, y);
            break;
        default:
            break;
    }
    refresh_toolbox();
}

// Links the new wall at the head of the list at once, so the chain tests see it while it is still
// being drawn. Because of this order the head is the wall drawn last, which press_outer_walls()
// relies on after removing a wall.
void floor_plan_edit::start_outer_wall(float x, float y) {
    scene& s = *owner();
    auto* w = new wall(x, y, s.building.wall_height);
    w->thickness = s.building.wall_thickness;
    w->next = s.building.outer_walls;
    s.building.outer_walls = w;
    drawn_ = w;
    s.current_wall = w;
}

void floor_plan_edit::press_outer_walls(float x, float y, unsigned modifiers) {
    scene& s = *owner();
    house& h = s.building;
    // With a closed outline, or with Ctrl held, a press selects a wall instead of drawing one.
    if (outline_closed() || (modifiers & edit_input::ctrl)) {
        s.current_wall = nullptr;
        const vornVector p(x, y, 0);
        for (wall* w = h.outer_walls; w; w = w->next) {
            if (w->near_handle(p, 2.0f * s.marker_size_y)) {
                s.current_wall = w;
                break;
            }
        }
        // Tells move_outer_walls() what to do: 1 drags the picked wall, 0 stretches the one being
        // drawn.
        s.wall_pick_flag = s.current_wall ? 1 : 0;
        drawn_ = nullptr;
        return;
    }

    float px = x, py = y;
    snap_outer_point(px, py);
    if (!drawn_) {
        // Drawing goes on from the free end of the chain, whichever wall was drawn last.
        float sx = px, sy = py;
        if (h.outer_walls) {
            // This is the fallback; the loop below replaces it with the first wall end that no
            // other wall starts from. For walls (0,0)-(4,0) and (4,0)-(4,3), the end (4,0) is
            // taken by the second wall, so drawing resumes at (4,3).
            h.last_wall_end(sx, sy);
            for (const wall* w = h.outer_walls; w; w = w->next) {
                bool joined = false;
                for (const wall* o = h.outer_walls; o && !joined; o = o->next)
                    joined = o != w && std::fabs(o->start_x - w->end_x) < eps &&
                             std::fabs(o->start_y - w->end_y) < eps;
                if (!joined) {
                    sx = w->end_x;
                    sy = w->end_y;
                    break;
                }
            }
        }
        start_outer_wall(sx, sy);
        drawn_->end_x = px;
        drawn_->end_y = py;
        s.wall_pick_flag = 0;
        return;
    }

    // A further click fixes the wall in hand at the snapped point, straightened to an axis.
    wall* d = drawn_;
    d->end_x = px;
    d->end_y = py;
    d->straighten();
    const bool zero = std::fabs(d->end_x - d->start_x) < eps && std::fabs(d->end_y - d->start_y) < eps;
    // A wall without length, as after a double click on one spot, or one that makes the chain
    // invalid is taken out again instead of being kept.
    if (zero || !wall::check_chain(h.outer_walls)) {
        h.remove_outer_wall(d);
        drawn_ = nullptr;
        s.current_wall = nullptr;
        d = h.outer_walls;  // drawing goes on from the previous wall
    }
    if (outline_closed()) {
        // A click that closes the outline finishes it as a move onto the start would.
        drawn_ = d;
        finish_outline();
        s.current_wall = nullptr;
        return;
    }
    // The next wall starts where the last one ended, so the corners coincide. If the removal left
    // no wall at all, drawing starts afresh at the click.
    if (d)
        start_outer_wall(d->end_x, d->end_y);
    else
        start_outer_wall(px, py);
}

// Turns the closed chain into a finished outline. It is reached from a click as well as from a
// mere move, so it resets the drawing state itself.
void floor_plan_edit::finish_outline() {
    scene& s = *owner();
    house& h = s.building;
    drawn_ = nullptr;
    h.orient_outline();
    // Joining walls may have removed the picked ones.
    s.current_wall = nullptr;
    s.hover_wall = nullptr;
    h.center_on_grid(s.visible_width, s.visible_height, s.plan.grid_step);
    s.set_step_flags(s.step_flags() | design_step::outline_closed);
    s.section_lines_shown = 1;
    // The bounds are refreshed after the house was shifted onto the grid and before its centre is
    // read for the section lines and the camera.
    h.update_bounds();
    s.current_camera.section_x = h.centre[0];
    s.current_camera.section_y = h.centre[1];
    s.current_camera.set_position_x(h.centre[0]);
    s.current_camera.set_position_y(h.centre[1]);
}

// Without a wall in hand, a press selects an existing inner wall or else starts a new one; with
// one in hand, it ends that wall.
void floor_plan_edit::press_inner_walls(float x, float y) {
    scene& s = *owner();
    if (!drawn_) {
        refresh_inner_handles();
        s.current_wall = nullptr;
        const vornVector p(x, y, 0);
        for (wall* w = s.building.inner_walls; w; w = w->next) {
            if (w->near_handle(p, 2.0f * s.marker_size_y)) {
                s.current_wall = w;
                break;
            }
        }
        if (s.current_wall) return;
        float px = x, py = y;
        // A press that has no valid snapped point inside the outline starts nothing.
        if (!snap_inner_point(px, py)) return;
        auto* w = new wall(px, py, s.building.wall_height);
        w->thickness = s.plan.inner_wall_thickness;
        w->next = s.building.inner_walls;
        s.building.inner_walls = w;
        drawn_ = w;
        s.current_wall = w;
        refresh_inner_handles();
        return;
    }
    // While the wall has no length yet, it stays in hand and the click is ignored.
    if (drawn_->length() > 0.0f) {
        drawn_ = nullptr;
        s.current_wall = nullptr;
    }
}

void floor_plan_edit::press_custom_objects(float x, float y) {
    scene& s = *owner();
    // The click that ends the creation only fixes the size; it must not pick or create anything
    // else.
    if (creating_) {
        creating_ = false;
        return;
    }
    moving_ = rotating_ = false;
    custom_object* prev = s.custom_pick;
    // The handle of the object already selected is tested first, so it can be grabbed even where
    // it lies over another object.
    if (prev && rotation_handle_hit(*prev, x, y)) rotating_ = true;
    if (!rotating_) {
        s.custom_pick = nullptr;
        // The loop runs on after a hit, so where centres overlap the object added last is picked.
        for (custom_object& o : s.building.custom_objects) {
            if (object_hit(o, x, y)) {
                s.custom_pick = &o;
                moving_ = true;
            }
        }
    }
    // If an object was selected, a press on empty ground only deselects it; creating a new one
    // takes another press.
    if (!moving_ && !rotating_ && !prev) {
        float px = x, py = y;
        s.snap_to_grid(px, py);
        custom_object o;
        o.x = px;
        o.y = py;
        s.building.custom_objects.push_back(o);
        s.custom_pick = &s.building.custom_objects.back();
        s.custom_pick_2 = nullptr;  // the list may have moved
        creating_ = true;
    }
}

// Counts the inner walls, custom objects and openings that do not fit the outer walls. Callers
// compare the count before and after a change instead of asking for zero, so a house that already
// has something outside can still be edited.
int floor_plan_edit::items_outside(const house& h) {
    const wall* chain = h.outer_walls;
    if (!chain) return 0;
    int count = 0;
    for (const wall* w = h.inner_walls; w; w = w->next) {
        // Sampled along the wall as the tab change checks it, ends just inside.
        const bool along_x = w->runs_along_x();
        const float a = along_x ? w->start_x : w->start_y, b = along_x ? w->end_x : w->end_y;
        const float lo = std::min(a, b) + 0.001f, hi = std::max(a, b) - 0.001f;
        // Eleven points are tested, since both ends can be inside while the middle crosses a
        // recess of the outline. A wall from 0 to 4 is sampled from 0.001 to 3.999 in steps of
        // 0.3998; the last point is hi itself, free of rounding. The wall counts once, however
        // many points fail.
        for (int i = 0; i <= 10; ++i) {
            const float v = i == 10 ? hi : lo + (hi - lo) / 10.0f * static_cast<float>(i);
            const bool in = along_x ? wall::chain_contains_point(chain, v, w->start_y)
                                    : wall::chain_contains_point(chain, w->start_x, v);
            if (!in) {
                ++count;
                break;
            }
        }
    }
    for (const custom_object& o : h.custom_objects)
        if (!wall::chain_contains_point(chain, o.x, o.y)) ++count;
    // Opening positions are measured along their wall, with half a thousandth of tolerance. On a
    // wall of length 4, an opening at 3.2 with width 0.9 ends at 4.1 and is counted.
    for (const wall* w = chain; w; w = w->next)
        for (const opening* o = w->openings; o; o = o->next)
            if (o->x < -0.0005f || o->x + o->width > w->length() + 0.0005f) ++count;
    return count;
}

// Returns false only if the new length would leave more items outside than before, which tells the
// caller that the refusal concerns those items. A length that set_wall_length() rejects is rolled
// back too but returns true.
bool floor_plan_edit::resize_outer_wall(wall* w, float length) {
    house& h = owner()->building;
    // Count and copy are both taken before the change: one is the yardstick, the other the way
    // back.
    const int outside_before = items_outside(h);
    h.save_outer_walls();
    if (!h.set_wall_length(w, length)) {
        h.restore_outer_walls();
    } else if (items_outside(h) > outside_before) {
        h.restore_outer_walls();
        h.update_wall_faces();
        return false;
    }
    return true;
}

void floor_plan_edit::report_refused_wall_change() const {
    user_prompts::current().warning(
        QApplication::activeWindow(), QObject::tr("Obrant"),
        QObject::tr("The outer wall was not changed: inner walls, custom objects or openings would end up "
                    "outside the house. Move or remove them first."));
}

void floor_plan_edit::on_mouse_left_up(float, float, unsigned) {
    scene& s = *owner();
    if (wall_change_refused_) {
        // Cleared before the message is shown, so one drag leads to one warning.
        wall_change_refused_ = false;
        report_refused_wall_change();
    }
    switch (s.floor_plan_target) {
        case inner_walls:
            // Releasing after a drag finishes the inner wall. After a plain click the length is
            // still zero and the wall stays in hand, so it can also be drawn with two clicks.
            if (drawn_ && drawn_->length() > 0.0f) {
                drawn_ = nullptr;
                s.current_wall = nullptr;
            }
            break;
        case custom_objects:
            moving_ = rotating_ = false;
            break;
        default:
            break;
    }
    show_help();
    refresh_toolbox();
}

void floor_plan_edit::on_mouse_move(float x, float y, unsigned modifiers) {
    scene& s = *owner();
    switch (s.floor_plan_target) {
        case outer_walls:
            // A wall being drawn follows the pointer with no button held, while a selected wall
            // moves only with the left button down.
            if (drawn_ || (s.current_wall && (modifiers & edit_input::left_button))) {
                move_outer_walls(x, y);
                refresh_toolbox();
            }
            hover_walls(x, y, modifiers);
            break;
        case inner_walls:
            if (drawn_ || s.current_wall) {
                move_inner_walls(x, y, modifiers);
                refresh_toolbox();
            }
            hover_walls(x, y, modifiers);
            break;
        case custom_objects:
            move_custom_objects(x, y);
            break;
        default:
            break;
    }
}

void floor_plan_edit::move_outer_walls(float x, float y) {
    scene& s = *owner();
    house& h = s.building;
    if (s.wall_pick_flag == 0) {
        if (!drawn_) return;
        float px = x, py = y;
        snap_outer_point(px, py);
        drawn_->end_x = px;
        drawn_->end_y = py;
        drawn_->straighten();
        // The outline is finished as soon as the moving end snaps onto the start, without waiting
        // for a click.
        if (outline_closed()) finish_outline();
    } else {
        wall* w = s.current_wall;
        float px = x, py = y, d = 0.0f;
        // The start of a wall within marker_size_x is preferred to the grid. Otherwise the point
        // is reset from the raw position, as the call may have altered px and py.
        if (!h.snap_to_wall_start(w, x, y, px, py, d) || !(d < s.marker_size_x)) {
            px = x;
            py = y;
            s.snap_to_grid(px, py);
        }
        const int outside_before = items_outside(h);
        h.save_outer_walls();
        // The wall is moved in place and the result judged afterwards. A failed move restores the
        // saved walls, so the wall stays at the last valid position of the drag.
        if (!h.move_outer_wall(w, px, py) || !wall::check_chain(h.outer_walls)) {
            h.restore_outer_walls();
            return;
        }
        if (items_outside(h) > outside_before) {
            h.restore_outer_walls();
            h.update_wall_faces();
            wall_change_refused_ = true;  // told once, when the drag ends
            return;
        }
    }
    h.update_wall_faces();
}

void floor_plan_edit::move_inner_walls(float x, float y, unsigned modifiers) {
    scene& s = *owner();
    const std::vector<vornVector> outline = s.building.outline_points();
    auto inside = [&outline](float px, float py) {
        return polygon::contains_point(outline, vornVector(px, py, 0));
    };
    if (drawn_) {
        wall* d = drawn_;
        const float old_x = d->end_x, old_y = d->end_y;
        float qx = x, qy = y;
        // With the pointer outside the outline, the wall keeps its last valid end.
        if (!snap_inner_point(qx, qy)) return;
        d->end_x = qx;
        d->end_y = qy;
        d->straighten();
        const vornVector a(d->start_x, d->start_y, 0), b(d->end_x, d->end_y, 0);
        // Checked again after straightening, which can shift the end. Crossings are counted too:
        // in an L-shaped house both ends can be inside while the wall between them cuts through
        // the notch.
        if (!inside(d->end_x, d->end_y) || polygon::count_crossings(outline, a, b, 1.0) > 0) {
            d->end_x = old_x;
            d->end_y = old_y;
        }
        refresh_inner_handles();
        return;
    }
    wall* w = s.current_wall;
    if (!w || !(modifiers & edit_input::left_button)) return;
    // The wall is moved so that its middle lies under the pointer.
    const float dx = x - (w->start_x + w->end_x) / 2.0f, dy = y - (w->start_y + w->end_y) / 2.0f;
    float sx = w->start_x + dx, sy = w->start_y + dy, ex = w->end_x + dx, ey = w->end_y + dy;
    float o1x, o1y, o2x, o2y;
    const float l1 = inner_snap_offset(sx, sy, o1x, o1y);
    const float l2 = inner_snap_offset(ex, ey, o2x, o2y);
    // The smaller of the two end offsets is applied to both ends, so the wall snaps without
    // changing its length or direction.
    const float ox = l1 < l2 ? o1x : o2x, oy = l1 < l2 ? o1y : o2y;
    sx += ox, sy += oy, ex += ox, ey += oy;
    if (!inside(sx, sy) || !inside(ex, ey)) {
        // Pull the wall back along itself so that the end outside comes onto the outer wall.
        const float rx = ex - sx, ry = ey - sy;
        for (const wall* o = s.building.outer_walls; o; o = o->next) {
            const float wx = o->end_x - o->start_x, wy = o->end_y - o->start_y;
            const float cross = rx * wy - ry * wx;
            // Parallel walls have no single meeting point, and their cross product near zero would
            // spoil the division below.
            if (!(std::fabs(cross) > 0.001f)) continue;
            // t is the position along the inner wall, 0 at its start and 1 at its end, where it
            // meets the line of the outer wall. For a wall from (-1,0) to (3,0) and an outer wall
            // from (0,0) to (0,4), cross is 16 and t is 0.25. The start is the nearer end, so the
            // whole wall shifts by 1 and its start lands on the outer wall, less a tiny step
            // against the normal.
            const float t = ((o->start_x - sx) * wy - (o->start_y - sy) * wx) / cross;
            if (t < 0.0f || t > 1.0f) continue;
            const float ix = sx + t * rx, iy = sy + t * ry;
            const float bx = t < 0.5f ? sx : ex, by = t < 0.5f ? sy : ey;
            const float mx = ix - bx - 0.00001f * static_cast<float>(o->normal.x);
            const float my = iy - by - 0.00001f * static_cast<float>(o->normal.y);
            sx += mx, sy += my, ex += mx, ey += my;
            break;
        }
    }
    if (!inside(sx, sy) && !inside(ex, ey)) return;
    w->start_x = sx;
    w->start_y = sy;
    w->end_x = ex;
    w->end_y = ey;
    refresh_inner_handles();
}

void floor_plan_edit::move_custom_objects(float x, float y) {
    scene& s = *owner();
    custom_object* o = s.custom_pick;
    bool dragged = false;
    if (moving_ && o) {
        float px = x, py = y;
        s.snap_to_grid(px, py);
        o->x = px;
        o->y = py;
        s.cursor_shape = Qt::SizeAllCursor;
        update_view();
        dragged = true;
    } else if (rotating_ && o) {
        // A quarter turn is subtracted because the handle points along positive y at rotation 0. A
        // pointer straight in that direction gives 0 degrees, one at smaller x gives 90, and one
        // at larger x gives -90, which is wrapped to 270.
        float t = std::atan2(y - o->y, x - o->x) - static_cast<float>(M_PI) / 2.0f;
        if (t < 0.0f) t += 2.0f * static_cast<float>(M_PI);
        if (t > 2.0f * static_cast<float>(M_PI)) t -= 2.0f * static_cast<float>(M_PI);
        o->rotation = t * 180.0f / static_cast<float>(M_PI);
        refresh_toolbox();
        s.cursor_shape = Qt::PointingHandCursor;
        update_view();
        dragged = true;
    } else {
        if (creating_ && o) {
            float px = x, py = y;
            s.snap_to_grid(px, py);
            // The centre stays at the first click and the pointer marks a corner, hence the
            // doubling. With the centre at (2,3) and the pointer at (4,4), the length is 4 and the
            // thickness 2.
            o->length = 2.0f * std::fabs(o->x - px);
            o->thickness = 2.0f * std::fabs(o->y - py);
            refresh_toolbox();
            update_view();
        }
        if (o && rotation_handle_hit(*o, x, y)) {
            s.cursor_shape = Qt::PointingHandCursor;
            return;
        }
    }
    s.custom_pick_2 = nullptr;
    for (custom_object& c : s.building.custom_objects) {
        if (object_hit(c, x, y)) {
            s.custom_pick_2 = &c;
            s.cursor_shape = Qt::SizeAllCursor;
            return;
        }
    }
    // An object being moved or rotated keeps its own cursor even when the pointer is off every
    // centre.
    if (!dragged) s.cursor_shape = Qt::ArrowCursor;
}

void floor_plan_edit::hover_walls(float x, float y, unsigned modifiers) {
    scene& s = *owner();
    wall* head = s.floor_plan_target == outer_walls ? s.building.outer_walls : s.building.inner_walls;
    // Inner walls may have changed since the last move, so their handles are recomputed before the
    // hit test.
    if (s.floor_plan_target == inner_walls) refresh_inner_handles();
    s.hover_wall = nullptr;
    const vornVector p(x, y, 0);
    for (wall* w = head; w; w = w->next) {
        if (w->near_handle(p, 2.0f * s.marker_size_y)) {
            s.hover_wall = w;
            break;
        }
    }
    const wall* shown = s.hover_wall;
    // During a drag the pointer can run ahead of the handle; the selected wall then still
    // determines the cursor.
    if (!shown && (modifiers & edit_input::left_button)) shown = s.current_wall;
    if (!shown)
        s.cursor_shape = Qt::ArrowCursor;
    else
        s.cursor_shape = horizontal(*shown) ? Qt::SizeVerCursor : Qt::SizeHorCursor;
}

// --- keys and the clipboard ----------------------------------------------------------------

void floor_plan_edit::on_key_command(int code) {
    scene& s = *owner();
    house& h = s.building;
    switch (code) {
        case edit_input::key_delete:
            // Deleting an outer wall would open the outline, so the user is offered a new project
            // instead. Answering No leaves everything as it is.
            if (s.current_wall && h.is_outer_wall(s.current_wall)) {
                user_prompts::message_box box(
                    QMessageBox::Question, QString(),
                    QObject::tr("Outer walls cannot be deleted, would you like to start a new project?"),
                    QMessageBox::Yes | QMessageBox::No);
                if (user_prompts::current().ask(QApplication::activeWindow(), box) == QMessageBox::Yes) {
                    // The new project replaces the house and activates this mode afresh.
                    s.request_new_project(true);
                    return;
                }
            } else if (s.current_wall) {
                h.remove_inner_wall(s.current_wall);
                s.current_wall = nullptr;
                s.hover_wall = nullptr;
                drawn_ = nullptr;
                s.mark_modified();
            } else if (custom_object* o = s.custom_pick) {
                // The pick points into the vector, so subtracting data() gives its index. Erasing
                // moves the later objects down, which is why both picks are cleared right after.
                h.custom_objects.erase(h.custom_objects.begin() + (o - h.custom_objects.data()));
                clear_object_picks();
                creating_ = moving_ = rotating_ = false;
                s.mark_modified();
            }
            refresh_toolbox();
            break;
        case edit_input::key_c:
            h.center_on_grid(s.visible_width, s.visible_height, s.plan.grid_step);
            // Centring shifts the house, and the handles of the inner walls have to follow.
            refresh_inner_handles();
            s.mark_modified();
            break;
        case edit_input::key_escape: {
            bool changed = false;
            // While the outline is still open, Escape discards the whole house and the clipboard.
            // With a closed outline it only cancels an object being created or removes the
            // selected inner wall.
            if (!outline_closed()) {
                // Determined before clearing, so that Escape on an empty house does not mark the
                // project as modified.
                changed = h.outer_walls || h.inner_walls || !h.custom_objects.empty() || !h.furniture.empty();
                clip_wall_.reset();
                clip_object_.reset();
                h.clear();
                // Nothing the edit modes picked survives the emptied house.
                s.current_wall = s.hover_wall = s.raise_wall = nullptr;
                s.current_opening = nullptr;
                s.current_hole = nullptr;
                s.current_furniture = nullptr;
                s.roof_pick = nullptr;
                s.wall_pick_flag = 0;
                clear_object_picks();
                creating_ = moving_ = rotating_ = false;
                drawn_ = nullptr;
                refresh_toolbox();
            }
            if (creating_) {
                creating_ = false;
                // The object being created was appended by press_custom_objects(), so it is the
                // last one in the list.
                if (!h.custom_objects.empty()) h.custom_objects.pop_back();
                clear_object_picks();
                changed = true;
            }
            if (s.current_wall && !h.is_outer_wall(s.current_wall)) {
                h.remove_inner_wall(s.current_wall);
                s.current_wall = nullptr;
                s.hover_wall = nullptr;
                drawn_ = nullptr;
                changed = true;
            }
            if (changed) s.mark_modified();
            break;
        }
        default:
            break;
    }
}

void floor_plan_edit::copy() {
    scene& s = *owner();
    // Both clips are emptied first, so at most one is ever set, and copying with nothing selected
    // clears the clipboard.
    clip_wall_.reset();
    clip_object_.reset();
    if (s.floor_plan_target == inner_walls && s.current_wall)
        clip_wall_ = std::make_unique<wall>(*s.current_wall);
    else if (s.floor_plan_target == custom_objects && s.custom_pick)
        clip_object_ = std::make_unique<custom_object>(*s.custom_pick);
}

void floor_plan_edit::paste() {
    float x = 0.0f, y = 0.0f;
    const bool on_canvas = pointer_on_view(x, y);
    paste_at(on_canvas, x, y);
}

void floor_plan_edit::paste_at(bool on_canvas, float x, float y) {
    scene& s = *owner();
    house& h = s.building;
    const float half_step = s.plan.grid_step / 2.0f;
    if (clip_wall_) {
        // The clipboard's wall itself goes into the house, and a copy of it at its new place
        // refills the clipboard below. Repeated pastes away from the canvas therefore step on:
        // with a grid step of 1, the first lands 0.5 to the side, the second 1.0.
        wall* w = clip_wall_.release();
        w->next = h.inner_walls;
        h.inner_walls = w;
        s.current_wall = w;
        if (on_canvas) {
            const float dx = x - (w->start_x + w->end_x) / 2.0f, dy = y - (w->start_y + w->end_y) / 2.0f;
            w->start_x += dx;
            w->end_x += dx;
            w->start_y += dy;
            w->end_y += dy;
        } else {
            w->start_x += half_step;
            w->end_x += half_step;
        }
        clip_wall_ = std::make_unique<wall>(*w);
        refresh_inner_handles();
    } else if (clip_object_) {
        custom_object o = *clip_object_;
        if (on_canvas) {
            s.snap_to_grid(x, y);
            o.x = x;
            o.y = y;
        } else {
            o.x += half_step;
            o.y += half_step;
        }
        h.custom_objects.push_back(o);
        // Appending may move the vector's storage, so the selection is taken from the new last
        // element and the hover pick is dropped.
        s.custom_pick = &h.custom_objects.back();
        s.custom_pick_2 = nullptr;
    } else {
        // An empty clipboard changes nothing, so the project is not marked as modified.
        return;
    }
    update_view();
    s.mark_modified();
}
