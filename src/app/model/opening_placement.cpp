// Where an opening sits in the house: its distances to the outer walls, the wall heights at its
// edges, its height above the floor under the roof and a light shaft's ceiling rectangle. These
// read the walls and the roof that the house hands over, so that the opening itself needs neither.

#include <algorithm>
#include <cmath>

#include "house_shell.h"
#include "opening.h"
#include "roof.h"
#include "wall.h"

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
