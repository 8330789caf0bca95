#include "opening.h"

#include <algorithm>
#include <cmath>

#include "binary_stream.h"
#include "geometry/plan_math.h"
#include "product_codes.h"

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
