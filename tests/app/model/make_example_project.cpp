// Writes the example project kept in examples/ with the program's own writer:
// a small house of 8 x 5 m under a one-slope roof rising from the south wall, with a window, a
// door, an inner wall with a hole, a roof window, a table, a custom box and two chosen materials.

#include <QCoreApplication>
#include <QString>
#include <cstdio>
#include <memory>
#include <sstream>

#include "model/furniture_item.h"
#include "model/opening.h"
#include "model/product_model.h"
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

// A plain table top on one leg, as a catalogue furniture model would give it.
std::shared_ptr<product_model> table_model() {
    static const char* const obj =
        "o table\n"
        "v -0.6 -0.4 0.72\nv 0.6 -0.4 0.72\nv 0.6 0.4 0.72\nv -0.6 0.4 0.72\n"
        "v -0.05 -0.05 0\nv 0.05 -0.05 0\nv 0.05 0.05 0.72\nv -0.05 0.05 0.72\n"
        "g top\nusemtl wood\nf 1 2 3\nf 1 3 4\n"
        "g leg\nusemtl metal\nf 5 6 7\nf 5 7 8\n";
    auto model = std::make_shared<product_model>();
    std::istringstream in(obj);
    model->read_obj(in, QStringLiteral("table.obj"));
    return model;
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

    // One slope of 20 degrees rising from the south wall; the roof gives the walls their heights.
    h.the_roof.type = 1;
    h.the_roof.pitch = 20.0f;
    h.the_roof.flat_ceiling = 1;
    h.the_roof.ceiling_height = 2.5f;
    s.raise_wall = south;
    h.update_wall_faces();
    h.the_roof.build(s, false);
    opening* skylight = product(3.0f, 3.0f, 0.78f, 1.18f, 0x1, "Roof window 78x118");
    skylight->pitch = 20.0f;
    skylight->min_pitch = 15.0f;
    skylight->max_pitch = 90.0f;
    skylight->next = h.the_roof.openings;
    h.the_roof.openings = skylight;

    auto table = std::make_unique<furniture_item>();
    table->model = table_model();
    table->x = 3.0f;
    table->y = 4.5f;
    table->rotation = 90.0f;
    table->colour_name = QStringLiteral("Oak");
    table->r = 160;
    table->g = 120;
    table->b = 80;
    h.furniture.push_back(std::move(table));
    custom_object box;
    box.x = 7.2f;
    box.y = 4.8f;
    box.length = 1.2f;
    box.height = 0.9f;
    box.thickness = 0.6f;
    box.rotation = 15.0f;
    h.custom_objects.push_back(box);

    h.surface_materials.surfaces[surface_material_set::floor] =
        *surface_material_library::find_surface("Dark floor");
    surface_material& custom = h.surface_materials.surfaces[surface_material_set::custom_object];
    custom.colour[0] = 0.7f;
    custom.colour[1] = 0.2f;
    custom.colour[2] = 0.1f;
    custom.user_defined = true;
    custom.set_name(QStringLiteral("Custom"));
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
