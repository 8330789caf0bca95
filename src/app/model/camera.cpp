/*
 * Holds the camera's defaults, the focal length with its derived field of view, edge picking on an
 * output area, and the stored record. Each focal length, whether from a reset or from a file, goes
 * through set_focal_length, which keeps the two values in step. The record holds only the focal
 * length, and read and write must keep the same field order.
 */
#include "camera.h"

#include <algorithm>
#include <cmath>

#include "binary_stream.h"

// Relative comparison with a tolerance of about 1e-5. Adding 1 to both sides keeps it usable
// around zero: 0 and 0.000005 differ by 0.5 after scaling, which is below 1, so they count as
// equal.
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

}  // namespace

camera::camera() {
    reset();
}

// plan_area and section_area are left as they are.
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

// Leaves the type, the section values and the plan and third heights untouched, unlike reset.
void camera::reset_perspective() {
    rotation = 0.0f;
    tilt = 0.0f;
    height_ = 1.5f;
    set_focal_length(0.028f);
    position_x_ = position_y_ = 0.0f;
}

void camera::set_focal_length(float f) {
    focal_length_ = f;
    // Outside 0.01 to 0.075 this angle stays, while the focal length is kept as given; a zero
    // focal length thus never reaches the division. For 0.028 the formula gives 2 * atan(0.7726),
    // about 75.4 degrees.
    field_of_view_ = 63.44f;
    const bool above_min = f >= 0.01f || approx_equal(f, 0.01f);
    const bool below_max = f <= 0.075f || approx_equal(f, 0.075f);
    if (above_min && below_max)
        field_of_view_ = static_cast<float>(2.0 * std::atan(43.2666153 / (2.0 * 1000.0 * f)) * degrees);
}

// Picks an edge near its midpoint, not along its whole length: 0 is x1, 1 is x2, 2 is y1, 3 is y2,
// -1 is none. For x 0 to 4, y 0 to 2 and tol 0.1, the point (4.05, 1) gives 1. Where several
// match, the lowest number wins.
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
    // Read into a local so that the field of view is recomputed with it; on a failed read the old
    // pair stays, though other fields may already have changed.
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
    // Fields newer than the record's version keep the values they had before the call.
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

// The version is ignored and every field is written, so the record matches what read expects from
// version 101 on.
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
