// The building in the renderer scene: house parts with their materials, furniture, custom
// objects, an imported model, and the work plane.
#include "scene_export.h"

#include <gtest/gtest.h>

#include "geometry_providers.h"
#include "simulation_test_support.h"

using namespace sim_test;

namespace {

class SceneExport : public ::testing::Test {
protected:
    SceneExport() : model(document, geometry) {}
    scene document;
    TestGeometry geometry;
    render::ExportModel model;
};

TEST_F(SceneExport, HouseWithoutRoofWritesNoRoofWindows) {
    fill_small_house(geometry);
    geometry.roof.clear();
    geometry.roof_windows_glass = rectangle(1, 1, 2, 2, 2.8);
    MessageCapture capture;
    Recorder r;
    render::write_house(r, model, false);
    EXPECT_EQ(geometry.builds, 1);
    const int roof = r.index_of("text // roof\n");
    ASSERT_GE(roof, 0);
    EXPECT_EQ(r.lines[roof + 1], "text // no roof geometry\n");
    EXPECT_EQ(r.index_of("object roof_windows_glass"), -1);
    EXPECT_EQ(capture.count_exact("No roof triangles\n"), 1);
    EXPECT_EQ(capture.count_exact("No roof window glass triangles\n"), 0);
}

TEST_F(SceneExport, HousePartsInOrderWithTheirMaterials) {
    fill_small_house(geometry);
    geometry.door_frames = rectangle(3, 0, 3.9, 0.1, 0);
    geometry.roof_windows_glass = rectangle(1, 1, 2, 2, 2.8);
    geometry.custom_objects = {rectangle(0, 0, 1, 1, 1), {}};
    MessageCapture capture;
    Recorder r;
    render::write_house(r, model, false);
    EXPECT_EQ(r.lines.front(), "group obrant model");
    EXPECT_EQ(r.lines.back(), "group_end");
    // Ten model materials, then the three fixed ones.
    const char* materials[] = {"floor_mat",
                               "ceiling_mat",
                               "wall_mat",
                               "roof_window_glass_mat",
                               "roof_window_frame_mat",
                               "roof_window_lining_mat",
                               "facade_window_glass_mat",
                               "facade_window_frame_mat",
                               "facade_window_lining_mat",
                               "custom_object_mat",
                               "win_handle",
                               "win_flashing",
                               "win_metal"};
    int at = 0;
    for (const char* m : materials) {
        const int next = r.index_of(std::string("material ") + m, at);
        EXPECT_GT(next, at) << m;
        at = next;
    }
    const auto handles = r.all("shader vorn_plastic", "specular");
    ASSERT_GE(handles.size(), 3u);
    EXPECT_FLOAT_EQ(handles[handles.size() - 1]->values[0], 0.5f);  // win_metal
    EXPECT_FLOAT_EQ(handles[handles.size() - 2]->values[0], 0.1f);  // win_flashing

    const char* objects[] = {"object floor",       "object outer_walls",    "object outer_wall_windows",
                             "object door_frames", "object roof",           "object roof_windows_glass",
                             "object ceiling",     "object custom_object0", "object custom_object1"};
    at = 0;
    for (const char* o : objects) {
        const int next = r.index_of(o, at);
        EXPECT_GT(next, at) << o;
        at = next;
    }
    EXPECT_EQ(r.lines[r.index_of("object door_frames") + 7], "material_use facade_window_frame_mat");
    EXPECT_EQ(r.lines[r.index_of("object roof") + 7], "material_use ceiling_mat");
    // The custom object without triangles still gets an empty geometry.
    EXPECT_EQ(r.lines[r.index_of("object custom_object1") + 3], "array_end 0");
    EXPECT_EQ(r.index_of("object inner_walls"), -1);
    EXPECT_GE(r.index_of("text // no inner wall geometry\n"), 0);
    EXPECT_EQ(capture.count_exact("No overhang triangles\n"), 1);
    EXPECT_EQ(capture.count_exact("No custom object data triangles\n"), 0);
    EXPECT_EQ(capture.count_exact("No wall window frame triangles\n"), 1);
    // Windows: empty parts write their comment after the "outer wall windows" one.
    const int windows = r.index_of("text // outer wall windows\n");
    EXPECT_GT(windows, r.index_of("object outer_walls"));
    EXPECT_GE(r.index_of("text // no facade window geometry\n", windows), 0);
}

TEST_F(SceneExport, TriangleMeshesNeverShareVertices) {
    Recorder r;
    render::write_triangle_mesh(r, rectangle(0, 0, 2, 1, 0.5));
    const Param* v = r.find("geometry triangles", "vertices");
    const Param* t = r.find("geometry triangles", "triangles");
    ASSERT_NE(v, nullptr);
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(v->count, 6);
    EXPECT_EQ(v->type, VORN_TYPE_COLOR);
    EXPECT_EQ(t->values, (std::vector<double>{0, 1, 2, 3, 4, 5}));
    EXPECT_FLOAT_EQ(v->values[3], 2.0f);
}

// The window's views draw a task's furniture meanwhile and fill in a missing material name's
// defaults, as the export does: the export writes the furniture under the lock the paints hold.
TEST(SceneExportFurniture, IsWrittenUnderTheLockTheWindowsPaintsHold) {
    struct Watched : TestGeometry {
        std::vector<bool> lock_free;
        render::FurnitureView furniture(std::size_t i) override {
            lock_free.push_back(house_lock_free_elsewhere());
            return TestGeometry::furniture(i);
        }
    };
    scene document;
    Watched geometry;
    geometry.add_furniture({"oak"}, 0, 0, 0, 0);
    geometry.add_furniture({"undefined", "steel"}, 1, 1, 0, 0);
    render::ExportModel model(document, geometry);
    Recorder r;
    render::write_house(r, model, false);
    EXPECT_EQ(geometry.lock_free, (std::vector<bool>{false, false}));
    EXPECT_TRUE(house_lock_free_elsewhere());
    EXPECT_EQ(r.count("object furniture1"), 2);
}

TEST_F(SceneExport, FurnitureObjectsAndMaterials) {
    geometry.add_furniture({"undefined", "CHROME", "chromed"}, 2, 3, 0.4f, 45);
    geometry.add_furniture({"wood"}, 0, 0, 0, 0);
    product_material wood;
    wood.diffuse[0] = 0.5f;
    geometry.furniture_items[1].model->materials["wood"] = wood;
    geometry.furniture_items[0].model->materials["chromed"].diffuse[1] = 0.25f;
    Recorder r;
    render::write_house(r, model, false);

    // The first item's three sub-meshes are objects "furniture0" with materials furniture0_0..2.
    EXPECT_EQ(r.count("object furniture0"), 3);
    EXPECT_EQ(r.count("object furniture1"), 1);
    for (const char* m : {"furniture0_0", "furniture0_1", "furniture0_2", "furniture1_0"}) {
        EXPECT_EQ(r.count(std::string("material ") + m), 1) << m;
        EXPECT_EQ(r.count(std::string("material_use ") + m), 1) << m;
    }
    const auto diffuse = r.all("shader vorn_plastic", "diffuse");
    // "undefined" takes the item's colour; "chromed" is plastic with the table's colours.
    bool item_colour = false, chromed = false, wood_colour = false;
    for (const Param* p : diffuse) {
        item_colour |= p->values == std::vector<double>{1.0, 51 / 255.0f, 0.0};
        chromed |= std::abs(p->values[1] - 0.25) < 1e-7;
        wood_colour |= std::abs(p->values[0] - 0.5) < 1e-7;
    }
    EXPECT_TRUE(item_colour);
    EXPECT_TRUE(chromed);
    EXPECT_TRUE(wood_colour);
    ASSERT_EQ(r.all("shader vorn_metal", "color").size(), 1u);  // "CHROME" in any case is metal
    EXPECT_FLOAT_EQ(r.find("shader vorn_metal", "color")->values[0], 0.95f);
    EXPECT_EQ(r.find("shader vorn_metal", "roughness")->values[0], 0.05f);
    // A missing material name gets a default entry.
    EXPECT_EQ(geometry.furniture_items[0].model->materials.count("undefined"), 1u);
    // Placement: rotation about z, then the item's position.
    const int first = r.index_of("object furniture0");
    const int use = r.index_of("material_use furniture0_0", first);
    EXPECT_EQ(r.lines[use + 1], "rotate 0 0 45");
    EXPECT_EQ(r.lines[use + 2], "translate 2 3 0.4");
    const Param* vertices = r.find("geometry triangles", "vertices");
    ASSERT_NE(vertices, nullptr);
    EXPECT_EQ(vertices->values, (std::vector<double>{0, 0, 0, 1, 0, 0, 0, 1, 0}));
}

TEST_F(SceneExport, ImportedModelSkipsZonesAndEmptyMaterials) {
    geometry.imported = {{"brick", false, rectangle(0, 0, 1, 1, 0)},
                         {"w_zone", true, rectangle(0, 0, 1, 1, 0)},
                         {"empty", false, {}}};
    MessageCapture capture;
    Recorder r;
    render::write_imported_model(r, model, false);
    EXPECT_EQ(r.count("text // brick\n"), 1);
    EXPECT_EQ(r.count("material mat_brick"), 1);
    EXPECT_EQ(r.count("object brick"), 1);
    EXPECT_EQ(r.count("material_use mat_brick"), 1);
    EXPECT_EQ(r.count("text // w_zone\n"), 0);
    EXPECT_EQ(r.count("object w_zone"), 0);
    EXPECT_EQ(r.count("text // no empty geometry\n"), 1);
    EXPECT_EQ(capture.count_exact("No empty triangles\n"), 1);

    // Link mode: packed arrays of 9n floats and 3n indices.
    Recorder link;
    render::write_imported_model(link, model, true);
    EXPECT_EQ(link.lines[1], "rotate -90 -90 0");
    const Param* v = link.find("geometry triangles", "vertices");
    const Param* t = link.find("geometry triangles", "triangles");
    ASSERT_NE(v, nullptr);
    EXPECT_EQ(v->type, VORN_TYPE_ARRAY | VORN_TYPE_COLOR);
    EXPECT_EQ(v->count, 6);
    EXPECT_EQ(v->values.size(), 18u);
    EXPECT_EQ(t->type, VORN_TYPE_ARRAY | VORN_TYPE_INT);
    EXPECT_EQ(t->values, (std::vector<double>{0, 1, 2, 3, 4, 5}));
}

TEST_F(SceneExport, WorkplaneHeightAndRectangle) {
    geometry.floor = rectangle(0, 0, 4, 3, 0);
    document.current_camera.plan_view_height = 0.0f;
    Recorder r;
    render::write_house_workplane(r, document.current_camera, model);
    EXPECT_EQ(r.count("translate 0 0 0.001"), 1);  // never at the floor itself
    EXPECT_EQ(r.count("material_use workplane_mat"), 1);
    EXPECT_EQ(r.find("geometry triangles", "vertices")->count, 6);

    // An imported model's footprint, or the camera's custom output area.
    document.imported_flag = 1;
    document.imported.centre[0] = 5;
    document.imported.centre[1] = 2;
    document.imported.size[0] = 4;
    document.imported.size[1] = 2;
    document.current_camera.plan_view_height = 0.75f;
    Recorder footprint;
    render::write_workplane_rectangle(footprint, document.current_camera, model);
    EXPECT_EQ(footprint.find("geometry triangles", "vertices")->values,
              (std::vector<double>{3, 1, 0, 3, 3, 0, 7, 1, 0, 7, 1, 0, 3, 3, 0, 7, 3, 0}));
    EXPECT_EQ(footprint.count("translate 0 0 0.75"), 1);
    document.current_camera.plan_area = {1, 1, 2, 3, 4};
    Recorder area;
    render::write_workplane_rectangle(area, document.current_camera, model);
    EXPECT_EQ(area.find("geometry triangles", "vertices")->values,
              (std::vector<double>{1, 2, 0, 1, 4, 0, 3, 2, 0, 3, 2, 0, 1, 4, 0, 3, 4, 0}));
}

TEST_F(SceneExport, ProvidersChooseHouseOrImportedModelAndRespectLinkMode) {
    fill_small_house(geometry);
    geometry.imported = {{"brick", false, rectangle(0, 0, 1, 1, 0)}};
    render::SceneGeometryProvider scene_geometry;
    render::WorkplaneGeometryProvider workplane;
    Recorder house;
    scene_geometry.addGeometry(house, model, false);
    workplane.addGeometry(house, model, false);
    EXPECT_EQ(house.count("object floor"), 1);
    EXPECT_EQ(house.count("object workplane"), 1);
    Recorder link;
    scene_geometry.addGeometry(link, model, true);
    workplane.addGeometry(link, model, true);
    EXPECT_EQ(link.count("object floor"), 1);
    EXPECT_EQ(link.count("object workplane"), 0);
    document.imported_flag = 1;
    Recorder imported;
    scene_geometry.addGeometry(imported, model, false);
    EXPECT_EQ(imported.count("object brick"), 1);
    EXPECT_EQ(imported.count("object floor"), 0);
}

}  // namespace
