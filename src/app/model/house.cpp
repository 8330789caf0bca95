#include "model/house.h"

#include <algorithm>
#include <cmath>

#include "model/binary_stream.h"
#include "model/opening.h"
#include "model/wall.h"

namespace {

void delete_list(wall*& head) {
    while (head) {
        wall* w = head;
        head = w->next;
        delete w;
    }
}

void append(wall*& head, wall* w) {
    wall** link = &head;
    while (*link) link = &(*link)->next;
    *link = w;
}

bool read_walls(std::istream& in, std::int32_t version, wall*& head) {
    delete_list(head);
    std::int32_t n = 0;
    // A wall record is at least its point count, thickness, overhang and two list counts.
    if (!read_count(in, n, 20)) return false;
    for (std::int32_t i = 0; i < n; ++i) {
        auto* w = new wall(0, 0, 0);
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

}  // namespace

roof::~roof() {
    clear_openings();
}

void roof::reset() {
    pitch = 30.0f;
    thickness = 0.4f;
    ridge_height = 4.0f;
    type = 3;
    flat_ceiling = 0;
    raise_wall = nullptr;
    ridge.clear();
}

void roof::clear_openings() {
    while (openings) {
        opening* o = openings;
        openings = o->next;
        delete o;
    }
}

bool roof::read(std::istream& in, std::int32_t version) {
    reset();
    read_value(in, type);
    std::int32_t n = 0;
    if (version < 27) {
        // Older files kept two outlines of 20-byte records here; they are no longer used.
        for (int list = 0; list < 2; ++list) {
            if (!read_count(in, n, 20)) return false;
            in.ignore(static_cast<std::streamsize>(n) * 20);
        }
        n = 0;
    } else if (!read_count(in, n, sizeof(vornVector))) {
        return false;
    }
    ridge.resize(static_cast<std::size_t>(n));
    for (vornVector& p : ridge) {
        read_value(in, p.x);
        read_value(in, p.y);
        read_value(in, p.z);
    }
    read_value(in, pitch);
    read_value(in, rise);
    read_value(in, thickness);
    read_value(in, ceiling_height);
    read_value(in, flat_ceiling);
    if (version >= 27) read_value(in, ridge_height);
    clear_openings();
    if (!read_count(in, n, 7 * 4)) return false;
    for (std::int32_t i = 0; i < n; ++i) {
        auto* o = new opening;
        o->next = openings;  // the list comes out in the reverse of the file order
        openings = o;
        if (!o->read(in, version)) return false;
    }
    return stream_ok(in);
}

bool roof::write(std::ostream& out, std::int32_t version) const {
    write_value(out, type);
    write_value(out, static_cast<std::int32_t>(ridge.size()));
    for (const vornVector& p : ridge) {
        write_value(out, p.x);
        write_value(out, p.y);
        write_value(out, p.z);
    }
    write_value(out, pitch);
    write_value(out, rise);
    write_value(out, thickness);
    write_value(out, ceiling_height);
    write_value(out, flat_ceiling);
    write_value(out, ridge_height);
    std::int32_t n = 0;
    for (const opening* o = openings; o; o = o->next) ++n;
    write_value(out, n);
    for (const opening* o = openings; o; o = o->next)
        if (!o->write(out, version)) return false;
    return stream_ok(out);
}

house::~house() {
    clear();
}

void house::delete_walls() {
    delete_list(outer_walls);
    delete_list(inner_walls);
}

void house::clear() {
    the_roof.reset();
    the_roof.clear_openings();
    delete_walls();
    wall_height = 2.5f;
    wall_thickness = 0.3f;
    overhang_height = 2.5f;
    overhang = 0.0f;
    has_overhang = 0;
}

void house::remove_products() {
    the_roof.clear_openings();
    for (wall* w = outer_walls; w; w = w->next)
        while (w->openings) w->remove_opening(w->openings);
}

void house::append_outer_wall(wall* w) {
    append(outer_walls, w);
}
void house::append_inner_wall(wall* w) {
    append(inner_walls, w);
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

float house::update_bounds() {
    bounds(centre, size);
    return size[2];
}

wall* house::nearest_outer_wall(float x, float y, bool horizontal) const {
    wall* best = nullptr;
    float best_distance = 1e10f;
    for (wall* w = outer_walls; w; w = w->next) {
        bool qualifies;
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
    if (version >= 18) {
        read_value(in, wall_height);
        read_value(in, wall_thickness);
    }
    if (!stream_ok(in)) return false;
    if (!read_walls(in, version, outer_walls) || !read_walls(in, version, inner_walls)) return false;
    if (!the_roof.read(in, version)) return false;
    std::int32_t furniture = 0;
    read_value(in, furniture);
    if (!stream_ok(in) || furniture != 0) return false;
    if (version >= 36) {
        std::int32_t custom = 0;
        read_value(in, custom);
        if (custom != 0) return false;
    }
    return stream_ok(in);
}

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
    write_value(out, std::int32_t{0});  // furniture
    write_value(out, std::int32_t{0});  // custom objects
    return stream_ok(out);
}
