// Snapping a roof product to the outer walls: the one opening operation that reads the floor-plan
// editor (its grid step), so that the opening itself needs no scene.

#include <algorithm>
#include <cmath>

#include "house_shell.h"
#include "opening.h"
#include "scene.h"
#include "wall.h"

void opening::snap_to_walls(const house_shell& h, const scene* editor) {
    float fx, fy, fw, fd;
    footprint(h, fx, fy, fw, fd);
    const float r = editor ? 0.2f * editor->plan.grid_step : 0.001f;
    const bool shaft = (kind & 0x40) != 0;
    for (const wall* w = h.outer_walls; w; w = w->next) {
        if (w->runs_along_x()) {
            if (fx < std::min(w->start_x, w->end_x) - 0.001f &&
                fx + fw > std::max(w->start_x, w->end_x) + 0.001f)
                continue;
            const float y1 = w->start_y;
            const bool face_above = w->outer_face[0].y > y1;
            if (std::fabs(fy + 0.001f - y1) < r) y = face_above ? y1 - 1e-4f : y1 + 1e-4f;
            if (std::fabs(fy + fd + 0.001f - y1) < r && face_above) y = y1 - fd - 1e-4f + (y - fy);
            if (shaft) {
                if (std::fabs(shaft_y + 0.001f - y1) < r) shaft_y = face_above ? y1 - 1e-4f : y1 + 1e-4f;
                if (std::fabs(shaft_y + shaft_depth + 0.001f - y1) < r && face_above)
                    shaft_y = y1 - shaft_depth - 1e-4f;
            }
        } else {
            if (fy < std::min(w->start_y, w->end_y) - 0.001f &&
                fy + fd > std::max(w->start_y, w->end_y) + 0.001f)
                continue;
            const float x1 = w->start_x;
            const bool face_right = w->outer_face[0].x > x1;
            if (std::fabs(fx + 0.001f - x1) < r) x = face_right ? x1 - 1e-4f : x1 + 1e-4f;
            if (std::fabs(fx + fw + 0.001f - x1) < r && face_right) x = x1 - fw - 1e-4f + (x - fx);
            if (shaft) {
                if (std::fabs(shaft_x + 0.001f - x1) < r) shaft_x = face_right ? x1 - 1e-4f : x1 + 1e-4f;
                if (std::fabs(shaft_x + shaft_width + 0.001f - x1) < r && face_right)
                    shaft_x = x1 - shaft_width - 1e-4f;
            }
        }
    }
}
