// The export's view of a real project document: model mesh lists, furniture, surface materials,
// imported OBJ geometry with its zone layers, and the exterior ground colour.
#include <gtest/gtest.h>

#include <QString>
#include <set>

#include "furniture_item.h"
#include "geometry_source_factory.h"
#include "house_session.h"
#include "mesh/model_mesh.h"
#include "project_file.h"
#include "project_geometry_source.h"
#include "rt_session.h"
#include "rt_thread_state.h"
#include "scene_writer.h"
#include "simulation_test_support.h"
#include "solmere_test_paths.h"
#include "surface_material.h"
#include "vorn/camera.h"
#include "vorn/hierarchy.h"
#include "vorn/plugin.h"
#include "vorn/rt_api.h"
#include "vorn/scene.h"
#include "vorn/threads.h"

using namespace sim_test;

namespace {

// Records which model materials were asked for and defines a plain shader for each.
class Definitions : public render::ModelMaterialDefinitions {
public:
    std::vector<std::string> asked;
    int surface(vornScene_api& api, const surface_material& m) override {
        asked.push_back("surface " + std::to_string(m.colour[0]));
        return plain(api);
    }
    int thin_glass(vornScene_api& api, const float t[3]) override {
        asked.push_back("glass " + std::to_string(t[0]));
        return plain(api);
    }
    int imported(vornScene_api& api, const imported_material& m) override {
        asked.push_back("imported " + m.name);
        return plain(api);
    }

private:
    static int plain(vornScene_api& api) {
        const int id = api.shader_new("vorn_plastic");
        api.shader_end();
        return id;
    }
};

TEST(ProjectGeometry, HouseMeshFurnitureAndMaterialsOfTheDocument) {
    scene document;
    document.building.mesh().floor = rectangle(0, 0, 4, 3, 0);
    document.building.surface_materials.surfaces[surface_material_set::floor].colour[0] = 0.25f;
    document.building.surface_materials.surfaces[surface_material_set::exterior_ground].colour[1] = 0.125f;
    document.building.surface_materials.glass[surface_material_set::facade_pane].transmittance[0] = 0.75f;
    auto item = std::make_unique<furniture_item>();
    item->model = std::make_shared<product_model>();
    item->model->vertices = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
    product_part part;
    part.material = "chrome";
    part.faces.resize(1);
    part.faces[0].vertex[0] = 1, part.faces[0].vertex[1] = 2, part.faces[0].vertex[2] = 3;
    item->model->groups.push_back({"g", {part, part}});
    item->x = 1.5f;
    document.building.furniture.push_back(std::move(item));

    Definitions definitions;
    int builds = 0;
    render::ProjectGeometrySource source(document, definitions, [&](scene& s) {
        EXPECT_EQ(&s, &document);
        ++builds;
    });
    render::ExportModel model(document, source);
    Recorder r;
    render::build_render_scene(nullptr, r, model, true, false);
    EXPECT_EQ(builds, 1);
    EXPECT_EQ(r.count("object floor"), 1);
    EXPECT_EQ(r.count("object furniture0"), 2);
    EXPECT_EQ(r.count("material furniture0_1"), 1);
    EXPECT_EQ(r.lines[r.index_of("material_use furniture0_0") + 2], "translate 1.5 0 0");
    ASSERT_EQ(definitions.asked.size(), 10u);
    EXPECT_EQ(definitions.asked[0], "surface 0.250000");
    EXPECT_EQ(definitions.asked[6], "glass 0.750000");
    EXPECT_FLOAT_EQ(r.find("shader cie2003_sky", "ground_albedo")->values[1], 0.125f);
}

// A task thread builds the house's lists for its export while the window goes on drawing from
// them, and rebuilding them: it builds under the house geometry lock, and its export reads a copy
// that a later rebuild of the house's own lists leaves as it was.
TEST(ProjectGeometry, TheExportBuildsTheHouseUnderItsLockAndReadsItsOwnCopy) {
    scene document;
    ASSERT_TRUE(project_file::read(QStringLiteral(SOLMERE_SOURCE_DIR "/examples/house.vuo"), &document));
    Definitions definitions;
    bool free_while_building = true;
    render::ProjectGeometrySource source(document, definitions, [&](scene& project) {
        free_while_building = house_lock_free_elsewhere();
        project.building.mesh().build(project.building);
    });
    source.build_house_mesh();
    EXPECT_FALSE(free_while_building);
    EXPECT_TRUE(house_lock_free_elsewhere());
    const render::HouseMeshView view = source.house_mesh();
    ASSERT_NE(view.outer_walls, nullptr);
    EXPECT_NE(view.outer_walls, &document.building.mesh().outer_walls);
    const std::size_t walls = view.outer_walls->size(), floor = view.floor->size();
    ASSERT_GT(walls, 0u);
    EXPECT_EQ(walls, document.building.mesh().outer_walls.size());
    EXPECT_EQ(floor, document.building.mesh().floor.size());
    document.building.mesh().clear();
    EXPECT_EQ(view.outer_walls->size(), walls);
    EXPECT_EQ(view.floor->size(), floor);

    // The program's own source does the same.
    render::set_geometry_source_factory({});
    const std::unique_ptr<render::ModelGeometrySource> made = render::make_geometry_source(document);
    ASSERT_NE(made, nullptr);
    made->build_house_mesh();
    const render::HouseMeshView own = made->house_mesh();
    EXPECT_NE(own.outer_walls, &document.building.mesh().outer_walls);
    EXPECT_EQ(own.outer_walls->size(), walls);
}

TEST(ProjectGeometry, ImportedObjModelWithoutItsZoneLayer) {
    scene document;
    ASSERT_TRUE(document.imported.import_obj(QString(SOLMERE_TEST_DATA_DIR) + "/obj/building.obj"));
    document.imported_flag = 1;
    document.imported.set_units(2);
    imported_material ground;
    ground.name = "*Exterior ground";
    ground.color[0] = 0.3f;
    document.imported.materials().push_back(ground);

    Definitions definitions;
    render::ProjectGeometrySource source(document, definitions);
    render::ExportModel model(document, source);
    document.render.result_type = 2;
    Recorder r;
    render::build_render_scene(nullptr, r, model, true, false);
    EXPECT_EQ(r.find("module vornrtopt.so", "meter_scale")->values[0], 1000);
    for (const char* name : {"wall", "roof", "window_glass", "tinted"}) {
        EXPECT_EQ(r.count(std::string("object ") + name), 1) << name;
        EXPECT_EQ(r.count(std::string("material_use mat_") + name), 1) << name;
    }
    EXPECT_EQ(r.count("object w_floor"), 0);  // a zone layer
    EXPECT_EQ(r.count("object *Exterior ground"), 0);
    EXPECT_EQ(r.find("geometry triangles", "vertices")->count, 24);  // four wall quads
    EXPECT_FLOAT_EQ(r.find("shader cie2003_sky", "ground_albedo")->values[0], 0.3f);
    // The daylight-factor work plane covers the model's footprint.
    EXPECT_EQ(r.count("object workplane"), 1);
    EXPECT_EQ(r.index_of("object sun"), -1);
}

}  // namespace

// The scene the program writes for the example house: every group, object and camera is an item
// found by its id, and an object or camera has its item's id.
TEST(ProjectGeometry, EveryItemOfTheExampleHouseSceneIsFoundByItsId) {
    scene document;
    ASSERT_TRUE(project_file::read(QStringLiteral(SOLMERE_SOURCE_DIR "/examples/house.vuo"), &document));
    render::ModelRendererMaterials materials;
    render::ProjectGeometrySource source(
        document, materials, [](scene& project) { project.building.mesh().build(project.building); });
    render::ExportModel model(document, source);
    Session s;
    register_stand_ins(s.scene());
    render::build_render_scene(s.scene(), s.api(), model, true, false);
    vornScene* vs = s.scene();

    std::set<int> ids;
    int objects = 0, cameras = 0;
    std::vector<vornGroup_item*> stack{vorn_scene_hierarchy_get(vs)->root};
    while (!stack.empty()) {
        vornGroup_item* item = stack.back();
        stack.pop_back();
        EXPECT_TRUE(ids.insert(item->id).second) << "id " << item->id << " twice";
        EXPECT_EQ(vorn_group_item_from_id(vs, item->id), item);
        if (item->object) {
            ++objects;
            EXPECT_EQ(item->object->id, item->id);
            EXPECT_EQ(vorn_object_from_id(vs, item->id), item->object);
            EXPECT_EQ(vorn_group_item_from_id(vs, item->object->id)->object, item->object);
        }
        if (item->kind == VORN_ITEM_CAMERA) {
            ++cameras;
            ASSERT_NE(item->camera, nullptr);
            EXPECT_EQ(item->camera->id, item->id);
        }
        for (vornGroup_item* c = item->first_child; c; c = c->next) stack.push_back(c);
    }
    EXPECT_EQ(objects, vorn_object_count(vs));
    EXPECT_GT(objects, 3);
    ASSERT_NE(vorn_camera_get(vs), nullptr);
    EXPECT_GE(cameras, 1);
    EXPECT_EQ(vorn_group_item_from_id(vs, vorn_camera_get(vs)->id)->camera, vorn_camera_get(vs));
}

// The example house, defined by the program's own scene writer inside a real-time session,
// renders progressively in the interior mode and ends cleanly.
TEST(ProjectGeometry, ExampleHouseRendersInARealTimeSession) {
    HouseSession h;
    ASSERT_TRUE(h.ready);
    EXPECT_EQ(h.rt->state()->render_mode, 1);
    ASSERT_TRUE(h.session->render_begin());
    EXPECT_TRUE(h.wait_for_passes(8));
}

// The scene the writer defines names the module "vornrtopt.so": the options node of the plug-in
// in the program's folder builds on the session's own options record and sets the options of
// the new render method; everything else keeps its default.
TEST(ProjectGeometry, ExampleHouseSetsTheRealTimeOptionsThroughTheOptionsNode) {
    HouseSession h;
    ASSERT_TRUE(h.ready);
    EXPECT_NE(vorn_find_dso_installer(h.vs, "vornrtopt.so"), nullptr);
    vornRepository* entry = vorn_repository_open(h.vs, "vornRT_opt");
    const auto* o = static_cast<const vornRT_opt*>(vorn_repository_get_pointer(entry));
    vorn_repository_close(entry);
    ASSERT_EQ(o, h.rt->options());
    EXPECT_EQ(o->render_engine, 1);
    EXPECT_EQ(o->render_interior_mode, 1);
    EXPECT_EQ(o->ground_indirect_illumination, 1);
    EXPECT_EQ(o->detailed_indirect_illumination, 1);
    EXPECT_EQ(o->realtime_trace_level, 20);
    EXPECT_EQ(o->indirect_trace_level, 10);
    const vornRT_opt defaults;
    EXPECT_EQ(o->render_samples, defaults.render_samples);
    EXPECT_EQ(o->fps, defaults.fps);
    EXPECT_EQ(o->jpeg_quality, defaults.jpeg_quality);
    EXPECT_EQ(o->meter_scale, defaults.meter_scale);
    EXPECT_EQ(o->offline_render_engine, defaults.offline_render_engine);
    EXPECT_STREQ(o->video_filename, defaults.video_filename);
    EXPECT_EQ(o->material_mapping.count, 0u);
}
