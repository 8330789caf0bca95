// Material previews: the tone mapping of the preview, its threads, and the hand-over with the
// render thread.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "preview_scenes.h"
#include "rt_request.h"
#include "rt_sessions.h"
#include "rt_thread_state.h"
#include "solmere_test_paths.h"
#include "sphere_renderer.h"
#include "vorn/material.h"
#include "vorn/render.h"

namespace {

TEST(MaterialPreview, HalfRadianceGives127AndFullCoverage255) {
    sphere_render_settings s;
    s.brightness = 1.0f;
    s.exposure = 0.0f;
    s.gamma = 1.0f;
    s.filmic = 0;
    for (int n : {4, 16}) {
        const preview_tone tone = preview_tone_for(s, n);
        const float sum[3] = {0.5f * n, 0.5f * n, 0.5f * n};
        uint8_t px[4] = {};
        preview_pixel(sum, static_cast<float>(n), tone, px);
        EXPECT_EQ(px[0], 127) << n;
        EXPECT_EQ(px[1], 127);
        EXPECT_EQ(px[2], 127);
        EXPECT_EQ(px[3], 255);
        preview_pixel(sum, 0.0f, tone, px);
        EXPECT_EQ(px[3], 0);
    }
}

TEST(MaterialPreview, ExposureKeepsMiddleGrey) {
    sphere_render_settings s;
    s.exposure = 1.0f;
    const preview_tone tone = preview_tone_for(s, 4);
    EXPECT_FLOAT_EQ(tone.contrast, 2.0f);
    EXPECT_NEAR(preview_tone_curve(0.18f * 4, tone), 0.18f, 0.18f * 0.01f);
    s.exposure = NAN;  // counts as 0
    EXPECT_FLOAT_EQ(preview_tone_for(s, 4).contrast, 1.0f);
}

TEST(MaterialPreview, FastPowerIsExactForPowersOfTwo) {
    for (float x : {0.25f, 0.5f, 1.0f, 2.0f, 8.0f}) EXPECT_FLOAT_EQ(preview_fast_pow(x, 1.0f), x);
    EXPECT_NEAR(preview_fast_pow(0.3f, 2.2f), std::pow(0.3f, 2.2f), 0.1 * std::pow(0.3f, 2.2f));
}

TEST(MaterialPreview, GeneralRendererThreads) {
    struct Case {
        int height, limit, threads;
    } cases[] = {{255, 100, 8}, {256, 100, 64}, {512, 12, 12}, {512, 0, 64}, {64, 2, 8}};
    for (const Case& c : cases) EXPECT_EQ(preview_general_threads(c.height, c.limit), c.threads);
}

TEST(MaterialPreview, SphereBeginDuringAnOfflineRenderOnlyWarns) {
    vorn_test::MessageCapture messages;
    rt_test::Owned o;
    vornRT_init_options opt = rt_test::plain(SOLMERE_BIN_DIR "/obrant");
    opt.skip_environment_checks = 1;
    ASSERT_EQ(o.session->init(opt), 0);
    rt_thread_state& st = *o.s().state();
    st.image_in_progress.store(true);
    o.session->sphere_render_begin(0);
    EXPECT_EQ(messages.count("Cannot render material sphere while rendering\n"), 1);
    EXPECT_FALSE(st.parked.load());
    EXPECT_TRUE(st.queue().empty());
    EXPECT_TRUE(o.s().preview_state() == nullptr || !o.s().preview_state()->active());
    st.image_in_progress.store(false);
}

// In a rendering session: the preview sphere in place of the plane, then the passes go on.
TEST(MaterialPreview, SphereOverARunningSession) {
    rt_test::PlaneScene p(0);
    ASSERT_TRUE(p.ready);
    ASSERT_TRUE(p.o.session->render_begin());
    ASSERT_TRUE(p.wait_for_passes(2));
    vornScene* scene = p.o.session->scene_get();
    vornMaterial* plane = vorn_material_find(scene, "plane");
    ASSERT_NE(plane, nullptr);
    const int width_before = scene->options.width;
    p.o.session->sphere_render_begin(0);
    EXPECT_TRUE(p.o.s().state()->parked.load());
    std::vector<uint8_t> px(32 * 32 * 4, 7);
    p.o.session->sphere_render(plane, 32, 32, px.data(), 0.0f);
    p.o.session->sphere_render_end();
    const uint8_t* centre = &px[(16 * 32 + 16) * 4];
    EXPECT_EQ(centre[3], 255);
    EXPECT_GT(centre[0] + centre[1] + centre[2], 0);
    EXPECT_EQ(px[3], 0);
    EXPECT_EQ(scene->options.width, width_before);
    const int pass = p.o.s().state()->pass_count.load();
    EXPECT_TRUE(p.wait_for_passes(pass + 2));
    p.o.session->render_stop();
}

TEST(MaterialPreview, MissingBallSceneLeavesTheThreadParkedUntilFinish) {
    rt_test::PlaneScene p(0);
    ASSERT_TRUE(p.ready);
    ASSERT_TRUE(p.o.session->render_begin());
    ASSERT_TRUE(p.wait_for_passes(1));
    EXPECT_FALSE(p.o.session->material_scene_load_samples("/nonexistent/ball.mzl", 16));
    EXPECT_EQ(p.messages.count("Cannot read material file \"/nonexistent/ball.mzl\"\n"), 1);
    EXPECT_TRUE(p.o.s().state()->parked.load());
    p.o.session->material_render_finish();
    EXPECT_FALSE(p.o.s().state()->parked.load());
    EXPECT_FALSE(p.o.s().state()->image_in_progress.load());
    p.o.session->render_stop();
}

// sphere_render_begin gives up before the render thread runs; the thread, started afterwards,
// takes the posted request and must go on rendering instead of parking with nobody to release it.
TEST(MaterialPreview, GivenUpSphereBeginLeavesTheRenderThreadFree) {
    rt_test::PlaneScene p(0);
    ASSERT_TRUE(p.ready);
    rt_thread_state& st = *p.o.s().state();
    st.park_attempt_limit = 3;
    p.o.session->sphere_render_begin(0);
    EXPECT_EQ(p.messages.count("Failed waiting for the material render to initialize\n"), 1);
    EXPECT_FALSE(st.queue().empty());
    ASSERT_TRUE(p.o.session->render_begin());
    const bool rendering = p.wait_for_passes(2);
    EXPECT_TRUE(rendering);
    EXPECT_FALSE(st.parked.load());
    EXPECT_FALSE(st.image_in_progress.load());
    if (!rendering) st.image_in_progress.store(false);  // let the thread end all the same
    p.o.session->render_stop();
}

// The render thread took the request but has not parked yet when the caller gives up: it must
// not park; a caller that finds it parked at the last moment keeps the scene.
TEST(MaterialPreview, GiveUpAfterTheRequestWasTakenKeepsTheThreadFromParking) {
    rt_test::PlaneScene p(0);
    ASSERT_TRUE(p.ready);
    rt_thread_state& st = *p.o.s().state();
    vornScene* scene = p.o.session->scene_get();
    rt_request* r = st.new_request();
    r->kind = RT_render_image;
    const int32_t token = st.image_request_tag(*r);
    st.post_request(r);
    bool done = false;
    st.process_requests(scene, nullptr, 1, done);
    EXPECT_TRUE(st.image_in_progress.load());
    EXPECT_FALSE(st.image_request_give_up(token));
    EXPECT_FALSE(st.image_in_progress.load());  // the loop's park returns at once
    EXPECT_FALSE(st.parked.load());
    EXPECT_TRUE(st.image_requests_dropped.empty());
    // Parked at the last moment: the give-up reports the hand-over and drops nothing.
    rt_request* late = st.new_request();
    late->kind = RT_render_image;
    const int32_t late_token = st.image_request_tag(*late);
    delete late;
    st.parked.store(true);
    EXPECT_TRUE(st.image_request_give_up(late_token));
    EXPECT_TRUE(st.image_requests_dropped.empty());
    st.parked.store(false);
}

}  // namespace

namespace {

// Ball previews in a scene holding "view_ball" and "Material", rendered with the preview itself.
TEST(MaterialPreview, BallPreviewThreadsAndPicture) {
    vorn_test::MessageCapture messages;
    rt_test::BallScene b(SOLMERE_BIN_DIR "/obrant");
    ASSERT_TRUE(b.ready);
    b.scene->options.thread_limit = 100;
    sphere_renderer r;
    material_scene_settings settings;
    settings.samples = 2;
    ASSERT_TRUE(r.ball_begin(b.scene, settings));
    sphere_render_settings s;
    s.width = 16;
    s.height = 256;
    std::vector<uint8_t> px(16 * 256 * 4, 3);
    r.render(b.scene, b.material, s, px.data());
    EXPECT_EQ(r.last_thread_count(), 64);
    const uint8_t* centre = &px[(128 * 16 + 8) * 4];
    EXPECT_EQ(centre[3], 255);
    EXPECT_GT(centre[0], 0);
    s.height = 32;
    r.render(b.scene, b.material, s, px.data());
    EXPECT_EQ(r.last_thread_count(), 8);
    r.end(b.scene, nullptr);
    EXPECT_EQ(b.scene->options.width, 16);
}

TEST(MaterialPreview, BallSceneWithoutItsMaterialIsRefused) {
    vorn_test::MessageCapture messages;
    rt_test::BallScene b(SOLMERE_BIN_DIR "/obrant");
    ASSERT_TRUE(b.ready);
    vorn_material_rename(b.scene, b.material, "Other");
    sphere_renderer r;
    EXPECT_FALSE(r.ball_begin(b.scene, material_scene_settings{}));
    EXPECT_EQ(messages.count("Cannot find correct material in material geometry file\n"), 1);
}

TEST(MaterialPreview, RenderAndEndWithoutASphereReport) {
    vorn_test::MessageCapture messages;
    rt_test::BallScene b(SOLMERE_BIN_DIR "/obrant");
    ASSERT_TRUE(b.ready);
    sphere_renderer r;
    sphere_render_settings s;
    s.width = s.height = 4;
    std::vector<uint8_t> px(64);
    r.render(b.scene, b.material, s, px.data());
    r.end(b.scene, nullptr);
    EXPECT_EQ(messages.count("Sphere rendering not initialized\n"), 2);
    r.render(b.scene, nullptr, s, px.data());
    EXPECT_EQ(messages.count("Rendering null material?\n"), 1);
}

}  // namespace
