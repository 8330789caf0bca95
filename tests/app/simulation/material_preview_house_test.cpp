// Material previews and material files of the example house in a real-time session, through the
// real core and plug-ins.
#include <gtest/gtest.h>
#include <unistd.h>

#include <QString>
#include <cstdio>
#include <string>
#include <vector>

#include "house_session.h"
#include "project_file.h"
#include "project_geometry_source.h"
#include "rt_session.h"
#include "rt_thread_state.h"
#include "scene_writer.h"
#include "simulation_test_support.h"
#include "vorn/material.h"
#include "vorn/render.h"
#include "vorn/rt_api.h"
#include "vorn/scene.h"
#include "vorn/shader.h"
#include "vorn/threads.h"
#include "vorn_test_support.h"

using namespace sim_test;

namespace {

TEST(HouseMaterialPreview, FloorMaterialOnTheSphereThenRenderingGoesOn) {
    HouseSession h(true);
    ASSERT_TRUE(h.ready && h.session->render_begin());
    // Passes must already be running, so that the preview really interrupts a render in progress.
    ASSERT_TRUE(h.wait_for_passes(2));
    vornMaterial* floor = vorn_material_find(h.vs, "floor_mat");
    ASSERT_NE(floor, nullptr);
    h.session->sphere_render_begin(0);
    // The fill value 9 is neither of the alpha values expected below, so an untouched pixel fails
    // either check.
    std::vector<uint8_t> px(64 * 64 * 4, 9);
    h.session->sphere_render(floor, 64, 64, px.data(), 0.0f);
    h.session->sphere_render_end();
    // Four bytes per pixel, row 32, column 32: (32 * 64 + 32) * 4 = byte 8320.
    const uint8_t* centre = &px[(32 * 64 + 32) * 4];
    EXPECT_EQ(centre[3], 255);
    EXPECT_GT(centre[0] + centre[1] + centre[2], 0);
    // Pixels 0, 63, 4032 and 4095 lie outside the sphere's outline and must be fully transparent.
    for (const size_t corner : {size_t{0}, size_t{63}, size_t{63 * 64}, size_t{63 * 64 + 63}})
        EXPECT_EQ(px[corner * 4 + 3], 0) << corner;
    // The scene keeps its own width of 32; the preview's 64 must not remain in the options.
    EXPECT_EQ(h.vs->options.width, 32);
    // Counted after the preview, so the wait can only be met by new passes: from 5, it asks for 7.
    const int pass = h.rt->state()->pass_count.load();
    EXPECT_TRUE(h.wait_for_passes(pass + 2));
}

TEST(HouseMaterialPreview, FloorMaterialFileWithVersion6ReadsBack) {
    HouseSession h(true);
    ASSERT_TRUE(h.ready && h.session->render_begin());
    vornMaterial* floor = vorn_material_find(h.vs, "floor_mat");
    ASSERT_NE(floor, nullptr);
    ASSERT_NE(floor->surface(), nullptr);
    // The process id keeps test runs going on at the same time from sharing a file.
    const std::string path = "/tmp/rt51_house_floor_" + std::to_string(::getpid()) + ".mat";
    vornMaterial* list[1] = {floor};
    // Rendering has begun, so the write holds the session lock; the read below comes after its
    // release.
    h.session->lock();
    ASSERT_TRUE(h.session->material_file_write(path.c_str(), 6, nullptr, list, 1, nullptr, 0));
    h.session->unlock();
    std::vector<vornMaterial*> read;
    // The read returns the version found in the file, here the 6 passed to the write, and fills
    // the list with the materials.
    EXPECT_EQ(h.session->material_file_read(path.c_str(), read, 0), 6u);
    ASSERT_EQ(read.size(), 1u);
    ASSERT_NE(read[0]->surface(), nullptr);
    EXPECT_STREQ(vorn_shader_name(read[0]->surface()), vorn_shader_name(floor->surface()));
    // The result is an index, so 0 is a valid find.
    EXPECT_GE(vorn_shader_parameter_find(read[0]->surface(), "diffuse"), 0);
    std::remove(path.c_str());
}

TEST(HouseMaterialPreview, MissingBallSceneFailsAndFinishReleasesTheThread) {
    vorn_test::MessageCapture messages;
    HouseSession h(true);
    ASSERT_TRUE(h.ready && h.session->render_begin());
    ASSERT_TRUE(h.wait_for_passes(1));
    EXPECT_FALSE(h.session->material_scene_load_samples("/nonexistent/ball.mzl", 16));
    EXPECT_EQ(messages.count("Cannot read material file \"/nonexistent/ball.mzl\"\n"), 1);
    // A failed load still leaves the render thread parked, so material_render_finish is needed
    // after a failure too.
    EXPECT_TRUE(h.rt->state()->parked.load());
    h.session->material_render_finish();
    EXPECT_FALSE(h.rt->state()->parked.load());
}

}  // namespace
