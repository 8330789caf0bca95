/*
 * Turns the project's geometry into calls on a vornScene_api: shaders, materials and objects
 * holding triangle meshes. write_house builds the house mesh first, then opens a group, defines
 * the materials and writes the parts, which refer to those materials by name; write_imported_model
 * goes through the imported layers and gives each one it writes its own material and object. Begin
 * and end calls nest, so a path that opens something also has to close it, even when the input is
 * empty or memory runs out. Triangles travel as flat lists with three unshared corners each, which
 * is why the indices simply count up. The work plane functions add one more object, made from the
 * house floor or from a rectangle.
 */
#include "scene_export.h"

#include <QString>
#include <algorithm>
#include <cctype>
#include <cstdio>
#include <iostream>
#include <mutex>
#include <string>
#include <vector>

#include "camera.h"
#include "mesh/model_mesh.h"
#include "product_model.h"
#include "vorn/memory.h"
#include "vorn/messages.h"
#include "vorn/scene_api.h"
#include "vorn/types.h"

namespace render {

namespace {

// The helpers below pass the address of a local or an argument, so the value must have been read
// by the time parameter() returns.
void param_colour(vornScene_api& api, const char* name, float r, float g, float b) {
    const float c[3] = {r, g, b};
    api.parameter(name, VORN_TYPE_COLOR, c);
}
// The flag is widened to 32 bits first, because the API gets an untyped address and a C++ bool may
// be smaller than what it reads there.
void param_bool(vornScene_api& api, const char* name, bool b) {
    const int32_t v = b ? 1 : 0;
    api.parameter(name, VORN_TYPE_BOOL, &v);
}
void param_int(vornScene_api& api, const char* name, int32_t v) {
    api.parameter(name, VORN_TYPE_INT, &v);
}
void param_float(vornScene_api& api, const char* name, float v) {
    api.parameter(name, VORN_TYPE_FLOAT, &v);
}

// A vertex goes out under the colour type, as three consecutive floats; the "vertices" arrays in
// this code use that type throughout.
void element_vertex(vornScene_api& api, const vornVector& v) {
    const float f[3] = {static_cast<float>(v.x), static_cast<float>(v.y), static_cast<float>(v.z)};
    api.array_element(VORN_TYPE_COLOR, f);
}

// Writes 0, 1, 2 and so on up to count - 1. Corners are not shared between triangles, so corner k
// is simply vertex k: two triangles give 0 to 5. The count must fit an int32_t.
void element_indices(vornScene_api& api, size_t count) {
    for (size_t k = 0; k < count; ++k) {
        const int32_t i = static_cast<int32_t>(k);
        api.array_element(VORN_TYPE_INT, &i);
    }
}

// Integer division drops an incomplete last triangle: 7 vertices count as 2 triangles, and
// write_triangle_mesh then writes 6 of them.
size_t triangle_count(const TriangleList& l) {
    return l.size() / 3;
}

// One part of the house: an object with its material, or a warning and a comment when empty.
struct Part {
    const char* object;
    // Must match a name that write_house_materials defines, since the object refers to its
    // material by this string alone.
    const char* material;
    const char* warning;
    // Goes into the scene text as it stands, so it has to bring its own comment slashes and line
    // end.
    const char* empty_comment;
    const TriangleList* list;
};

// An empty part is no error: it leaves a warning in the log and a comment in the scene, and no
// object is opened. The export then goes on with the next part.
void write_part(vornScene_api& api, const Part& p) {
    const TriangleList& list = HouseMeshView::list(p.list);
    if (triangle_count(list) > 0) {
        api.object_begin(p.object, true);
        write_triangle_mesh(api, list);
        api.material_use(p.material);
        api.object_end();
    } else {
        vorn_warning("%s", p.warning);
        api.text(p.empty_comment);
    }
}

// A grey plastic that does not depend on the project, with the same value in the three channels.
// The shader is closed before the material opens, because the material needs the id that
// shader_new returned.
void write_fixed_plastic(vornScene_api& api, const char* name, float diffuse, float specular) {
    const int id = api.shader_new("vorn_plastic");
    param_colour(api, "diffuse", diffuse, diffuse, diffuse);
    param_colour(api, "specular", specular, specular, specular);
    param_colour(api, "specular_transmission", 0, 0, 0);
    param_bool(api, "fresnel", true);
    param_int(api, "glossy_samples", 4);
    param_float(api, "roughness", 0.01f);
    api.shader_end();
    api.material_begin(name, false);
    api.material_shader_id(1, id);
    api.material_end();
}

std::string lower(std::string s) {
    // The parameter is unsigned char because std::tolower is undefined for negative values other
    // than EOF, which a plain char can hold for bytes above 127. Conversion goes byte by byte, so
    // multi-byte characters are not folded as letters.
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return std::tolower(c); });
    return s;
}

// Leaves the group open; the caller has to end it with group_end, as write_house and
// write_imported_model do on their last line. With link set, the whole group is turned, so the
// single objects need no rotation of their own for it.
void begin_model_group(vornScene_api& api, bool link) {
    api.group_begin("obrant model", true);
    if (link) api.rotate(-90, -90, 0);
}

}  // namespace

// Writes geometry only, so it belongs between object_begin and object_end. An empty list still
// gives a complete geometry with two empty arrays; write_part checks for that beforehand, the
// custom objects and work planes do not.
void write_triangle_mesh(vornScene_api& api, const TriangleList& triangles) {
    const size_t n = triangle_count(triangles);
    api.geometry_begin("triangles");
    api.array_begin("vertices");
    for (size_t k = 0; k < 3 * n; ++k) element_vertex(api, triangles[k]);
    api.array_end();
    api.array_begin("triangles");
    element_indices(api, 3 * n);
    api.array_end();
    api.geometry_end();
}

// Runs before the parts in write_house, so the material names exist when material_use refers to
// them.
void write_house_materials(vornScene_api& api, ExportModel& model) {
    api.text("// Materials \n\n");
    ModelGeometrySource& g = model.geometry();
    struct Entry {
        const char* name;
        // Chooses which of the next two fields counts. The other one is left at {} in the table,
        // which is still some enumerator value, so it must not be read without looking at this
        // flag.
        bool glass;
        HouseSurface surface;
        HouseGlass glass_kind;
    };
    const Entry entries[] = {
        {"floor_mat", false, HouseSurface::floor, {}},
        {"ceiling_mat", false, HouseSurface::ceiling, {}},
        {"wall_mat", false, HouseSurface::walls, {}},
        {"roof_window_glass_mat", true, {}, HouseGlass::roof_window},
        {"roof_window_frame_mat", false, HouseSurface::roof_window_frame, {}},
        {"roof_window_lining_mat", false, HouseSurface::roof_window_lining, {}},
        {"facade_window_glass_mat", true, {}, HouseGlass::facade_window},
        {"facade_window_frame_mat", false, HouseSurface::facade_window_frame, {}},
        {"facade_window_lining_mat", false, HouseSurface::facade_window_lining, {}},
        {"custom_object_mat", false, HouseSurface::custom_object, {}},
    };
    for (const Entry& e : entries) {
        api.material_begin(e.name, false);
        // The geometry source defines the shader while the material is already open and returns
        // its id, which is then attached before the material is closed.
        const int id =
            e.glass ? g.define_glass(api, e.glass_kind) : g.define_surface_material(api, e.surface);
        api.material_shader_id(1, id);
        api.material_end();
    }
    write_fixed_plastic(api, "win_handle", 0.6f, 0.1f);
    write_fixed_plastic(api, "win_flashing", 0.2f, 0.1f);
    write_fixed_plastic(api, "win_metal", 0.7f, 0.5f);
}

void write_outer_walls(vornScene_api& api, const HouseMeshView& m) {
    constexpr const char* no_wall = "// no outer wall geometry\n";
    constexpr const char* no_window = "// no facade window geometry\n";
    constexpr const char* no_door = "// no door geometry\n";
    api.text("// outer walls\n");
    write_part(api, {"outer_walls", "wall_mat", "No outer wall triangles\n", no_wall, m.outer_walls});
    api.text("// outer wall windows\n");
    // Doors have no materials of their own: frames, linings and glass take those of the facade
    // windows, and handles, flashings and metal take the fixed plastics. A change to a facade
    // window material therefore changes the doors too.
    const Part parts[] = {
        {"outer_wall_window_frames", "facade_window_frame_mat", "No wall window frame triangles\n", no_wall,
         m.outer_wall_window_frames},
        {"facade_window_linings", "facade_window_lining_mat", "No facade window lining triangles\n", no_wall,
         m.facade_window_linings},
        {"outer_wall_windows", "facade_window_glass_mat", "No wall window glass triangles\n", no_wall,
         m.outer_wall_windows},
        {"facade_windows_handle", "win_handle", "No facade window handle triangles\n", no_window,
         m.facade_windows_handle},
        {"facade_windows_flashing", "win_flashing", "No facade window flashing triangles\n", no_window,
         m.facade_windows_flashing},
        {"facade_windows_metal", "win_metal", "No facade window metal triangles\n", no_window,
         m.facade_windows_metal},
        {"door_frames", "facade_window_frame_mat", "No door frame triangles\n", no_wall, m.door_frames},
        {"door_linings", "facade_window_lining_mat", "No door lining triangles\n", no_wall, m.door_linings},
        {"outer_wall_door", "facade_window_glass_mat", "No door glass triangles\n", no_wall,
         m.outer_wall_door},
        {"door_handle", "win_handle", "No door handle triangles\n", no_door, m.door_handle},
        {"door_flashing", "win_flashing", "No door flashing triangles\n", no_door, m.door_flashing},
        {"door_metal", "win_metal", "No facade door metal triangles\n", no_door, m.door_metal},
    };
    for (const Part& p : parts) write_part(api, p);
}

void write_roof(vornScene_api& api, const HouseMeshView& m) {
    api.text("// roof\n");
    // Without roof triangles the roof windows are left out as well, with one warning instead of
    // one for each of the seven parts below. Past this point the roof entry in the table has
    // triangles.
    if (triangle_count(HouseMeshView::list(m.roof)) == 0) {
        vorn_warning("No roof triangles\n");
        api.text("// no roof geometry\n");
        return;
    }
    constexpr const char* no_wall = "// no outer wall geometry\n";
    constexpr const char* no_window = "// no roof window geometry\n";
    const Part parts[] = {
        {"roof", "ceiling_mat", "No roof triangles\n", "// no roof geometry\n", m.roof},
        {"roof_window_frames", "roof_window_frame_mat", "No roof window frame triangles\n", no_wall,
         m.roof_window_frames},
        {"roof_window_linings", "roof_window_lining_mat", "No roof window lining triangles\n", no_wall,
         m.roof_window_linings},
        {"roof_windows_glass", "roof_window_glass_mat", "No roof window glass triangles\n", no_window,
         m.roof_windows_glass},
        {"roof_windows_handle", "win_handle", "No roof window handle triangles\n", no_window,
         m.roof_windows_handle},
        {"roof_windows_flashing", "win_flashing", "No roof window flashing triangles\n", no_window,
         m.roof_windows_flashing},
        {"roof_windows_metal", "win_metal", "No roof window metal triangles\n", no_window,
         m.roof_windows_metal},
    };
    for (const Part& p : parts) write_part(api, p);
}

// Writes one material and one object for each part of the product. This is not a pure read:
// looking up a material can add an entry to the shared model, so the caller has to hold
// house_geometry_mutex, as write_house does. An item without a model writes nothing.
void write_furniture_item(vornScene_api& api, const FurnitureView& item, const char* name) {
    if (!item.model) return;
    product_model& model = *item.model;
    // Counts across the groups, not within one, so material names stay distinct inside an item: a
    // first group of two parts takes furniture3_0 and furniture3_1, and the next group goes on
    // with furniture3_2.
    int k = 0;
    for (const product_group& group : model.groups) {
        for (const product_part& part : group.parts) {
            char material_name[512];
            std::snprintf(material_name, sizeof material_name, "%s_%d", name, k++);
            const product_material& m = model.materials[part.material];  // a missing name gets defaults
            // Lower case serves just the comparisons below; the lookup above uses the name as
            // spelled, so "Chrome" and "chrome" are two entries in the map but get the same metal
            // shader.
            const std::string key = lower(part.material);
            int id = 0;
            if (key == "undefined" || key == "undefined_flat" || key == "und_flat_2") {
                id = api.shader_new("vorn_plastic");
                // These placeholder names take the colour chosen for the item instead of the
                // model's material. Its channels run from 0 to 255 and are scaled to 0 to 1, so 51
                // becomes 0.2.
                param_colour(api, "diffuse", item.colour[0] / 255.0f, item.colour[1] / 255.0f,
                             item.colour[2] / 255.0f);
                param_colour(api, "specular", 0.05f, 0.05f, 0.05f);
                param_colour(api, "specular_transmission", 0, 0, 0);
                param_bool(api, "fresnel", true);
            } else if (key == "chrome") {
                id = api.shader_new("vorn_metal");
                param_colour(api, "color", 0.95f, 0.95f, 0.95f);
            } else {
                id = api.shader_new("vorn_plastic");
                api.parameter("diffuse", VORN_TYPE_COLOR, m.diffuse);
                api.parameter("specular", VORN_TYPE_COLOR, m.specular);
                param_bool(api, "fresnel", true);
                param_colour(api, "specular_transmission", 0, 0, 0);
            }
            param_int(api, "glossy_samples", 4);
            param_float(api, "roughness", 0.05f);
            api.shader_end();
            api.material_begin(material_name, false);
            api.material_shader_id(1, id);
            api.material_end();

            api.object_begin(name, true);
            api.geometry_begin("triangles");
            api.array_begin("vertices");
            // A corner that names no vertex (0 or out of range) is written at the origin, so the
            // triangle indices stay in step with the vertices.
            for (const product_face& face : part.faces) {
                for (int c = 0; c < 3; ++c) {
                    const vornVectorf* v = model.vertex_at(face.vertex[c]);
                    const float f[3] = {v ? v->x : 0.0f, v ? v->y : 0.0f, v ? v->z : 0.0f};
                    api.array_element(VORN_TYPE_COLOR, f);
                }
            }
            api.array_end();
            api.array_begin("triangles");
            // Matches the vertices written above, three for each face whether or not its corners
            // could be found.
            element_indices(api, 3 * part.faces.size());
            api.array_end();
            api.geometry_end();
            api.material_use(material_name);
            // Turn and position are set on the object, while the vertices stay in the product
            // model's own coordinates.
            api.rotate(0, 0, item.rotation);
            api.translate(item.position[0], item.position[1], item.position[2]);
            api.object_end();
        }
    }
}

void write_house(vornScene_api& api, ExportModel& model, bool link) {
    ModelGeometrySource& g = model.geometry();
    // Has to come before house_mesh(), whose view the parts below are written from.
    g.build_house_mesh();
    const HouseMeshView m = g.house_mesh();
    begin_model_group(api, link);
    write_house_materials(api, model);
    api.text("// floor\n");
    write_part(api, {"floor", "floor_mat", "No floor triangles\n", "// no floor geometry\n", m.floor});
    write_outer_walls(api, m);
    api.text("// inner walls\n");
    write_part(api, {"inner_walls", "wall_mat", "No inner wall triangles\n", "// no inner wall geometry\n",
                     m.inner_walls});
    write_roof(api, m);
    api.text("// ceiling\n");
    write_part(api,
               {"ceiling", "ceiling_mat", "No ceiling triangles\n", "// no ceiling geometry\n", m.ceiling});
    api.text("// overhang\n");
    write_part(api,
               {"overhang", "wall_mat", "No overhang triangles\n", "// no overhang geometry\n", m.overhang});

    vorn_info("Furniture\n");
    api.text("// furniture\n");
    {
        // The window's views draw the same product models while a task exports them, and both
        // give a missing material name its default entry: under the lock the views' paints hold.
        std::lock_guard<std::recursive_mutex> lock(house_geometry_mutex());
        for (size_t i = 0; i < g.furniture_count(); ++i) {
            const FurnitureView item = g.furniture(i);
            vorn_info("Furniture %p\n", item.item);
            char name[64];
            std::snprintf(name, sizeof name, "furniture%zu", i);
            write_furniture_item(api, item, name);
        }
    }
    vorn_info("Furniture done\n");

    api.text("// custom objects\n");
    if (!m.custom_objects.empty()) {
        // An entry without triangles still becomes an object with an empty mesh; the warning below
        // is for a project with no custom objects at all.
        for (size_t i = 0; i < m.custom_objects.size(); ++i) {
            char name[64];
            std::snprintf(name, sizeof name, "custom_object%zu", i);
            api.object_begin(name, true);
            write_triangle_mesh(api, HouseMeshView::list(m.custom_objects[i]));
            api.material_use("custom_object_mat");
            api.object_end();
        }
    } else {
        vorn_warning("No custom object data triangles\n");
        api.text("// no custom object geometry\n");
    }
    api.group_end();
}

void write_imported_model(vornScene_api& api, ExportModel& model, bool link) {
    ModelGeometrySource& g = model.geometry();
    begin_model_group(api, link);
    for (size_t i = 0; i < g.imported_material_count(); ++i) {
        if (g.imported_material_is_zone(i)) continue;  // zone layers mark daylight areas, not surfaces
        const std::string name = g.imported_material_name(i);
        api.text(QStringLiteral("// %1\n").arg(QString::fromStdString(name)).toUtf8().constData());
        const TriangleList& triangles = g.imported_triangles(i);
        const size_t n = triangle_count(triangles);
        // Checked before the material is defined, so an empty layer leaves a warning and a comment
        // but no unused material.
        if (n == 0) {
            vorn_warning("No %s triangles\n", name.c_str());
            api.text(
                QStringLiteral("// no %1 geometry\n").arg(QString::fromStdString(name)).toUtf8().constData());
            continue;
        }
        // The prefix keeps the material's name apart from the object's, which is the bare layer
        // name.
        const std::string material = "mat_" + name;
        api.material_begin(material.c_str(), false);
        api.material_shader_id(1, g.define_imported_material(api, i));
        api.material_end();
        api.object_begin(name.c_str(), true);
        // Both branches describe the same unshared triangles. The first sends them element by
        // element, the second packs them into two buffers and hands each over in one call.
        if (!link) {
            write_triangle_mesh(api, triangles);
        } else {
            api.geometry_begin("triangles");
            // Nine floats a triangle, three corners of three coordinates, and three indices: 2
            // triangles need 18 floats and 6 indices.
            auto* vertices = static_cast<float*>(vorn_malloc(sizeof(float) * 9 * n));
            auto* indices = static_cast<int32_t*>(vorn_malloc(sizeof(int32_t) * 3 * n));
            if (vertices && indices) {
                for (size_t k = 0; k < 3 * n; ++k) {
                    vertices[3 * k] = static_cast<float>(triangles[k].x);
                    vertices[3 * k + 1] = static_cast<float>(triangles[k].y);
                    vertices[3 * k + 2] = static_cast<float>(triangles[k].z);
                    indices[k] = static_cast<int32_t>(k);
                }
                // The length counts vertices, not floats: for 2 triangles it is 6, though the
                // buffer holds 18 floats.
                const vornPacked_array v{vertices, static_cast<int64_t>(3 * n)};
                api.parameter("vertices", VORN_TYPE_ARRAY | VORN_TYPE_COLOR, &v);
                const vornPacked_array t{indices, static_cast<int64_t>(3 * n)};
                api.parameter("triangles", VORN_TYPE_ARRAY | VORN_TYPE_INT, &t);
            } else {
                // The layer then has no arrays, but geometry and object are still closed below, so
                // the calls stay paired and the remaining layers are written.
                vorn_error("Out of memory for the %zu triangles of %s\n", n, name.c_str());
            }
            // The buffers go before geometry_end, so the code counts on parameter() being done
            // with them when it returns.
            vorn_free(vertices);
            vorn_free(indices);
            api.geometry_end();
        }
        api.material_use(material.c_str());
        api.object_end();
    }
    api.group_end();
}

// The triangles keep their own heights and the object as a whole is raised. The material
// workplane_mat is not among those write_house_materials defines, so it has to be defined
// separately.
void write_workplane(vornScene_api& api, const camera& cam, const TriangleList& triangles) {
    vorn_info("Creating workplane\n");
    api.object_begin("workplane", true);
    write_triangle_mesh(api, triangles);
    // At least 0.001 above the given triangles: with a plan height of 0 the plane would otherwise
    // coincide with the floor it was copied from.
    api.translate(0, 0, std::max(0.001f, cam.plan_view_height));
    api.material_use("workplane_mat");
    api.object_end();
}

// Reads the floor without building the mesh, so build_house_mesh must have run before, as it does
// in write_house.
void write_house_workplane(vornScene_api& api, const camera& cam, ExportModel& model) {
    write_workplane(api, cam, HouseMeshView::list(model.geometry().house_mesh().floor));
}

void write_workplane_rectangle(vornScene_api& api, const camera& cam, ExportModel& model) {
    float x0, y0, x1, y1;
    // An area set on the camera wins; otherwise the plane covers the footprint of the model's
    // bounding box. A centre of 2 and a size of 6 along x give -1 to 5. The box's height is not
    // used.
    if (cam.plan_area.set) {
        x0 = cam.plan_area.x1;
        y0 = cam.plan_area.y1;
        x1 = cam.plan_area.x2;
        y1 = cam.plan_area.y2;
    } else {
        float centre[3], size[3];
        model.bounding_box(centre, size);
        x0 = centre[0] - size[0] / 2;
        x1 = centre[0] + size[0] / 2;
        y0 = centre[1] - size[1] / 2;
        y1 = centre[1] + size[1] / 2;
    }
    // Two triangles that share the diagonal from (x0, y1) to (x1, y0). With x0 < x1 and y0 < y1
    // both run clockwise seen from +z; keep the corner order the same in both, or the halves would
    // face opposite ways. They lie at z = 0, and write_workplane lifts them.
    const TriangleList rectangle = {{x0, y0, 0}, {x0, y1, 0}, {x1, y0, 0},
                                    {x1, y0, 0}, {x0, y1, 0}, {x1, y1, 0}};
    write_workplane(api, cam, rectangle);
}

// How many of the unit make one metre: 2.5 m in unit 1 is 2.5 x 100 = 250. Units 3 and 4 give
// about 39.37 and 3.28. Any other number, 0 and negative ones included, counts as metres and gives
// 1.
float meter_scale_of_unit(int unit) {
    switch (unit) {
        case 1:
            return 100.0f;
        case 2:
            return 1000.0f;
        case 3:
            return static_cast<float>(1.0 / 0.0254);
        case 4:
            return static_cast<float>(1.0 / 0.3048);
        default:
            return 1.0f;
    }
}

}  // namespace render
