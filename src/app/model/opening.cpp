#include "model/opening.h"

#include <algorithm>
#include <cmath>

#include "catalogue/product_codes.h"
#include "model/binary_stream.h"
#include "model/geometry/plan_math.h"
#include "model/house_shell.h"
#include "model/roof.h"
#include "model/wall.h"

opening::opening(const opening& o) {
    *this = o;
    next = nullptr;
    mount_wall = nullptr;
}

bool opening::footprint_rect(const house_shell&, plan_rect& r) const {
    if (footprint_state == 0) {
        r = {x, y, width, height};
        return true;
    }
    const double k = std::cos(std::fabs(static_cast<double>(pitch)) * M_PI / 180.0);
    const double projected = k * footprint_length;
    if (along_y) {
        r = {x, y, footprint_width, projected};
        if (pitch < 0.0f) r.y = k * height + y - projected;
    } else {
        r = {x, y, projected, footprint_width};
        if (pitch < 0.0f) r.x = k * width + x - projected;
    }
    return true;
}

bool opening::footprint(const house_shell& h, float& fx, float& fy, float& fw, float& fd) const {
    plan_rect r;
    footprint_rect(h, r);
    fx = static_cast<float>(r.x);
    fy = static_cast<float>(r.y);
    fw = static_cast<float>(r.width);
    fd = static_cast<float>(r.height);
    return true;
}

float opening::glass_area() const {
    return (height + extra_height + height_inset - frame_height) * (width + width_inset - frame_width);
}

void opening::nearest_walls(const house_shell& h, wall*& bottom, float& bottom_distance, wall*& side,
                            float& side_distance) const {
    bottom = side = nullptr;
    bottom_distance = side_distance = 1e10f;
    const float cx = shaft_x + shaft_width / 2.0f;
    const float cy = shaft_y + shaft_depth / 2.0f;
    for (wall* w = h.outer_walls; w; w = w->next) {
        if (!w->runs_along_x()) {
            const bool spans = (w->start_y <= cy && cy <= w->end_y) || (w->end_y < cy && cy <= w->start_y);
            if (shaft_x >= w->start_x && spans && w->eave_line[0].x < w->start_x) {
                const float d = w->distance_to_point(shaft_x, cy);
                if (d < side_distance) {
                    side_distance = d;
                    side = w;
                }
            }
        } else {
            const bool spans = std::min(w->start_x, w->end_x) <= cx && cx <= std::max(w->start_x, w->end_x);
            if (shaft_y >= w->start_y && spans && w->eave_line[0].y < w->start_y && cy >= w->start_y) {
                const float d = w->distance_to_point(cx, shaft_y);
                if (d < bottom_distance) {
                    bottom_distance = d;
                    bottom = w;
                }
            }
        }
    }
}

const wall* opening::horizontal_wall(const house_shell& h, float fx, float fy) const {
    const wall* best = nullptr;
    float best_distance = 1e10f;
    for (const wall* w = h.outer_walls; w; w = w->next) {
        if (!w->runs_along_x() || !(fy >= w->start_y)) continue;
        if (fx < std::min(w->start_x, w->end_x) || fx > std::max(w->start_x, w->end_x)) continue;
        const float d = w->distance_to_point(fx, fy);
        if (d < best_distance) {
            best_distance = d;
            best = w;
        }
    }
    return best;
}

const wall* opening::vertical_wall(const house_shell& h, float fx, float fy) const {
    const wall* best = nullptr;
    float best_distance = 1e10f;
    for (const wall* w = h.outer_walls; w; w = w->next) {
        if (!w->runs_along_y() || !(fx >= w->start_x)) continue;
        if (fy < std::min(w->start_y, w->end_y) || fy > std::max(w->start_y, w->end_y)) continue;
        const float d = w->distance_to_point(fx, fy);
        if (d < best_distance) {
            best_distance = d;
            best = w;
        }
    }
    return best;
}

bool opening::distance_to_horizontal_wall(const house_shell& h, float& distance) const {
    float fx, fy, fw, fd;
    footprint(h, fx, fy, fw, fd);
    const wall* w = horizontal_wall(h, fx, fy);
    if (!w) return false;
    distance = std::fabs(fy - w->start_y);
    return true;
}

bool opening::distance_to_vertical_wall(const house_shell& h, float& distance) const {
    float fx, fy, fw, fd;
    footprint(h, fx, fy, fw, fd);
    const wall* w = vertical_wall(h, fx, fy);
    if (!w) return false;
    distance = std::fabs(fx - w->start_x);
    return true;
}

bool opening::set_distance_to_horizontal_wall(const house_shell& h, float distance) {
    float fx, fy, fw, fd;
    footprint(h, fx, fy, fw, fd);
    const wall* w = horizontal_wall(h, fx, fy);
    if (!w || distance + w->start_y < 0.0f) return false;
    y = distance + w->start_y - (fy - y);
    return true;
}

bool opening::set_distance_to_vertical_wall(const house_shell& h, float distance, float visible_width) {
    float fx, fy, fw, fd;
    footprint(h, fx, fy, fw, fd);
    const wall* w = vertical_wall(h, fx, fy);
    if (!w) return false;
    const float X = distance + w->start_x;
    if (X < 0.0f || !(X < visible_width)) return false;
    x = X - (fx - x);
    return true;
}

void opening::wall_heights_at_edges(const wall& w, float& left, float& right) const {
    if (w.runs_along_x()) {
        const float near = w.start_x < w.end_x ? w.start_x + x : w.start_x - x - width;
        left = w.height_at(near, w.start_y);
        right = w.height_at(near + width, w.start_y);
    } else {
        const float near = w.end_y > w.start_y ? w.start_y + x : w.start_y - x - width;
        left = w.height_at(w.start_x, near);
        right = w.height_at(w.start_x, near + width);
    }
}

bool opening::footprint_inside(const house_shell& h, const std::vector<vornVector>& poly) const {
    plan_rect r;
    footprint_rect(h, r);
    const vornVector anchor(r.x, r.y, 0);
    vornVector corners[4] = {
        {r.x, r.y, 0}, {r.x + r.width, r.y, 0}, {r.x + r.width, r.y + r.height, 0}, {r.x, r.y + r.height, 0}};
    for (vornVector& c : corners) {
        rotate_point_about(c, rotation, anchor);
        if (!polygon::contains_point(poly, c)) return false;
    }
    return true;
}

bool opening::footprint_contains(const house_shell& h, float px, float py) const {
    plan_rect r;
    footprint_rect(h, r);
    vornVector p(px, py, 0);
    rotate_point_about(p, -rotation, vornVector(r.x, r.y, 0));
    return p.x >= r.x && p.x <= r.x + r.width && p.y >= r.y && p.y <= r.y + r.height;
}

bool opening::write(std::ostream& out, std::int32_t version) const {
    (void)version;
    write_value(out, x);
    write_value(out, y);
    write_value(out, height);
    write_value(out, width);
    write_value(out, setback);
    write_value(out, lining_depth);
    write_value(out, kind);
    model.write(out);
    write_value(out, pitch);
    write_value(out, along_y);
    write_value(out, shaft_x);
    write_value(out, shaft_y);
    write_value(out, shaft_width);
    write_value(out, shaft_depth);
    write_utf8(out, name);
    write_value(out, option);
    write_value(out, columns);
    write_value(out, rows);
    write_value(out, extra_height);
    write_value(out, auto_shaft);
    write_value(out, min_pitch);
    write_value(out, max_pitch);
    write_value(out, footprint_state);
    write_value(out, footprint_length);
    write_value(out, footprint_width);
    write_value(out, footprint_offset);
    write_value(out, frame_width);
    write_value(out, frame_height);
    write_value(out, width_inset);
    write_value(out, height_inset);
    write_value(out, rotation);
    return stream_ok(out);
}

bool opening::read(std::istream& in, std::int32_t v) {
    read_value(in, x);
    read_value(in, y);
    read_value(in, height);
    read_value(in, width);
    read_value(in, setback);
    read_value(in, lining_depth);
    read_value(in, kind);
    if (!stream_ok(in) || !model.read(in, v)) return false;

    // Fields that older files lack.
    auto old_defaults = [this](bool shaft) {
        if (shaft) {
            shaft_x = x;
            shaft_y = y;
            shaft_width = width;
            shaft_depth = height;
        }
        name = catalogue::default_roof_window_code();
        option = 0;
        columns = rows = 1;
        extra_height = 0.0f;
    };
    footprint_state = 0;
    if (v < 8) {
        old_defaults(true);
        return stream_ok(in);
    }
    read_value(in, pitch);
    read_value(in, along_y);
    read_value(in, shaft_x);
    read_value(in, shaft_y);
    read_value(in, shaft_width);
    read_value(in, shaft_depth);
    if (v < 12) {
        old_defaults(false);
        return stream_ok(in);
    }
    read_utf8_to_nul(in, name);
    read_value(in, option);
    if (v == 12) {
        columns = rows = 1;
        extra_height = 0.0f;
        return stream_ok(in);
    }
    read_value(in, columns);
    read_value(in, rows);
    read_value(in, extra_height);
    if (v >= 22) read_value(in, auto_shaft);
    if (v >= 23) {
        read_value(in, min_pitch);
        read_value(in, max_pitch);
    }
    if (v >= 25) {
        read_value(in, footprint_state);
        read_value(in, footprint_length);
        read_value(in, footprint_width);
        read_value(in, footprint_offset);
    }
    if (v >= 46) {
        read_value(in, frame_width);
        read_value(in, frame_height);
    }
    if (v >= 102) {
        read_value(in, width_inset);
        read_value(in, height_inset);
    }
    if (v >= 104) read_value(in, rotation);
    // The footprint along the roof slope is recomputed by the next mesh build.
    footprint_state = 0;
    return stream_ok(in);
}

namespace {

constexpr double shaft_flare_tan = 0.17632698070846498;  // tan(10 degrees)

// The plane of the roof over the plan point: face 0 when no face lies there.
bool roof_plane_at(const house_shell& h, double px, double py, vornVector& o, float& sx, float& sy) {
    std::int32_t face = h.the_roof.face_at(px, py);
    if (face < 0) face = 0;
    vornVector u, v, n;
    return h.the_roof.face_plane(face, o, u, v, n, sx, sy);
}

}  // namespace

bool opening::height_above_floor(const house_shell& h, float& height_out) const {
    if (!wall::chain_contains_point(h.outer_walls, x, y)) return false;
    vornVector o;
    float sx = 0.0f, sy = 0.0f;
    if (!roof_plane_at(h, x, y, o, sx, sy)) return false;
    double theta, hh;
    if (std::fabs(sx) < 0.001f) {
        theta = std::atan(std::fabs(sy));
        if (sy > 0.0f)
            hh = static_cast<double>(y) * sy - sy * o.y + o.z;
        else
            hh = (y - o.y) * sy + o.z - std::sin(theta) * height;
    } else {
        theta = std::atan(std::fabs(sx));
        hh = (x - o.x) * sx + o.z;
        if (!(sx > 0.0f)) hh -= std::sin(theta) * width;
    }
    height_out = static_cast<float>(hh + std::cos(theta) * h.the_roof.thickness);
    return true;
}

bool opening::set_height_above_floor(const house_shell& h, float height_in) {
    if (!wall::chain_contains_point(h.outer_walls, x, y) || h.the_roof.type == 0) return false;
    vornVector o;
    float sx = 0.0f, sy = 0.0f;
    if (!roof_plane_at(h, x, y, o, sx, sy)) return false;
    // A level plane has no position for a given height.
    if (sx == 0.0f && sy == 0.0f) return false;
    if (std::fabs(sx) < 0.001f) {
        const double theta = std::atan(std::fabs(sy));
        const double hh = height_in - std::cos(theta) * h.the_roof.thickness;
        if (sy > 0.0f)
            y = static_cast<float>((hh - o.z + sy * o.y) / sy);
        else
            y = static_cast<float>((std::sin(theta) * height + hh - o.z) / sy + o.y);
    } else {
        const double theta = std::atan(std::fabs(sx));
        const double hh = height_in - std::cos(theta) * h.the_roof.thickness;
        const double q = sx > 0.0f ? hh : std::sin(theta) * width + hh;
        x = static_cast<float>((q - o.z) / sx + o.x);
    }
    return true;
}

void opening::update_shaft_rect(const house_shell& h) {
    if (!auto_shaft) return;
    if (!wall::chain_contains_point(h.outer_walls, x, y) ||
        !wall::chain_contains_point(h.outer_walls, x + width, y + height))
        return;
    vornVector o;
    float sx = 0.0f, sy = 0.0f;
    if (!roof_plane_at(h, x, y, o, sx, sy)) return;
    const double hc = h.the_roof.ceiling_height;
    const double t = shaft_flare_tan;
    if (std::fabs(sx) < 0.001f) {
        shaft_x = x;
        shaft_width = width;
        const double theta = std::atan(std::fabs(sy));
        const double k = std::cos(theta), l = height;
        const double far_depth = (k * l + (y - o.y)) * sy + o.z - hc;
        const double near_depth = sy * (y - o.y) + o.z - hc;
        if (sy > 0.0f) {
            const double u = near_depth * t;
            shaft_depth = static_cast<float>(std::tan(theta) * far_depth + k * l + u);
            shaft_y = static_cast<float>(y - u);
        } else {
            const double w = std::tan(theta) * near_depth;
            shaft_depth = static_cast<float>(far_depth * t + k * l + w);
            shaft_y = static_cast<float>(y - w);
        }
    } else {
        shaft_depth = height;
        shaft_y = y;
        const double theta = std::atan(std::fabs(sx));
        const double k = std::cos(theta), w_ = width;
        const double d = (x - o.x) * sx + o.z - hc;
        const double e = (k * w_ + x - o.x) * sx + o.z - hc;
        if (sx > 0.0f) {
            const double r = d * t;
            shaft_x = static_cast<float>(x - r);
            shaft_width = static_cast<float>(std::tan(theta) * e + k * w_ + r);
        } else {
            const double w = std::tan(theta) * d;
            shaft_x = static_cast<float>(x - w);
            shaft_width = static_cast<float>(e * t + k * w_ + w);
        }
    }
}
