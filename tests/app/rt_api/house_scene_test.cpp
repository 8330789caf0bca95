// The program's own scene text of a small house, read by a real-time session: refused by
// scene_open as an import file, merged by scene_import, then set up and rendered.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "rt_sessions.h"
#include "scene_writer.h"
#include "simulation_test_support.h"
#include "solmere_test_paths.h"
#include "vorn/camera.h"
#include "vorn/hierarchy.h"
#include "vorn/material.h"
#include "vorn/render.h"

namespace {

namespace fs = std::filesystem;

TEST(RtHouseScene, ProgramsSceneTextIsImportedAndRendered) {
    scene document;
    sim_test::TestGeometry geometry;
    render::ExportModel model(document, geometry);
    sim_test::fill_small_house(geometry);
    document.location.sky_type = 12;
    document.location.month = 6;
    document.location.day = 21;
    document.location.hour = 12;
    document.render.quality = 1.0f;
    document.render.new_rendering_method = 1;
    document.render.result_type = 1;
    document.current_camera.type = 0;

    const fs::path dir = fs::temp_directory_path() / ("obrant_rt_house_" + std::to_string(::getpid()));
    fs::create_directories(dir);
    const fs::path path = dir / "Render job.mzl";
    int written_objects = 0;
    {
        sim_test::Session s;
        sim_test::register_stand_ins(s.scene());
        ASSERT_TRUE(s.render->set_scene_output(1, path.c_str(), false));
        render::build_render_scene(s.scene(), s.api(), model, true, false);
        written_objects = vorn_object_count(s.scene());
    }
    ASSERT_TRUE(fs::exists(path));

    vorn_test::MessageCapture messages;
    rt_test::Owned o;
    vornRT_init_options opt = rt_test::plain(SOLMERE_BIN_DIR "/obrant");
    opt.skip_environment_checks = 1;
    ASSERT_EQ(o.session->init(opt), 0);
    sim_test::register_stand_ins(o.s().scene_get());
    unsigned version = 0;
    EXPECT_EQ(o.session->scene_file_header_read(path.c_str(), &version), 15);
    EXPECT_EQ(version, 2u);
    EXPECT_EQ(o.session->scene_open(path.c_str()), 15);
    EXPECT_EQ(vorn_object_count(o.s().scene_get()), 0);
    ASSERT_EQ(o.session->scene_import(path.c_str()), 0) << o.s().render_object()->last_error();
    EXPECT_EQ(vorn_object_count(o.s().scene_get()), written_objects);
    EXPECT_NE(vorn_object_find(o.s().scene_get(), "workplane"), nullptr);
    ASSERT_EQ(o.session->setup(), 0);
    ASSERT_TRUE(o.session->render_begin());
    const rt_thread_state& st = *o.s().state();
    for (int i = 0; i < 6000 && st.pass_count.load() < 1; ++i) vorn_sleep(10);
    EXPECT_GE(st.pass_count.load(), 1);
    // Saved by the render thread while it renders, opened again by a second session.
    const fs::path saved = dir / "saved house.mzl";
    o.session->scene_save(saved.c_str(), 0x1000, nullptr);
    for (int i = 0; i < 6000 && o.session->is_busy(); ++i) vorn_sleep(10);
    EXPECT_FALSE(o.session->is_busy());
    o.session->render_stop();
    ASSERT_TRUE(fs::exists(saved));

    rt_test::Owned again;
    ASSERT_EQ(again.session->init(opt), 0);
    sim_test::register_stand_ins(again.s().scene_get());
    ASSERT_EQ(again.session->scene_open(saved.c_str()), 0) << again.s().render_object()->last_error();
    vornScene* a = o.s().scene_get();
    vornScene* b = again.s().scene_get();
    auto names = [](vornScene* sc) {
        std::vector<std::string> objects, materials;
        for (int i = 0; i < vorn_object_count(sc); ++i) objects.emplace_back(vorn_object_get(sc, i)->name);
        // A save keeps the materials that objects use.
        for (int i = 0; i < vorn_object_count(sc); ++i)
            if (vornMaterial* m = vorn_object_get(sc, i)->material) materials.emplace_back(m->name);
        std::sort(objects.begin(), objects.end());
        std::sort(materials.begin(), materials.end());
        materials.erase(std::unique(materials.begin(), materials.end()), materials.end());
        return std::make_pair(objects, materials);
    };
    EXPECT_EQ(names(b).first, names(a).first);
    EXPECT_EQ(names(b).second, names(a).second);
    ASSERT_NE(vorn_camera_get(b), nullptr);
    // Opening makes a working camera "active" from the saved one and uses it; the working camera
    // of the first session was saved as "last_active".
    EXPECT_STREQ(vorn_camera_get(b)->name, "active");
    if (vorn_camera_get(a, "active")) {
        EXPECT_NE(vorn_camera_get(b, "last_active"), nullptr);
    }
    std::error_code ec;
    fs::remove_all(dir, ec);
}

}  // namespace
