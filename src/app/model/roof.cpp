#include "roof.h"

#include <algorithm>
#include <cmath>

#include "binary_stream.h"
#include "diagnostics.h"
#include "geometry/polygon_with_holes.h"
#include "opening.h"
#include "wall.h"

namespace {

constexpr float pi_f = 3.14159265f;

bool inside(const wall* walls, double x, double y) {
    return wall::chain_contains_point(walls, static_cast<float>(x), static_cast<float>(y));
}

}  // namespace

roof::~roof() {
    clear_openings();
}

void roof::reset() {
    std::vector<vornVector>().swap(ridge);
    std::vector<polygon>().swap(faces);
    raise_wall = nullptr;
    type = 3;
    flat_ceiling = 0;
    thickness = 0.4f;
    pitch = 30.0f;
    ridge_height = 4.0f;
}

void roof::clear_openings() {
    while (openings) {
        opening* o = openings;
        openings = o->next;
        delete o;
    }
}

void roof::build_planar(wall* raise, float base_height, float pitch_degrees, wall* first) {
    if (!first) {
        model_trace("Cannot construct roof for empty model\n");
        return;
    }
    if (type >= 2) {
        model_trace("Not a one sloped or flat roof\n");
        return;
    }
    axis_u = vornVector(1, 0, 0);
    axis_v = vornVector(0, 1, 0);
    normal = vornVector(0, 0, 1);
    slope_x = slope_y = 0.0f;
    origin = vornVector(first->start_x, first->start_y, first->start_height);

    float sx = 0.0f, sy = 0.0f, g = 0.0f, f = 0.0f;
    if (type == 1) {
        if (pitch_degrees > 89.0f) {
            model_trace("Illegal roof pitch (angle = %g) using %g\n", static_cast<double>(pitch_degrees),
                        89.0);
            pitch_degrees = 89.0f;
        }
        if (raise) {
            raise_wall = raise;
        } else {
            raise = raise_wall;
            if (!raise) {
                compute_slope_frame(first);
                model_trace("No wall selected\n");
                return;
            }
        }
        const float t = std::tan(pitch_degrees * pi_f / 180.0f);
        g = raise->start_x;
        f = raise->start_y;
        if (raise->runs_along_x()) {
            sy = t;
            if (inside(first, (raise->start_x + raise->end_x) / 2.0f, raise->start_y - 0.5f)) sy = -sy;
        } else {
            sx = t;
            if (inside(first, raise->start_x - 0.5f, (raise->start_y + raise->end_y) / 2.0f)) sx = -sx;
        }
    }
    for (wall* w = first; w; w = w->next) {
        w->start_height = (w->start_y - f) * sy + (w->start_x - g) * sx + base_height;
        w->end_height = (w->end_y - f) * sy + (w->end_x - g) * sx + base_height;
    }
    compute_slope_frame(first);
    float highest = 0.0f;
    for (const wall* w = first; w; w = w->next) highest = std::max({highest, w->start_height, w->end_height});
    rise = highest - base_height;
}

void roof::set_frame_from_slopes(float sx, float sy, vornVector& u, vornVector& v, vornVector& n) const {
    u = vornVector(1, 0, 0);
    v = vornVector(0, 1, 0);
    if (sy < 0.0f) {
        u = vornVector(-1, 0, 0);
        v = vornVector(0, -1, 0);
    } else if (sx > 0.0f) {
        u = vornVector(0, -1, 0);
        v = vornVector(1, 0, 0);
    } else if (sx < 0.0f) {
        u = vornVector(0, 1, 0);
        v = vornVector(-1, 0, 0);
    }
    v.z += std::fabs(sx) + std::fabs(sy);
    v.normalize();
    n = u.cross(v);
}

void roof::compute_slope_frame(const wall* first) {
    if (!first) return;
    origin = vornVector(first->start_x, first->start_y, first->start_height);
    float sx = 0.0f, sy = 0.0f;
    for (const wall* w = first; w; w = w->next) {
        if (!(std::fabs(w->end_height - w->start_height) > 0.001f)) continue;
        if (w->runs_along_x())
            sx = (w->end_height - w->start_height) / (w->end_x - w->start_x);
        else
            sy = (w->end_height - w->start_height) / (w->end_y - w->start_y);
        break;
    }
    slope_x = sx;
    slope_y = sy;
    set_frame_from_slopes(sx, sy, axis_u, axis_v, normal);
}

bool roof::one_slope_direction(const wall* walls, float& sx, float& sy) const {
    if (type >= 2) {
        model_trace("Not a one sloped or flat roof\n");
        return false;
    }
    if (!raise_wall) {
        model_trace("No wall selected\n");
        return false;
    }
    const float t = std::tan(pitch * pi_f / 180.0f);
    const wall* r = raise_wall;
    if (r->runs_along_x()) {
        sy = inside(walls, (r->start_x + r->end_x) / 2.0f, r->start_y - 0.5f) ? -t : t;
    } else {
        sx = inside(walls, r->start_x - 0.5f, (r->start_y + r->end_y) / 2.0f) ? -t : t;
    }
    return true;
}

std::int32_t roof::face_at(double x, double y) const {
    if (type != 2) return -1;
    // The test runs in single precision: it sees the faces from a whole multiple of 64 m near the
    // point (the plan's origin for a house within 32 m of it), not from the origin, whose floats
    // 10 km out are a millimetre apart and lose the nudges that find the face beside a ridge.
    const double ox = 64.0 * std::round(x / 64.0), oy = 64.0 * std::round(y / 64.0);
    const vornVector p(x - ox, y - oy, 0);
    std::vector<vornVector> flat;
    for (std::size_t i = 0; i < faces.size(); ++i) {
        flat.assign(faces[i].begin(), faces[i].end());
        for (vornVector& q : flat) {
            q.x -= ox;
            q.y -= oy;
            q.z = 0;
        }
        if (polygon_with_holes::contains_point(p, flat.data(), static_cast<std::int32_t>(flat.size())))
            return static_cast<std::int32_t>(i);
    }
    return -1;
}

bool roof::face_orientation(std::int32_t index, vornVector& o, double& run_x, double& run_y,
                            double& rise_out) const {
    if (type != 2 || index < 0 || index >= static_cast<std::int32_t>(faces.size())) return false;
    const polygon& face = faces[static_cast<std::size_t>(index)];
    if (face.size() <= 2) return false;
    const vornVector& p0 = face[0];
    const vornVector& p1 = face[1];
    const vornVector& pn = face.back();
    vornVector d;
    if (std::fabs(p1.z - p0.z) < 0.001 && std::fabs(pn.z - p0.z) > 0.001) {
        o = pn.z > p0.z ? p0 : pn;
        d = pn - p0;
        if (std::fabs(p1.x - p0.x) < 0.001)
            d.y = 0;
        else if (std::fabs(p1.y - p0.y) < 0.001)
            d.x = 0;
    } else {
        o = p1.z - p0.z > 0 ? p0 : p1;
        d = p1 - p0;
        if (std::fabs(pn.x - p0.x) < 0.001)
            d.y = 0;
        else if (std::fabs(pn.y - p0.y) < 0.001)
            d.x = 0;
    }
    if (std::fabs(d.x) < 0.001 && std::fabs(d.y) < 0.001 && d.z != 0) {
        // Fall back on the lowest point and the highest point in line with it.
        const vornVector* low = &face[0];
        for (const vornVector& p : face)
            if (p.z < low->z) low = &p;
        const vornVector* high = nullptr;
        double top = -1e8;
        for (const vornVector& p : face) {
            if ((std::fabs(p.y - low->y) < 0.001 || std::fabs(p.x - low->x) < 0.001) && p.z > top) {
                top = p.z;
                high = &p;
            }
        }
        o = *low;
        d = high ? *high - *low : vornVector(0, 0, 0);
    }
    run_x = d.x;
    run_y = d.y;
    rise_out = d.z;
    return true;
}

bool roof::face_plane(std::int32_t index, vornVector& o, vornVector& u, vornVector& v, vornVector& n,
                      float& sx, float& sy) const {
    if (type == 2) {
        double rx = 0, ry = 0, rz = 0;
        if (!face_orientation(index, o, rx, ry, rz)) {
            model_trace("Cannot locate roof orientation for polygon %d\n", index);
            return false;
        }
        if (std::fabs(rx) > std::fabs(ry)) {
            sx = static_cast<float>(rz / rx);
            sy = 0.0f;
        } else {
            sx = 0.0f;
            sy = ry != 0.0 ? static_cast<float>(rz / ry) : 0.0f;
        }
        set_frame_from_slopes(sx, sy, u, v, n);
        return true;
    }
    o = origin;
    u = axis_u;
    v = axis_v;
    n = normal;
    sx = slope_x;
    sy = slope_y;
    return true;
}

std::vector<roof::segment> roof::median_line_candidates(const wall* walls) const {
    std::vector<const wall*> h, v;
    for (const wall* w = walls; w; w = w->next) (w->runs_along_x() ? h : v).push_back(w);
    std::vector<segment> out;
    if (h.size() < 2 || v.size() < 2) return out;
    std::stable_sort(h.begin(), h.end(),
                     [](const wall* a, const wall* b) { return a->start_y < b->start_y; });
    std::stable_sort(v.begin(), v.end(),
                     [](const wall* a, const wall* b) { return a->start_x < b->start_x; });
    for (std::size_t i = 0; i + 1 < h.size(); ++i) {
        const float y = (h[i]->start_y + h[i + 1]->start_y) * 0.5f;
        out.push_back({vornVector(v.front()->start_x, y, 0), vornVector(v.back()->start_x, y, 0)});
    }
    for (std::size_t i = 0; i + 1 < v.size(); ++i) {
        const float x = (v[i]->start_x + v[i + 1]->start_x) * 0.5f;
        out.push_back({vornVector(x, h.front()->start_y, 0), vornVector(x, h.back()->start_y, 0)});
    }
    return out;
}

void roof::simplify_ridge() {
    bool removed = true;
    while (removed && ridge.size() > 2) {
        removed = false;
        std::size_t i = 0;
        while (i + 2 < ridge.size()) {
            const vornVector &p = ridge[i], &q = ridge[i + 1], &r = ridge[i + 2];
            const bool along_y = std::fabs(p.x - q.x) < 0.001 && std::fabs(p.x - r.x) < 0.001;
            const bool along_x = std::fabs(p.y - q.y) < 0.001 && std::fabs(p.y - r.y) < 0.001;
            if (along_y || along_x) {
                ridge.erase(ridge.begin() + static_cast<std::ptrdiff_t>(i) + 1);
                removed = true;
                ++i;  // on to the point after p, the former r
            } else {
                ++i;
            }
        }
    }
}

bool roof::read_legacy_outline(std::istream& in, std::vector<legacy_outline_record>& list) {
    std::int32_t n = 0;
    if (!read_count(in, n, sizeof(legacy_outline_record))) return false;
    list.assign(static_cast<std::size_t>(n), legacy_outline_record{});
    for (legacy_outline_record& r : list) in.read(reinterpret_cast<char*>(r.bytes), sizeof r.bytes);
    return stream_ok(in);
}

bool roof::read(std::istream& in, std::int32_t version) {
    reset();
    read_value(in, type);
    if (version >= 27) {
        std::int32_t n = 0;
        if (!read_count(in, n, 3 * sizeof(double))) return false;
        ridge.resize(static_cast<std::size_t>(n));
        for (vornVector& p : ridge) {
            read_value(in, p.x);
            read_value(in, p.y);
            read_value(in, p.z);
        }
    } else {
        std::vector<legacy_outline_record> dropped;
        if (!read_legacy_outline(in, dropped) || !read_legacy_outline(in, dropped)) return false;
    }
    read_value(in, pitch);
    read_value(in, rise);
    read_value(in, thickness);
    read_value(in, ceiling_height);
    read_value(in, flat_ceiling);
    if (version >= 27) read_value(in, ridge_height);
    clear_openings();  // normally empty already: the house deletes the products first
    std::int32_t n = 0;
    // An opening record is at least its seven fixed values and an empty product model.
    if (!read_count(in, n, 7 * 4)) return false;
    // In the file's order, the list's own: a project saved again is the file it was read from.
    opening** tail = &openings;
    while (*tail) tail = &(*tail)->next;
    for (std::int32_t i = 0; i < n; ++i) {
        auto* o = new opening;
        *tail = o;
        tail = &o->next;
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
