// The "appm" module: plug-in entry, installer, option calls, messages and pass settings.

#include <gtest/gtest.h>

#include "illum_module.h"
#include "module_installer.h"
#include "photon_map_set.h"
#include "solmere_test_paths.h"
#include "test_support.h"
#include "vorn/illum.h"
#include "vorn/plugin.h"
#include "vorn/ray.h"
#include "vorn/scene.h"
#include "vorn/threads.h"

using namespace vorn::appm;
using appm_test::MessageCapture;
using appm_test::Session;

namespace {

IllumModule* build_node(vornScene* scene, int32_t photons = kDefaultPhotonCount) {
    const ModuleInstaller* installer = module_installer();
    ModuleNode node{};
    EXPECT_EQ(installer->construct(scene, &node), &node);
    EXPECT_EQ(node.reserved_flag, 1);
    EXPECT_EQ(node.gather_cache_flag, 1);
    EXPECT_EQ(node.photon_count, 100000);
    node.photon_count = photons;
    EXPECT_EQ(installer->build(scene, &node), nullptr);
    return static_cast<IllumModule*>(vorn_find_illum_api(scene, "appm"));
}

}  // namespace

TEST(AppmPlugin, LoadingRegistersTheModule) {
    Session s;
    vorn_set_program_folder(SOLMERE_BIN_DIR);
    ASSERT_TRUE(s.render->load_plugin("vornappm.so"));
    vorn_set_program_folder(nullptr);
    vornIllum_api* module = vorn_find_illum_api(s.scene(), "appm");
    ASSERT_NE(module, nullptr);
    EXPECT_STREQ(module->name(), "appm");
}

TEST(AppmInstaller, TableIsEmptyAndNodeIsTwelveBytes) {
    const ModuleInstaller* installer = module_installer();
    EXPECT_EQ(installer->instance_size(), 12u);
    EXPECT_EQ(installer->parameter_offset(), 0);
    const vornParameter_info* table = installer->parameter_info();
    ASSERT_NE(table, nullptr);
    EXPECT_EQ(table[0].type, VORN_TYPE_NONE);
    EXPECT_STREQ(table[0].name, "");
    EXPECT_STREQ(table[0].description, "");
}

TEST(AppmInstaller, SecondBuildRefreshesTheOneModule) {
    Session s;
    IllumModule* first = build_node(s.scene(), 5000);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->photon_count, 5000);
    int32_t one = 1;
    first->set_options(*s.scene(), 0, one);
    IllumModule* second = build_node(s.scene(), 7000);
    EXPECT_EQ(second, first);
    EXPECT_EQ(second->photon_count, 7000);
    EXPECT_EQ(second->environment_ambient, 0);  // back to its defaults
    EXPECT_TRUE(second->use_photon_map_deep);
    EXPECT_EQ(second->photon_tls, -1);
    EXPECT_EQ(second->sample_tls, -1);
    EXPECT_EQ(second->indirect_map, nullptr);
}

TEST(AppmModule, OptionCalls) {
    Session s;
    IllumModule* m = build_node(s.scene());
    int32_t value = 3;
    EXPECT_EQ(m->set_options(*s.scene(), 0, value), 1);
    EXPECT_EQ(m->environment_ambient, 3);
    value = 0;
    EXPECT_EQ(m->set_options(*s.scene(), 1, value), 1);
    EXPECT_FALSE(m->use_photon_map_deep);
    value = 1;
    EXPECT_EQ(m->set_options(*s.scene(), 1, value), 1);
    EXPECT_TRUE(m->use_photon_map_deep);
    // 2: the photon visibility filter, 3: the chains' seed; the maps made at init take both.
    EXPECT_TRUE(m->photon_visibility_filter);
    value = 0;
    EXPECT_EQ(m->set_options(*s.scene(), 2, value), 1);
    EXPECT_FALSE(m->photon_visibility_filter);
    value = 7;
    EXPECT_EQ(m->set_options(*s.scene(), 3, value), 1);
    EXPECT_EQ(m->random_seed, 7u);
    // 4: shown pixels a rendered one spans each way, kept within 1 to 64; 5: environment strata
    // at the camera's hits (0: the frame's budget), within 0 to 16.
    EXPECT_EQ(m->picture_step, 1);
    EXPECT_EQ(m->camera_strata, 0);
    using Field = int32_t IllumModule::*;
    for (const auto& [option, given, field, kept] :
         {std::tuple<int, int, Field, int>{4, 3, &IllumModule::picture_step, 3},
          {4, 0, &IllumModule::picture_step, 1},
          {5, 3, &IllumModule::camera_strata, 3},
          {5, 40, &IllumModule::camera_strata, 16},
          {5, -1, &IllumModule::camera_strata, 0}}) {
        value = given;
        EXPECT_EQ(m->set_options(*s.scene(), option, value), 1);
        EXPECT_EQ(m->*field, kept) << "option " << option << " given " << given;
    }
    // 6: the caustic map's photons a pass (0: the default).
    value = 100000;
    EXPECT_EQ(m->set_options(*s.scene(), 6, value), 1);
    EXPECT_EQ(m->caustic_photons, 100000u);
    value = 9;
    EXPECT_EQ(m->set_options(*s.scene(), 7, value), 0);
    EXPECT_EQ(m->picture_step, 1);
    EXPECT_EQ(m->environment_ambient, 3);
    EXPECT_TRUE(m->use_photon_map_deep);
    EXPECT_FALSE(m->photon_visibility_filter);
    EXPECT_EQ(m->get_direct_sampler(), nullptr);
}

TEST(AppmModule, ResetBeforeInitAndRadianceBeforeFrameAreRefused) {
    Session s;
    IllumModule* m = build_node(s.scene());
    MessageCapture capture;
    m->reset(*s.scene(), 0);
    EXPECT_EQ(capture.count("Interior mode not initialized\n"), 1);
    EXPECT_EQ(capture.messages().at(0).first, VORN_MSG_CRITICAL);
    vornRay ray;
    ray.scene = s.scene();
    vornColor out(7.0f);
    EXPECT_EQ(m->compute_radiance(out, ray), 0);
    EXPECT_EQ(capture.count("Missing initialization of rendering module\n"), 1);
    EXPECT_FLOAT_EQ(out.r, 7.0f);  // untouched
}

TEST(AppmModule, RadiusFactorsShrinkPerPass) {
    EXPECT_FLOAT_EQ(indirect_radius_factor(0), 22.0f);
    EXPECT_FLOAT_EQ(caustic_radius_factor(0), 6.0f);
    EXPECT_NEAR(indirect_radius_factor(1), 21.607843f, 1e-5);
    EXPECT_NEAR(caustic_radius_factor(1), 5.636364f, 1e-5);
    EXPECT_NEAR(indirect_radius_factor(1000000), 2.0f, 1e-3);
    EXPECT_NEAR(caustic_radius_factor(1000000), 2.0f, 1e-3);
    // Measured lookups follow the indirect factor for the first 64 passes, then keep it: at
    // quality 5 a plan-view rendering runs 512 passes, where the shrinking factor (3.8) left discs
    // so sparse that one strip's deep rows spread by 3 % with a heavy low tail (1.1 % with the
    // factor kept).
    for (int pass : {0, 1, 63}) EXPECT_FLOAT_EQ(measured_radius_factor(pass), indirect_radius_factor(pass));
    for (int pass : {64, 511, 1000000})
        EXPECT_FLOAT_EQ(measured_radius_factor(pass), indirect_radius_factor(63));
}

// The sky draws at the camera's hits share one budget a frame: a small plan view at few samples
// gets the most strata, a long rendering the single draw.
TEST(AppmModule, CameraEnvironmentStrataShareTheFrameBudget) {
    struct Case {
        int samples, width, height, strata;
    };
    for (const Case c : {Case{16, 40, 40, 16}, Case{16, 160, 160, 6}, Case{512, 40, 40, 4},
                         Case{16, 640, 480, 2}, Case{2048, 1000, 1000, 1}, Case{0, 0, 0, 16}})
        EXPECT_EQ(camera_environment_strata(c.samples, c.width, c.height), c.strata)
            << c.samples << " samples, " << c.width << " x " << c.height;
}

// A picture rendered at fewer pixels than shown draws the sky as densely over the view as the
// shown one: a 1280 x 800 plan at 16 samples (one draw a hit) rendered at a third of its pixels
// each way draws nine a hit (2 strata a side), not the frame's whole budget (3).
TEST(AppmModule, CameraEnvironmentStrataOfAPictureRenderedAtFewerPixels) {
    struct Case {
        int samples, width, height, step, strata;
    };
    for (const Case c : {Case{16, 427, 267, 3, 2}, Case{16, 427, 267, 1, 3}, Case{16, 640, 480, 1, 2},
                         Case{16, 320, 240, 2, 4}, Case{16, 256, 160, 5, 4}, Case{16, 40, 40, 4, 16}})
        EXPECT_EQ(camera_environment_strata(c.samples, c.width, c.height, c.step), c.strata)
            << c.samples << " samples, " << c.width << " x " << c.height << ", step " << c.step;
}

TEST(AppmModule, InitWritesTheSettingsAndExitClearsThem) {
    Session s;
    IllumModule* m = build_node(s.scene(), 2560);
    vornOptions& o = s.scene()->options;
    o.trace_depth = 4;
    o.indirect_depth = 7;
    o.caustics = 1;
    o.photon_flux_scale = 4.0f;
    MessageCapture capture;  // no camera: normal for an evaluation, so no error is reported
    vorn_set_verbosity(VORN_MSG_NOTE);
    EXPECT_NE(m->init(*s.scene()), 0);
    EXPECT_EQ(capture.count("No camera or reflection map: environment lookups are off\n", VORN_MSG_NOTE), 1);
    for (const auto& [level, text] : capture.messages()) EXPECT_GT(level, VORN_MSG_WARNING) << text;
    EXPECT_EQ(o.module_ready, 1);
    EXPECT_EQ(o.module_active, 1);
    EXPECT_EQ(o.clamp_level, 1);
    EXPECT_EQ(o.caustics_by_module, 0);
    EXPECT_EQ(o.caustics_seen, 1);
    EXPECT_EQ(o.max_depth, 7);
    EXPECT_FLOAT_EQ(m->inv_flux_scale, 0.25f);
    EXPECT_TRUE(m->caches_created);
    EXPECT_GE(m->photon_tls, 16);
    EXPECT_GE(m->sample_tls, 16);
    ASSERT_NE(m->indirect_map, nullptr);
    ASSERT_NE(m->caustic_map, nullptr);
    EXPECT_NE(m->caustic_map->media_store(), nullptr);  // flags 5 while caustics are seen
    // The maps start with the filter on; switching it off reaches both.
    EXPECT_TRUE(m->indirect_map->visibility_filter());
    vornIllum_val keep_all = 0;
    m->set_options(*s.scene(), 2, keep_all);
    EXPECT_FALSE(m->indirect_map->visibility_filter());
    EXPECT_FALSE(m->caustic_map->visibility_filter());
    EXPECT_EQ(m->indirect_map->photons_per_pass(), 4u * 2560u);
    EXPECT_EQ(m->frame, -1);
    m->reset(*s.scene(), 0);
    EXPECT_EQ(o.caustics_by_module, 1);
    EXPECT_EQ(m->caustic_map->photons_per_pass(), 500000u);
    // The caustic map's photons a pass follow option 6, and a reset keeps them.
    vornIllum_val caustic = 100000;
    m->set_options(*s.scene(), 6, caustic);
    EXPECT_EQ(m->caustic_map->photons_per_pass(), 100000u);
    m->reset(*s.scene(), 0);
    EXPECT_EQ(m->caustic_map->photons_per_pass(), 100000u);
    // Toggling caustics rebuilds the caustic set without its media store.
    o.caustics = 0;
    m->reset(*s.scene(), 0);
    EXPECT_EQ(o.caustics_seen, 0);
    ASSERT_NE(m->caustic_map, nullptr);
    EXPECT_EQ(m->caustic_map->media_store(), nullptr);
    m->exit(*s.scene());
    EXPECT_EQ(o.module_active, 0);
    EXPECT_EQ(o.clamp_level, 0);
    EXPECT_EQ(m->indirect_map, nullptr);
    EXPECT_EQ(m->direct_sampler, nullptr);
}

TEST(AppmModule, IndirectMapIsShotPerPassAndOnTheFirstFrames) {
    Session s;
    IllumModule* m = build_node(s.scene(), 2560);
    vornOptions& o = s.scene()->options;
    o.frames_per_pass = 4;
    o.indirect_depth = 4;
    {
        MessageCapture quiet;
        m->init(*s.scene());
    }
    ASSERT_TRUE(m->deep_indirect);
    int last_pass = m->indirect_map->pass();
    std::vector<int> shot;
    for (int f = 0; f < 12; ++f) {
        m->init_frame(*s.scene());
        if (m->indirect_map->pass() != last_pass) shot.push_back(m->frame);
        last_pass = m->indirect_map->pass();
        EXPECT_TRUE(m->initialized);
    }
    // An empty scene has no lights, but the passes still run: at frames 0, 1, 2, then at
    // multiples of 4.
    EXPECT_EQ(shot, (std::vector<int>{0, 1, 2, 4, 8}));
    EXPECT_EQ(m->pass_index, 2);
    m->set_frame(*s.scene(), 0);
    EXPECT_EQ(m->frame, -1);
    m->exit(*s.scene());
}

// A camera path marks every cell of the surface's plane that its density estimate reaches into,
// so that photons the estimate will use are kept once the visibility filter starts; a mark
// without a radius is the cell alone.
TEST(PhotonVisibility, MarksCoverTheEstimateDisc) {
    Session s;
    vorn_test::grey(s.api(), "floor", 0.5f);
    // A 12.8 m cube: 0.1 m cells.
    vorn_test::quad(s.api(), "floor", "floor", {{0, 0, 0}, {12.8f, 0, 0}, {12.8f, 12.8f, 0}, {0, 12.8f, 0}});
    vorn_test::quad(s.api(), "wall", "floor", {{0, 0, 0}, {0, 12.8f, 0}, {0, 12.8f, 12.8f}, {0, 0, 12.8f}});
    s.api().end_scene();
    ASSERT_TRUE(s.render->setup(VORN_SETUP_ALL));
    const int tls = vorn_tls_alloc(s.scene(), sizeof(PhotonThreadBlock));
    PhotonMapSet set(s.scene(), tls, 1000, 0);
    const vornVector up{0, 0, 1};

    set.mark_visible({6.45, 6.45, 0.05}, up, 0.3f);
    for (const vornVector& p : {vornVector{6.45, 6.45, 0.05}, vornVector{6.7, 6.45, 0.05},
                                vornVector{6.45, 6.2, 0.05}, vornVector{6.2, 6.7, 0.05}})
        EXPECT_NE(set.grid_cell(p), 0) << p.x << " " << p.y;
    // Beyond the disc, and off the surface's plane.
    EXPECT_EQ(set.grid_cell({7.0, 6.45, 0.05}), 0);
    EXPECT_EQ(set.grid_cell({6.45, 6.45, 0.15}), 0);

    set.mark_visible({2.05, 2.05, 0.05}, up);
    EXPECT_NE(set.grid_cell({2.05, 2.05, 0.05}), 0);
    EXPECT_EQ(set.grid_cell({2.15, 2.05, 0.05}), 0);
}
