// Writes the example project kept in examples/ with the program's own writer:
// a small flat-roofed house of 8 x 5 m with a window, a door and an inner wall.

#include <QCoreApplication>
#include <QString>
#include <cstdio>

#include "model/opening.h"
#include "model/project_file.h"
#include "model/scene.h"
#include "model/wall.h"

namespace {

wall* outer_wall(float x0, float y0, float x1, float y1) {
    auto* w = new wall(x0, y0, 2.6f);
    w->end_x = x1;
    w->end_y = y1;
    w->thickness = 0.3f;
    w->update_normal();
    return w;
}

opening* product(float x, float y, float width, float height, std::uint32_t kind, const char* name) {
    auto* o = new opening;
    o->x = x;
    o->y = y;
    o->width = width;
    o->height = height;
    o->setback = 0.05f;
    o->lining_depth = 0.25f;
    o->kind = kind;
    o->name = QString::fromUtf8(name);
    return o;
}

}  // namespace

int main(int argc, char* argv[]) {
    QCoreApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_example_project <out.vuo>\n");
        return 2;
    }
    scene s;
    house& h = s.building;
    h.wall_height = 2.6f;
    h.the_roof.type = 0;
    h.the_roof.rise = 0.4f;
    // Clockwise outline: west, north, east and south walls.
    const float corners[5][2] = {{1, 1}, {1, 6}, {9, 6}, {9, 1}, {1, 1}};
    for (int i = 0; i < 4; ++i)
        h.append_outer_wall(outer_wall(corners[i][0], corners[i][1], corners[i + 1][0], corners[i + 1][1]));
    wall* south = h.outer_walls->next->next->next;
    south->add_opening(product(1.5f, 0.9f, 1.2f, 1.4f, 0x802, "Facade window 12x14"));
    south->add_opening(product(5.0f, 0.0f, 1.0f, 2.1f, 0x804, "Entrance door 10x21"));
    auto* inner = new wall(5, 1, 2.6f);
    inner->end_x = 5;
    inner->end_y = 6;
    inner->thickness = 0.15f;
    inner->add_hole({2.0, 1e-5, 0.9, 2.1});
    h.append_inner_wall(inner);
    h.update_bounds();

    s.set_step_flags(3);
    s.visible_width = 12.0f;
    s.visible_height = 7.5f;
    s.location.latitude = 55.7f;
    s.location.longitude = -12.6f;
    s.location.month = 6;
    s.location.day = 21;
    s.current_camera.section_x = 5;
    s.current_camera.section_y = 3.5f;
    s.render.quality = 5.0f;
    s.render.result_type = 1;
    camera entrance;
    entrance.type = 2;
    entrance.set_position_x(7);
    entrance.set_position_y(-3);
    entrance.rotation = 330;
    s.saved_views = std::make_shared<QMap<QString, camera>>();
    s.saved_views->insert(QStringLiteral("Entrance"), entrance);

    if (!project_file::write(QString::fromLocal8Bit(argv[1]), &s)) {
        std::fprintf(stderr, "could not write %s\n", argv[1]);
        return 1;
    }
    return 0;
}
