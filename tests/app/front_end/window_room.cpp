#include "window_room.h"

#include <sstream>

#include "opening.h"
#include "pane_model.h"
#include "product_model.h"
#include "project_file.h"
#include "scene.h"
#include "wall.h"

namespace front_end_test {

namespace {

bool build_window_room(const QString& project_path, scene& target, bool divided) {
    scene s;
    house& h = s.building;
    h.wall_height = 2.6f;
    // Clockwise: west, north, east and south walls.
    const float corners[5][2] = {{0, 0}, {0, 4}, {6, 4}, {6, 0}, {0, 0}};
    for (int i = 0; i < 4; ++i) {
        auto* w = new wall(corners[i][0], corners[i][1], 2.6f);
        w->end_x = corners[i + 1][0];
        w->end_y = corners[i + 1][1];
        w->thickness = 0.3f;
        w->update_normal();
        h.append_outer_wall(w);
    }
    wall* south = h.outer_walls->next->next->next;  // from (6, 0) to (0, 0)
    auto* window = new opening;
    window->x = 2.0f;
    window->y = 0.9f;
    window->width = 2.0f;
    window->height = 1.4f;
    window->setback = 0.05f;
    window->lining_depth = 0.25f;
    window->kind = 0x802;
    window->name = QStringLiteral("Facade window 20x14");
    window->model = test_model::one_pane(2.0f, 1.4f, -0.1f);
    south->add_opening(window);
    if (divided) {
        auto* inner = new wall(0, 2, 2.6f);
        inner->end_x = 6;
        inner->end_y = 2;
        inner->thickness = 0.15f;
        inner->update_normal();
        inner->add_hole({2.5, 1e-5, 1.0, 2.1});
        h.append_inner_wall(inner);
    }

    h.the_roof.type = 0;
    h.the_roof.flat_ceiling = 1;
    h.the_roof.ceiling_height = 2.6f;
    s.raise_wall = south;
    h.update_wall_faces();
    if (!h.the_roof.build(s, false)) return false;
    h.update_bounds();
    s.set_step_flags(3);
    return project_file::write(project_path, &s) && project_file::read(project_path, &target);
}

}  // namespace

bool load_window_room(const QString& project_path, scene& target) {
    return build_window_room(project_path, target, false);
}

bool load_divided_window_room(const QString& project_path, scene& target) {
    return build_window_room(project_path, target, true);
}

std::shared_ptr<product_model> box_model(const std::vector<box_extent>& boxes) {
    std::ostringstream obj;
    obj << "vn 0 0 1\ng body\nusemtl undefined\n";
    int base = 0;
    for (const box_extent& b : boxes) {
        for (int k = 0; k < 8; ++k)
            obj << "v " << (k & 1 ? b.x1 : b.x0) << ' ' << (k & 2 ? b.y1 : b.y0) << ' '
                << (k & 4 ? b.z1 : b.z0) << '\n';
        static const int faces[12][3] = {{0, 2, 1}, {1, 2, 3}, {4, 5, 6}, {5, 7, 6}, {0, 1, 4}, {1, 5, 4},
                                         {2, 6, 3}, {3, 6, 7}, {0, 4, 2}, {2, 4, 6}, {1, 3, 5}, {3, 7, 5}};
        for (const auto& f : faces)
            obj << "f " << base + f[0] + 1 << "//1 " << base + f[1] + 1 << "//1 " << base + f[2] + 1
                << "//1\n";
        base += 8;
    }
    auto model = std::make_shared<product_model>();
    std::istringstream in(obj.str());
    model->read_obj(in, QStringLiteral("boxes.obj"));
    return model;
}

std::shared_ptr<product_model> office_desk() {
    std::vector<box_extent> boxes{{-0.8, 0.8, -0.4, 0.4, 0.69, 0.72}};
    for (double x : {-0.75, 0.7})
        for (double y : {-0.35, 0.3}) boxes.push_back({x, x + 0.05, y, y + 0.05, 0.0, 0.69});
    return box_model(boxes);
}

}  // namespace front_end_test
