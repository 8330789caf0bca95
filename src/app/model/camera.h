#pragma once
// A viewpoint: a plan seen from above, a cross-section seen from one of four sides, or a
// perspective view from a point of the plan. It also carries the section point and the heights
// of the horizontal cuts, and two optional output areas that limit a plan or section rendering.

#include <cstdint>
#include <istream>
#include <ostream>

#include "vorn/vector.h"

class scene;

// Two opposite corners; plan metres for the plan area, section-view coordinates for the section area.
struct output_area {
    std::uint8_t set = 0;
    float x1 = 0.0f, y1 = 0.0f, x2 = 0.0f, y2 = 0.0f;
};

class camera {
public:
    camera();
    void reset();
    void reset_perspective();
    // Stores f and recomputes the diagonal field of view of a 36 x 24 mm frame; outside
    // 0.01..0.075 m the field of view stays at 63.44 degrees.
    void set_focal_length(float f);
    float focal_length() const { return focal_length_; }
    float field_of_view() const { return field_of_view_; }

    float height() const { return height_; }
    void set_height(float h) { height_ = h; }
    float position_x() const { return position_x_; }
    void set_position_x(float x) { position_x_ = x; }
    float position_y() const { return position_y_; }
    void set_position_y(float y) { position_y_ = y; }

    // Within ten canvas pixels of the perspective eye in both x and y.
    bool hit_position(float x, float y, const scene& s) const;
    // Which edge midpoint of the area the point hits: 0 left, 1 right, 2 first y, 3 second y, -1 none.
    static int pick_output_area_edge(const output_area& area, float x, float y, float tolerance);

    bool read(std::istream& in, std::int32_t version);
    bool write(std::ostream& out, std::int32_t version) const;

    // The viewing frame for the renderer and the 3D preview. projection_kind: 0 perspective (the
    // field of view is set), 1 section (window and near distance), 2 plan (orthographic window).
    void view_frame(const scene& s, vornVector& eye, vornVector& direction, vornVector& up,
                    float& window_width, float& window_height, float& near_distance, float& field_of_view,
                    int& projection_kind) const;

    std::int32_t type = 0;  // 0 plan view, 1 cross-section, 2 perspective
    float rotation = 0.0f;  // heading; 0 looks along +y, positive turns towards +x
    float tilt = 0.0f;
    float section_x = 0.0f, section_y = 0.0f;
    float section_height = 0.85f;
    std::int32_t section_direction = 1;  // 0 looks along -x, 1 along +x, 2 along +y, 3 along -y
    float plan_view_height = 0.85f;
    float third_height = 0.85f;
    output_area plan_area;
    output_area section_area;

private:
    float focal_length_ = 0.028f;
    float field_of_view_ = 0.0f;
    float height_ = 1.5f;
    float position_x_ = 0.0f, position_y_ = 0.0f;
};

// Single-precision comparison with a relative tolerance of 1e-5 after adding 1 to both values.
bool approx_equal(float a, float b);
bool approx_greater_equal(float a, float b);
