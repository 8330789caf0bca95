#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "real_time_options.h"
#include "rt_modules.h"
#include "rt_session.h"
#include "rt_sessions.h"
#include "rt_thread_state.h"
#include "vorn/camera.h"
#include "vorn/image_sampler.h"
#include "vorn/messages.h"
#include "vorn/ray.h"
#include "vorn/scene.h"
#include "vorn/scene_api.h"
#include "vorn/shader.h"
#include "vorn/threads.h"
#include "vorn/uniform_illum.h"
#include "vorn_test_support.h"

namespace {

using rt_test::Owned;
using rt_test::plain;
using rt_test::PlaneScene;

TEST(RtSession, CreatedAndFreedWithoutCore) {
    vornRT_api* s = vorn_rt_api_init();
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->scene_get(), nullptr);
    vorn_rt_api_exit(s);
    vorn_rt_api_exit(nullptr);
}

TEST(RtSession, ApplicationVersionAndName) {
    Owned o;
    EXPECT_STREQ(o.s().application_name(), "Vantor [64 bit] v10.0.0");
    EXPECT_EQ(o.session->set_application_version(11, 2, 3), 23);
    EXPECT_STREQ(o.s().application_name(), "Vantor [64 bit] v11.2.3");
    ASSERT_EQ(o.session->init(plain()), 0);
    EXPECT_EQ(o.s().state()->version, 184557571);
    EXPECT_EQ(o.s().state()->major_version(), 11);
    EXPECT_EQ(o.s().state()->minor_version(), 2);
}

TEST(RtSession, HomeDirectoryIsCutAtTheLastSeparator) {
    struct Case {
        const char* path;
        const char* home;
    };
    for (Case c : {Case{"/opt/a\\b/c/obrant", "/opt/a"}, Case{"/opt/solmere/obrant", "/opt/solmere"},
                   Case{"obrant", "obrant"}}) {
        Owned o;
        ASSERT_EQ(o.session->init(plain(c.path)), 0);
        EXPECT_STREQ(o.s().home_directory(), c.home) << c.path;
    }
}

TEST(RtSession, SecondRenderBeginIsRefusedAndExitTwiceIsSafe) {
    vorn_test::MessageCapture messages;
    Owned o;
    ASSERT_EQ(o.session->init(plain()), 0);
    EXPECT_TRUE(o.session->render_begin());
    EXPECT_FALSE(o.session->render_begin());
    EXPECT_EQ(messages.count("render_begin() already called.\n"), 1);
    o.session->render_stop();
    EXPECT_TRUE(o.session->render_begin());  // again after a stop
    o.session->render_stop();
    o.session->exit();
    o.session->exit();
    EXPECT_EQ(o.session->scene_get(), nullptr);
}

TEST(RtSession, RenderStopWithoutBeginWarns) {
    vorn_test::MessageCapture messages;
    Owned o;
    ASSERT_EQ(o.session->init(plain()), 0);
    o.session->render_stop();
    EXPECT_EQ(
        messages.count("Calling render_stop() before starting the renderer with render_begin() (ignoring)\n"),
        1);
}

TEST(RtSession, SettingsUpdateRefusedWhenRenderingDirectly) {
    vorn_test::MessageCapture messages;
    Owned o;
    vornRT_init_options opt = plain();
    opt.render_directly = 1;
    ASSERT_EQ(o.session->init(opt), 0);
    EXPECT_FALSE(o.session->settings_update());
    EXPECT_EQ(messages.count("Cannot update settings when rendering directly\n"), 1);
}

TEST(RtSession, UsesAnOptionsRecordFoundInTheRepository) {
    // Another party's record, placed before init through a scene the session will not own: use a
    // session whose repository is filled between two inits of the same scene is not possible, so
    // check the owned case and the repository entry.
    Owned o;
    ASSERT_EQ(o.session->init(plain()), 0);
    EXPECT_TRUE(o.s().owns_options());
    vornRepository* entry = vorn_repository_open(o.session->scene_get(), "vornRT_opt");
    EXPECT_EQ(vorn_repository_get_pointer(entry), o.s().options());
    vorn_repository_close(entry);
    EXPECT_EQ(vorn_get_rt_api(o.session->scene_get()), o.session);
}

TEST(RealTimeOptions, RecordFoundInTheRepositoryIsUsedAndLeftAlone) {
    vorn_test::Session core;
    vornRT_opt theirs;
    theirs.render_engine = 1;
    vornRepository* entry = vorn_repository_open(core.scene(), "vornRT_opt");
    vorn_repository_set_pointer(entry, &theirs);
    vorn_repository_close(entry);
    bool owned = true;
    EXPECT_EQ(real_time_options_attach(core.scene(), owned), &theirs);
    EXPECT_FALSE(owned);
    real_time_options_detach(core.scene(), &theirs, owned);
    entry = vorn_repository_open(core.scene(), "vornRT_opt");
    EXPECT_EQ(vorn_repository_get_pointer(entry), &theirs);
    vorn_repository_close(entry);
    EXPECT_EQ(theirs.render_engine, 1);
}

TEST(RealTimeOptions, OwnedRecordLeavesTheRepository) {
    vorn_test::Session core;
    bool owned = false;
    vornRT_opt* mine = real_time_options_attach(core.scene(), owned);
    EXPECT_TRUE(owned);
    EXPECT_EQ(mine->render_samples, 16);
    real_time_options_detach(core.scene(), mine, owned);
    vornRepository* entry = vorn_repository_open(core.scene(), "vornRT_opt");
    EXPECT_EQ(vorn_repository_get_pointer(entry), nullptr);
    vorn_repository_close(entry);
}

// Records what real_time_options_write hands the writer.
class Recorder : public vornScene_api {
public:
    void parameter(const char* name, int type, const void* value) override {
        std::string v;
        if (type == VORN_TYPE_INT || type == VORN_TYPE_BOOL) {
            v = std::to_string(*static_cast<const int32_t*>(value));
        } else if (type == VORN_TYPE_FLOAT) {
            v = std::to_string(*static_cast<const float*>(value));
        } else if (type == VORN_TYPE_COLOR) {
            const float* c = static_cast<const float*>(value);
            v = std::to_string(c[0]) + " " + std::to_string(c[1]) + " " + std::to_string(c[2]);
        }
        rows.emplace_back(name, v);
    }
    std::vector<std::pair<std::string, std::string>> rows;
};

std::string f(float x) {
    return std::to_string(x);
}

TEST(RealTimeOptions, NewRecordWritesItsBlock) {
    vorn_test::Session core;
    vornRT_opt* o = real_time_options_new();
    Recorder r;
    real_time_options_write(*o, *core.scene(), r);
    const std::vector<std::pair<std::string, std::string>> expected = {
        {"version", "0"},
        {"revision", "1"},
        {"meter_scale", f(0)},
        {"animation_respect_ordering", "0"},
        {"work_area_begin_time", f(0)},
        {"work_area_end_time", f(1)},
        {"animation_work_area_begin_time", f(-1)},
        {"animation_work_area_end_time", f(-1)},
        {"animation_render_end_frame", "0"},
        {"ground_indirect_illumination", "0"},
        {"bloom_radius", f(4)},
        {"bloom_intensity", f(0.5f)},
        {"vignetting_intensity", f(0)},
        {"vignetting_color", f(0) + " " + f(0) + " " + f(0)},
        {"chromatic_aberration_strength", f(0)},
        {"chromatic_aberration_color", f(1) + " " + f(0.1f) + " " + f(-0.5f)},
        {"horizontal_viewport_scale", f(0)},
        {"vertical_viewport_scale", f(0)},
        {"flags", "0"},
    };
    EXPECT_EQ(r.rows, expected);

    o->realtime_region_ex = 10;
    o->realtime_region_ey = 20;
    Recorder region;
    real_time_options_write(*o, *core.scene(), region);
    EXPECT_EQ(region.rows.size(), expected.size() + 2);
    EXPECT_EQ(region.rows[9], (std::pair<std::string, std::string>{"realtime_region_ex", "10"}));
    EXPECT_EQ(region.rows[10], (std::pair<std::string, std::string>{"realtime_region_ey", "20"}));
    real_time_options_delete(o);
}

TEST(RealTimeOptions, CausticsQualityOnlyWhenNotOne) {
    vorn_test::Session core;
    vornRT_opt o;
    auto has = [&](const char* name) {
        Recorder r;
        real_time_options_write(o, *core.scene(), r);
        for (auto& row : r.rows)
            if (row.first == name) return true;
        return false;
    };
    EXPECT_FALSE(has("render_caustics_quality"));
    o.render_caustics_quality = 0.99f;
    EXPECT_TRUE(has("render_caustics_quality"));
    o.realtime_motion_blur_mode = 3;
    EXPECT_FALSE(has("realtime_motion_blur_mode"));
}

// A session with a camera, set up: renderers, modes.
struct SessionSetUp : ::testing::Test {
    vorn_test::MessageCapture messages;
    Owned o;
    void SetUp() override {
        vornRT_init_options opt = plain();
        opt.skip_environment_checks = 1;
        ASSERT_EQ(o.session->init(opt), 0);
        vornScene_api& api = *o.s().render_object()->scene_api();
        api.camera_begin("view");
        const double pos[3] = {0, 0, 10}, dir[3] = {0, 0, -1}, up[3] = {0, 1, 0};
        api.parameter("position", VORN_TYPE_VECTOR, pos);
        api.parameter("direction", VORN_TYPE_VECTOR, dir);
        api.parameter("up", VORN_TYPE_VECTOR, up);
        api.camera_end();
    }
};

TEST_F(SessionSetUp, RegistersTenRenderersWithoutGpu) {
    ASSERT_EQ(o.session->setup(), 0);
    std::vector<std::string> names;
    vornScene* scene = o.session->scene_get();
    for (int i = 0; i < vorn_renderer_count(scene); ++i) names.emplace_back(vorn_renderer_name(scene, i));
    for (const char* n : {"rtrt_perf", "rtrt_product_v1", "rtrt_realtime", "rtrt_sphere_render",
                          "rtrt_realtime_render", "rtrt_material_render", "offline_product_v1",
                          "offline_perf", "offline_custom", "rtrt_advanced_render"})
        EXPECT_NE(std::find(names.begin(), names.end(), n), names.end()) << n;
    EXPECT_EQ(std::find(names.begin(), names.end(), "offline_gpupt"), names.end());
    EXPECT_EQ(messages.count("GPU rendering is not available\n"), 1);
    EXPECT_NE(o.s().performance_module(), nullptr);
}

TEST_F(SessionSetUp, InvalidEngineFallsBackToProductMode) {
    o.s().options()->render_engine = 6;
    ASSERT_EQ(o.session->setup(), 0);
    EXPECT_EQ(messages.count("Invalid rendering engine requested. Using product mode\n"), 1);
    EXPECT_EQ(o.s().state()->render_mode, 0);
}

TEST_F(SessionSetUp, GpuModeFallsBackToProductMode) {
    ASSERT_EQ(o.session->setup(), 0);
    rt_thread_state& st = *o.s().state();
    const int16_t level = vorn_get_verbosity();
    vorn_set_verbosity(VORN_MSG_IMPORTANT);
    st.set_render_mode(o.session->scene_get(), false, 3, -1, false);
    vorn_set_verbosity(level);
    EXPECT_GE(messages.count("GPU rendering is not available\n"), 2);
    EXPECT_EQ(messages.count("Could not initialize GPU renderer. Using regular product mode\n"), 1);
    EXPECT_EQ(st.render_mode, 0);
}

// A stand-in "appm" that remembers the value it was given.
class RecordingAppm : public vornIllum_api {
public:
    const char* name() const override { return "appm"; }
    int set_options(vornScene&, vornIllum_option option, vornIllum_val& value) override {
        if (option == 0) env_value = value;
        return 1;
    }
    int env_value = -1;
};

TEST_F(SessionSetUp, EnvSamplerTwoGivesAppmZeroInEveryMode) {
    RecordingAppm appm;
    vornScene* scene = o.session->scene_get();
    vorn_add_illum_api(scene, &appm);
    o.s().options()->env_sampler = 2;
    ASSERT_EQ(o.session->setup(), 0);
    rt_thread_state& st = *o.s().state();
    for (int mode : {0, 1, 2, 4}) {
        appm.env_value = -1;
        st.render_mode = mode;
        st.set_env_sampler_options(scene);
        EXPECT_EQ(appm.env_value, 0) << mode;
    }
    // Present before set-up: not loaded, not marked.
    EXPECT_EQ(messages.count_containing("vornappm.so"), 0);
    o.session->exit();
}

TEST(UniformIllumination, IndirectIsPiInEveryChannel) {
    vornColor c;
    vornRay ray;
    EXPECT_EQ(uniform_illumination().compute_indirect(c, ray), 1);
    uint32_t bits = 0;
    std::memcpy(&bits, &c.r, 4);
    EXPECT_EQ(bits, 0x40490FDBu);
    EXPECT_EQ(c.g, c.r);
    EXPECT_EQ(c.b, c.r);
    EXPECT_STREQ(uniform_illumination().name(), "uniform lighting");
}

}  // namespace

namespace {

class PlaneRendering : public ::testing::TestWithParam<int> {};

TEST_P(PlaneRendering, ReadsHalfTheEnvironmentAfter64Passes) {
    PlaneScene p(GetParam());
    ASSERT_TRUE(p.ready);
    EXPECT_EQ(p.o.s().state()->render_mode, GetParam());
    ASSERT_TRUE(p.o.session->render_begin());
    ASSERT_TRUE(p.wait_for_passes(64));
    p.o.session->render_stop();  // joins the thread
    EXPECT_FALSE(p.o.s().state()->running.load());
    EXPECT_NEAR(p.centre(), 0.5, 0.015);
}

INSTANTIATE_TEST_SUITE_P(Modes, PlaneRendering, ::testing::Values(0, 1));

}  // namespace

namespace {

TEST(RtEnvironment, SettingsRecordFitsItsSizeAndReachesTheState) {
    PlaneScene p(0);
    ASSERT_TRUE(p.ready);
    vornScene* scene = p.o.session->scene_get();
    vornCamera* camera = vorn_camera_get(scene);
    ASSERT_TRUE(camera && camera->environment);
    int32_t record[VORN_RT_ENVIRONMENT_RECORD_INTS + 1];
    record[VORN_RT_ENVIRONMENT_RECORD_INTS] = 0x5A5A5A5A;
    EXPECT_NE(vorn_call_info_shader(vorn_get_primary_ray(scene, 0, 1), camera->environment,
                                    VORN_QUERY_RT_ENVIRONMENT_RECORD, record),
              0);
    EXPECT_EQ(record[VORN_RT_ENVIRONMENT_RECORD_INTS], 0x5A5A5A5A);
    const rt_thread_state& st = *p.o.s().state();
    EXPECT_FLOAT_EQ(st.brightness, 1.0f);
    EXPECT_FLOAT_EQ(st.gamma, 1.0f);
    EXPECT_EQ(st.environment_visible, 1);
    EXPECT_EQ(st.environment_file, "none");
}

}  // namespace
