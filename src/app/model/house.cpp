/*
 * Holds a house's outer and inner walls as owned linked lists and edits, measures, reads and
 * writes them. Loading fills the lists, orient_outline then chains the outer walls end to start,
 * makes them clockwise and merges aligned neighbours, and update_wall_faces derives normals, outer
 * faces and eave lines from the result. The wall-moving functions change coordinates of a wall and
 * its neighbours but leave those derived values as they were, so update_wall_faces must follow.
 * The roof's raise_wall points at a wall it does not own and is cleared when outer walls are
 * deleted.
 */
#include "house.h"

#include <algorithm>
#include <cmath>

#include "binary_stream.h"
#include "geometry/polygon.h"
#include "opening.h"
#include "wall.h"

namespace {

// The tolerance applies to each axis on its own: 2.0 and 2.0005 match, 2.0 and 2.002 do not.
bool same_point(float ax, float ay, float bx, float by) {
    return std::fabs(ax - bx) < 0.001f && std::fabs(ay - by) < 0.001f;
}

// The head moves on before each delete, so the list is empty and the caller's pointer null at the
// end.
void delete_list(wall*& head) {
    while (head) {
        wall* w = head;
        head = w->next;
        delete w;
    }
}

void append(wall*& head, wall* w) {
    // Walking the links rather than the walls lets an empty list take the same path as a filled
    // one.
    wall** link = &head;
    while (*link) link = &(*link)->next;
    *link = w;
}

// Unlinks the wall from the list; false when the list does not hold it.
bool unlink(wall*& head, const wall* w) {
    // Compares addresses and reads the wall only once it is found in the list. The wall is not
    // deleted; that is left to the caller.
    for (wall** link = &head; *link; link = &(*link)->next) {
        if (*link == w) {
            *link = w->next;
            return true;
        }
    }
    return false;
}

wall* last_of(wall* head) {
    while (head && head->next) head = head->next;
    return head;
}

// Null both for the first wall and for one that is not in the list, so callers must tell these
// apart if it matters.
wall* previous_of(wall* head, const wall* w) {
    for (wall* p = head; p; p = p->next)
        if (p->next == w) return p;
    return nullptr;
}

bool read_walls(std::istream& in, std::int32_t version, wall*& head) {
    delete_list(head);
    std::int32_t n = 0;
    // A wall record is at least its point count, thickness, overhang and two list counts.
    if (!read_count(in, n, 20)) return false;
    for (std::int32_t i = 0; i < n; ++i) {
        auto* w = new wall(0, 0, 0);
        // The wall joins the list before it is read, so when reading fails it is still owned and
        // gets deleted with the rest.
        append(head, w);
        if (!w->read(in, version)) return false;
    }
    return true;
}

bool write_walls(std::ostream& out, std::int32_t version, const wall* head) {
    std::int32_t n = 0;
    for (const wall* w = head; w; w = w->next) ++n;
    write_value(out, n);
    for (const wall* w = head; w; w = w->next)
        if (!w->write(out, version)) return false;
    return stream_ok(out);
}

// The value on the grid: its floor when the fraction is below one half, else its ceiling.
float grid_steps(float v) {
    // Halves go up, also below zero: 2.4 gives 2, 2.5 gives 3 and -2.5 gives -2.
    const float f = std::floor(v);
    return v - f < 0.5f ? f : std::ceil(v);
}

}  // namespace

house::operator house_shell() const {
    return {outer_walls, the_roof};
}

void house::delete_walls() {
    // May point into the outer list, so it is cleared before the walls are deleted.
    the_roof.raise_wall = nullptr;
    delete_list(outer_walls);
    delete_list(inner_walls);
}

void house::clear() {
    surface_materials.reset_to_defaults();
    the_roof.reset();
    the_roof.clear_openings();
    // Swapping with an empty vector also gives back the memory, which clear() would keep.
    std::vector<custom_object>().swap(custom_objects);
    delete_walls();
    std::vector<std::unique_ptr<furniture_item>>().swap(furniture);
    wall_height = 2.5f;
    wall_thickness = 0.3f;
    overhang_height = 2.5f;
    overhang = 0.0f;
    has_overhang = 0;
    clear_mesh();
    std::vector<wall_backup_entry>().swap(wall_backup);
}

void house::remove_products() {
    the_roof.clear_openings();
    // Takes off the first opening until none is left, which relies on remove_opening unlinking the
    // one it is given.
    for (wall* w = outer_walls; w; w = w->next)
        while (w->openings) w->remove_opening(w->openings);
    furniture.clear();
}

void house::remove_outer_wall(wall* w) {
    // A wall outside the outer list is neither deleted nor otherwise touched.
    if (!unlink(outer_walls, w)) return;
    if (the_roof.raise_wall == w) the_roof.raise_wall = nullptr;
    delete w;
}

void house::remove_inner_wall(wall* w) {
    if (unlink(inner_walls, w)) delete w;
}

// Searches the roof's openings only; an opening that belongs to a wall is left alone.
void house::remove_opening(opening* o) {
    for (opening** link = &the_roof.openings; *link; link = &(*link)->next) {
        if (*link == o) {
            *link = o->next;
            delete o;
            return;
        }
    }
}

bool house::is_outer_wall(const wall* w) const {
    for (const wall* p = outer_walls; p; p = p->next)
        if (p == w) return true;
    return false;
}

// Considers the roof and the outer walls; openings in inner walls do not count.
bool house::has_openings() const {
    if (the_roof.openings) return true;
    for (const wall* w = outer_walls; w; w = w->next)
        if (w->openings) return true;
    return false;
}

// Without outer walls x and y keep the values the caller gave them.
void house::last_wall_end(float& x, float& y) const {
    if (const wall* w = last_of(outer_walls)) {
        x = w->end_x;
        y = w->end_y;
    }
}

// Takes just the start points, since in a chained outline each wall's end is the next one's start.
// The walls must therefore be in chained order.
std::vector<vornVector> house::outline_points() const {
    std::vector<vornVector> points;
    for (const wall* w = outer_walls; w; w = w->next)
        points.emplace_back(w->start_x, w->start_y, w->start_height);
    return points;
}

void house::append_outer_wall(wall* w) {
    append(outer_walls, w);
}

void house::append_inner_wall(wall* w) {
    append(inner_walls, w);
}

// For each wall, the first later wall that starts at its end is moved directly behind it: A, C, B
// becomes A, B, C when B starts where A ends. Earlier walls are not searched, so a closed outline
// does not loop back, and a wall without a successor leaves the order as it is.
void house::chain_outer_walls() {
    for (wall* w = outer_walls; w; w = w->next) {
        wall* before = w;
        for (wall* c = w->next; c; before = c, c = c->next) {
            if (!same_point(c->start_x, c->start_y, w->end_x, w->end_y)) continue;
            if (c != w->next) {
                // before is the wall just ahead of c; c is taken out there and put back right
                // after w.
                before->next = c->next;
                c->next = w->next;
                w->next = c;
            }
            break;
        }
    }
}

void house::orient_outline() {
    // The clockwise test takes start points in list order, so the walls have to be chained first.
    chain_outer_walls();
    std::vector<vornVector> outline;
    for (const wall* w = outer_walls; w; w = w->next) outline.emplace_back(w->start_x, w->start_y, 0);
    if (!polygon::is_clockwise(outline)) {
        for (wall* w = outer_walls; w; w = w->next) {
            std::swap(w->start_x, w->end_x);
            std::swap(w->start_y, w->end_y);
            std::swap(w->start_height, w->end_height);
        }
        // Swapping the ends reverses the direction of travel, and the old list order no longer
        // runs end to start.
        chain_outer_walls();
    }
    merge_outer_walls();
}

void house::merge_outer_walls() {
    for (wall* w = outer_walls; w;) {
        // The next wall is fetched first, because remove_outer_wall may delete this one.
        wall* next = w->next;
        if (w->length() < 0.001f) remove_outer_wall(w);
        w = next;
    }
    // Absorbed walls are collected and removed after the loops, which still walk over them. One
    // wall can be absorbed twice: for pieces 0-5, 5-10 and 10-15 the first takes both others, then
    // the second takes the third again, so mark keeps each wall once.
    std::vector<wall*> marked;
    auto mark = [&marked](wall* r) {
        if (std::find(marked.begin(), marked.end(), r) == marked.end()) marked.push_back(r);
    };
    for (wall* q = outer_walls; q; q = q->next) {
        for (wall* r = outer_walls; r; r = r->next) {
            // A wall never merges into itself.
            if (r == q) continue;
            const bool q_start_on_r_end = same_point(q->start_x, q->start_y, r->end_x, r->end_y);
            const bool r_start_on_q_end = same_point(r->start_x, r->start_y, q->end_x, q->end_y);
            if (q->runs_along_x() && r->runs_along_x()) {
                // The wall q grows over its neighbour r, and r is dropped later. Only walls along
                // the same axis merge, so corners are kept.
                if (q_start_on_r_end) {
                    q->start_x = r->start_x;
                    mark(r);
                } else if (r_start_on_q_end) {
                    q->end_x = r->end_x;
                    mark(r);
                }
            } else if (q->runs_along_y() && r->runs_along_y()) {
                if (q_start_on_r_end) {
                    q->start_y = r->start_y;
                    mark(r);
                } else if (r_start_on_q_end) {
                    q->end_y = r->end_y;
                    mark(r);
                }
            }
        }
    }
    for (wall* r : marked) remove_outer_wall(r);
}

void house::update_wall_faces() {
    if (!outer_walls) return;
    const bool closed = wall::chain_is_closed(outer_walls);
    for (wall* w = outer_walls; w; w = w->next) {
        w->update_normal();
        // Probes a point 0.1 off the wall's middle along its normal. If that lies inside the
        // outline the normal points inward and is turned round, so it ends up facing out whichever
        // way the wall runs.
        const float px = (w->start_x + w->end_x) / 2.0f + 0.1f * static_cast<float>(w->normal.x);
        const float py = (w->start_y + w->end_y) / 2.0f + 0.1f * static_cast<float>(w->normal.y);
        if (wall::chain_contains_point(outer_walls, px, py)) w->normal = -w->normal;
    }
    wall* last = last_of(outer_walls);
    // Starting with the last wall gives the first wall a predecessor, which closes the corner
    // between them.
    wall* prev = last;
    for (wall* w = outer_walls; w; prev = w, w = w->next) {
        const double t = w->thickness;
        const vornVector& n = w->normal;
        w->outer_face[0] = vornVector(w->start_x + t * n.x, w->start_y + t * n.y, t * n.z);
        w->outer_face[1] = vornVector(w->end_x + t * n.x, w->end_y + t * n.y, t * n.z);
        // In a closed outline each end is also pushed out by its neighbour's thickness, so the
        // outer faces meet at the corner. At (0, 0), with normals (0, -1) and (-1, 0) and
        // thickness 0.3, the face point becomes (-0.3, -0.3).
        if (closed) {
            if (prev != w && prev->length() > 0.05f) w->outer_face[0] += prev->normal * prev->thickness;
            const wall* f = (w->next && w->next->length() > 0.05f) ? w->next : outer_walls;
            w->outer_face[1] += f->normal * f->thickness;
        }
        w->handle =
            vornVector((w->start_x + w->end_x) / 2.0f, (w->start_y + w->end_y) / 2.0f, 0) + n * (0.5 * t);
    }
    // Eave lines start from the outer faces and normals, so they are computed last.
    update_wall_offsets();
}

void house::update_wall_offsets() {
    if (!outer_walls) return;
    const bool closed = wall::chain_is_closed(outer_walls);
    wall* last = last_of(outer_walls);
    wall* prev = nullptr;
    for (wall* w = outer_walls; w; prev = w, w = w->next) {
        const vornVector shift = w->normal * w->overhang;
        w->eave_line[0] = w->outer_face[0] + shift;
        w->eave_line[1] = w->outer_face[1] + shift;
        // In an open chain the free ends have no neighbour and move only by their own wall's
        // overhang. In a closed one a corner face point (-0.3, -0.3) with overhangs of 0.5 on both
        // walls moves to (-0.8, -0.8).
        const wall* p = prev ? prev : (closed ? last : nullptr);
        if (p) w->eave_line[0] += p->normal * p->overhang;
        const wall* f = w->next ? w->next : (closed ? outer_walls : nullptr);
        if (f) w->eave_line[1] += f->normal * f->overhang;
    }
}

bool house::inner_walls_inside() const {
    if (!outer_walls) return false;
    for (const wall* w = inner_walls; w; w = w->next) {
        const bool along_x = w->runs_along_x();
        // The ends are drawn in by 0.001 so that an inner wall touching an outer one is not
        // rejected for its end points.
        const float lo =
            along_x ? std::min(w->start_x, w->end_x) + 0.001f : std::min(w->start_y, w->end_y) + 0.001f;
        const float hi =
            along_x ? std::max(w->start_x, w->end_x) - 0.001f : std::max(w->start_y, w->end_y) - 0.001f;
        const float step = (hi - lo) / 10.0f;
        for (int i = 0; i <= 10; ++i) {
            // Eleven samples run from lo to hi; the last uses hi itself, so rounding in the steps
            // cannot carry it past the end.
            const float v = i == 10 ? hi : lo + step * static_cast<float>(i);
            const bool in = along_x ? wall::chain_contains_point(outer_walls, v, w->start_y)
                                    : wall::chain_contains_point(outer_walls, w->start_x, v);
            if (!in) return false;
        }
    }
    return true;
}

bool house::move_wall_start(wall* w, float x, float y) {
    // The old position is needed after the change, to find the neighbours that met the wall at its
    // former corners.
    const wall old(*w);
    if (w->runs_along_x()) {
        // Refuses a start that would land on the end or pass beyond it: from 0 to 5, moving the
        // start to 6 gives (6 - 5) * (0 - 5) = -5. This wall is then unchanged.
        if (!(std::fabs(w->end_x - x) > 0.001f) || (x - w->end_x) * (w->start_x - w->end_x) <= 0.0f)
            return false;
        // The far end follows sideways, so the wall stays parallel to its axis.
        w->end_y = y;
    } else {
        if (!(std::fabs(w->end_y - y) > 0.001f) || (y - w->end_y) * (w->start_y - w->end_y) <= 0.0f)
            return false;
        w->end_x = x;
    }
    w->start_x = x;
    w->start_y = y;
    // Ends the recursion through propagate_wall_move once a neighbour is already in place.
    if (old.same_position(*w)) return true;
    return propagate_wall_move(old, *w);
}

bool house::move_wall_end(wall* w, float x, float y) {
    const wall old(*w);
    if (w->runs_along_x()) {
        if (!(std::fabs(w->start_x - x) > 0.001f) || (x - w->start_x) * (w->end_x - w->start_x) <= 0.0f)
            return false;
        w->start_y = y;
    } else {
        if (!(std::fabs(w->start_y - y) > 0.001f) || (y - w->start_y) * (w->end_y - w->start_y) <= 0.0f)
            return false;
        w->start_x = x;
    }
    w->end_x = x;
    w->end_y = y;
    if (old.same_position(*w)) return true;
    return propagate_wall_move(old, *w);
}

// Neighbours are found by the old corners and moved to the new ones, and each may pass the move
// on. In a 4 by 3 rectangle, moving the bottom wall's end from x = 4 to 6 shifts the right wall,
// then lengthens the top wall, and stops at the unchanged left wall. Nothing is rolled back on
// false; save_outer_walls and restore_outer_walls can put the positions back.
bool house::propagate_wall_move(const wall& old, const wall& moved) {
    for (wall* p = outer_walls; p; p = p->next) {
        if (p == &moved) continue;
        if (same_point(old.start_x, old.start_y, p->end_x, p->end_y)) {
            if (!move_wall_end(p, moved.start_x, moved.start_y)) return false;
        } else if (same_point(old.end_x, old.end_y, p->start_x, p->start_y)) {
            if (!move_wall_start(p, moved.end_x, moved.end_y)) return false;
        }
    }
    return true;
}

bool house::move_outer_wall(wall* w, float x, float y) {
    if (!is_outer_wall(w)) return false;
    wall* p = previous_of(outer_walls, w);
    // The first wall has no predecessor in the list, so the last one takes that place, just as the
    // first follows the last. This needs a closed, chained outline.
    if (!p) p = last_of(outer_walls);
    wall* n = w->next ? w->next : outer_walls;
    if (w->runs_along_x()) {
        // The new line must stay on the same side of the previous wall's start, so that wall keeps
        // its direction: if it runs from y = 0 to 3, then 2 is accepted and -1 refused.
        if ((p->start_y > p->end_y && y < p->start_y) || (p->start_y < p->end_y && y > p->start_y))
            p->end_y = y;
        else
            return false;
        if ((n->start_y > n->end_y && y > n->end_y) || (n->start_y < n->end_y && y < n->end_y))
            n->start_y = y;
        else
            return false;
        w->start_y = w->end_y = y;
    } else if (w->runs_along_y()) {
        if ((p->start_x > p->end_x && x < p->start_x) || (p->start_x < p->end_x && x > p->start_x))
            p->end_x = x;
        else
            return false;
        if ((n->start_x > n->end_x && x > n->end_x) || (n->start_x < n->end_x && x < n->end_x))
            n->start_x = x;
        else
            return false;
        w->start_x = w->end_x = x;
    }
    return true;
}

bool house::set_wall_length(wall* w, float length) {
    const float d = length - w->length();
    bool ok;
    // The end with the smaller coordinate stays put and the other one moves: a wall from 5 to 2
    // set to length 4 gets d = 1 and its start goes to 6.
    if (w->runs_along_x())
        ok = w->start_x < w->end_x ? move_wall_end(w, w->end_x + d, w->end_y)
                                   : move_wall_start(w, w->start_x + d, w->start_y);
    else
        ok = w->start_y < w->end_y ? move_wall_end(w, w->end_x, w->end_y + d)
                                   : move_wall_start(w, w->start_x, w->start_y + d);
    // Every outer wall is checked, since the move can shorten others. A false result does not undo
    // the change.
    for (const wall* o = outer_walls; o; o = o->next)
        if (o->length() < o->thickness) return false;
    return ok;
}

bool house::snap_to_wall_start(const wall* w, float x, float y, float& sx, float& sy, float& distance) const {
    const wall* nearest = find_nearest_wall(outer_walls, x, y);
    // When the nearest wall is w itself there is nothing to snap to, and the outputs are not
    // written.
    if (!nearest || nearest == w) return false;
    sx = nearest->start_x;
    sy = nearest->start_y;
    distance = distance_2d(x, y, sx, sy);
    return true;
}

void house::save_outer_walls() {
    wall_backup.clear();
    for (const wall* w = outer_walls; w; w = w->next) {
        wall_backup_entry b{w->start_x, w->start_y, w->end_x, w->end_y, {}, w->top_points};
        // Only the openings' x is kept, in list order, which is how restoring assigns it again.
        for (const opening* o = w->openings; o; o = o->next) b.opening_x.push_back(o->x);
        wall_backup.push_back(std::move(b));
    }
}

void house::restore_outer_walls() {
    wall* w = outer_walls;
    // Entries are matched to walls and openings by position, so neither list may be reordered, or
    // have items added or removed, between saving and restoring. Clearing the backup at the end
    // makes a second restore do nothing.
    for (const wall_backup_entry& b : wall_backup) {
        if (!w) break;
        w->start_x = b.start_x;
        w->start_y = b.start_y;
        w->top_points = b.top_points;
        w->end_x = b.end_x;
        w->end_y = b.end_y;
        opening* o = w->openings;
        for (float x : b.opening_x) {
            if (!o) break;
            o->x = x;
            o = o->next;
        }
        w = w->next;
    }
    wall_backup.clear();
}

void house::center_on_grid(float width, float height, float step) {
    update_bounds();
    // Moves by whole steps, so walls on the grid stay on it. With width 20, centre 7.3 and step
    // 0.5, 5.4 steps round to 5 and the shift is 2.5. The step must not be zero.
    const float dx = step * grid_steps((width / 2.0f - centre[0]) / step);
    const float dy = step * grid_steps((height / 2.0f - centre[1]) / step);
    auto shift = [dx, dy](wall* head, bool top_points) {
        for (wall* w = head; w; w = w->next) {
            w->start_x += dx;
            w->start_y += dy;
            w->end_x += dx;
            w->end_y += dy;
            if (top_points)
                for (vornVector& p : w->top_points) {
                    p.x += dx;
                    p.y += dy;
                }
        }
    };
    shift(outer_walls, true);
    shift(inner_walls, false);
    for (custom_object& c : custom_objects) {
        c.x += dx;
        c.y += dy;
    }
    // The outer faces and handles are absolute positions, so they have to be derived again after
    // the shift.
    update_wall_faces();
}

void house::bounds(float c[3], float s[3]) const {
    float x0 = 1e8f, x1 = -1e8f, y0 = 1e8f, y1 = -1e8f, top = -1e8f;
    for (const wall* w = outer_walls; w; w = w->next) {
        x0 = std::min({x0, w->start_x, w->end_x});
        x1 = std::max({x1, w->start_x, w->end_x});
        y0 = std::min({y0, w->start_y, w->end_y});
        y1 = std::max({y1, w->start_y, w->end_y});
        top = std::max(top, static_cast<float>(w->max_height()));
    }
    top = std::max(top, the_roof.type == 2 ? the_roof.ridge_height : wall_height + the_roof.rise);
    // Limits still near their starting values mean there were no outer walls; the plan then falls
    // back to 0 to 20 on each axis, with centre 10 and size 20.
    if (x0 > 1e7f) x0 = 0.0f;
    if (y0 > 1e7f) y0 = 0.0f;
    if (x1 < -1e7f) x1 = 20.0f;
    if (y1 < -1e7f) y1 = 20.0f;
    if (top < -1e7f) top = 20.0f;
    c[0] = (x0 + x1) / 2.0f;
    c[1] = (y0 + y1) / 2.0f;
    c[2] = top / 2.0f;
    s[0] = x1 - x0;
    s[1] = y1 - y0;
    s[2] = top;
}

// The result is the height of the top above 0, as bounds measures it.
float house::update_bounds() {
    bounds(centre, size);
    return size[2];
}

float house::floor_area() const {
    float area = 0.0f;
    const auto& f = floor_triangles();
    auto side = [](const vornVector& a, const vornVector& b) {
        const float dx = static_cast<float>(a.x - b.x), dy = static_cast<float>(a.y - b.y);
        return std::sqrt(dx * dx + dy * dy);
    };
    // Each three points form one triangle. Its area comes from Heron's formula on the plan
    // lengths: sides 3, 4 and 5 give s = 6 and the root of 36, which is 6.
    for (std::size_t i = 0; i + 2 < f.size(); i += 3) {
        const float l1 = side(f[i], f[i + 1]), l2 = side(f[i + 1], f[i + 2]), l3 = side(f[i + 2], f[i]);
        const float s = (l1 + l2 + l3) / 2.0f;
        area += std::sqrt((s - l1) * s * (s - l2) * (s - l3));
    }
    return area;
}

wall* house::nearest_outer_wall(float x, float y, bool horizontal) const {
    wall* best = nullptr;
    float best_distance = 1e10f;
    for (wall* w = outer_walls; w; w = w->next) {
        bool qualifies;
        // A horizontal search accepts walls along x at or below y that span x; the other accepts
        // walls along y at or left of x that span y. If none qualifies the result is null, and on
        // equal distance the earlier wall wins.
        if (horizontal)
            qualifies = w->runs_along_x() && !(w->start_y > y) && std::min(w->start_x, w->end_x) <= x &&
                        x <= std::max(w->start_x, w->end_x);
        else
            qualifies = w->runs_along_y() && !(w->start_x > x) && std::min(w->start_y, w->end_y) <= y &&
                        y <= std::max(w->start_y, w->end_y);
        if (!qualifies) continue;
        const float d = w->distance_to_point(x, y);
        if (d < best_distance) {
            best_distance = d;
            best = w;
        }
    }
    return best;
}

bool house::read(std::istream& in, std::int32_t version) {
    for (float& v : centre) read_value(in, v);
    for (float& v : size) read_value(in, v);
    read_value(in, overhang_height);
    read_value(in, overhang);
    read_value(in, has_overhang);
    // Data before version 18 lacks these two values, so the house keeps the ones it already has.
    if (version >= 18) {
        read_value(in, wall_height);
        read_value(in, wall_thickness);
    }
    if (!stream_ok(in)) return false;
    // read_walls deletes the present outer walls, so the pointer into them has to go first.
    the_roof.raise_wall = nullptr;
    if (!read_walls(in, version, outer_walls) || !read_walls(in, version, inner_walls)) return false;
    if (!the_roof.read(in, version)) return false;

    furniture.clear();
    std::int32_t n = 0;
    // A piece is at least its four floats and an empty product model.
    if (!read_count(in, n, 16)) return false;
    for (std::int32_t i = 0; i < n; ++i) {
        furniture.push_back(std::make_unique<furniture_item>());
        if (!furniture.back()->load(in, version)) return false;
    }
    if (!surface_materials.read(in, version)) return false;
    if (version >= 36) {
        if (!read_count(in, n, sizeof(custom_object))) return false;
        custom_objects.assign(static_cast<std::size_t>(n), custom_object{});
        for (custom_object& c : custom_objects)
            if (!c.load(in, version)) return false;
    }

    // The order matters: faces are derived from the chained, clockwise walls, and the roof's
    // openings are snapped only when the walls are final.
    orient_outline();
    update_wall_faces();
    for (opening* o = the_roof.openings; o; o = o->next)
        if (!(o->kind & 0x200)) o->snap_to_walls(*this, nullptr);
    return stream_ok(in);
}

// The fields follow the order in which read takes them. Wall height, wall thickness and custom
// objects are written whatever the version, so it must be at least 36 for read to find them all.
bool house::write(std::ostream& out, std::int32_t version) const {
    for (float v : centre) write_value(out, v);
    for (float v : size) write_value(out, v);
    write_value(out, overhang_height);
    write_value(out, overhang);
    write_value(out, has_overhang);
    write_value(out, wall_height);
    write_value(out, wall_thickness);
    if (!write_walls(out, version, outer_walls) || !write_walls(out, version, inner_walls)) return false;
    if (!the_roof.write(out, version)) return false;
    write_value(out, static_cast<std::int32_t>(furniture.size()));
    for (const auto& f : furniture)
        if (!f->save(out)) return false;
    if (!surface_materials.write(out, version)) return false;
    write_value(out, static_cast<std::int32_t>(custom_objects.size()));
    for (const custom_object& c : custom_objects)
        if (!c.write(out, version)) return false;
    return stream_ok(out);
}
