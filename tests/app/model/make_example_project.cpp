// Writes the example project kept in examples/ with the program's own writer:
// a small house of 8 x 5 m under a one-slope roof rising from the south wall, with a facade window,
// a door, a roof window and a dining table of the product catalogue, an inner wall with a hole, a
// custom box and two chosen materials. Every product is checked with the model's placement checks
// before the file is written.

#include <QCoreApplication>
#include <QString>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <sstream>

#include "base_edit.h"
#include "furniture_item.h"
#include "opening.h"
#include "product_kinds.h"
#include "product_model.h"
#include "product_table.h"
#include "project_file.h"
#include "scene.h"
#include "wall.h"

namespace {

wall* outer_wall(float x0, float y0, float x1, float y1) {
    auto* w = new wall(x0, y0, 2.6f);
    w->end_x = x1;
    w->end_y = y1;
    w->thickness = 0.3f;
    w->update_normal();
    return w;
}

// The catalogue element of the given name with the chosen size and colour.
VuoDBElement element(const char* name, int width, int height, int colour) {
    for (const catalogue::product_family& f : catalogue::products())
        for (const catalogue::product& p : f.products)
            if (p.element.name == QLatin1String(name)) {
                VuoDBElement e = p.element;
                e.selected_width = width;
                e.selected_height = height;
                e.colour = p.colours.at(static_cast<std::size_t>(colour));
                return e;
            }
    std::fprintf(stderr, "no catalogue product %s\n", name);
    std::exit(1);
}

// An opening made from a catalogue element as the openings mode makes it.
opening* product(const VuoDBElement& e, float x, float y) {
    auto* o = new opening;
    if (!o->model.load_resource(e.model_file()))
        std::fprintf(stderr, "no model %s\n", qPrintable(e.model_file()));
    o->x = x;
    o->y = y;
    o->width = e.opening_width(false) * e.columns / 1000.0f;
    o->height = e.opening_height(false) / 1000.0f;
    o->width_inset = e.width_inset() / 1000.0f;
    o->height_inset = e.height_inset() / 1000.0f;
    o->frame_width = e.glass_width_reduction() / 1000.0f;
    o->frame_height = e.glass_height_reduction() / 1000.0f;
    o->columns = e.columns;
    o->rows = e.rows;
    o->setback = 0.05f;
    o->lining_depth = (e.kind & 0x6) ? e.interior_distance / 1000.0f : 0.25f;
    o->option = e.lining_value;
    o->min_pitch = static_cast<float>(e.min_pitch);
    o->max_pitch = static_cast<float>(e.max_pitch);
    o->kind = e.kind;
    o->name = e.name;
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
    // Clockwise outline: west, north, east and south walls.
    const float corners[5][2] = {{1, 1}, {1, 6}, {9, 6}, {9, 1}, {1, 1}};
    for (int i = 0; i < 4; ++i)
        h.append_outer_wall(outer_wall(corners[i][0], corners[i][1], corners[i + 1][0], corners[i + 1][1]));
    wall* south = h.outer_walls->next->next->next;
    south->add_opening(product(element("FWC200", 1200, 1400, 0), 1.5f, 0.9f));
    south->add_opening(product(element("DRG200", 1000, 2100, 1), 5.0f, 1e-4f));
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
    h.the_roof.ceiling_height = 3.4f;
    s.raise_wall = south;
    h.update_wall_faces();
    h.the_roof.build(s, false);
    opening* skylight = product(element("CPR104", 780, 1180, 1), 3.0f, 1.2f);
    skylight->pitch = 20.0f;
    skylight->next = h.the_roof.openings;
    h.the_roof.openings = skylight;

    auto table = std::make_unique<furniture_item>();
    table->model = std::make_shared<product_model>();
    table->model->load_resource(QStringLiteral(":/furniture/home/domestic_dining_table_01.obj"));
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

    // Every step done: the example opens with all tool-bar steps, Render included.
    s.set_step_flags(design_step::outline_closed | design_step::roof_made | design_step::model_locked |
                     design_step::products_placed | design_step::camera_set | design_step::location_set);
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

    // The plan draws a product the model checks refuse in the error colour: the example has none.
    bool placed = true;
    for (wall* w = h.outer_walls; w; w = w->next)
        for (opening* o = w->openings; o; o = o->next)
            if (!w->opening_fits(*o, h)) {
                std::fprintf(stderr, "%s does not fit its wall\n", qPrintable(o->name));
                placed = false;
            }
    for (const opening* o = h.the_roof.openings; o; o = o->next)
        if (!o->placement_valid(h)) {
            std::fprintf(stderr, "%s is not placed validly on the roof\n", qPrintable(o->name));
            placed = false;
        }
    if (!placed) return 1;

    if (!project_file::write(QString::fromLocal8Bit(argv[1]), &s)) {
        std::fprintf(stderr, "could not write %s\n", argv[1]);
        return 1;
    }
    return 0;
}
