#include "scene_view_state.h"

void scene_view_state::screen_to_model(float px, float py, float& x, float& y) const {
    const double r = pixel_ratio_ ? pixel_ratio_() : 1.0;
    x = static_cast<float>(px * r / canvas_width * visible_width + x_offset);
    y = static_cast<float>(visible_height - py * r / canvas_height * visible_height + y_offset);
}
