/*
 * Holds one straight wall's geometry, owns the openings and holes set into it, and stores all of
 * it in a project stream. Position queries work in plan coordinates. Those about the top edge
 * first turn points into the wall's own frame, where u runs from start to end and z stays the
 * height. The top edge is the start, then top_points in order, then the end, and writing, reading,
 * the outline and the height lookup all rely on that order. Openings form an intrusive list freed
 * with the wall, while the next link to other walls is only followed, never freed.
 */
#include "wall.h"

#include <algorithm>
#include <cmath>
#include <functional>

#include "binary_stream.h"
#include "house_shell.h"
#include "opening.h"

// A new wall has no length: both ends lie on the given point until the caller moves the end.
wall::wall(float x, float y, float height)
    : start_x(x), start_y(y), start_height(height), end_x(x), end_y(y), end_height(height) {
    outer_face[0] = outer_face[1] = eave_line[0] = eave_line[1] = vornVector(x, y, 0);
}

// Members missing from this list take their defaults, so a new geometry field must be added here
// by hand. The openings must stay out: two walls holding the same list would both delete it.
wall::wall(const wall& o)
    : top_points(o.top_points),
      start_x(o.start_x),
      start_y(o.start_y),
      start_height(o.start_height),
      end_x(o.end_x),
      end_y(o.end_y),
      end_height(o.end_height),
      thickness(o.thickness),
      overhang(o.overhang),
      handle(o.handle),
      normal(o.normal) {
    std::copy(std::begin(o.outer_face), std::end(o.outer_face), outer_face);
    std::copy(std::begin(o.eave_line), std::end(o.eave_line), eave_line);
}

// Frees the openings one by one but leaves next alone, so deleting a wall neither unlinks it nor
// frees the walls after it.
wall::~wall() {
    while (openings) {
        opening* o = openings;
        openings = o->next;
        delete o;
    }
}

// Null means the opening was added and now belongs to the wall. The scan matters because linking
// the first opening again would make it point to itself, and every loop over the list would run
// forever.
opening* wall::add_opening(opening* o) {
    for (opening* p = openings; p; p = p->next)
        if (p == o) return p;
    o->next = openings;
    openings = o;
    return nullptr;
}

void wall::remove_opening(opening* o) {
    // Walks the links rather than the openings, so removing the first one needs no special case.
    // An opening that isn't in this list is not deleted.
    for (opening** link = &openings; *link; link = &(*link)->next) {
        if (*link == o) {
            *link = o->next;
            delete o;
            return;
        }
    }
}

void wall::remove_hole(wall_hole* hole) {
    const auto it =
        std::find_if(holes.begin(), holes.end(), [hole](const auto& h) { return h.get() == hole; });
    if (it != holes.end()) holes.erase(it);
}

wall_hole* wall::add_hole(const wall_hole& hole) {
    // Each hole is allocated on its own, so the returned pointer stays valid when the vector
    // grows, until that hole is removed or the wall goes.
    holes.push_back(std::make_unique<wall_hole>(hole));
    return holes.back().get();
}

int wall::opening_count() const {
    int n = 0;
    for (const opening* p = openings; p; p = p->next) ++n;
    return n;
}

float wall::length() const {
    const float dx = end_x - start_x, dy = end_y - start_y;
    return std::sqrt(dx * dx + dy * dy);
}

float wall::distance_to_point(float x, float y) const {
    const double sx = start_x, sy = start_y, ex = end_x, ey = end_y;
    const double dx = ex - sx, dy = ey - sy;
    const double len2 = dx * dx + dy * dy;
    // t is where the point projects onto the wall, 0 at the start and 1 at the end; beyond them
    // the distance to that end counts. For a wall from (0,0) to (4,0), the point (5,1) gives t =
    // 1.25 and so a distance of about 1.41. A wall without length gives t = 0, avoiding a division
    // by zero.
    const double t = len2 > 0.0 ? ((x - sx) * dx + (y - sy) * dy) / len2 : 0.0;
    if (t <= 0.0) return static_cast<float>(std::hypot(x - sx, y - sy));
    if (t >= 1.0) return static_cast<float>(std::hypot(x - ex, y - ey));
    return static_cast<float>(std::hypot(x - (sx + t * dx), y - (sy + t * dy)));
}

// Compares start with start and end with end, so the same wall drawn in the opposite direction
// doesn't match. Heights are not compared.
bool wall::same_position(const wall& o) const {
    return std::fabs(start_x - o.start_x) < 0.001f && std::fabs(start_y - o.start_y) < 0.001f &&
           std::fabs(end_x - o.end_x) < 0.001f && std::fabs(end_y - o.end_y) < 0.001f;
}

// Keeps the start and moves the end onto the axis with the larger extent: (0,0) to (3,0.2) ends at
// (3,0). Equal extents give a wall along y.
void wall::straighten() {
    if (std::fabs(end_x - start_x) > std::fabs(end_y - start_y))
        end_y = start_y;
    else
        end_x = start_x;
}

bool wall::near_handle(const vornVector& point, float tolerance) const {
    return (point - handle).length() < tolerance;
}

void wall::update_normal() {
    const double dx = end_x - start_x, dy = end_y - start_y;
    const double len = std::sqrt(dx * dx + dy * dy);
    // The unit normal points to the left of the direction from start to end: a wall from (0,0) to
    // (4,0) gets (0,1,0). A wall without length gets the zero vector.
    normal = len < 1e-8 ? vornVector(0, 0, 0) : vornVector(-dy / len, dx / len, 0);
}

double wall::max_height() const {
    double h = std::max(start_height, end_height);
    for (const vornVector& p : top_points) h = std::max(h, p.z);
    return h;
}

double wall::min_height() const {
    double h = std::min(start_height, end_height);
    for (const vornVector& p : top_points) h = std::min(h, p.z);
    return h;
}

bool wall::runs_along_x() const {
    return std::fabs(start_y - end_y) < 0.001f;
}
bool wall::runs_along_y() const {
    return std::fabs(start_x - end_x) < 0.001f;
}

std::vector<vornVector> wall::to_wall_frame(std::vector<vornVector> points) const {
    // Rotates about the start by the negative of the wall's angle. For a wall from (1,1) to (1,4),
    // the point (1,3) becomes u = 2 with an offset of 0.
    const double a = std::atan2(static_cast<double>(end_y) - start_y, static_cast<double>(end_x) - start_x);
    const double c = std::cos(-a), s = std::sin(-a);
    for (vornVector& p : points) {
        const double dx = p.x - start_x, dy = p.y - start_y;
        p = vornVector(dx * c - dy * s, dx * s + dy * c, p.z);
    }
    return points;
}

std::vector<vornVector> wall::face_outline() const {
    std::vector<vornVector> points;
    points.reserve(top_points.size() + 4);
    points.emplace_back(start_x, start_y, 0);
    points.emplace_back(start_x, start_y, start_height);
    points.insert(points.end(), top_points.begin(), top_points.end());
    points.emplace_back(end_x, end_y, end_height);
    points.emplace_back(end_x, end_y, 0);
    return to_wall_frame(std::move(points));
}

float wall::height_at(float x, float y) const {
    const wall* w = this;
    while (w && !(w->distance_to_point(x, y) < 0.001f)) w = w->next;
    if (!w) return -1.0f;

    std::vector<vornVector> top;
    top.emplace_back(w->start_x, w->start_y, w->start_height);
    top.insert(top.end(), w->top_points.begin(), w->top_points.end());
    top.emplace_back(w->end_x, w->end_y, w->end_height);
    top = w->to_wall_frame(std::move(top));
    const double u = w->to_wall_frame({vornVector(x, y, 0)}).front().x;

    // A point can pass the distance test yet lie a fraction of a millimetre past an end. It gets
    // -1, and later walls are not tried.
    if (u < 0.0 || u > top.back().x) return -1.0f;
    // Finds the first top point at or after u and interpolates from the one before it. With
    // heights 2.5 at u = 0 and 4.5 at u = 4, u = 1 gives 3.0. This needs top points ordered from
    // start to end.
    std::size_t i = 0;
    while (i < top.size() && top[i].x < u - 1e-6) ++i;
    if (i == 0) return static_cast<float>(top[0].z);
    if (i >= top.size()) i = top.size() - 1;
    const vornVector& a = top[i - 1];
    const vornVector& b = top[i];
    const double span = b.x - a.x;
    const double t = span != 0.0 ? (u - a.x) / span : 0.0;
    return static_cast<float>(a.z + (b.z - a.z) * t);
}

bool wall::write(std::ostream& out, std::int32_t version) const {
    // The count includes both ends, which are written around the top points, so a plain wall
    // stores 2.
    write_value(out, static_cast<std::int32_t>(top_points.size() + 2));
    auto put = [&out](double x, double y, double z) {
        write_value(out, x);
        write_value(out, y);
        write_value(out, z);
    };
    put(start_x, start_y, start_height);
    for (const vornVector& p : top_points) put(p.x, p.y, p.z);
    put(end_x, end_y, end_height);
    write_value(out, thickness);
    write_value(out, overhang);
    write_value(out, static_cast<std::int32_t>(opening_count()));
    for (const opening* o = openings; o; o = o->next)
        if (!o->write(out, version)) return false;
    write_value(out, static_cast<std::int32_t>(holes.size()));
    for (const auto& h : holes) {
        // Height before width in the stored record.
        for (double v : {h->x, h->y, h->height, h->width}) write_value(out, static_cast<float>(v));
    }
    return stream_ok(out);
}

// Openings and holes are added to those the wall already has. On failure the wall keeps whatever
// was read up to then.
bool wall::read(std::istream& in, std::int32_t version) {
    if (version >= 28) {
        top_points.clear();
        std::int32_t n = 0;
        if (!read_count(in, n, sizeof(vornVector))) return false;
        std::vector<vornVector> points(static_cast<std::size_t>(n));
        for (vornVector& p : points) {
            read_value(in, p.x);
            read_value(in, p.y);
            read_value(in, p.z);
        }
        // Checked before the ends are assigned, so a truncated point list leaves them as they
        // were.
        if (!stream_ok(in)) return false;
        if (n >= 1) {
            start_x = static_cast<float>(points.front().x);
            start_y = static_cast<float>(points.front().y);
            start_height = static_cast<float>(points.front().z);
        }
        if (n >= 2) {
            end_x = static_cast<float>(points.back().x);
            end_y = static_cast<float>(points.back().y);
            end_height = static_cast<float>(points.back().z);
            top_points.assign(points.begin() + 1, points.end() - 1);
        }
    } else {
        // Older records hold exactly three points as floats: the start, one top point and the end.
        float v[9];
        for (float& f : v) read_value(in, f);
        if (!stream_ok(in)) return false;
        start_x = v[0];
        start_y = v[1];
        start_height = v[2];
        top_points.emplace_back(v[3], v[4], v[5]);
        end_x = v[6];
        end_y = v[7];
        end_height = v[8];
    }
    read_value(in, thickness);
    read_value(in, overhang);

    std::int32_t count = 0;
    // An opening record is at least its seven fixed values and an empty product model.
    if (!read_count(in, count, 7 * 4)) return false;
    // In the file's order, the list's own: a project saved again is the file it was read from.
    opening** tail = &openings;
    while (*tail) tail = &(*tail)->next;
    for (std::int32_t i = 0; i < count; ++i) {
        // Linked before it is read, so that when reading fails the wall already owns the opening
        // and its destructor frees it.
        auto* o = new opening;
        *tail = o;
        tail = &o->next;
        if (!o->read(in, version)) return false;
    }
    if (!read_count(in, count, 16)) return false;
    for (std::int32_t i = 0; i < count; ++i) {
        float v[4] = {0, 0, 0, 0};
        for (float& f : v) read_value(in, f);
        if (!stream_ok(in)) return false;
        // Swaps the stored order back: a hole 0.9 wide and 2.1 high is stored as 2.1, 0.9.
        holes.push_back(std::make_unique<wall_hole>(wall_hole{v[0], v[1], v[3], v[2]}));
    }
    return stream_ok(in);
}

void wall::opening_edges_at_height(std::vector<float>& edges, float height, const house_shell& h) const {
    edges.clear();
    const bool along_x = runs_along_x();
    const float span = along_x ? end_x - start_x : end_y - start_y;
    // g turns distances along the wall into axis positions. On a wall from x = 5 to x = 1, an
    // opening at 1 with width 0.9 has its edges at 4 and 3.1, and the list is sorted downwards.
    const float g = span > 0.0f ? 1.0f : -1.0f;
    const float b = along_x ? start_x : start_y;
    for (opening* o = openings; o; o = o->next) {
        // Must come before the width is used, since this check can narrow an opening.
        if (!opening_fits(*o, h)) continue;
        // With bit 0x200 set, the opening counts at every height above its lower limit: start
        // height 2.5, extra height 1.0 and roof drop 0.2 give 1.7. Otherwise the line must pass
        // strictly between the bottom and top edges.
        const bool crossed = (o->kind & 0x200) ? height > start_height - (o->extra_height - o->roof_drop)
                                               : o->y < height && height < o->y + o->height;
        if (!crossed) continue;
        const float e = g * o->x + b;
        edges.push_back(e);
        edges.push_back(g * o->width + e);
    }
    if (g > 0.0f)
        std::sort(edges.begin(), edges.end());
    else
        std::sort(edges.begin(), edges.end(), std::greater<float>());
}

wall* find_nearest_wall(wall* head, float x, float y) {
    wall* best = nullptr;
    float best_distance = 0.0f;
    for (wall* w = head; w; w = w->next) {
        const float d = w->distance_to_point(x, y);
        if (!best || d < best_distance) {
            best = w;
            best_distance = d;
        }
    }
    return best;
}

float distance_2d(float x0, float y0, float x1, float y1) {
    const float dx = x1 - x0, dy = y1 - y0;
    return std::sqrt(dx * dx + dy * dy);
}
