// Facade windows and doors of the model mesh: each product's model fitted to its opening, placed
// in the wall's frame and sorted into the lists by product and material role, with the reveals of
// the wall opening.

#include <cmath>

#include "house.h"
#include "mesh/model_mesh.h"
#include "mesh/product_roles.h"
#include "opening.h"
#include "wall.h"

// Walks the wall's linked list of openings and hands each one that fits to add_facade_product,
// with a frame made of u along the wall, v upwards and a depth axis across the wall.
void model_mesh::build_wall_openings(house& h, wall& w) {
    // Reduces a difference to its sign, which gives a unit direction for a wall parallel to an
    // axis. A wall from (0, 0) to (0, 8) gives dx 0 and dy 1, so the outward normal is (-1, 0, 0).
    auto unit = [](float d) { return d > 0.001f ? 1.0f : (d < -0.001f ? -1.0f : d); };
    const float dx = unit(w.end_x - w.start_x);
    const float dy = unit(w.end_y - w.start_y);
    const vornVector u(dx, dy, 0), v(0, 0, 1);
    // Out of the building for the house's clockwise outline, as the wall's outward normal.
    const vornVector outwards(-dy, dx, 0);
    for (opening* o = w.openings; o; o = o->next) {
        if (!w.opening_fits(*o, h)) continue;
        vornVector depth_axis = outwards;
        // For these openings the depth axis points into the building once the pitch exceeds 45
        // degrees; at exactly 45 it still points outwards.
        if (h.the_roof.type == 1 && (o->kind & 0x200) && h.the_roof.pitch > 45.0f)
            depth_axis = vornVector(dy, -dx, 0);
        // The opening's x runs along the wall from its start and its y is the height: x 1.5 and y
        // 0.9 on a wall that starts at (2, 0) and runs along y give (2, 1.5, 0.9).
        const vornVector origin(w.start_x + o->x * dx, w.start_y + o->x * dy, o->y);
        add_facade_product(*o, w, origin, u, v, depth_axis, vornVector(o->width, o->height, o->lining_depth));
    }
}

void model_mesh::add_facade_product(opening& o, const wall& w, const vornVector& origin, const vornVector& u,
                                    const vornVector& v, const vornVector& depth_axis,
                                    const vornVector& size) {
    product_model& m = o.model;
    const float depth = static_cast<float>(size.z);
    vornVector offset;
    if (o.kind & 0x200) {
        m.fit_roof(offset, o.width, o.height, depth, o.mount_pitch + 90.0f, o.extra_height, o.mount_depth);
        m.tilt_high_pair(std::fabs(o.mount_pitch), o.mount_depth);
        m.tilt_mid_pair(std::fabs(o.mount_pitch), depth, o.mount_depth);
        // The offset is subtracted when a vertex is placed, so lowering offset.y moves the product
        // up by roof_drop, and raising offset.z moves it against the depth axis.
        offset.y -= o.roof_drop;
        offset.z += o.lining_shift;
        o.footprint_state = 2;
    } else {
        m.fit_facade(offset, o.width, o.height, depth, 0.0f, o.rows == 2 ? o.extra_height : 0.0f, false);
    }

    // The door bit decides first: an opening with both bits set is fitted by the branch above but
    // its triangles go to the door lists.
    const bool door = (o.kind & 0x4) != 0;
    const bool combination = !door && (o.kind & 0x200);
    auto target = [&](product_role role) -> triangle_list& {
        switch (role) {
            case product_role::glass:
                return door ? outer_wall_door : combination ? roof_windows_glass : outer_wall_windows;
            case product_role::frame:
                return door ? door_frames : combination ? roof_window_frames : outer_wall_window_frames;
            case product_role::flashing:
                return door ? door_flashing : combination ? roof_windows_flashing : facade_windows_flashing;
            case product_role::handle:
                return door ? door_handle : combination ? roof_windows_handle : facade_windows_handle;
            case product_role::metal:
                return door ? door_metal : combination ? roof_windows_metal : facade_windows_metal;
            case product_role::lining:
                break;
        }
        return door ? door_linings : combination ? roof_window_linings : facade_window_linings;
    };
    // Takes a fitted vertex from the model's coordinates into the building: the offset comes off
    // first, then each component is laid along its axis of the wall's frame.
    auto place = [&](const vornVectorf& f) {
        return origin + u * (f.x - offset.x) + v * (f.y - offset.y) + depth_axis * (f.z - offset.z);
    };
    // Taken after fitting, because the faces index the fitted vertices, counting from 1.
    const std::size_t count = m.fitted_vertices.size();
    for (const product_group& g : m.groups) {
        for (const product_part& part : g.parts) {
            triangle_list& list = target(role_of_material(part.material));
            for (const product_face& face : part.faces) {
                // A corner without a vertex leaves its face out.
                bool valid = true;
                for (std::int32_t index : face.vertex)
                    valid = valid && index >= 1 && static_cast<std::size_t>(index) <= count;
                // All corners are checked before one is added, so no face enters the list in part
                // and shifts the grouping of later triangles.
                if (!valid) continue;
                for (std::int32_t index : face.vertex) list.push_back(place(m.fitted_vertices[index - 1]));
            }
        }
    }

    if (o.kind & 0x200) return;
    // The reveals line the wall opening from the reference line across the wall's thickness.
    const vornVector width = u * size.x, height = v * size.y, across = depth_axis * w.thickness;
    // Four quads follow: bottom, side at the wall's start, top and far side. The depth axis is
    // outwards here, since only openings that returned above can have it reversed.
    triangle_list& reveals = door ? door_linings : facade_window_linings;
    const vornVector& p = origin;
    add_quad(p, p + width, p + width + across, p + across, reveals);
    add_quad(p, p + height, p + height + across, p + across, reveals);
    add_quad(p + height, p + width + height, p + width + height + across, p + height + across, reveals);
    add_quad(p + width, p + width + height, p + width + height + across, p + width + across, reveals);
}
