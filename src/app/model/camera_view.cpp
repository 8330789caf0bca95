// A camera seen in the open project: its viewing frame from the scene's model and picture size, and
// the pick of its eye on the plan canvas. These read the scene, so that the camera itself, which
// the scene holds, needs none.

#include <algorithm>
#include <cmath>

#include "camera.h"
#include "scene.h"
#include "wall.h"

namespace {

constexpr double degrees = 180.0 / M_PI;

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

bool camera::hit_position(float x, float y, const scene& s) const {
    const float ten_pixels = s.visible_width / s.canvas_width * 10.0f;
    return std::fabs(x - position_x_) < ten_pixels && std::fabs(y - position_y_) < ten_pixels;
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
