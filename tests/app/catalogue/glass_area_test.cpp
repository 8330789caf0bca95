// Every window product of the catalogue, set into a house with the sizes and frame values of its
// element, gives the model mesh as much glass as the opening's glass area says.

#include <gtest/gtest.h>

#include "house.h"
#include "mesh/model_mesh.h"
#include "opening.h"
#include "product_kinds.h"
#include "product_table.h"
#include "scene.h"
#include "wall.h"

namespace {

using triangle_list = model_mesh::triangle_list;

double area(const triangle_list& list) {
    double a = 0.0;
    for (std::size_t i = 0; i + 2 < list.size(); i += 3)
        a += 0.5 * (list[i + 1] - list[i]).cross(list[i + 2] - list[i]).length();
    return a;
}

// A house of 10 m x 8 m: west, north, east and south walls, clockwise.
void house_10_by_8(scene& s) {
    house& h = s.building;
    h.wall_height = 2.6f;
    const float corners[5][2] = {{0, 0}, {0, 8}, {10, 8}, {10, 0}, {0, 0}};
    for (int i = 0; i < 4; ++i) {
        auto* w = new wall(corners[i][0], corners[i][1], h.wall_height);
        w->end_x = corners[i + 1][0];
        w->end_y = corners[i + 1][1];
        w->thickness = 0.3f;
        h.append_outer_wall(w);
    }
    h.update_wall_faces();
}

// The opening as the openings mode makes it from a chosen element.
opening* from_element(const VuoDBElement& e) {
    auto* o = new opening;
    EXPECT_TRUE(o->model.load_resource(e.model_file()));
    o->width = e.opening_width(false) * e.columns / 1000.0f;
    o->height = e.opening_height(false) / 1000.0f;
    o->width_inset = e.width_inset() / 1000.0f;
    o->height_inset = e.height_inset() / 1000.0f;
    o->frame_width = e.glass_width_reduction() / 1000.0f;
    o->frame_height = e.glass_height_reduction() / 1000.0f;
    o->columns = e.columns;
    o->rows = e.rows;
    o->kind = e.kind;
    o->name = e.name;
    o->option = e.lining_value;
    o->min_pitch = static_cast<float>(e.min_pitch);
    o->max_pitch = static_cast<float>(e.max_pitch);
    if (e.kind & product_kind::facade_window) o->lining_depth = e.interior_distance / 1000.0f;
    return o;
}

bool window_family(const catalogue::product_family& f) {
    return f.folder == "facade_window" || f.folder == "centre_pivot" || f.folder == "top_hung" ||
           f.folder == "flat_roof_window";
}

TEST(CatalogueGlassArea, WindowProductsGiveTheirGlassAreaToTheMesh) {
    int checked = 0;
    for (const catalogue::product_family& f : catalogue::products()) {
        if (!window_family(f)) continue;
        for (const catalogue::product& p : f.products) {
            std::vector<std::pair<int, int>> sizes = p.sizes;
            if (sizes.empty()) sizes = {{p.default_width, p.default_height}, {p.max_width, 1400}};
            for (const auto& [w, hgt] : {sizes.front(), sizes.back()}) {
                for (int generation : {0, 1}) {
                    SCOPED_TRACE(QStringLiteral("%1 %2 x %3, generation %4")
                                     .arg(p.element.name)
                                     .arg(w)
                                     .arg(hgt)
                                     .arg(generation)
                                     .toStdString());
                    VuoDBElement e = p.element;
                    e.selected_width = w;
                    e.selected_height = hgt;
                    e.generation = generation;
                    scene s;
                    house_10_by_8(s);
                    house& h = s.building;
                    opening* o = from_element(e);
                    const bool facade = (e.kind & product_kind::facade_window) != 0;
                    if (facade) {
                        o->x = 1.0f;
                        o->y = 0.9f;
                        h.outer_walls->next->next->next->add_opening(o);
                    } else {
                        const bool flat = (e.kind & product_kind::flat_roof_1) != 0;
                        h.the_roof.type = flat ? 0 : 1;
                        h.the_roof.pitch = flat ? 0.0f : 35.0f;
                        s.raise_wall = h.outer_walls->next->next->next;
                        ASSERT_TRUE(h.the_roof.build(s, false));
                        o->x = 3.0f;
                        o->y = 3.0f;
                        o->next = h.the_roof.openings;
                        h.the_roof.openings = o;
                    }
                    model_mesh m;
                    m.build(h);
                    const double glass = area(facade ? m.outer_wall_windows : m.roof_windows_glass);
                    EXPECT_GT(o->glass_area(), 0.1f);
                    EXPECT_NEAR(glass, o->glass_area(), 0.02 * o->glass_area());
                    ++checked;
                }
            }
        }
    }
    EXPECT_EQ(checked, 4 * (3 + 3 + 2 + 2));
}

}  // namespace
