// Building the roof from the scene: the scene supplies the house's outer walls and wall height
// and the raise wall the roof edit mode has picked, so that the rest of the roof needs no scene.

#include <algorithm>
#include <cmath>

#include "diagnostics.h"
#include "geometry/roof_builder.h"
#include "house.h"
#include "roof.h"
#include "scene.h"
#include "wall.h"

namespace {

// A ridge-height correction moves the eaves by the same amount, so one round normally settles
// it; the limit only stops a model whose heights never settle (a damaged file).
constexpr int max_ridge_rounds = 16;

}  // namespace

bool roof::build(scene& s, bool keep_ridge) {
    house& h = s.building;
    for (int round = 0; round < max_ridge_rounds; ++round) {
        if (type == 0 || type == 1) {
            for (wall* w = h.outer_walls; w; w = w->next) w->top_points.clear();
            build_planar(s.raise_wall, h.wall_height, pitch, h.outer_walls);
            return true;
        }
        if (type != 2 || ridge.empty()) return false;

        // As for one slope, the steepest roof is 89 degrees (the tool box's limit); at 90 the
        // eaves would lie 1e16 m below the ridge.
        float built_pitch = pitch;
        if (round == 0 && built_pitch > 89.0f)
            model_trace("Illegal roof pitch (angle = %g) using %g\n", static_cast<double>(pitch), 89.0);
        if (built_pitch > 89.0f) built_pitch = 89.0f;

        simplify_ridge();
        faces.clear();
        std::vector<polygon> wall_lines;
        if (!roof_builder::build_two_slope_faces(h.outline_points(), ridge, built_pitch, wall_lines, faces))
            return false;

        double lowest = 1e8;
        std::size_t i = 0;
        for (wall* w = h.outer_walls; w && i < wall_lines.size(); w = w->next, ++i) {
            const polygon& line = wall_lines[i];
            if (line.empty()) continue;
            w->start_x = static_cast<float>(line.front().x);
            w->start_y = static_cast<float>(line.front().y);
            w->start_height = static_cast<float>(line.front().z);
            w->end_x = static_cast<float>(line.back().x);
            w->end_y = static_cast<float>(line.back().y);
            w->end_height = static_cast<float>(line.back().z);
            // A wall that no face meets above any more loses the top points of an earlier ridge.
            w->top_points.clear();
            if (line.size() > 2) w->top_points.assign(line.begin() + 1, line.end() - 1);
            lowest =
                std::min({lowest, static_cast<double>(w->start_height), static_cast<double>(w->end_height)});
            for (std::size_t k = 1; k + 1 < line.size(); ++k) lowest = std::min(lowest, line[k].z);
        }

        if (keep_ridge && lowest >= 0.0) {
            h.wall_height = static_cast<float>(lowest);
            return true;
        }
        // The whole distance at once: the eaves move with the ridge, so this is where rounds of
        // raising by the wall height while the eaves lie below the ground end too, without a
        // steep roof (its eaves 100 m down at 89 degrees) running out of rounds on the way.
        const float d = h.wall_height - static_cast<float>(lowest);
        if (std::fabs(d) < 0.01f) return true;
        ridge_height += d;
        for (vornVector& p : ridge) p.z = ridge_height;
        keep_ridge = false;
    }
    model_trace("Roof heights do not settle\n");
    return true;
}
