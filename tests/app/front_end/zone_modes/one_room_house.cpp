#include "one_room_house.h"

#include "model/opening.h"
#include "model/project_file.h"
#include "model/scene.h"
#include "model/wall.h"
#include "pane_model.h"

namespace zone_modes_test {

bool write_one_room_house(const QString& path) {
    constexpr float side = 4.0f, height = 2.5f, window_width = 1.5f, window_height = 1.2f;
    scene s;
    house& h = s.building;
    h.wall_height = height;
    // Clockwise: west, north, east and south walls.
    const float corners[5][2] = {{0, 0}, {0, side}, {side, side}, {side, 0}, {0, 0}};
    for (int i = 0; i < 4; ++i) {
        auto* w = new wall(corners[i][0], corners[i][1], height);
        w->end_x = corners[i + 1][0];
        w->end_y = corners[i + 1][1];
        w->thickness = 0.3f;
        w->update_normal();
        h.append_outer_wall(w);
    }
    wall* south = h.outer_walls->next->next->next;  // from (4, 0) to (0, 0)
    auto* window = new opening;
    window->x = (side - window_width) / 2.0f;
    window->y = 0.9f;
    window->width = window_width;
    window->height = window_height;
    window->setback = 0.05f;
    window->lining_depth = 0.25f;
    window->kind = 0x802;
    window->name = QStringLiteral("Facade window 15x12");
    window->model = test_model::one_pane(window_width, window_height, -0.1f);
    south->add_opening(window);

    h.the_roof.type = 0;
    h.the_roof.flat_ceiling = 1;
    h.the_roof.ceiling_height = height;
    s.raise_wall = south;
    h.update_wall_faces();
    if (!h.the_roof.build(s, false)) return false;
    h.update_bounds();
    s.set_step_flags(3);
    return project_file::write(path, &s);
}

}  // namespace zone_modes_test
