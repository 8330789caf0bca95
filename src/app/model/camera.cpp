#include "model/camera.h"

#include <algorithm>
#include <cmath>

#include "model/binary_stream.h"
#include "model/scene.h"
#include "model/wall.h"

bool approx_equal(float a, float b) {
    const float a1 = a + 1.0f;
    const float b1 = b + 1.0f;
    return std::min(std::fabs(a1), std::fabs(b1)) >= std::fabs(a1 - b1) * 100000.0f;
}

bool approx_greater_equal(float a, float b) {
    return a > b || approx_equal(a, b);
}

namespace {

constexpr double degrees = 180.0 / M_PI;

bool read_area(std::istream& in, output_area& a) {
    read_value(in, a.set);
    read_value(in, a.x1);
    read_value(in, a.y1);
    read_value(in, a.x2);
    read_value(in, a.y2);
    return stream_ok(in);
}

void write_area(std::ostream& out, const output_area& a) {
    write_value(out, a.set);
    write_value(out, a.x1);
    write_value(out, a.y1);
    write_value(out, a.x2);
    write_value(out, a.y2);
}

// The smallest rectangle of the aspect that holds a w x h region.
void fit_to_aspect(float w, float h, float aspect, float& fw, float& fh) {
    if (w > h) {
        if (h > w / aspect) {
            fw = aspect * h;
            fh = h;
        } else {
            fw = w;
            fh = w / aspect;
        }
    } else if (w > aspect * h) {
        fw = w;
        fh = w / aspect;
    } else {
        fw = aspect * h;
        fh = h;
    }
}

}  // namespace

camera::camera() {
    reset();
}

void camera::reset() {
    type = 0;
    rotation = 0.0f;
    tilt = 0.0f;
    height_ = 1.5f;
    set_focal_length(0.028f);
    position_x_ = position_y_ = 0.0f;
    section_x = section_y = 0.0f;
    section_height = 0.85f;
    section_direction = 1;
    plan_view_height = 0.85f;
    third_height = 0.85f;
}

void camera::reset_perspective() {
    rotation = 0.0f;
    tilt = 0.0f;
    height_ = 1.5f;
    set_focal_length(0.028f);
    position_x_ = position_y_ = 0.0f;
}

void camera::set_focal_length(float f) {
    focal_length_ = f;
    field_of_view_ = 63.44f;
    const bool above_min = f >= 0.01f || approx_equal(f, 0.01f);
    const bool below_max = f <= 0.075f || approx_equal(f, 0.075f);
    if (above_min && below_max)
        field_of_view_ = static_cast<float>(2.0 * std::atan(43.2666153 / (2.0 * 1000.0 * f)) * degrees);
}

bool camera::hit_position(float x, float y, const scene& s) const {
    const float ten_pixels = s.visible_width / s.canvas_width * 10.0f;
    return std::fabs(x - position_x_) < ten_pixels && std::fabs(y - position_y_) < ten_pixels;
}

int camera::pick_output_area_edge(const output_area& a, float x, float y, float tol) {
    if (std::fabs((a.y1 + a.y2) / 2.0f - y) < tol) {
        if (std::fabs(a.x1 - x) < tol) return 0;
        if (std::fabs(a.x2 - x) < tol) return 1;
    }
    if (std::fabs((a.x1 + a.x2) / 2.0f - x) < tol) {
        if (std::fabs(a.y1 - y) < tol) return 2;
        if (std::fabs(a.y2 - y) < tol) return 3;
    }
    return -1;
}

bool camera::read(std::istream& in, std::int32_t version) {
    float focal = focal_length_;
    read_value(in, type);
    read_value(in, rotation);
    read_value(in, tilt);
    read_value(in, height_);
    read_value(in, focal);
    read_value(in, position_x_);
    read_value(in, position_y_);
    if (!stream_ok(in)) return false;
    set_focal_length(focal);
    if (version >= 6) {
        read_value(in, section_x);
        read_value(in, section_y);
        read_value(in, section_direction);
    }
    if (version >= 24) read_value(in, plan_view_height);
    if (version >= 29) read_value(in, third_height);
    if (version >= 30) read_value(in, section_height);
    if (version >= 101) {
        read_area(in, plan_area);
        read_area(in, section_area);
    }
    return stream_ok(in);
}

bool camera::write(std::ostream& out, std::int32_t) const {
    write_value(out, type);
    write_value(out, rotation);
    write_value(out, tilt);
    write_value(out, height_);
    write_value(out, focal_length_);
    write_value(out, position_x_);
    write_value(out, position_y_);
    write_value(out, section_x);
    write_value(out, section_y);
    write_value(out, section_direction);
    write_value(out, plan_view_height);
    write_value(out, third_height);
    write_value(out, section_height);
    write_area(out, plan_area);
    write_area(out, section_area);
    return stream_ok(out);
}

void camera::view_frame(const scene& s, vornVector& eye, vornVector& direction, vornVector& up,
                        float& window_width, float& window_height, float& near_distance, float& fov,
                        int& projection_kind) const {
    float box_centre[3], box_size[3];
    s.bounding_box(box_centre, box_size);
    const float aspect = static_cast<float>(s.render.width) / static_cast<float>(s.render.height);
    up = vornVector(0, 0, 1);

    if (type == 0) {
        float w, h, cx, cy;
        if (plan_area.set) {
            w = std::fabs(plan_area.x2 - plan_area.x1);
            h = std::fabs(plan_area.y1 - plan_area.y2);
            cx = std::min(plan_area.x1, plan_area.x2) + w / 2.0f;
            cy = std::min(plan_area.y1, plan_area.y2) + h / 2.0f;
        } else {
            w = box_size[0];
            h = box_size[1];
            cx = box_centre[0];
            cy = box_centre[1];
        }
        float framed_w = w, framed_h = h;
        if (!s.imported_flag && !plan_area.set) {
            // The walls' bodies lie outside their reference lines (an output area is the
            // designer's own frame). The margin is added before the frame is fitted to the
            // picture's shape: added after, it would stretch the plan (a metre would span more
            // pixels across than up).
            float thickest = 0.0f;
            for (const wall* wl = s.building.outer_walls; wl; wl = wl->next)
                thickest = std::max(thickest, wl->thickness);
            framed_w += 2.0f * thickest;
            framed_h += 2.0f * thickest;
        }
        fit_to_aspect(framed_w, framed_h, aspect, window_width, window_height);
        direction = vornVector(0, 0, -1);
        up = vornVector(0, 1, 0);
        eye = vornVector(cx, cy, box_centre[2] + 0.9 * std::max(w, h));
        near_distance = 0.0f;
        projection_kind = 2;
        return;
    }

    if (type == 1) {
        const bool along_y = section_direction == 2 || section_direction == 3;
        float extent, vertical;
        vornVector centre(box_centre[0], box_centre[1], box_centre[2]);
        if (section_area.set) {
            extent = std::fabs(section_area.x2 - section_area.x1);
            vertical = std::fabs(section_area.y1 - section_area.y2);
            centre = s.section_to_plan((section_area.x1 + section_area.x2) / 2.0f,
                                       (section_area.y1 + section_area.y2) / 2.0f);
        } else {
            extent = along_y ? box_size[0] : box_size[1];
            vertical = box_size[2];
        }
        fit_to_aspect(extent, vertical, aspect, window_width, window_height);
        switch (section_direction) {
            case 0:
                direction = vornVector(-1, 0, 0);
                break;
            case 2:
                direction = vornVector(0, 1, 0);
                break;
            case 3:
                direction = vornVector(0, -1, 0);
                break;
            default:
                direction = vornVector(1, 0, 0);
                break;
        }
        eye = along_y ? vornVector(centre.x, section_y, centre.z) : vornVector(section_x, centre.y, centre.z);
        eye -= direction * (0.5 * std::max(extent, vertical));
        near_distance =
            static_cast<float>(along_y ? std::fabs(section_y - eye.y) : std::fabs(section_x - eye.x));
        projection_kind = 1;
        return;
    }

    eye = vornVector(position_x_, position_y_, height_);
    const double t = std::sin(tilt / degrees);
    const double h = std::sqrt(1.0 - t * t);
    const double phi = (90.0 - rotation) / degrees;
    direction = vornVector(std::cos(phi) * h, std::sin(phi) * h, t);
    fov = field_of_view_;
    projection_kind = 0;
}
