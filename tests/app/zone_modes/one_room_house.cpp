/*
 * Builds a rectangular house in a scene in memory and writes it as a project file. The four walls
 * go up first, the windows are then hung on them by index, and the roof, the bounds and the step
 * flags follow before the write. Two public functions supply the measurements to one shared
 * builder.
 */
#include "one_room_house.h"

#include <vector>

#include "opening.h"
#include "pane_model.h"
#include "project_file.h"
#include "scene.h"
#include "wall.h"

namespace zone_modes_test {

namespace {

struct Window {
    int wall;  // 0 west, 1 north, 2 east, 3 south
    float x, width, height;
};

// A rectangular house (0, 0)-(width, depth) of outer walls 0.3 m thick under a flat roof, with
// facade windows (sill at 0.9 m) of one glass pane.
bool write_house(const QString& path, float width, float depth, float height,
                 const std::vector<Window>& windows) {
    scene s;
    house& h = s.building;
    h.wall_height = height;
    // Clockwise: west, north, east and south walls.
    const float corners[5][2] = {{0, 0}, {0, depth}, {width, depth}, {width, 0}, {0, 0}};
    std::vector<wall*> walls;
    for (int i = 0; i < 4; ++i) {
        // Wall i runs from corner i to corner i + 1; the fifth corner repeats the first, so wall 3
        // closes the outline from (width, 0) back to (0, 0).
        auto* w = new wall(corners[i][0], corners[i][1], height);
        w->end_x = corners[i + 1][0];
        w->end_y = corners[i + 1][1];
        w->thickness = 0.3f;
        w->update_normal();
        h.append_outer_wall(w);
        walls.push_back(w);
    }
    for (const Window& spec : windows) {
        auto* window = new opening;
        window->x = spec.x;
        window->y = 0.9f;
        window->width = spec.width;
        window->height = spec.height;
        window->setback = 0.05f;
        window->lining_depth = 0.25f;
        window->kind = 0x802;
        window->name = QStringLiteral("Facade window");
        window->model = test_model::one_pane(spec.width, spec.height, -0.1f);
        walls[static_cast<std::size_t>(spec.wall)]->add_opening(window);
    }

    h.the_roof.type = 0;
    h.the_roof.flat_ceiling = 1;
    h.the_roof.ceiling_height = height;
    s.raise_wall = walls[3];
    h.update_wall_faces();
    // A roof that fails to build ends the function before the write, so no file is written to
    // path.
    if (!h.the_roof.build(s, false)) return false;
    h.update_bounds();
    s.set_step_flags(3);
    return project_file::write(path, &s);
}

}  // namespace

bool write_one_room_house(const QString& path) {
    constexpr float side = 4.0f, window_width = 1.5f;
    // (4 - 1.5) / 2 = 1.25 m of wall on either side centres the window.
    return write_house(path, side, side, 2.5f, {{3, (side - window_width) / 2.0f, window_width, 1.2f}});
}

bool write_open_plan_floor(const QString& path) {
    return write_house(path, 10.0f, 8.0f, 2.7f,
                       {{3, 1.5f, 2.0f, 1.5f}, {3, 6.5f, 2.0f, 1.5f}, {2, 3.0f, 2.0f, 1.5f}});
}

}  // namespace zone_modes_test
